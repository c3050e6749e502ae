#!/usr/bin/env bash
# The window's switch keys as a new user tries them: from the start screen the Tools button,
# the toolbox's ACCESS-METHOD-MENU and its chooser set a two-switch method, GOTO-HOME goes back
# to the icon keyboard, and the host keys alone reach key (1, 1) "talk" and select it: its icon
# begins a sequence and shows in the sequence bar. Two-switch step scanning steps with "1" or
# left Ctrl and selects with "2" or right Ctrl; directed scanning moves across with "1" or left
# Ctrl and down with right Shift (while held with Hold; with Auto from the first step on, until a
# short press stops it) and selects the key the highlight rests on.
. "$(dirname "$0")/lib.bash"

access_key=$(toolbox_key ACCESS-METHOD-MENU)
home_key=$(toolbox_key GOTO-HOME)
[ -n "$access_key" ] && [ -n "$home_key" ] || fail "no ACCESS-METHOD-MENU or GOTO-HOME key in the toolbox"

# A press of KEY held for MS milliseconds, then let go (the switches are debounced: a press and
# its release each need their acceptance time).
press() { echo "keydown $1"; echo "wait ${2:-300}"; echo "keyup $1"; echo "wait 300"; }
# KEY held until the highlight (directed scanning's one-key frame, type 8) is on ROW COLUMN.
hold_to() { echo "keydown $1"; moves_to "$2" "$3"; echo "keyup $1"; echo "wait 300"; }
# Time passes until that highlight is on ROW COLUMN.
moves_to() { echo "until 120000 led 8 $1 $2 1 1"; }

# name|the two-switch list's item (row column)|scan strategy traced|first switch key|second
# switch key|steps with FIRST and SECOND (the helpers above)
cases=(
  "step scan, 1 and 2|0 0|two-switches|1|2|press F; press F; press S; press F; press S"
  "step scan, left and right Ctrl|0 0|two-switches|Ctrl|RCtrl|press F; press F; press S; press F; press S"
  "column/row step scan, 1 and 2|1 0|two-switches|1|2|press F; press F; press S; press F; press S"
  "directed hold scan, Ctrl and right Shift|1 6|directed|Ctrl|RShift|hold_to S 1 4; hold_to F 1 1; echo 'wait 20000'"
  "directed hold scan, 1 and right Shift|1 6|directed|1|RShift|hold_to S 1 4; hold_to F 1 1; echo 'wait 20000'"
  "directed auto scan, Ctrl and right Shift|0 6|directed|Ctrl|RShift|hold_to S 3 4; moves_to 1 4; press S; hold_to F 1 5; moves_to 1 1; press F; echo 'wait 20000'"
)
# The pixels of the sequence bar (the box left of the status panel, where the icons chosen so far
# show) that differ from its background.
sequence_bar() {
  pngtopnm "$1" | python3 -c '
import re, sys
data = sys.stdin.buffer.read()
m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
w, pix = int(m.group(1)), data[m.end():]
at = lambda x, y: pix[3 * (y * w + x):3 * (y * w + x) + 3]
ground = at(200, 130)
print(sum(at(x, y) != ground for y in range(76, 132) for x in range(8, 380)))
'
}
n=0
for c in "${cases[@]}"; do
  IFS='|' read -r name item strategy first second steps <<< "$c"
  n=$((n + 1))
  root=$(new_root "$n")
  steps=${steps//press F/press $first}
  steps=${steps//press S/press $second}
  steps=${steps//hold_to F/hold_to $first}
  steps=${steps//hold_to S/hold_to $second}
  {
    echo idle; echo key F9; echo idle; echo key F9; echo idle
    tap $access_key; echo idle
    tap 0 0; echo idle       # Choose Different Access Method
    tap 2 3; echo idle       # 2 Switch
    tap $item; echo idle     # the method
    tap 4 8; echo idle       # the settings menu's OK
    tap $home_key; echo idle
    echo "screenshot $WORK/before$n.png"
    eval "$steps"
    echo idle
    echo "screenshot $WORK/after$n.png"
    echo quit
  } > "$WORK/case$n.txt"
  run_bounded "case$n" "$root" "the program stopped answering ($name)"
  trace="$WORK/case$n.trace"
  grep -E '^(assert|report) ' "$trace" && fail "$name: $(grep -m1 -E '^(assert|report) ' "$trace")"
  grep -qx "scan start $strategy" "$trace" || fail "$name: no $strategy scan: $(grep '^scan start' "$trace" | tr '\n' '|')"
  # On the icon keyboard, after GOTO-HOME, the switches chose one key, (1, 1), whose icon
  # begins a sequence.
  sed -n '/^dispatch function [0-9]* "GOTO-HOME"$/,$p' "$trace" > "$WORK/home$n.trace"
  chosen=$(grep -E '^input 0x00[0-9A-F]{2}$' "$WORK/home$n.trace" | tr '\n' ' ')
  [ "$chosen" = "input 0x0011 " ] ||
    fail "$name: the switches chose ${chosen:-nothing} ($(grep -E '^switch event|^led [0-9]' "$WORK/home$n.trace" | tr '\n' ' '))"
  grep -qx 'sequence state 1 icons 1' "$WORK/home$n.trace" || fail "$name: the key's icon began no sequence"
  [ "$(sequence_bar "$WORK/before$n.png")" = 0 ] || fail "$name: the sequence bar shows something before the selection"
  [ "$(sequence_bar "$WORK/after$n.png")" -gt 300 ] || fail "$name: the sequence bar does not show the chosen icon"
done
echo ok
