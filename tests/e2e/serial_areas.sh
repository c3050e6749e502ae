#!/usr/bin/env bash
# The main serial port follows the user area: switching from area 1 (the serial output at 1200
# baud) to area 2 (9600 baud) sets the open port to 9600 baud, and switching on to area 3
# (the USB keyboard output) releases the port, so the script's modem line finds it closed.
. "$(dirname "$0")/lib.bash"
root=$(page4_root) || exit 1
voc="$root/Storage Card/VOC"
sed -i -e 's/^Output=0\r$/Output=1\r/' -e 's/^OutMethod=[0-9]*\r$/OutMethod=0\r/' \
  -e 's/^BaudRate=[0-9]*\r$/BaudRate=2\r/' "$voc/SETTINGS.1"
for n in 2 3; do
  for f in ACT KEYS PAGE SEQUICON SETTINGS SPELL; do cp "$voc/$f.1" "$voc/$f.$n"; done
done
sed -i -e 's/^BaudRate=[0-9]*\r$/BaudRate=5\r/' "$voc/SETTINGS.2"
sed -i -e 's/^OutMethod=[0-9]*\r$/OutMethod=1\r/' "$voc/SETTINGS.3"
# The first key of page 4 is SWITCH-USER-AREA (function 76) to the next area.
"$VOCDB" --root "$root" put page x:040000 --hex A54C02 --label Two > /dev/null || fail "vocdb: area 1's key"
"$VOCDB" --root "$root" --slot 2 put page x:040000 --hex A54C03 --label Three > /dev/null || fail "vocdb: area 2's key"

cat > "$WORK/s.txt" <<'S'
idle
modem COM3 cts on
tap 50 200
idle
modem COM3 cts on
tap 50 200
idle
modem COM3 cts on
quit
S
"$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/t.txt" 2>"$WORK/err.txt"
status=$?
grep -q '^area current 3 ' "$WORK/t.txt" || fail "the areas: $(grep '^area ' "$WORK/t.txt")"
sed -n '/^script line 1$/,/^script line 2$/p' "$WORK/t.txt" | grep -q '^serial COM3: baud 1200 ' ||
  fail "area 1: not at 1200 baud: $(grep '^serial COM3: baud' "$WORK/t.txt")"
sed -n '/^area switch 1 to 2$/,/^script line 4$/p' "$WORK/t.txt" | grep -q '^serial COM3: baud 9600 ' ||
  fail "area 2: the port stayed at its rate: $(grep -E '^(serial COM3: baud|area switch)' "$WORK/t.txt")"
[ "$status" = 3 ] || fail "area 3: the released port is still open (exit status $status)"
grep -q 'script line 8: COM3: is not open' "$WORK/err.txt" || fail "area 3: $(cat "$WORK/err.txt")"
echo "ok"
