#!/usr/bin/env bash
# Typed text goes into the message window: it shows there, and each change leaves its editor
# line in the trace (the kind, the caret and the whole text).
. "$(dirname "$0")/lib.bash"
command -v python3 >/dev/null || { echo "skipped: python3 is not installed"; exit 0; }
command -v pngtopnm >/dev/null || { echo "skipped: pngtopnm is not installed"; exit 0; }
root=$(new_root)

cat > "$WORK/s.txt" <<S
idle
screenshot $WORK/before.png
type Hi there
idle
screenshot $WORK/after.png
quit
S
"$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/trace.txt" 2>/dev/null || fail "exit status $?"
got=$(grep -E '^editor ' "$WORK/trace.txt")
want='editor workspace caret 1 text "H"
editor workspace caret 2 text "Hi"
editor workspace caret 3 text "Hi "
editor workspace caret 4 text "Hi t"
editor workspace caret 5 text "Hi th"
editor workspace caret 6 text "Hi the"
editor workspace caret 7 text "Hi ther"
editor workspace caret 8 text "Hi there"'
[ "$got" = "$want" ] || fail "the editor in the trace:
$got"
before=$(ink "$WORK/before.png" 5 2 300 60) || fail "cannot read the first screenshot"
after=$(ink "$WORK/after.png" 5 2 300 60) || fail "cannot read the second screenshot"
[ "$after" -gt $((before + 40)) ] || fail "the message window shows no text: $before dark pixels before, $after after"

# The editor on the command line: a deletion made in select mode comes back with its selection
# on undo; characters above Latin-1 become '?'; a CR added as output gets its LF, each pair
# ending a line.
EDTOOL="$(dirname "$TOLVERN")/edtool"
[ -x "$EDTOOL" ] || fail "no edtool beside $TOLVERN"
got=$(printf 'Hello world\nsel 5 5\nfn 157\nsel 5 11\nX\nfn 239\n' | "$EDTOOL" edit)
want='text "Hello world"
caret 11
selection 5 11
lines 0'
[ "$got" = "$want" ] || fail "edtool edit, undo of a replaced selection:
$got"
got=$(printf 'Gr\xc3\xbc\xc3\x9fe \xce\xa9x\\r\\r\\rend\n' | "$EDTOOL" edit --kind entry)
want='text "Grüße ?x\r\n\r\n\r\nend"
caret 17
selection none
lines 0 10 12 14'
[ "$got" = "$want" ] || fail "edtool edit, narrowing and CRs:
$got"
echo "ok"
