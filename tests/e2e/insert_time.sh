#!/usr/bin/env bash
# Keys output text: a page key holding text puts it into the message window and hands it to
# speech; keys holding INSERT-TIME and INSERT-DATE put the device's time and date in (12-hour
# time, month first), as the trace's output lines show.
. "$(dirname "$0")/lib.bash"
# Page mode on page 4: two lines of text on the first key, INSERT-TIME (0xA4 102) on the second and
# INSERT-DATE (0xA4 103) on the third.
root=$(page4_root) || exit 1
# The text's CR LF plays as CR.
"$VOCDB" --root "$root" put page x:040000 --hex 48690D0A746865726520 > /dev/null || fail "vocdb: the text key"
"$VOCDB" --root "$root" put page x:040001 --hex A466 > /dev/null || fail "vocdb: the time key"
"$VOCDB" --root "$root" put page x:040002 --hex A467 > /dev/null || fail "vocdb: the date key"

printf 'idle\nclock 2011-03-07 13:05\ntap 50 200\nidle\ntap 138 200\nidle\ntap 226 200\nidle\nquit\n' > "$WORK/s.txt"
"$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/trace.txt" 2>/dev/null || fail "exit status $?"

got=$(grep -E '^output ' "$WORK/trace.txt" | head -2)
want='output display "Hi\x0Dthere "
output speech "Hi\x0Dthere "'
[ "$got" = "$want" ] || fail "the text key's output in the trace:
$got"

got=$(grep -E '^output display ' "$WORK/trace.txt" | tail -n +2)
want='output display "1:05PM "
output display "3/7/2011 "'
[ "$got" = "$want" ] || fail "the time and date keys' output in the trace:
$got"
echo "ok"
