#!/usr/bin/env bash
# The key and page editing screens a person reaches from the start screen by taps alone: the
# icon keyboard's key editor (through a key the person made to hold ASSIGN-CORE-KEYS), the page
# editor's "Store Category Prompt" (on a page made with CREATE-PAGE), the three forms of the
# simple key editor (the simple toolbox, a page of its Page Menu, the key context menu's Setup on
# a key), and, with a picture on a USB disk, the toolbox's Import Icons: the import
# menu and the category chooser of the imported icon. Each case runs on a fresh device; the
# screen it ends on must be the menu table named (the trace's "menu run FILE NAME", the last
# one before the screenshot), no assertion may be reported on the way, and every text on the
# screenshot must be readable (readable.py, on the texts the program traced).
. "$(dirname "$0")/lib.bash"

# The cases, one a line: name | what the device holds first ("-" nothing, "usb" a USB disk with
# one picture) | the steps | the table reached ("FILE NAME"). Steps: "tools" the Tools button
# twice (F9 F9: the toolbox); "T:FUNCTION" / "S:FUNCTION" the key of that function on the full
# / simple toolbox; "R,C" a tap on key place R C; "ctx:R,C" the key context menu's Setup on key
# place R C; "xy:X,Y" a tap at a point; "type:TEXT" typed text; "ret" the Return key.
# The simple editor's key is "I" at the top left of the Core page, the second page of the Page
# Menu's list (the pages in alphabetical order); the type's up arrow makes it a recorded message.
# The key editor of the icon keyboard: a key of a new page made to hold ASSIGN-CORE-KEYS (the
# page editor's "Spell Message or Define Key Function", the text entry's INSERT TOOL and the
# tool's key, ninth of the list's first row), then that key and the icon key "I" (row 1, left).
cases=$(cat <<'EOF'
page-prompt-kind|-|tools T:CREATE-PAGE type:Test ret 4,8 2,2 0,1|pageedit.cpp kCategoryPromptKindMenu
simple-type|-|tools T:SIMPLE-TOOLBOX S:PAGE-MENU 0,1 ctx:0,0|pageedit.cpp kSimpleTypeItems
simple-record|-|tools T:SIMPLE-TOOLBOX S:PAGE-MENU 0,1 ctx:0,0 xy:310,282 4,8|pageedit.cpp kSimpleRecordItems
simple-modify|-|tools T:SIMPLE-TOOLBOX S:PAGE-MENU 0,1 ctx:0,0 xy:310,282 4,8 4,8 ret|pageedit.cpp kSimpleModifyItems
assign-core-key|-|tools T:CREATE-PAGE type:Test ret 4,8 2,2 1,0 xy:190,560 0,8 ret 4,8 T:PAGE-MENU 0,8 2,2 1,0|corekeys.cpp kAssignMenu
import-icon|usb|tools T:TRANSFER-MEMORY-MENU 0,2 4,2 4,8|imprtico_menu.cpp kAskMenu
icon-category|usb|tools T:TRANSFER-MEMORY-MENU 0,2 4,2 4,8 4,8|iconcats_chooser.cpp kCatsMenu
EOF
)

while IFS='|' read -r name holds steps table; do
  root=$(new_root "-$name") || exit 1
  if [ "$holds" = usb ]; then
    mkdir -p "$root/USB Storage"
    cp "$root/Storage Card/System/ToolsKey.png" "$root/USB Storage/apple.png" || fail "$name: no picture to import"
  fi
  {
    echo idle
    for step in $steps; do
      case "$step" in
        tools) echo "key F9"; echo idle; echo "key F9" ;;
        T:* | S:*)
          place=$(toolbox_key "${step#?:}" "${step%%:*}")
          [ -n "$place" ] || fail "$name: no ${step#?:} key on toolbox ${step%%:*}"
          tap $place ;;
        ctx:*) echo "popup 0x8019"; c=${step#ctx:}; tap "${c%,*}" "${c#*,}" | sed 's/^tap/rtap/' ;;
        xy:*) c=${step#xy:}; echo "tap ${c%,*} ${c#*,}" ;;
        type:*) echo "type ${step#type:}" ;;
        ret) echo "key Return" ;;
        *,*) tap "${step%,*}" "${step#*,}" ;;
        *) fail "$name: unknown step $step" ;;
      esac
      echo idle
    done
    echo "screenshot $WORK/$name.png"
    echo quit
  } > "$WORK/$name.txt" || exit 1
  TOLVERN_TRACE_TEXT=1 timeout 60 "$TOLVERN" --root "$root" --script "$WORK/$name.txt" --trace "$WORK/$name.trace" \
    2>"$WORK/$name.err" || fail "$name: exit status $?: $(tail -3 "$WORK/$name.err")"
  ! grep -aq '^assert' "$WORK/$name.trace" || fail "$name: $(grep -a '^assert' "$WORK/$name.trace" | head -1)"
  line=$(grep -n '^screenshot ' "$WORK/$name.txt" | cut -d: -f1)
  reached=$(awk -v end="script line $line" '$0 == end { exit } /^menu run / { last = $0 } END { print last }' \
    "$WORK/$name.trace")
  [ "$reached" = "menu run $table" ] ||
    fail "$name: ends on \"$reached\", not $table: $(grep -a '^menu run' "$WORK/$name.trace" | tr '\n' '|')"
  python3 "$(dirname "$0")/readable.py" check "$WORK/$name.png" "$WORK/$name.trace" "$line" > "$WORK/$name.read" ||
    fail "$name: texts not readable: $(head -3 "$WORK/$name.read")"
done <<< "$cases"
echo "edit_screens_reach: ok"
