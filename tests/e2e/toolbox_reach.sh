#!/usr/bin/env bash
# Every screen a person needs has a way to it from the start screen: the Tools button twice
# (F9 F9) shows the toolbox, and a tap on its key (and, for a screen inside another, the taps
# that lead there) opens it, in English and in German. The screens of the toolbox's bottom
# row and the keys beside them are checked by their trace lines: the menu number, title and
# item count of a menu, the document a help viewer opened, the masking screen's view. The
# simple toolbox offers the phone, the remote control, the manual and the lesson plan too.
# The seven settings menus of the toolbox are on it and drawn as menu keys: their names black
# on the white face of a key.
. "$(dirname "$0")/lib.bash"

settings="Storage Card/VOC/SETTINGS.1"

# The cases, one a line: the function of the toolbox key | the toolbox files it is tried on ("T"
# the full toolbox, "S" the simple one, reached through SIMPLE-TOOLBOX; "N" and "M" the same two
# of the device without icon sequences, the NoSequicon setting on) | the places tapped after the key
# | how the screen is left for the toolbox again ("esc" Escape, "text" a tap on the message
# window, "tools" F9 F9, else places to tap; the phone's dial pad has no way back to the
# toolbox, so it comes last) | the trace lines looked for in English | in German (extended
# regular expressions joined by " && ", ".." for a letter outside ASCII, which the trace writes
# in UTF-8; "=" the same as in English).
cases=$(cat <<'EOF'
EDIT-MENU|TN||esc|^menu open 1101 "EDIT MENU" items 7$|^menu open 1101 "MEN.. BEARBEITEN" items 7$
FEEDBACK-MENU|TN||esc|^menu open 0 "FEEDBACK MENU / Modify settings as needed" items 1[57]$|^menu open 0 "MEN.. R..CKMELDUNG / Einstellungen nach Bedarf ..ndern" items 1[57]$
AUDITORY-PROMPT-MENU|TN||esc|^menu open 0 "AUDITORY PROMPTS MENU" items 5$|^menu open 0 "MEN.. AKUSTISCHE ANSAGEN" items 5$
OUTPUT-MENU|TN||esc|^menu open 1085 "OUTPUT MENU / Choose Output Method, then modify settings" items 10$|^menu open 1085 "MEN.. AUSGABE / Ausgabemethode w..hlen, dann Einstellungen ..ndern" items 10$
MAINT-MENU|TN||esc|^menu open 1041 "MAINTENANCE MENU" items 8$|^menu open 1041 "MEN.. WARTUNG" items 8$
MAINT-MENU|TN|3 0|esc esc|^menu open 1031 "" items 14$|=
DYNAMIC-ACTIVITY-MENU|TN||esc|^menu open 0 "DYNAMIC ACTIVITY MENU" items 9$|^menu open 0 "MEN.. DYNAMISCHE AKTIVIT..TEN" items 9$
IR-REMOTE|TNSM||esc|^menu open 1107 "Remote Control - Choose commands, then send them." items 43$|^menu open 1107 "Fernbedienung - Befehle w..hlen, dann senden." items 43$
ONLINE-MANUAL|TNSM||4 8|^help open D "\{Document" pages|=
LESSON-PLAN|TNSM||4 8|^help open L "\{Lesson" pages|=
ZIRERURURI-DIVEVAV-MENU|T|4 2 4 5 4 8 4 7|text tools|^mask screen open view icons$|=
PHONE-DIAL-PAD|TNSM|1 1||^menu open 0 "Phone Dial Pad / " items 23$ && ^menu open 0 "Phone Book" items|^menu open 0 "Telefon-W..hltastatur / " items 23$ && ^menu open 0 "Telefonbuch" items
EOF
)

to_simple=$(toolbox_key SIMPLE-TOOLBOX)
[ -n "$to_simple" ] && [ "$(toolbox_key SIMPLE-TOOLBOX N)" = "$to_simple" ] || fail "no SIMPLE-TOOLBOX key"

# write_script NAME FILE: writes the script of the cases of toolbox FILE to $WORK/NAME.txt, from
# the start screen, and
# the first script line of each case to $WORK/NAME.lines (the trace's "script line N" marks
# where each case begins); the full toolbox is shot in $WORK/NAME.png.
write_script() {
  local name="$1" toolbox="$2" n=0 function file taps leave english german place
  : > "$WORK/$name.lines"
  : > "$WORK/$name.txt"
  emit() { echo "$1" >> "$WORK/$name.txt"; n=$((n + 1)); }
  emit idle; emit "key F9"; emit idle; emit "key F9"; emit idle
  case "$toolbox" in
    S | M) emit "$(tap $to_simple)"; emit idle ;;
    *) emit "screenshot $WORK/$name.png" ;;
  esac
  while IFS='|' read -r function file taps leave english german; do
    [[ "$file" == *"$toolbox"* ]] || continue
    place=$(toolbox_key "$function" "$toolbox")
    [ -n "$place" ] || fail "no $function key in toolbox $file"
    echo "$((n + 1))" >> "$WORK/$name.lines"
    emit "$(tap $place)"; emit idle
    set -- $taps
    while [ $# -ge 2 ]; do emit "$(tap "$1" "$2")"; emit idle; shift 2; done
    set -- $leave
    while [ $# -ge 1 ]; do
      case "$1" in
        esc) emit "key Escape"; emit idle; shift ;;
        text) emit "tap 200 30"; emit idle; shift ;;
        tools) emit "key F9"; emit idle; emit "key F9"; emit idle; shift ;;
        *) emit "$(tap "$1" "$2")"; emit idle; shift 2 ;;
      esac
    done
  done <<< "$cases"
  echo "$((n + 1))" >> "$WORK/$name.lines"
  emit quit
}

# check NAME FILE COLUMN: each case's trace lines (column 5 English, 6 German) between its
# first script line and the next case's.
check() {
  local name="$1" toolbox="$2" column="$3" i=0 function file taps leave english german want from to
  mapfile -t lines < "$WORK/$name.lines"
  while IFS='|' read -r function file taps leave english german; do
    [[ "$file" == *"$toolbox"* ]] || continue
    want=$english
    [ "$column" = 6 ] && [ "$german" != "=" ] && want=$german
    from=${lines[$i]} to=${lines[$((i + 1))]}
    awk -v from="script line $from" -v to="script line $to" '$0 == from { on = 1 } $0 == to { on = 0 } on' \
      "$WORK/$name.trace" > "$WORK/$name.case"
    while [ -n "$want" ]; do
      LC_ALL=C grep -aqE "${want%% && *}" "$WORK/$name.case" ||
        fail "$name: $function (${taps:+then $taps, }looking for ${want%% && *}) did not open its screen: $(grep -aE '^(menu open|help open|mask screen)' "$WORK/$name.case" | head -3 | tr '\n' '|')"
      if [ "$want" = "${want#* && }" ]; then want=; else want=${want#* && }; fi
    done
    grep -aq '^assert' "$WORK/$name.case" && fail "$name: $function: $(grep -a '^assert' "$WORK/$name.case" | head -1)"
    i=$((i + 1))
  done <<< "$cases"
}

for lang in 0:english:5 1:german:6; do
  IFS=: read -r number language column <<< "$lang"
  for toolbox in T S N M; do
    name=$language-$toolbox
    root=$(new_root "$name") || exit 1
    sed -i -e "s/^Language=[0-9]*\r$/Language=$number\r/" "$root/$settings"
    grep -q "^Language=$number"$'\r$' "$root/$settings" || fail "no Language setting to change"
    if [ "$toolbox" = N ] || [ "$toolbox" = M ]; then
      # The device-wide settings are written at the first start.
      printf 'idle\nquit\n' > "$WORK/$name-first.txt"
      run_bounded "$name-first" "$root" "the first start stopped answering"
      sed -i -e 's/^NoSequicon=[0-9]*\r$/NoSequicon=1\r/' "$root/Storage Card/VOC/TL.INI"
      grep -q $'^NoSequicon=1\r$' "$root/Storage Card/VOC/TL.INI" || fail "no NoSequicon setting to change"
    fi
    write_script "$name" "$toolbox"
    run_bounded "$name" "$root" "the program stopped answering"
    check "$name" "$toolbox" "$column"
  done
done

# The seven settings menus of the toolbox, each on the toolbox (the full one) and drawn as a
# menu key: the white face of a key with its name in black ink, no other colour (the toolbox
# as the runs above showed it first).
for function in SETTINGS-MENU AUDITORY-PROMPT-MENU FEEDBACK-MENU OUTPUT-MENU ACCESS-METHOD-MENU SPEECH-MENU \
                WORD-PREDICT-MENU; do
  place=$(toolbox_key "$function")
  [ -n "$place" ] || fail "no $function key on the toolbox"
  read -r row column <<< "$place"
  x=$((5 + column * 88)) y=$((146 + row * 91))
  for shot in english-T german-T; do
    face=$(pixels "$WORK/$shot.png" $((x + 8)) $((y + 8)) $((x + 72)) $((y + 72)) | python3 -c '
import sys
px = [bytes.fromhex(line.strip()[i:i + 6]) for line in sys.stdin for i in range(0, len(line.strip()), 6)]
white = sum(p == b"\xff\xff\xff" for p in px)
black = sum(max(p) < 64 for p in px)
coloured = sum(max(p) - min(p) > 48 for p in px)
print(white, black, coloured)')
    read -r white black coloured <<< "$face"
    [ "$black" -ge 40 ] && [ "$white" -ge 2000 ] && [ "$coloured" -eq 0 ] ||
      fail "$shot: the $function key is not a menu key with its name (white $white, ink $black, coloured $coloured)"
  done
done
echo "toolbox_reach: ok"
