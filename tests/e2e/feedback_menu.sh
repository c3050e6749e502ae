#!/usr/bin/env bash
# The feedback and output menus, opened by user keys (key 1 holds FEEDBACK-MENU, key 2
# OUTPUT-MENU): Cancel puts back what the items changed, OK keeps it, in the settings file the
# program writes; Activation Beep turns an off beep on at its stored volume; Output Method skips
# BlueTooth on a device without a Bluetooth module; Baud Rate changes the serial port's speed;
# settings outside their tables show a value of the table.
. "$(dirname "$0")/lib.bash"

base=$(new_root) || exit 1
printf 'idle\nquit\n' > "$WORK/first.txt"
"$TOLVERN" --root "$base" --script "$WORK/first.txt" 2>/dev/null || fail "first start: status $?"
settings="Storage Card/VOC/SETTINGS.1"
sed -i -e 's/^Udk1=[0-9A-F]*\r$/Udk1=A40B\r/' -e 's/^Udk2=[0-9A-F]*\r$/Udk2=A405\r/' "$base/$settings"
# The centre of key place ROW COLUMN; the right cell of a two-cell item is two columns on.
tap() { echo "tap $((88 * $2 + 49)) $((91 * $1 + 191))"; }

# setting ROOT NAME: the value in [Settings] of the settings file.
setting() {
  python3 - "$1/$settings" "$2" <<'PY'
import configparser, sys
c = configparser.ConfigParser(interpolation=None)
c.optionxform = str
c.read_string(open(sys.argv[1], encoding="latin-1").read())
print(c["Settings"][sys.argv[2]].strip())
PY
}
# run NAME then the script's lines on stdin; the root is a fresh copy of the base.
run() {
  rm -rf "$WORK/$1"; cp -r "$base" "$WORK/$1"
  { echo idle; cat; echo idle; echo quit; } > "$WORK/$1.txt"
  "$TOLVERN" --root "$WORK/$1" --script "$WORK/$1.txt" --trace "$WORK/$1.trace" 2>"$WORK/$1.err" ||
    fail "$1: status $? ($(tail -3 "$WORK/$1.err"))"
}

ear=$(setting "$base" EarVolume)
size=$(setting "$base" TextSize)

# Earphone Volume up twice, Text Size up in Text Settings (left with its OK), then Cancel.
feedback_changes() {
  echo "key F1"; echo idle
  tap 1 2; echo idle; tap 1 2; echo idle
  tap 0 6; echo idle
  tap 0 2; echo idle
  tap 4 8; echo idle
}
{ feedback_changes; tap 4 7; } | run cancel
grep -q '^menu open 0 "FEEDBACK MENU / Modify settings as needed" items 17' "$WORK/cancel.trace" || fail "no feedback menu: $(grep -a '^menu open' "$WORK/cancel.trace")"
grep -q '^menu feedback cancel$' "$WORK/cancel.trace" || fail "the feedback menu did not end with Cancel"
[ "$(setting "$WORK/cancel" EarVolume)" = "$ear" ] || fail "Cancel kept EarVolume $(setting "$WORK/cancel" EarVolume)"
[ "$(setting "$WORK/cancel" TextSize)" = "$size" ] || fail "Cancel kept TextSize $(setting "$WORK/cancel" TextSize)"

{ feedback_changes; tap 4 8; } | run ok
grep -q '^menu feedback ok$' "$WORK/ok.trace" || fail "the feedback menu did not end with OK"
[ "$(setting "$WORK/ok" EarVolume)" = "$((ear + 2))" ] || fail "OK: EarVolume $(setting "$WORK/ok" EarVolume), wanted $((ear + 2))"
[ "$(setting "$WORK/ok" TextSize)" = "$((size + 1))" ] || fail "OK: TextSize $(setting "$WORK/ok" TextSize)"

# Activation Beep up with the beep off at volume 3: on at 3.
sed -i -e 's/^Beeps=[0-9]*\r$/Beeps=0\r/' -e 's/^BeepVolume=[0-9]*\r$/BeepVolume=3\r/' "$base/$settings"
{ echo "key F1"; echo idle; tap 3 2; echo idle; tap 4 8; } | run beep
[ "$(setting "$WORK/beep" Beeps) $(setting "$WORK/beep" BeepVolume)" = "1 3" ] ||
  fail "Activation Beep: Beeps $(setting "$WORK/beep" Beeps) BeepVolume $(setting "$WORK/beep" BeepVolume)"

# "More Items" shows page 2 and back.
{ echo "key F1"; echo idle; tap 4 6; echo idle; tap 4 6; echo idle; tap 4 8; } | run paging
[ "$(grep -ac '^menu draw .*Ravu Zerav On-the-Fly' "$WORK/paging.trace")" -ge 1 ] || fail "page 2 was not drawn"

# Output Method up from USB: IrDA, past BlueTooth (no module); the output link follows.
sed -i -e 's/^OutMethod=[0-9]*\r$/OutMethod=1\r/' "$base/$settings"
{ echo "key F2"; echo idle; tap 0 5; echo idle; tap 4 8; } | run method
grep -q '^menu open 1085 "OUTPUT MENU / Choose Output Method, then modify settings"' "$WORK/method.trace" ||
  fail "no USB output menu: $(grep -a '^menu open' "$WORK/method.trace")"
[ "$(setting "$WORK/method" OutMethod)" = 3 ] || fail "Output Method up from USB gave $(setting "$WORK/method" OutMethod)"
# host.ini names no IrDA port here, so the link is tried and found unavailable, and no device
# search runs.
grep -q '^outport ir link unavailable$' "$WORK/method.trace" || fail "the IrDA link was not tried"
grep -q '^irda found' "$WORK/method.trace" && fail "a device search ran without an IrDA port"

# Baud Rate up on RS232: the next rate of the table on the port.
sed -i -e 's/^OutMethod=[0-9]*\r$/OutMethod=0\r/' -e 's/^BaudRate=[0-9]*\r$/BaudRate=5\r/' "$base/$settings"
{ echo "key F2"; echo idle; tap 4 2; echo idle; tap 4 8; } | run baud
[ "$(setting "$WORK/baud" BaudRate)" = 6 ] || fail "BaudRate $(setting "$WORK/baud" BaudRate)"
grep -aq '^serial COM3: baud 19200' "$WORK/baud.trace" || fail "the port's speed: $(grep -a '^serial COM3' "$WORK/baud.trace" | tail -3)"

# Values outside the tables: each value box shows an entry of its table, nothing past it.
sed -i -e 's/^OutMethod=[0-9]*\r$/OutMethod=7\r/' -e 's/^IconPred=[0-9]*\r$/IconPred=4\r/' \
       -e 's/^BaudRate=[0-9]*\r$/BaudRate=12\r/' "$base/$settings"
tl=$(ls "$base/Storage Card/"*/TL.INI | head -1)
sed -i -e 's/^KbdLayout=[0-9]*\r$/KbdLayout=20\r/' "$tl"
grep -q $'^KbdLayout=20\r$' "$tl" || fail "no KbdLayout setting to change in $tl"
{ echo "key F1"; echo idle; tap 4 7; echo idle; echo "key F2"; echo idle; tap 4 7; } | run bad
grep -aq '^menu draw .*"Icon Prediction\\x0A[^"]*\\x0A\(OFF\|GREY\|WHITE\|BLANK\)"' "$WORK/bad.trace" ||
  fail "IconPred 4: $(grep -a '^menu draw.*Icon Prediction' "$WORK/bad.trace")"
grep -aq '^menu draw .*"Output Method\\x0A[^"]*\\x0AInfrared"' "$WORK/bad.trace" ||
  fail "OutMethod 7: $(grep -a '^menu draw.*Output Method' "$WORK/bad.trace")"
# BaudRate 12 in the RS232 menu and KbdLayout 20 in the USB menu: the last entries of their tables.
sed -i -e 's/^OutMethod=[0-9]*\r$/OutMethod=0\r/' "$base/$settings"
{ echo "key F2"; echo idle; tap 4 7; } | run badbaud
grep -aq '^menu draw .*"Baud Rate\\x0A[^"]*\\x0A\(57600\|115200\)"' "$WORK/badbaud.trace" ||
  fail "BaudRate 12: $(grep -a '^menu draw.*Baud Rate' "$WORK/badbaud.trace")"
sed -i -e 's/^OutMethod=[0-9]*\r$/OutMethod=1\r/' "$base/$settings"
{ echo "key F2"; echo idle; tap 4 7; } | run badlayout
grep -aq '^menu draw .*"Keyboard Layout\\x0A[^"]*\\x0ASlovenian"' "$WORK/badlayout.trace" ||
  fail "KbdLayout 20: $(grep -a '^menu draw.*Keyboard Layout' "$WORK/badlayout.trace")"
echo "feedback_menu: ok"
