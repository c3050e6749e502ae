#!/usr/bin/env bash
# The clock menu and the review to the output method on the default image, each menu opened by
# user key 1 holding its code.
# Clock: at 2012-01-31 10:00 Month up gives February and the day 29; OK sets the clock, and
# INSERT-DATE (user key 2) then puts in "2/29/2012 ".
# Review: REVIEW TO OUTPUT METHOD with OutMethod 0 sends each line of each entry with a carriage
# return, one more after each entry and a form feed last to the computer on "COM3:" (a pty
# peer); vocdb review prints the same entries.
. "$(dirname "$0")/lib.bash"

press() { printf 'switch %s down\nwait 100\nswitch %s up\nwait 200\nidle\n' "$1" "$1"; }
# tap ROW COLUMN: the centre of the menu key at that place.
tap() { printf 'tap %d %d\nidle\n' $((88 * $2 + 49)) $((91 * $1 + 191)); }

root=$(new_root clock) || exit 1
printf 'idle\nquit\n' > "$WORK/first.txt"
"$TOLVERN" --root "$root" --script "$WORK/first.txt" 2>/dev/null || fail "first start: status $?"
settings="$root/Storage Card/VOC/SETTINGS.1"
sed -i -e '0,/^Udk1=[0-9A-F]*\r$/s//Udk1=A461\r/' -e '0,/^Udk2=[0-9A-F]*\r$/s//Udk2=A467\r/' \
  -e '0,/^TimeFormat=[0-9]*\r$/s//TimeFormat=1\r/' -e '0,/^DateFormat=[0-9]*\r$/s//DateFormat=0\r/' "$settings"
grep -q $'^Udk2=A467\r$' "$settings" || fail "no user key settings to change"
{ echo idle; echo 'clock 2012-01-31 10:00'; press 7; tap 1 2; tap 4 8; press 8; echo quit; } > "$WORK/clock.txt"
"$TOLVERN" --root "$root" --script "$WORK/clock.txt" --trace "$WORK/clock.trace" 2>/dev/null || fail "clock: status $?"
grep -q '^menu open 0 "CLOCK MENU" items 10$' "$WORK/clock.trace" || fail "the clock menu did not open"
grep -q '^clock set 2012-02-29 10:00:' "$WORK/clock.trace" || fail "the clock was not set to 29 February"
got=$(grep -a '^output display ' "$WORK/clock.trace" | tail -1)
[ "$got" = 'output display "2/29/2012 "' ] || fail "INSERT-DATE after the clock menu: $got"

# A clock outside the menu's years opens the menu without a report.
{ echo idle; echo 'clock 2080-05-05 08:00'; press 7; tap 4 7; echo quit; } > "$WORK/far.txt"
"$TOLVERN" --root "$root" --script "$WORK/far.txt" --trace "$WORK/far.trace" 2>/dev/null || fail "far: status $?"
grep -q '^menu open 0 "CLOCK MENU"' "$WORK/far.trace" || fail "the clock menu did not open in 2080"
! grep -q -a '^assert' "$WORK/far.trace" || fail "a report with the clock in 2080"

# The review: two icon sequences, a page key; user key 1 holds REVIEW-VOCAB-MENU.
root=$(new_root review) || exit 1
"$TOLVERN" --root "$root" --script "$WORK/first.txt" 2>/dev/null || fail "first start: status $?"
settings="$root/Storage Card/VOC/SETTINGS.1"
# AutoLF off: the computer reads the carriage returns alone, as the review sends them.
sed -i -e '0,/^Udk1=[0-9A-F]*\r$/s//Udk1=A40C\r/' -e '0,/^OutMethod=[0-9]*\r$/s//OutMethod=0\r/' \
  -e '0,/^AutoLF=[0-9]*\r$/s//AutoLF=0\r/' "$settings"
grep -q $'^AutoLF=0\r$' "$settings" || fail "AutoLF not set"
"$VOCDB" --root "$root" put seq 1,2 "hello there" > /dev/null || fail "vocdb: the sequence 1 2"
"$VOCDB" --root "$root" put seq 3 "$(printf 'x%.0s' $(seq 1 80))" > /dev/null || fail "vocdb: the long message"
"$VOCDB" --root "$root" put page x:040012 "on the page" > /dev/null || fail "vocdb: the page key"
"$VOCDB" --root "$root" review > "$WORK/review.txt" || fail "vocdb review: status $?"
grep -q '^CONTAINS: hello there$' "$WORK/review.txt" || fail "vocdb review lacks the message:
$(cat "$WORK/review.txt")"
awk 'length($0) > 48 { bad = 1 } END { exit bad }' "$WORK/review.txt" || fail "a review line past 48 characters"
# The expanded search finds the message in area 1 and the page key, not in other scopes.
"$VOCDB" --root "$root" search there > "$WORK/search.txt" || fail "vocdb search: status $?"
grep -qx 'hello there' "$WORK/search.txt" || fail "vocdb search lacks the sequence's message:
$(cat "$WORK/search.txt")"
[ -z "$("$VOCDB" --root "$root" search 'hello there' --scope pages)" ] || fail "vocdb search found the sequence among pages"
"$VOCDB" --root "$root" search there --scope dict > /dev/null 2>&1 && fail "vocdb search took the dictionary as a scope"
{ echo idle; press 7; tap 4 0; echo 'wait 500'; echo idle; tap 4 7; echo quit; } > "$WORK/review.script"
start_serial_peer "$root" "$WORK/peer.got"
"$TOLVERN" --root "$root" --script "$WORK/review.script" --trace "$WORK/review.trace" 2>/dev/null ||
  fail "review: status $?"
wait "$SERIAL_PEER" || fail "the serial peer failed"
grep -q '^menu open 0 "REVIEW VOCABULARY MENU" items 15$' "$WORK/review.trace" || fail "the review menu did not open"
# vocdb prints UTF-8; the link carries the device's Latin-1.
{ iconv -f UTF-8 -t LATIN1 < "$WORK/review.txt" | tr '\n' '\r'; printf '\f'; } > "$WORK/want.bin"
cmp -s "$WORK/peer.got" "$WORK/want.bin" || fail "the computer on COM3 read:
$(od -An -c "$WORK/peer.got" | head -20)
instead of
$(od -An -c "$WORK/want.bin" | head -20)"
grep -q -a $'CONTAINS: hello there\r\r' "$WORK/peer.got" || fail "the message with its carriage return did not arrive"
[ "$(tail -c 1 "$WORK/peer.got" | od -An -tu1 | tr -d ' ')" = 12 ] || fail "the last byte is not a form feed"

# A computer that takes nothing (CTS low): the send blocks, and one Cancel of its notice ends
# the whole review; nothing more is sent, and the menu is back.
{ echo idle; echo 'modem COM3 cts off'; press 7; echo "tap 49 555"; echo 'wait 1000'; echo 'tap 398 280'; echo idle
  echo 'modem COM3 cts on'; echo 'wait 1000'; echo idle; tap 4 7; echo quit; } > "$WORK/stuck.script"
start_serial_peer "$root" "$WORK/stuck.got"
"$TOLVERN" --root "$root" --script "$WORK/stuck.script" --trace "$WORK/stuck.trace" 2>/dev/null ||
  fail "stuck: status $?"
wait "$SERIAL_PEER" || fail "the serial peer failed"
grep -q -a '^review sent [0-9]* entries cancelled$' "$WORK/stuck.trace" || fail "the review was not cancelled:
$(grep -a '^review\|^serial send' "$WORK/stuck.trace" | tail -5)"
after=$(sed -n '/^review sent/,$p' "$WORK/stuck.trace" | grep -a -c '^serial send .* result 1$')
[ "$after" = 0 ] || fail "$after sends after the Cancel"
[ "$(grep -a -c '^serial send .* result -1$' "$WORK/stuck.trace")" -ge 1 ] || fail "no send was cancelled"
# The AUTO review to the display and the speaker (the dictionary menu, user key 1 holding
# DICTIONARY-MENU; 30 words, a screenful and two more): a tap on the message window during the
# pause speaks the display line, and after 1000 ticks the review goes on by itself.
root=$(new_root auto) || exit 1
"$TOLVERN" --root "$root" --script "$WORK/first.txt" 2>/dev/null || fail "first start: status $?"
sed -i -e '0,/^Udk1=[0-9A-F]*\r$/s//Udk1=A402\r/' "$root/Storage Card/VOC/SETTINGS.1"
for i in $(seq 10 39); do
  "$VOCDB" --root "$root" put dict "t:WORD$i" "wurd $i" > /dev/null || fail "vocdb: dictionary word $i"
done
{ echo idle; echo 'type good morning'; echo idle; press 7; tap 1 2; tap 3 0; echo 'tap 400 30'; echo idle
  echo 'wait 10500'; echo idle; tap 4 8; tap 4 7; echo quit; } > "$WORK/auto.script"
"$TOLVERN" --root "$root" --script "$WORK/auto.script" --trace "$WORK/auto.trace" 2>/dev/null || fail "auto: status $?"
got=$(grep -a -E '^(review screen|speech speak display)' "$WORK/auto.trace")
want='review screen kind 4 entries 28
speech speak display
review screen kind 4 entries 2'
[ "$got" = "$want" ] || fail "the AUTO review:
$got"
echo "review_clock: ok"
