#!/usr/bin/env bash
# Headless, the clipboard stays in the process: the script's clipboard command sets it (UTF-8
# text), and each set is traced with the quote, the backslash, CR and LF escaped. A text of
# megabytes goes through whole; a text that is not UTF-8 is refused before the program starts.
. "$(dirname "$0")/lib.bash"
root=$(new_root)
big=$(head -c 3000000 /dev/zero | tr '\0' 'k')
{
  printf 'clipboard Gr\xc3\xbc\xc3\x9fe \xce\xa9x\n'
  printf 'clipboard say "hi" to C:\\dir\n'
  printf 'clipboard <%s>\n' "$big"
  printf 'idle\nquit\n'
} > "$WORK/s.txt"
"$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/t.txt" 2> "$WORK/err.txt" || fail "status $?: $(cat "$WORK/err.txt")"
grep '^clipboard ' "$WORK/t.txt" > "$WORK/sets.txt"
{
  printf 'clipboard "Gr\xc3\xbc\xc3\x9fe \xce\xa9x"\n'
  printf 'clipboard "say \\"hi\\" to C:\\\\dir"\n'
  printf 'clipboard "<%s>"\n' "$big"
} > "$WORK/want.txt"
cmp -s "$WORK/sets.txt" "$WORK/want.txt" || fail "clipboard trace: $(cut -c1-120 "$WORK/sets.txt")"

printf 'clipboard bad \xff\n' > "$WORK/bad.txt"
"$TOLVERN" --root "$root" --script "$WORK/bad.txt" 2> "$WORK/err.txt"
status=$?
[ $status -eq 2 ] || fail "a text that is not UTF-8: status $status"
grep -q 'line 1: clipboard text is not UTF-8' "$WORK/err.txt" || fail "no clear message: $(cat "$WORK/err.txt")"
echo "ok"
