#!/usr/bin/env bash
# Power-off and wake end to end. The power button (F10, held past its debounce tick) on external power: a black screen
# that a tap does not wake and the button does, then the screen as before; without external
# power "WakeOnTouch" 0 and a suspend. Auto power-down 1 (2 minutes): the codec reset line at
# 2 minutes, the suspend 30 minutes later, a tap wakes; a close request meanwhile ends the
# program in order. A battery at 9800 mV without the charger shows prompt 104 and powers off.
. "$(dirname "$0")/lib.bash"

# shots A B ...: for each screenshot, "dark" when every pixel is 0, else "lit"; then "same"
# when the first and last are equal. Each file is read once.
shots() {
  for f in "$@"; do pngtopnm "$f"; done | python3 -c '
import re, sys
data, out, pics = sys.stdin.buffer.read(), [], []
while data:
    m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
    n = int(m.group(1)) * int(m.group(2)) * 3
    pix, data = data[m.end():m.end() + n], data[m.end() + n:]
    pics.append(pix)
    out.append("dark" if not any(pix) else "lit")
out.append("same" if pics[0] == pics[-1] else "different")
print(" ".join(out))
'
}

# between TRACE FROM TO PATTERN: whether a line matching PATTERN lies between the script
# lines FROM and TO.
between() {
  sed -n "/^script line $2\$/,/^script line $3\$/p" "$1" | grep -Eq "$4"
}

# 1. External power: the button's black screen; a tap does not wake it, the button does.
root=$(new_root 1) || exit 1
cat > "$WORK/s1.txt" <<EOS
idle
screenshot $WORK/on.png
keydown F10
wait 100
keyup F10
wait 100
idle
screenshot $WORK/off.png
tap 100 300
wait 2000
idle
screenshot $WORK/still.png
key F10
wait 5000
idle
screenshot $WORK/back.png
quit
EOS
"$TOLVERN" --root "$root" --script "$WORK/s1.txt" --trace "$WORK/t1.txt" 2>/dev/null || fail "1: status $?"
got=$(shots "$WORK/on.png" "$WORK/off.png" "$WORK/still.png" "$WORK/back.png")
[ "$got" = "lit dark dark lit same" ] || fail "1: the screens: $got"
grep -qx 'registry set HKLM\\SYSTEM\\CurrentControlSet\\Control\\Power WakeOnTouch dword 0x00000000' "$WORK/t1.txt" ||
  fail "1: WakeOnTouch not 0"
grep -qx 'power charger wait' "$WORK/t1.txt" || fail "1: no charger wait"
[ "$(grep "^power wake" "$WORK/t1.txt")" = "power wake power button" ] ||
  fail "1: wakes: $(grep '^power wake' "$WORK/t1.txt")"

# 2. No external power: the button suspends; a tap does not wake (WakeOnTouch 0), the button
# does. The bare screen shows the version text (grey, right-aligned on the bottom line) while
# the device is off and while it wakes; the wake ends under "Please Wait...".
cat > "$WORK/s2.txt" <<EOS
charger off
idle
keydown F10
wait 100
keyup F10
wait 100
idle
screenshot $WORK/off2.png
tap 100 300
wait 2000
key F10
wait 1000
screenshot $WORK/waking2.png
wait 4000
idle
quit
EOS
"$TOLVERN" --root "$root" --script "$WORK/s2.txt" --trace "$WORK/t2.txt" 2>/dev/null || fail "2: status $?"
grep -qx 'registry set HKLM\\SYSTEM\\CurrentControlSet\\Control\\Power WakeOnTouch dword 0x00000000' "$WORK/t2.txt" ||
  fail "2: WakeOnTouch not 0"
grep -qx 'power suspend' "$WORK/t2.txt" || fail "2: no suspend"
grep -qx 'power charger wait' "$WORK/t2.txt" && fail "2: a charger wait without the charger"
[ "$(grep -m1 '^power wake' "$WORK/t2.txt")" = "power wake power button" ] || fail "2: $(grep '^power wake' "$WORK/t2.txt")"
# version_only FILE: "yes" when the only lit pixels are grey ones up to 0x646464 (in 16-bit
# colour) in the bottom strip (the version line, from x 5 to 795 and y 570 to 599), and there
# are some.
version_only() {
  pngtopnm "$1" | python3 -c '
import re, sys
data = sys.stdin.buffer.read()
m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
w, h, pix = int(m.group(1)), int(m.group(2)), data[m.end():]
inside = outside = 0
for i in range(w * h):
    p = pix[3 * i:3 * i + 3]
    if any(p):
        x, y = i % w, i // w
        if 5 <= x <= 795 and 570 <= y <= 599 and max(p) <= 0x70: inside += 1
        else: outside += 1
print("yes" if inside > 20 and outside == 0 else "no: %d version pixels, %d others" % (inside, outside))
'
}
for f in off2 waking2; do
  got=$(version_only "$WORK/$f.png")
  [ "$got" = yes ] || fail "2: $f: not the bare screen with the version text: $got"
done
sed -n '/^power wake power button$/,/^power awake$/p' "$WORK/t2.txt" | grep -q '^menu progress open "Please Wait..."' ||
  fail "2: the wake showed no \"Please Wait...\""

# 3. Auto power-down after 2 minutes: the warning mutes the codec (latch B bit 0x1), the
# suspend follows 30 minutes later with "WakeOnTouch" 1, and a tap wakes.
root=$(new_root 3) || exit 1
sed -i -e 's/^AutoPowerDown=[0-9]*\r$/AutoPowerDown=1\r/' "$root/Storage Card/VOC/SETTINGS."*
grep -q $'^AutoPowerDown=1\r$' "$root/Storage Card/VOC/SETTINGS.1" || fail "3: no AutoPowerDown setting"
cat > "$WORK/s3.txt" <<EOS
charger off
idle
wait 110000
wait 15000
wait 1785000
wait 15000
tap 100 300
wait 5000
idle
quit
EOS
"$TOLVERN" --root "$root" --script "$WORK/s3.txt" --trace "$WORK/t3.txt" 2>/dev/null || fail "3: status $?"
grep -q '^power auto power-down warning' "$WORK/t3.txt" || fail "3: no warning"
between "$WORK/t3.txt" 3 4 '^power auto power-down warning' && fail "3: the warning came before 2 minutes"
between "$WORK/t3.txt" 4 5 '^power auto power-down warning' || fail "3: the warning is not at 2 minutes"
between "$WORK/t3.txt" 4 5 '^board latch B 0x[0-9A-F]{3}[13579BDF]$' || fail "3: the codec reset line was not asserted"
between "$WORK/t3.txt" 5 6 '^power suspend' && fail "3: suspended before 30 minutes"
between "$WORK/t3.txt" 6 7 '^power suspend' || fail "3: no suspend 30 minutes after the warning"
between "$WORK/t3.txt" 6 7 'WakeOnTouch dword 0x00000001' || fail "3: WakeOnTouch not 1"
between "$WORK/t3.txt" 7 10 '^power wake touch' || fail "3: the tap did not wake: $(grep '^power wake' "$WORK/t3.txt")"

# 4. A close request while suspended: the program saves and ends with status 0.
cat > "$WORK/s4.txt" <<EOS
charger off
idle
wait 1950000
quit
EOS
"$TOLVERN" --root "$root" --script "$WORK/s4.txt" --trace "$WORK/t4.txt" 2>/dev/null || fail "4: status $?"
grep -qx 'power suspend' "$WORK/t4.txt" || fail "4: no suspend"
grep -A100 '^power wake close request' "$WORK/t4.txt" | grep -qx 'shutdown done' || fail "4: not saved after the wake"

# 5. A dead battery without the charger: prompt 104, then the device goes off.
cat > "$WORK/s5.txt" <<EOS
idle
charger off
battery 9800
wait 32000
idle
quit
EOS
"$TOLVERN" --root "$root" --script "$WORK/s5.txt" --trace "$WORK/t5.txt" 2>/dev/null || fail "5: status $?"
grep -q '^menu progress open "Your batteries are dead!' "$WORK/t5.txt" || fail "5: no prompt 104"
grep -A200 '^menu progress open "Your batteries are dead!' "$WORK/t5.txt" | grep -qx 'power suspend' ||
  fail "5: the device did not go off"
echo "ok"
