#!/usr/bin/env bash
# Icon keys in communication mode build an icon sequence: each press leaves a "sequence" line
# with the new state and the icons; a completed sequence plays its stored message (its text to
# the display and to speech, the function in it, then more text); a bare prefix closed by the end key names nothing; a
# press that matches nothing shows the failure mark 242.
. "$(dirname "$0")/lib.bash"
[ -x "$VOCDB" ] || fail "no vocdb beside $TOLVERN"
root=$(new_root)
voc="$root/Storage Card/VOC"
# A first start writes the user area's files (communication mode is the default).
printf 'idle\nquit\n' > "$WORK/first.txt"
"$TOLVERN" --root "$root" --script "$WORK/first.txt" 2>/dev/null || fail "first start: status $?"
# Icons 1 and 2 say "abc", DELETE-CHARACTER (55), "de"; icons 3 4 5 say something else.
"$VOCDB" --root "$root" put seq 1,2 --hex 616263A4376465 > /dev/null || fail "vocdb: the sequence 1 2"
"$VOCDB" --root "$root" put seq 3,4,5 "three four five" > /dev/null || fail "vocdb: the sequence 3 4 5"
# The key at row 2, column 5 (key 0x14) holds the sequence-end icon's byte.
printf '[Row2,Col5]\r\nIcon=0\r\nColor=16777215\r\nTransparent=1\r\nIsDependent=0\r\nDependsOn=0\r\nHidden=0\r\nbMasked=0\r\nLabel=END\r\nIconFile=\r\nIconName=\r\nContents=B9\r\nFont=0\r\nFontSize=0\r\nBold=0\r\nItalic=0\r\nTextColor=0\r\n' \
  > "$voc/KEYS.1"
# Icon keys of row 1 (key 0x1N carries icon N): 1 at x 100, 2 at 200, 3 at 300, the end key at
# 420, 6 at 620.
cat > "$WORK/s.txt" <<'S'
idle
tap 100 300
tap 200 300
idle
tap 300 300
tap 420 300
idle
tap 620 300
idle
quit
S
"$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/trace.txt" 2>/dev/null || fail "exit status $?"

got=$(grep -E '^sequence ' "$WORK/trace.txt")
want='sequence state 1 icons 1
sequence state 2 icons 1 2
sequence state 1 icons 3
sequence state 0 icons 3 242
sequence state 0 icons 6 242'
[ "$got" = "$want" ] || fail "sequence lines in the trace:
$got"

# The message of 1 2 and nothing else: its text, the function, then the rest of the text, in
# this order (other lines may stand between them).
[ "$(grep -c '^dispatch message ' "$WORK/trace.txt")" = 1 ] || fail "one message only:
$(grep '^dispatch ' "$WORK/trace.txt")"
order=$(grep -E '^(sequence state 2 icons 1 2|dispatch message 7 bytes|output (display|speech|host) .*|editor workspace caret 3 text "abc"|dispatch function 55 "DELETE-CHARACTER"|editor workspace caret 2 text "ab"|editor workspace caret 4 text "abde"|sequence state 1 icons 3)$' \
  "$WORK/trace.txt")
want_order='sequence state 2 icons 1 2
dispatch message 7 bytes
output display "abc"
editor workspace caret 3 text "abc"
output speech "abc"
dispatch function 55 "DELETE-CHARACTER"
editor workspace caret 2 text "ab"
output display "de"
editor workspace caret 4 text "abde"
output speech "de"
sequence state 1 icons 3'
[ "$order" = "$want_order" ] || fail "the message's output in the trace:
$(grep -E '^(sequence|dispatch|editor) ' "$WORK/trace.txt")"
grep -q '^shutdown done' "$WORK/trace.txt" || fail "no orderly shutdown"
echo "ok"
