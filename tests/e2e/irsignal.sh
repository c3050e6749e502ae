#!/usr/bin/env bash
# The script's irsignal command: a signal file, steady light and none are taken and traced; a
# missing file ends the script with exit status 3, a command without an argument is refused.
. "$(dirname "$0")/lib.bash"
root=$(new_root) || exit 1

printf 'pulse 9000\nspace 4500\npulse 560\n' > "$WORK/sig.txt"
printf 'idle\nirsignal %s\nirsignal light\nirsignal none\nquit\n' "$WORK/sig.txt" > "$WORK/s.txt"
"$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/trace.txt" 2>/dev/null || fail "exit status $?"
for want in "irboard signal $WORK/sig.txt" 'irboard signal light' 'irboard signal none'; do
  grep -qxF "$want" "$WORK/trace.txt" || fail "no '$want'"
done

printf 'irsignal %s\n' "$WORK/missing.txt" > "$WORK/bad.txt"
"$TOLVERN" --root "$root" --script "$WORK/bad.txt" 2>"$WORK/err.txt"
[ $? -eq 3 ] || fail "a missing signal file: exit status not 3"
grep -q 'no signal file' "$WORK/err.txt" || fail "a missing signal file: $(cat "$WORK/err.txt")"
printf 'irsignal\n' > "$WORK/bad.txt"
if "$TOLVERN" --root "$root" --script "$WORK/bad.txt" 2>"$WORK/err.txt"; then fail "irsignal without an argument was taken"; fi
grep -q 'needs' "$WORK/err.txt" || fail "irsignal alone: $(cat "$WORK/err.txt")"
echo "ok"
