#!/usr/bin/env bash
# The script command clock sets the device's local time: the status strip's clock shows it
# (date month first, two-digit year, 12-hour time) and keeps running from it; a malformed or
# impossible time is refused before the program starts.
. "$(dirname "$0")/lib.bash"
root=$(new_root) || exit 1

printf 'idle\nclock 2011-03-07 13:05\nwait 61000\nidle\nclock 1999-12-31 23:59\nwait 61000\nidle\nquit\n' > "$WORK/s.txt"
"$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/trace.txt" 2>/dev/null || fail "exit status $?"
got=$(grep -E '^clock ' "$WORK/trace.txt" | grep -E '"3/7/11|"12/31/99|"1/1/00' | uniq)
want='clock "3/7/11 1:05PM"
clock "3/7/11 1:06PM"
clock "12/31/99 11:59PM"
clock "1/1/00 12:00AM"'
[ "$got" = "$want" ] || fail "the clock in the trace:
$got"

for bad in '2011-3-07 13:05' '2011-02-29 10:00' '2011-03-07 24:00' '2011-03-07 13:60' '2011-03-07' '1969-12-31 23:59' '2011-03-07 13:05 x'; do
  printf 'clock %s\n' "$bad" > "$WORK/bad.txt"
  if "$TOLVERN" --root "$root" --script "$WORK/bad.txt" 2>"$WORK/err.txt"; then fail "clock $bad was taken"; fi
  grep -q 'clock needs' "$WORK/err.txt" || fail "clock $bad: $(cat "$WORK/err.txt")"
done
echo "ok"
