#!/usr/bin/env bash
# The marker file "ffr" on the card makes start-up rebuild the vocabulary from the defaults: the
# steps run in their order, the marker goes only after them, and the next start does not rebuild.
. "$(dirname "$0")/lib.bash"
root=$(new_root)
printf 'idle\nquit\n' > "$WORK/s.txt"
: > "$root/Storage Card/ffr"
"$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/trace.txt" 2>/dev/null || fail "exit status $?"
[ -e "$root/Storage Card/ffr" ] && fail "the marker is still on the card"
last=0
for step in 'vocab rebuild from the defaults' 'vocab rebuild toolbox' 'vocab rebuild tools lock' \
            'vocab rebuild erase' 'vocab rebuild defaults' 'vocab rebuild home' 'vocab rebuild marker removed' \
            'logic ready'; do
  at=$(grep -n -m1 -xF "$step" "$WORK/trace.txt" | cut -d: -f1)
  [ -n "$at" ] || fail "no '$step' in the trace"
  [ "$at" -gt "$last" ] || fail "'$step' (line $at) comes before line $last"
  last=$at
done
# Every user area was written out afresh.
for n in 1 2 3 4 5 6; do
  [ -f "$root/Storage Card/VOC/SETTINGS.$n" ] || fail "no SETTINGS.$n after the rebuild"
done
"$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/trace2.txt" 2>/dev/null || fail "second start: status $?"
grep -q '^vocab rebuild' "$WORK/trace2.txt" && fail "the second start rebuilt again"
echo "ok"
