#!/usr/bin/env bash
# The usage data log with DataLogging on: two page keys on 1 March 2024 at 10:15 give a day
# header and one line per key behind the file's six header lines; with EnhancedKXM the times
# carry milliseconds and each touched key its location line; after a clear (the vocabulary
# rebuild at start clears the log) and a restart no old entry comes back.
. "$(dirname "$0")/lib.bash"
root=$(page4_root) || exit 1
"$VOCDB" --root "$root" put page x:040000 "hello " --label Hi > /dev/null || fail "vocdb: the first key"
"$VOCDB" --root "$root" put page x:040001 "good morning " --label Morning > /dev/null || fail "vocdb: the second key"
ini="$root/Storage Card/VOC/TL.INI"
for s in DataLogging=0 EnhancedKXM=0; do
  grep -q "^$s"$'\r$' "$ini" || fail "no $s in $ini"
done
sed -i -e 's/^DataLogging=0\r$/DataLogging=1\r/' "$ini"
log="$root/Storage Card/VOC/DATA.LOG"
header=$'        ### CAUTION ###\r\nThe following data represents personal communication.\r\nPlease respect privacy accordingly.\r\n\r\nUsage Data Log - Tolvern KXM-2\r\nVersion 2.01\r\nAshgrove Company\r\n\r\n'

# Two keys: keys (0, 0) and (0, 1) of the 5 x 9 grid.
printf 'clock 2024-03-01 10:15\nidle\ntap 48 190\nidle\ntap 136 190\nidle\nquit\n' > "$WORK/two.txt"
"$TOLVERN" --root "$root" --script "$WORK/two.txt" --trace "$WORK/two.trace" 2>/dev/null || fail "two keys: exit status $?"
got=$(grep '^datalog add' "$WORK/two.trace")
[ "$got" = 'datalog add PAG "hello "
datalog add PAG "good morning "' ] || fail "two keys: the trace: $got"
want="$header"$'*[YY-MM-DD=24-03-01]*\r\n10:15:00 PAG "hello "\r\n10:15:00 PAG "good morning "\r\n'
[ "$(cat "$log"; echo x)" = "${want}x" ] || fail "two keys: DATA.LOG holds
$(cat -A "$log")"

# The same day again with EnhancedKXM: no second day header, milliseconds, location lines.
sed -i -e 's/^EnhancedKXM=0\r$/EnhancedKXM=1\r/' "$ini"
printf 'clock 2024-03-01 10:20\nidle\ntap 48 190\nidle\nquit\n' > "$WORK/kxm.txt"
"$TOLVERN" --root "$root" --script "$WORK/kxm.txt" --trace "$WORK/kxm.trace" 2>/dev/null || fail "enhanced: exit status $?"
tail -c +$(( ${#header} + 1 )) "$log" | tr -d '\r' > "$WORK/kxm.lines"
[ "$(grep -c '^\*\[' "$WORK/kxm.lines")" = 1 ] || fail "enhanced: day headers: $(cat "$WORK/kxm.lines")"
sed -n 4p "$WORK/kxm.lines" | grep -qE '^10:20:0[0-9]\.[0-9]{3} LOC =A1$' || fail "enhanced: $(cat "$WORK/kxm.lines")"
sed -n 5p "$WORK/kxm.lines" | grep -qE '^10:20:0[0-9]\.[0-9]{3} PAG "hello "$' || fail "enhanced: $(cat "$WORK/kxm.lines")"

# Save Data Log (the review vocabulary menu on user key 1, row 2, column 6) under the name
# "mylog": "\USB Storage\mylog.txt" holds the log as the card's DATA.LOG holds it. Without the USB disk
# the item says so and writes nothing.
sed -i -e '0,/^Udk1=[0-9A-F]*\r$/s//Udk1=A40C\r/' "$root/Storage Card/VOC/SETTINGS.1"
export_script() {
  printf 'idle\nkey F1\nidle\nanswer 1\ntap 577 373\nidle\n'
  [ "$1" = usb ] && printf 'type mylog\nkey Return\nidle\n'
  printf 'tap 665 555\nidle\nquit\n'
}
mkdir -p "$root/USB Storage"
cp "$log" "$WORK/before.log"
export_script usb > "$WORK/export.txt"
"$TOLVERN" --root "$root" --script "$WORK/export.txt" --trace "$WORK/export.trace" 2>/dev/null || fail "export: exit status $?"
grep -q '^msgbox "KXM data saved to \\\\USB Storage\\\\mylog.txt" answer 1$' "$WORK/export.trace" ||
  fail "export: $(grep -a '^msgbox\|^datalog save' "$WORK/export.trace")"
# The exported file holds the log as it was when the export was asked: asking for the file
# name goes to the spelling page and back (when the menu closes), and neither page change is
# the user's: they end up neither in the file nor in the card's DATA.LOG, written at exit.
cmp -s "$root/USB Storage/mylog.txt" "$WORK/before.log" || fail "export: mylog.txt is not the log as it was:
$(diff <(cat -A "$WORK/before.log") <(cat -A "$root/USB Storage/mylog.txt"))"
cmp -s "$log" "$WORK/before.log" || fail "export: DATA.LOG changed:
$(diff <(cat -A "$WORK/before.log") <(cat -A "$log"))"
rm -rf "$root/USB Storage"
export_script none > "$WORK/nousb.txt"
"$TOLVERN" --root "$root" --script "$WORK/nousb.txt" --trace "$WORK/nousb.trace" 2>/dev/null || fail "no USB: exit status $?"
grep -q '^msgbox "\\\\USB Storage not available" answer 1$' "$WORK/nousb.trace" ||
  fail "no USB: $(grep -a '^msgbox' "$WORK/nousb.trace")"
[ ! -e "$root/USB Storage" ] || fail "no USB: a USB Storage folder appeared"

# A clear (the rebuild marker makes the start rebuild the vocabulary, which empties the log)
# leaves the header alone in the file, and the next start finds no old entry.
: > "$root/Storage Card/ffr"
sed -i -e 's/^DataLogging=1\r$/DataLogging=0\r/' "$ini"
printf 'idle\nquit\n' > "$WORK/idle.txt"
"$TOLVERN" --root "$root" --script "$WORK/idle.txt" --trace "$WORK/clear.trace" 2>/dev/null || fail "clear: exit status $?"
grep -q '^datalog clear' "$WORK/clear.trace" || fail "clear: the log was not cleared"
[ "$(cat "$log"; echo x)" = "${header}x" ] || fail "clear: DATA.LOG holds
$(cat -A "$log")"
"$TOLVERN" --root "$root" --script "$WORK/idle.txt" --trace "$WORK/again.trace" 2>/dev/null || fail "restart: exit status $?"
grep -q '^datalog load 0 bytes$' "$WORK/again.trace" || fail "restart: $(grep '^datalog' "$WORK/again.trace")"
[ "$(cat "$log"; echo x)" = "${header}x" ] || fail "restart: DATA.LOG holds
$(cat -A "$log")"
echo "ok"
