#!/usr/bin/env bash
# The hardware diagnostics, opened from the maintenance menu (user key 1 holds MAINT-MENU, code
# 21; "Hardware Diagnostics" is its key at row 3, column 0). With the loop-back plug on "COM3:"
# (host.ini COM3=loopback) the serial test lights its three lamps green, without it red; the
# codec dump lists its 25 registers in order in two columns; the LCD test shows bar i in red i;
# a touch in the touch test draws a square, and four presses of the Tools key, another input and
# five more save the calibration once; the switch test lights a switch's box.
. "$(dirname "$0")/lib.bash"

base=$(new_root base) || exit 1
printf 'idle\nquit\n' > "$WORK/first.txt"
"$TOLVERN" --root "$base" --script "$WORK/first.txt" 2>/dev/null || fail "first start: status $?"
sed -i -e 's/^Udk1=[0-9A-F]*\r$/Udk1=A415\r/' "$base/Storage Card/VOC/SETTINGS.1"
sed -i -e 's/^LockedKeys=[0-9]*\r$/LockedKeys=0\r/' "$base/Storage Card/VOC/TL.INI"
grep -q $'^Udk1=A415\r$' "$base/Storage Card/VOC/SETTINGS.1" || fail "no user key setting to change"
# The touch driver's calibration, which the touch test copies to the board's flash.
cat >> "$base/registry.txt" <<'EOF'
[HKEY_LOCAL_MACHINE\Hardware]
[HKEY_LOCAL_MACHINE\Hardware\DeviceMap]
[HKEY_LOCAL_MACHINE\Hardware\DeviceMap\Touch]
"CalibrationData"=string:"512,512,100,100,900,900"
EOF

# The centre of the menu key at ROW COLUMN.
tap() { echo "tap $((88 * $2 + 49)) $((91 * $1 + 191))"; }
# open: the diagnostics menu from the maintenance menu.
open_diag() { echo idle; echo key F1; echo idle; tap 3 0; echo idle; }
close_all() { tap 4 7; echo idle; tap 4 7; echo idle; echo quit; }
# run NAME: the script $WORK/NAME.txt on a copy of the base root prepared by $2 (when given).
run() {
  rm -rf "$WORK/$1"
  cp -r "$base" "$WORK/$1"
  [ -n "${2:-}" ] && "$2" "$WORK/$1"
  timeout 100 "$TOLVERN" --root "$WORK/$1" --script "$WORK/$1.txt" --trace "$WORK/$1.trace" 2>"$WORK/$1.err" ||
    fail "$1: exit status $? ($(tail -3 "$WORK/$1.err"))"
  ! grep -aq '^assert ' "$WORK/$1.trace" || fail "$1: $(grep -a '^assert ' "$WORK/$1.trace")"
  grep -aq '^menu open 1031 "" items 14$' "$WORK/$1.trace" || fail "$1: the diagnostics menu did not open"
}
plug() { echo "COM3=loopback" > "$1/host.ini"; }
lamps() {
  local name=$1 word=$2 colour=$3 n
  for n in 1 2 3; do
    grep -aq "^diag lamp $n $word$" "$WORK/$name.trace" || fail "$name: lamp $n not $word: $(grep -a '^diag lamp' "$WORK/$name.trace")"
    [ "$(pixels "$WORK/$name.png" 442 $((272 + 40 * (n - 1))) 442 $((272 + 40 * (n - 1))))" = "$colour" ] ||
      fail "$name: lamp $n is not $colour on the screen"
  done
  ! grep -aq "^diag lamp . $([ "$word" = good ] && echo bad || echo good)$" "$WORK/$name.trace" || fail "$name: a lamp changed"
}

# ---- the serial test with the plug: three green lamps, the main port put back afterwards.
{ open_diag; tap 2 0; echo "wait 1000"; echo idle; echo "screenshot $WORK/plug.png"; tap 4 7; echo idle; close_all; } > "$WORK/plug.txt"
run plug plug
lamps plug good 00ba00
grep -aq '^serial COM3: baud 57600 ' "$WORK/plug.trace" || fail "plug: the test's port is not at 57600 baud"
[ "$(grep -a '^serial COM3: baud' "$WORK/plug.trace" | tail -1)" = "serial COM3: baud 9600 data 8 parity none stop 1" ] ||
  fail "plug: the main port's rate is not put back: $(grep -a '^serial COM3: baud' "$WORK/plug.trace" | tail -1)"

# ---- without the plug: three red lamps.
{ open_diag; tap 2 0; echo "wait 1000"; echo idle; echo "screenshot $WORK/none.png"; tap 4 7; echo idle; close_all; } > "$WORK/none.txt"
run none
lamps none bad ff3000

# ---- the codec dump, the LCD bars, the touch test and the switch test in one run.
{
  open_diag
  tap 3 0; echo idle; tap 4 0; echo idle; echo "screenshot $WORK/dump.png"; tap 4 8; echo idle
  tap 4 0; echo idle; echo "screenshot $WORK/lcd.png"; tap 4 7; echo idle
  tap 0 0; echo idle
  echo "down 400 300"; echo "wait 200"; echo "up 400 300"; echo idle
  echo "screenshot $WORK/touch.png"
  press() { echo "switch 6 down"; echo "wait 100"; echo "switch 6 up"; echo "wait 100"; echo idle; }
  press; press; press; press
  echo "type a"; echo idle
  press; press; press; press; press
  echo "wait 2000"; echo idle
  tap 2 4; echo idle
  tap 1 0; echo idle; echo "switch 0 down"; echo "wait 300"; echo idle; echo "screenshot $WORK/switch.png"
  echo "switch 0 up"; echo "wait 300"; echo idle; tap 4 7; echo idle
  close_all
} > "$WORK/tests.txt"
run tests
# The dump: 25 registers in order, the second column beside the first, nothing at the edge.
[ "$(grep -a '^diag codec ' "$WORK/tests.trace" | sed 's/^diag codec "\(..\)h = .*/\1/' | tr '\n' ' ')" = \
  "00 02 0E 1A 1C 20 26 28 2A 2C 32 5A 5C 5E 60 62 64 66 68 6A 6C 6E 70 7C 73 " ] ||
  fail "dump: $(grep -a '^diag codec ' "$WORK/tests.trace" | tr '\n' ' ')"
[ "$(ink "$WORK/dump.png" 533 413 621 590)" -gt 0 ] || fail "dump: no first column"
[ "$(ink "$WORK/dump.png" 621 413 709 560)" -gt 0 ] || fail "dump: no second column"
[ "$(ink "$WORK/dump.png" 621 560 709 600)" = 0 ] || fail "dump: the second column runs past its 11 lines"
[ "$(ink "$WORK/dump.png" 533 598 709 600)" = 0 ] || fail "dump: text at the screen's edge"
# The LCD bars: bar i in red i (the screen's five bits of red).
lcd_bar() {
  local i=$1 x=$((5 + $1 / 6 * 14)) y=$((150 + $1 % 6 * 35))
  local r=$(( (i >> 3) << 3 | (i >> 3) >> 2 ))
  [ "$(pixels "$WORK/lcd.png" $((x + 6)) $((y + 17)) $((x + 6)) $((y + 17)))" = "$(printf '%02x0000' $r)" ] ||
    fail "lcd: bar $i is $(pixels "$WORK/lcd.png" $((x + 6)) $((y + 17)) $((x + 6)) $((y + 17)))"
}
for i in 0 8 100 200 255; do lcd_bar $i; done
# The touch test: a 5 x 5 square under the pen; one calibration for the presses.
[ "$(pixels "$WORK/touch.png" 398 298 402 298)" = "ff3000ff3000ff3000ff3000ff3000" ] || fail "touch: no square under the pen"
[ "$(pixels "$WORK/touch.png" 403 300 403 300)" != "ff3000" ] || fail "touch: the square is wider than 5 pixels"
[ "$(grep -ac '^diag touch calibration saved$' "$WORK/tests.trace")" = 1 ] || fail "touch: not saved once"
[ "$(grep -ac '^board calibration ' "$WORK/tests.trace")" = 1 ] || fail "touch: the flash was not written once"
# The switch test: the jack of input 0 lights the RIGHT box and clears it again.
grep -aq '^diag switch 16 on$' "$WORK/tests.trace" || fail "switch: the box did not light"
grep -aq '^diag switch 16 off$' "$WORK/tests.trace" || fail "switch: the box was not cleared"
[ "$(pixels "$WORK/switch.png" 540 380 540 380)" = "ff3000" ] || fail "switch: the RIGHT box is not lit on the screen"
echo ok
