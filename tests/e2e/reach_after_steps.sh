#!/usr/bin/env bash
# Screens a person reaches from the start screen of a fresh device only after a step of their
# own first: the synthesizer switched in the speech menu (its menu then shows that synthesizer's
# items; the speech server's also on a device without the server), a page made with CREATE-PAGE
# and a key of it set to recorded speech (the recording panel), the output method stepped to
# infrared (its advanced settings), start letters typed for the prediction dictionary's review,
# masking turned on in the masking menu's advanced options (the masking screen's own menu). Each
# case runs on a fresh device, taps its way there and is checked by the table the program says it
# runs on top at the end, no assertion on the way, and a screenshot whose texts all read.
. "$(dirname "$0")/lib.bash"
READABLE="$(dirname "$0")/readable.py"

# The cases, one a line: name | the table (FILE NAME of the "menu run" trace line) | the steps
# after F9 F9 (the toolbox), separated by ";": "FUNCTION" taps that toolbox key, "R C" the key
# place at row R, column C, "at X Y" a point, "type TEXT" types it and Return. A two-cell item's
# up arrow is its third cell.
cases=$(cat <<'EOF'
espeak|voice_menu.cpp kSapiMenu|SPEECH-MENU; 1 6; 4 8; SPEECH-MENU
server|voice_menu.cpp kAcapelaMenu|SPEECH-MENU; 1 6; 1 6; 4 8; SPEECH-MENU
recording|Digspch_panel.cpp kPanel|CREATE-PAGE; type Rec; 4 8; 0 0; 2 6; 2 1
infrared|ir_menus.cpp kIrAdvancedMenu|OUTPUT-MENU; 0 5; 0 5; 0 5; 2 3
review|wp_menu.cpp kReviewMenu|WORD-PREDICT-MENU; 3 1; 2 4; type th
masking|divevav_menu.cpp kDivevavOnTheFlyMenu|ZIRERURURI-DIVEVAV-MENU; 4 2; 4 5; 4 8; 4 7; at 486 100
EOF
)

while IFS='|' read -r name table steps; do
  root=$(new_root "-$name")
  {
    echo idle; echo key F9; echo idle; echo key F9; echo idle
    IFS=';' read -ra list <<< "$steps"
    for step in "${list[@]}"; do
      step=${step# }
      case "$step" in
        type\ *) echo "$step"; echo key Return ;;
        at\ *) echo "tap ${step#at }" ;;
        [0-9]*) tap $step ;;
        *)
          place=$(toolbox_key "$step")
          [ -n "$place" ] || fail "$name: no $step key on the toolbox"
          tap $place ;;
      esac
      echo idle
    done
    echo "screenshot $WORK/$name.png"
    echo quit
  } > "$WORK/$name.txt"
  TOLVERN_TRACE_TEXT=1 run_bounded "$name" "$root" "the program stopped answering"
  grep -q '^text ' "$WORK/$name.trace" || fail "$name: no texts traced to judge the screenshot by"
  ! grep -q '^assert' "$WORK/$name.trace" || fail "$name: $(grep '^assert' "$WORK/$name.trace" | head -1)"
  line=$(grep -n '^screenshot ' "$WORK/$name.txt" | cut -d: -f1)
  top=$(sed "/^script line $line\$/q" "$WORK/$name.trace" | sed -n 's/^menu run //p' | tail -1)
  [ "$top" = "$table" ] || fail "$name: the screen on top runs \"$top\", not $table: $(grep '^menu run' "$WORK/$name.trace" | tr '\n' '|')"
  python3 "$READABLE" check "$WORK/$name.png" "$WORK/$name.trace" "$line" > "$WORK/$name.faults" ||
    fail "$name: texts that do not read: $(cat "$WORK/$name.faults")"
done <<< "$cases"
echo ok
