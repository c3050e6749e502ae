#!/usr/bin/env bash
# Keys holding the editor's functions: BLOCK-MARK, HOME, COPY-BLOCK, BLOCK-MARK, END,
# PASTE-BLOCK double the typed line through the clipboard, UNDO takes the paste away, and a
# text set on the clipboard by the script pastes narrowed to the editor's 8-bit characters.
# FIND-AND-REPLACE's Replace All, with the texts typed into the text entry, replaces every
# match and says how many.
. "$(dirname "$0")/lib.bash"
# Page mode on page 4; its first keys each hold one function element.
root=$(page4_root) || exit 1
i=0
# BLOCK-MARK 157, HOME 160, COPY-BLOCK 153, BLOCK-MARK, END 161, PASTE-BLOCK 154, UNDO 239,
# FIND-AND-REPLACE 156.
for code in 9D A0 99 9D A1 9A EF 9C; do
  "$VOCDB" --root "$root" put page x:04000$i --hex A4$code --label "k$i" > /dev/null || fail "vocdb: key $i"
  i=$((i + 1))
done
key() { printf 'tap %d 200\nidle\n' $((50 + $1 * 88)); }
{
  printf 'idle\ntype Hello world\nidle\n'
  for k in 0 1 2 3 4 5 6; do key $k; done
  printf 'clipboard Gr\xc3\xbc\xc3\x9fe \xce\xa9x\n'
  key 5
} > "$WORK/s.txt"
printf 'quit\n' >> "$WORK/s.txt"
"$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/trace.txt" 2>/dev/null || fail "exit status $?"
got=$(grep -E '^(dispatch function|editor|clipboard) ' "$WORK/trace.txt" | sed -n '/BLOCK-MARK/,$p')
want='dispatch function 157 "BLOCK-MARK"
dispatch function 160 "HOME"
editor workspace caret 0 text "Hello world"
dispatch function 153 "COPY-BLOCK"
clipboard "Hello world"
dispatch function 157 "BLOCK-MARK"
dispatch function 161 "END"
editor workspace caret 11 text "Hello world"
dispatch function 154 "PASTE-BLOCK"
editor workspace caret 22 text "Hello worldHello world"
dispatch function 239 "UNDO"
editor workspace caret 11 text "Hello world"
clipboard "Grüße Ωx"
dispatch function 154 "PASTE-BLOCK"
editor workspace caret 19 text "Hello worldGrüße ?x"'
[ "$got" = "$want" ] || fail "the editing keys in the trace:
$got"

# Replace All: the menu's key at row 2, column 3; the search and replacement texts typed and
# ended with Return.
{
  printf 'idle\ntype aaa\nidle\n'
  key 7
  printf 'tap 310 372\nidle\ntype a\nkey Return\nidle\ntype b\nkey Return\nidle\nquit\n'
} > "$WORK/r.txt"
"$TOLVERN" --root "$root" --script "$WORK/r.txt" --trace "$WORK/trace2.txt" 2>/dev/null || fail "exit status $?"
grep -q '^editor workspace caret 3 text "bbb"$' "$WORK/trace2.txt" ||
  fail "no replacement: $(grep -E '^(editor|stub) ' "$WORK/trace2.txt" | tail -8)"
grep -q '^sysmsg set "3 occurrences replaced."$' "$WORK/trace2.txt" ||
  fail "no count: $(grep -E '^sysmsg set' "$WORK/trace2.txt")"
echo "ok"
