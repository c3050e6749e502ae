#!/usr/bin/env bash
# The pen on the key grid posts the key under it and its release; the message window posts
# the speak key; a point left of the grid posts nothing.
. "$(dirname "$0")/lib.bash"
root=$(new_root)
printf 'idle\ntap 50 200\ntap 797 599\ntap 10 10\ntap 3 300\nidle\nquit\n' > "$WORK/s.txt"
"$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/trace.txt" || fail "exit status $?"
got=$(grep -E '^(input|mailbox) ' "$WORK/trace.txt" | tr '\n' ' ')
want="input 0x0000 input 0x8000 input 0x0048 input 0x8048 input 0x007F input 0x807F "
[ "$got" = "$want" ] || fail "got: $got"
echo "ok"
