#!/usr/bin/env bash
# A tap on a page key outputs its stored message: the text goes into the message editor and on
# to speech (the trace's output lines show what each is given).
. "$(dirname "$0")/lib.bash"
# Page mode on page 4, with "hello " on its first key.
root=$(page4_root) || exit 1
"$VOCDB" --root "$root" put page x:040000 "hello " > /dev/null || fail "vocdb: the page key"

printf 'idle\ntap 50 200\nidle\nquit\n' > "$WORK/s.txt"
"$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/trace.txt" 2>/dev/null || fail "exit status $?"
got=$(grep -E '^(input|vocab|dispatch|editor) |^output (display|speech) ' "$WORK/trace.txt")
want='input 0x0000
vocab key 0x00 page 4 length 6
dispatch message 6 bytes
output display "hello "
editor workspace caret 6 text "hello "
output speech "hello "
input 0x8000'
[ "$got" = "$want" ] || fail "the key's output in the trace:
$got"
echo "ok"
