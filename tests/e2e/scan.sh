#!/usr/bin/env bash
# One-switch Auto Row/Column scanning on the default image, set through SETTINGS.1: the
# frame of (255, 51, 0) at row 0's rectangle, then row 1's; a press in row 1 steps its keys;
# the key highlighted at the press is posted, then its release; when the rescans of the next
# scan run out the grid is as before its first press. User key 2 (switch 8) posts 233 and its release.
. "$(dirname "$0")/lib.bash"

root=$(new_root 1) || exit 1
printf 'idle\nquit\n' > "$WORK/first.txt"
"$TOLVERN" --root "$root" --script "$WORK/first.txt" 2>/dev/null || fail "first start: status $?"
settings="$root/Storage Card/VOC/SETTINGS.1"
# User key 2 types a letter: its default, SETUP-KEY, would wait for a key to set up.
sed -i -e '0,/^SelTech=0\r$/s//SelTech=1\r/' -e '0,/^AutoRestart=1\r$/s//AutoRestart=0\r/' \
  -e '0,/^Udk2=A465\r$/s//Udk2=61\r/' "$settings"
grep -q $'^Udk2=61\r$' "$settings" || fail "no user key 2 setting to change"

cat > "$WORK/s.txt" <<EOF
idle
switch 0 down
wait 100
switch 0 up
wait 100
screenshot $WORK/row0.png
wait 1000
screenshot $WORK/row1.png
switch 0 down
wait 100
switch 0 up
wait 100
wait 1000
screenshot $WORK/key1.png
switch 0 down
wait 1200
switch 0 up
wait 100
idle
screenshot $WORK/before.png
switch 0 down
wait 100
switch 0 up
wait 30000
idle
screenshot $WORK/after.png
switch 8 down
wait 100
switch 8 up
wait 100
idle
quit
EOF
"$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/t.txt" 2>/dev/null || fail "status $?"

[ "$(scan_frame "$WORK/row0.png" 1 141 794 93)" = ok ] || fail "row 0: $(scan_frame "$WORK/row0.png" 1 141 794 93)"
[ "$(scan_frame "$WORK/row1.png" 1 232 794 93)" = ok ] || fail "row 1: $(scan_frame "$WORK/row1.png" 1 232 794 93)"
[ "$(scan_frame "$WORK/key1.png" 89 232 90 93)" = ok ] || fail "key (1, 1): $(scan_frame "$WORK/key1.png" 89 232 90 93)"
# The grid (below y 139) of the second scan's start and of its end.
grid() { pngtopnm "$1" | python3 -c 'import hashlib, sys; d = sys.stdin.buffer.read(); print(hashlib.sha1(d[-800 * 461 * 3:]).hexdigest())'; }
[ "$(grid "$WORK/before.png")" = "$(grid "$WORK/after.png")" ] || fail "the grid differs after the scan ended"

grep -q '^scan start one-switch$' "$WORK/t.txt" || fail "no one-switch scan"
grep -q '^led frame 1 141 794 93$' "$WORK/t.txt" || fail "no frame trace"
inputs=$(grep -E '^input 0x' "$WORK/t.txt" | tr '\n' ' ')
[ "$inputs" = "input 0x0011 input 0x8011 input 0x00E9 input 0x80E9 " ] || fail "inputs: $inputs"
# User key 2's lamp signals 11 and 12 are latch A's bits 0x40 and 0x80: on, then off.
lamps=$(sed -n '/^switch event 0x8010$/,$p' "$WORK/t.txt" | grep '^board latch A ' | python3 -c '
import sys
on = False
for line in sys.stdin:
    v = int(line.split()[3], 16) & 0xC0
    if not on and v == 0xC0: on = True
    elif on and v == 0: print("on off"); break
')
[ "$lamps" = "on off" ] || fail "user key 2's lamps: $lamps"
echo "scan: ok"
