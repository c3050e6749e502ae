#!/usr/bin/env bash
# The power button held down. The device goes off when the button is let go; while it is held
# the program rests (the driver's `idle` returns; the runs are bounded, so a wait that never
# rests fails instead of hanging), a key pressed meanwhile is dropped in the trace and does not
# act, the window's close request ends the program in order, and after the release and the
# wake the next key is answered. A battery that dies while the button is held takes the device
# off; the press is then spent: after the next wake the program rests and answers, and the
# device does not go off again for it.
. "$(dirname "$0")/lib.bash"

# differ A B: how many pixels differ between two screenshots.
differ() {
  { pngtopnm "$1"; pngtopnm "$2"; } | python3 -c '
import re, sys
data, pics = sys.stdin.buffer.read(), []
while data:
    m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
    n = int(m.group(1)) * int(m.group(2)) * 3
    pics.append(data[m.end():m.end() + n])
    data = data[m.end() + n:]
a, b = pics
print(sum(a[i:i + 3] != b[i:i + 3] for i in range(0, len(a), 3)))
'
}
no_assert() {
  if grep -qi 'assert' "$1" "$2"; then
    fail "$3: an assertion report: $(grep -hi 'assert' "$1" "$2" | head -3)"
  fi
}
# run_case N WHAT: script $WORK/sN.txt on the root, trace $WORK/tN.txt; a run past its bound
# fails with WHAT, another failure with its status and output.
run_case() {
  timeout 60 "$TOLVERN" --root "$root" --script "$WORK/s$1.txt" --trace "$WORK/t$1.txt" 2> "$WORK/e$1.txt"
  local status=$?
  [ $status -ne 124 ] || fail "$1: $2"
  [ $status -eq 0 ] || fail "$1: exit status $status: $(cat "$WORK/e$1.txt")"
}
root=$(new_root)

# 1. Held, a key meanwhile, let go: the device goes off; the button (after the settle time of the
# black screen) wakes it; F9 then opens the toolbox.
cat > "$WORK/s1.txt" <<SCRIPT
idle
screenshot $WORK/before.png
switch 5 down
wait 300
idle
key F9
wait 300
idle
screenshot $WORK/held.png
switch 5 up
wait 300
idle
wait 1000
key F10
wait 5000
idle
screenshot $WORK/awake.png
key F9
idle
screenshot $WORK/toolbox.png
quit
SCRIPT
run_case 1 "the driver's idle did not return while the power button was held"
t1="$WORK/t1.txt"
# Nothing goes down while the button is held: the power-off comes after the release.
sed -n '/^script line 3$/,/^script line 10$/p' "$t1" | grep -q '^power off' && fail "1: the device went off while the button was held"
sed -n '/^script line 6$/,/^script line 10$/p' "$t1" | grep -qx 'input dropped 0x00D0' ||
  fail "1: the key pressed while the button was held is not in the trace: $(grep '^input' "$t1")"
sed -n '/^script line 10$/,/^script line 14$/p' "$t1" | grep -qx 'power off exit=0 key=1' ||
  fail "1: the release did not take the device down: $(grep '^power' "$t1")"
grep -q '^power wake power button$' "$t1" || fail "1: no wake by the button: $(grep '^power' "$t1")"
no_assert "$t1" "$WORK/e1.txt" 1
# The editor's blinking cursor aside (a few dozen pixels), the screen stays as it was while the
# button is held and comes back after the wake; F9 then brings the toolbox.
n=$(differ "$WORK/before.png" "$WORK/held.png")
[ "$n" -lt 200 ] || fail "1: the screen changed while the button was held ($n pixels)"
n=$(differ "$WORK/before.png" "$WORK/awake.png")
[ "$n" -lt 200 ] || fail "1: the screen did not come back after the wake ($n pixels)"
n=$(differ "$WORK/awake.png" "$WORK/toolbox.png")
[ "$n" -gt 20000 ] || fail "1: F9 after the wake was not answered ($n pixels changed)"

# 2. The close request while the button is held: the program saves and ends.
cat > "$WORK/s2.txt" <<SCRIPT
idle
switch 5 down
wait 300
idle
quit
SCRIPT
run_case 2 "the program did not end while the power button was held"
grep -qx 'power off exit=1 key=0' "$WORK/t2.txt" || fail "2: the close request was not acted on: $(grep '^power' "$WORK/t2.txt")"
grep -qx 'shutdown done' "$WORK/t2.txt" || fail "2: no orderly shutdown"
grep -q '^power off exit=0' "$WORK/t2.txt" && fail "2: the device went off instead of ending"
no_assert "$WORK/t2.txt" "$WORK/e2.txt" 2

# 3. Auditory prompts in touch access: the button's first press only has itself announced, the
# second goes in, and its release takes the device down (the releases of the other keys stay out
# of the input, as prompting wants).
settings="$root/Storage Card/VOC/SETTINGS.1"
grep -q $'^AudPrompts=[0-9]*\r$' "$settings" || fail "3: no AudPrompts setting in $settings"
sed -i -e $'0,/^AudPrompts=[0-9]*\r$/s//AudPrompts=1\r/' "$settings"
# Two presses of the button, then the wake (F10 on the host) and the toolbox.
press='switch 5 down\nwait 100\nswitch 5 up\nwait 500\nidle'
printf '%b\n' idle "$press" "$press" 'wait 1000' 'key F10' 'wait 5000' idle 'key F9' idle quit > "$WORK/s3.txt"
run_case 3 "the program hung after the power button's second press"
t3="$WORK/t3.txt"
sed -n '/^script line 1$/,/^script line 6$/p' "$t3" | grep -q '^power off' && fail "3: the first press (its announcement) took the device down"
sed -n '/^script line 7$/,/^script line 12$/p' "$t3" | grep -qx 'power off exit=0 key=1' ||
  fail "3: the second press and release did not take the device down: $(grep '^power' "$t3")"
grep -q '^power wake power button$' "$t3" || fail "3: no wake by the button: $(grep '^power' "$t3")"
no_assert "$t3" "$WORK/e3.txt" 3

# 4. The battery dies while the button is held: the device goes off on its own. The button is
# let go while the dead-battery panel shows (its release was queued before the power-off) or
# while the device is off (the release is seen after the wake); the charger goes in and the
# button wakes the device, which then rests, stays on and answers F9.
sed -i -e $'0,/^AudPrompts=[0-9]*\r$/s//AudPrompts=0\r/' "$settings"
for let_go in 'menu progress open "Your batteries are dead! / Turning off!" cancel 0 mode 0' 'power suspend'; do
  printf '%s\n' idle 'switch 5 down' 'wait 300' idle 'charger off' 'battery 3800' "until 60000 $let_go" 'switch 5 up' \
    'wait 5300' 'charger on' 'wait 1000' 'switch 5 down' 'wait 300' 'switch 5 up' 'wait 6000' 'idle 30000' \
    'key F9' 'idle 30000' quit > "$WORK/s4.txt"
  run_case 4 "the program hung after the battery died with the button held (let go at: $let_go)"
  t4="$WORK/t4.txt"
  grep -q '^power wake power button$' "$t4" || fail "4 ($let_go): no wake by the button: $(grep '^power' "$t4")"
  [ "$(grep -c '^power off exit=0' "$t4")" = 1 ] ||
    fail "4 ($let_go): the device did not go off once, on the dead battery: $(grep '^power' "$t4" | tr '\n' '|')"
  sed -n '/^power awake$/,$p' "$t4" | grep -qx 'softkeys open' || fail "4 ($let_go): F9 after the wake was not answered"
  no_assert "$t4" "$WORK/e4.txt" 4
done
echo ok
