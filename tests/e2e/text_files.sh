#!/usr/bin/env bash
# Text files through edtool: a new text file is UTF-16 with CR LF line ends that `file` and
# `iconv` take, its lines come back as written, 8-bit files give every line (the last without
# CR LF too), and damaged files give their lines and a zero status, never a crash.
. "$(dirname "$0")/lib.bash"
EDTOOL="$(cd "$(dirname "$TOLVERN")" && pwd)/edtool"
[ -x "$EDTOOL" ] || fail "no edtool beside $TOLVERN"
cd "$WORK" || exit 1

# ---- a new file: UTF-16 little-endian with the mark, CR LF, the lines as written
printf 'Hello\nGrüße Ωx\n😀 and ☺\n\n  spaces  \nlast' > lines.txt
"$EDTOOL" write new.txt < lines.txt || fail "write: status $?"
kind=$(file -b new.txt)
case "$kind" in
  *"UTF-16, little-endian text, with CRLF line terminators"*) ;;
  *) fail "file calls the new text file: $kind" ;;
esac
[ "$(head -c 2 new.txt | xxd -p)" = "fffe" ] || fail "no byte-order mark"
iconv -f UTF-16 -t UTF-8 new.txt | tr -d '\r' > back.txt || fail "iconv refused the file"
printf '\n' >> lines.txt   # every written line ends with CR LF, the last one too
cmp -s back.txt lines.txt || fail "iconv gives other lines: $(od -c back.txt | head)"
"$EDTOOL" lines new.txt > read.txt || fail "lines: status $?"
cmp -s read.txt lines.txt || fail "edtool lines gives other lines: $(od -c read.txt | head)"

# Lines ended by CR LF on standard input are the same lines; no input makes an empty file.
printf 'a\r\nb\r\n' | "$EDTOOL" write crlf.txt || fail "write crlf: status $?"
[ "$("$EDTOOL" lines crlf.txt)" = "$(printf 'a\nb')" ] || fail "CR LF input: $("$EDTOOL" lines crlf.txt | od -c)"
"$EDTOOL" write empty.txt < /dev/null || fail "write empty: status $?"
[ ! -s empty.txt ] || fail "no lines gave $(xxd empty.txt)"

# ---- 8-bit files (Latin-1): every line, the last without CR LF too
printf 'one\r\nzw\xf6lf\r\n\r\nlast' > ansi.txt
[ "$("$EDTOOL" lines ansi.txt)" = "$(printf 'one\nzwölf\n\nlast')" ] || fail "8-bit lines: $("$EDTOOL" lines ansi.txt | od -c)"

# ---- damaged and unusual files: a clear result, status 0
check() {   # file, expected output (printf format)
  local out
  out=$(timeout 20 "$EDTOOL" lines "$1" 2> /dev/null; echo "status $?")
  [ "$out" = "$(printf "$2")" ] || fail "$1 gave: $(printf '%s' "$out" | od -c | head -5)"
}
printf '\xff\xfea\x00\r\x00\n\x00b\x00c' > odd.txt            # UTF-16 cut in half a character
check odd.txt 'a\nb\nstatus 0'
printf 'a\rb\nc\r\n' > lone.txt                               # lone CR and LF stay in the line
check lone.txt 'a\rb\nc\nstatus 0'
printf 'a\x00b\r\nc' > nul.txt                                # NUL is a character of its line
[ "$("$EDTOOL" lines nul.txt | xxd -p)" = "$(printf 'a\x00b\nc\n' | xxd -p)" ] || fail "NUL: $("$EDTOOL" lines nul.txt | xxd -p)"
printf '\xff' > one_byte.txt                                   # too short for a mark: UTF-16, no lines
check one_byte.txt 'status 0'
check missing.txt 'status 1'
[ ! -e missing.txt ] || fail "reading a missing file made one"

# An endless line: 3 MB without a line end, 8-bit and UTF-16.
head -c 3000000 /dev/zero | tr '\0' 'x' > endless.txt
[ "$("$EDTOOL" lines endless.txt | wc -c)" = 3000001 ] || fail "the endless 8-bit line was not read whole"
"$EDTOOL" write endless16.txt < endless.txt || fail "write endless: status $?"
[ "$("$EDTOOL" lines endless16.txt | wc -c)" = 3000001 ] || fail "the endless UTF-16 line was not read whole"

# ---- usage and names the device cannot hold
"$EDTOOL" lines 2> /dev/null; [ $? -eq 2 ] || fail "lines without a file: not a usage error"
"$EDTOOL" write 2> /dev/null < /dev/null; [ $? -eq 2 ] || fail "write without a file: not a usage error"
"$EDTOOL" write "Ω.txt" < lines.txt 2> err.txt; [ $? -eq 1 ] || fail "a name outside Latin-1 was taken"
grep -q "not a name the device can hold" err.txt || fail "message: $(cat err.txt)"
echo "ok"
