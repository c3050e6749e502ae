#!/usr/bin/env bash
# The prediction server on the default image: with the stand-in at the server's path and
# WpEngine 1, typing "he" starts it, sends a 312-byte request (version 102, current word "he",
# flags 31, read back with Python's struct) and lists the server's words. Without a server the
# program shows no box and does not wait: the trace notes the missing program once.
. "$(dirname "$0")/lib.bash"
PEER="$(cd "$(dirname "$TOLVERN")" && pwd)/wqpeer"
[ -x "$PEER" ] || fail "no server stand-in at $PEER"
root=$(new_root) || exit 1
printf 'idle\nquit\n' > "$WORK/first.txt"
"$TOLVERN" --root "$root" --script "$WORK/first.txt" 2>/dev/null || fail "first start: status $?"
settings="$root/Storage Card/VOC/SETTINGS.1"
sed -i -e 's/^WpActive=[0-9]*\r$/WpActive=1\r/; s/^SequiconPred=[0-9]*\r$/SequiconPred=1\r/; s/^WpEngine=[0-9]*\r$/WpEngine=1\r/' "$settings"
printf 'idle\ntype he\nidle\nquit\n' > "$WORK/type.txt"

# No server: no box, no wait, one note.
"$TOLVERN" --root "$root" --script "$WORK/type.txt" --trace "$WORK/none.txt" 2>/dev/null || fail "no server: status $?"
grep -q '^msgbox' "$WORK/none.txt" && fail "no server: a box: $(grep '^msgbox' "$WORK/none.txt")"
[ "$(grep -c '^wordq no server ' "$WORK/none.txt")" = 1 ] || fail "no server: $(grep '^wordq' "$WORK/none.txt")"
grep -q '^wordq send' "$WORK/none.txt" && fail "no server: something was sent"

# The stand-in at the server's path.
printf 'hello\nhelp\nthe\nhere\n' > "$WORK/words.txt"
mkdir -p "$root/Storage Card/WordQ"
printf '#!/bin/sh\nexec timeout 20 "%s" --root "$1" --words "%s" --log "%s" </dev/null >/dev/null 2>&1\n' \
  "$PEER" "$WORK/words.txt" "$WORK/log.txt" > "$root/Storage Card/WordQ/WordQSrv.exe"
chmod +x "$root/Storage Card/WordQ/WordQSrv.exe"
"$TOLVERN" --root "$root" --script "$WORK/type.txt" --trace "$WORK/t.txt" 2>/dev/null || fail "server: status $?"
python3 - "$WORK/log.txt" <<'PY' || fail "the request: $(cat "$WORK/log.txt")"
import struct, sys
requests = [bytes.fromhex(l.split(' ', 1)[1]) for l in open(sys.argv[1]) if l.startswith('3 ')]
last = requests[-1]
assert len(last) == 312, len(last)
version, current, previous, flags = struct.unpack('<I46s258sI', last)
assert version == 102, version
assert current.split(b'\0')[0] == b'he', current
assert previous.split(b'\0')[0] == b'', previous
assert flags == 31, flags
PY
grep -q '^wordq answer 3 words$' "$WORK/t.txt" || fail "the answer: $(grep '^wordq' "$WORK/t.txt")"
grep -Eq '^wp list "hello" "help" "here"' "$WORK/t.txt" || fail "the list: $(grep '^wp list' "$WORK/t.txt")"
grep -q '^msgbox' "$WORK/t.txt" && fail "a box: $(grep '^msgbox' "$WORK/t.txt")"
[ "$(tail -1 "$WORK/log.txt")" = "1 " ] || fail "the server was not stopped at the end: $(tail -1 "$WORK/log.txt")"
exit 0
