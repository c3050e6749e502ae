#!/usr/bin/env bash
# The IR Test on the board model (irtool irtest): the loop-back of "COM3:" passes, steady light
# is unexpected, a cut loop-back receives nothing; bad command lines are refused. The script's
# irloop command cuts and restores the loop-back and refuses other words.
. "$(dirname "$0")/lib.bash"
IRTOOL="$(dirname "$TOLVERN")/irtool"
root=$(new_root) || exit 1

while IFS='|' read -r option want; do
  got=$("$IRTOOL" irtest "$root" $option 2>"$WORK/err.txt") || fail "irtest $option: exit status $?: $(cat "$WORK/err.txt")"
  [ "$got" = "$want" ] || fail "irtest $option: '$got', not '$want'"
done <<'CASES'
|IR Receive Test Passed
--light|Unexpected IR Signal Detected
--no-loop|No IR Signal Detected
CASES

"$IRTOOL" irtest "$root" --dark >/dev/null 2>&1
[ $? -eq 2 ] || fail "irtest with an unknown option: exit status not 2"
"$IRTOOL" irtest "$WORK/missing" >/dev/null 2>"$WORK/err.txt"
[ $? -eq 1 ] || fail "irtest without a root folder: exit status not 1"
grep -q 'not a folder' "$WORK/err.txt" || fail "irtest without a root folder: $(cat "$WORK/err.txt")"

printf 'idle\nirloop off\nirloop on\nquit\n' > "$WORK/s.txt"
"$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/trace.txt" 2>/dev/null || fail "exit status $?"
for want in 'irboard loop off' 'irboard loop on'; do
  grep -qxF "$want" "$WORK/trace.txt" || fail "no '$want'"
done
printf 'irloop maybe\n' > "$WORK/bad.txt"
if "$TOLVERN" --root "$root" --script "$WORK/bad.txt" 2>"$WORK/err.txt"; then fail "irloop maybe was taken"; fi
grep -q 'irloop needs off or on' "$WORK/err.txt" || fail "irloop maybe: $(cat "$WORK/err.txt")"
echo "ok"
