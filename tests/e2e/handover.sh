#!/usr/bin/env bash
# A second instance on the same device root hands over to the first and exits with 0;
# the first notes the restore. SIGTERM closes the first in order.
. "$(dirname "$0")/lib.bash"
root=$(new_root)
"$TOLVERN" --headless --root "$root" --trace "$WORK/first.txt" 2> "$WORK/first.err" &
first=$!
for _ in $(seq 1 300); do
  grep -q '^logic ready' "$WORK/first.txt" 2>/dev/null && break
  sleep 0.05
done
grep -q '^logic ready' "$WORK/first.txt" || { kill $first; fail "the first instance did not start"; }
pty=$(cat "$root/COM3.pty")
[ -c "$pty" ] || { kill $first; fail "COM3.pty does not name a terminal: $pty"; }

printf 'idle\nquit\n' > "$WORK/s.txt"
timeout 20 "$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/second.txt"
status=$?
[ $status -eq 0 ] || { kill $first; fail "second instance exit status $status"; }
grep -q 'handed over' "$WORK/second.txt" || { kill $first; fail "the second did not hand over"; }
grep -q '^window restore' "$WORK/first.txt" || { kill $first; fail "the first did not restore its window"; }
grep -q '^logic ready' "$WORK/second.txt" && { kill $first; fail "the second started its logic thread"; }

kill -TERM $first
wait $first
status=$?
[ $status -eq 0 ] || fail "first instance exit status $status after SIGTERM"
grep -q '^shutdown done' "$WORK/first.txt" || fail "no orderly shutdown of the first"
echo "ok"
