#!/usr/bin/env bash
# The screens of storing a key, reached as a person reaches them on a fresh device of the
# default image: the key context menu's Setup on the start screen's "yes" key (a single icon
# that begins no longer sequence) opens the store menu; its "Spell Message or Define Key
# Function" opens the text entry, whose INSERT TOOL key opens the tool picker, and the tools
# ACTIVATE KEY, OUTPUT MACRO, ROLL DICE and SMART PUNCTUATION their own pickers. With the
# toolbox's SIMPLE-TOOLBOX chosen first, Setup leads through the short store screens instead:
# the type of message, the recording, and after an icon and the text the key's own screen.
# Each screen is checked by its "menu run" line and shot, every text on it readable.
. "$(dirname "$0")/lib.bash"
export TOLVERN_TRACE_TEXT=1
here="$(dirname "$0")"

# Key places of the screens (centres of their items): Setup on "yes" (row 1, column 4); the
# store menu's "Spell Message" item; the text entry keyboard's INSERT TOOL and OK; the tool
# picker's More Items and its tools (ACTIVATE KEY on the first page, OUTPUT MACRO on the
# third, ROLL DICE and SMART PUNCTUATION on the fourth); the pickers' Cancel places.
setup_yes='popup 0x8019|rtap 401 278|idle'
spell_message='tap 90 280|idle'
insert_tool='tap 185 568|idle'
more_tools='tap 664 553|idle'
simple_toolbox="key F9|idle|key F9|idle|$(tap $(toolbox_key SIMPLE-TOOLBOX))|idle|$(tap $(toolbox_key GOTO-HOME S))|idle"

# A screen: its name, the registered table ("FILE NAME") it shows and the presses that reach
# it from the screen before (a tool no longer where the path presses shows another screen).
run_cases() {
  local run="$1" script="$WORK/$1.txt" n=0 name table steps step got
  shift
  : > "$script"
  for c in "$@"; do
    IFS=';' read -r name table steps <<< "$c"
    IFS='|' read -ra steps <<< "$steps"
    for step in "${steps[@]}"; do echo "$step" >> "$script"; done
    echo "screenshot $WORK/$name.png" >> "$script"
  done
  echo quit >> "$script"
  run_bounded "$run" "$WORK/root-$run" "the program hangs"
  ! grep -q '^assert ' "$WORK/$run.trace" || fail "$run: $(grep '^assert ' "$WORK/$run.trace")"
  for c in "$@"; do
    IFS=';' read -r name table steps <<< "$c"
    n=$(grep -n -F -x "screenshot $WORK/$name.png" "$script" | cut -d: -f1)
    # The table that runs when the screenshot is taken: the last one started before it.
    got=$(sed -n "1,/^script line $n\$/p" "$WORK/$run.trace" | grep '^menu run ' | tail -1)
    [ "$got" = "menu run $table" ] || fail "$name: the screen is not $table: ${got:-no menu}"
    python3 "$here/readable.py" check "$WORK/$name.png" "$WORK/$run.trace" "$n" > "$WORK/$name.faults" ||
      fail "$name: texts not readable: $(cat "$WORK/$name.faults")"
  done
}

# The full toolbox (as the device comes): the store menu, the tools and their pickers. A tool
# chosen and its picker cancelled leave the text entry open for the next one.
new_root -full > /dev/null
run_cases full \
  "store;store_mode.cpp kStoreMenu;idle|$setup_yes" \
  "tools;store_tools.cpp kToolMenu;$spell_message|$insert_tool" \
  "keysize;store_tools.cpp kKeySizeMenu;tap 400 190|idle" \
  "keygrid;store_tools.cpp kKeyGridMenu;tap 45 190|idle" \
  "macro;store_tools.cpp kMacroMenu;tap 45 190|idle|$insert_tool|$more_tools|$more_tools|tap 752 372|idle" \
  "dice;function.cpp kDiceMenu;tap 752 553|idle|$insert_tool|$more_tools|$more_tools|$more_tools|tap 400 280|idle" \
  "punctuation;store_tools.cpp kPunctuationMenu;tap 664 553|idle|$insert_tool|$more_tools|$more_tools|$more_tools|tap 576 462|idle"
grep -q '^tools insert function 88 length [1-9]' "$WORK/full.trace" || fail "the key chosen inserted no ACTIVATE-KEY (88)"

# The simple toolbox: Setup runs the short screens. "Recorded Speech" (the type's second cell)
# and OK show the recording; its Cancel ends; Setup again, OK with Computer Speech, "NO Icon"
# and the entry's OK with a word typed show the key's screen.
new_root -simple > /dev/null
run_cases simple \
  "type;store_mode.cpp kTypeItems;idle|$simple_toolbox|$setup_yes" \
  "record;store_mode.cpp kRecordItems;tap 488 280|idle|tap 752 553|idle" \
  "key;store_mode.cpp kKeyItems;tap 664 553|idle|$setup_yes|tap 752 553|idle|tap 136 190|idle|tap 45 190|idle|tap 757 562|idle"
echo ok
