#!/usr/bin/env bash
# Regenerates the seed corpus of the text-file fuzzer. Each seed is one byte setting the
# buffered reader's buffer size (below 0xC0: that byte modulo 24; else 4096), one byte setting
# the caller's line buffer (2 + that byte modulo 48), then the file. lf_at_piece_end is an input
# the fuzzer found (an LF just after a piece of a long line) and is kept as it is.
#   fuzz/textfile/make_corpus.sh
set -euo pipefail
out=$(cd "$(dirname "$0")" && pwd)/corpus
mkdir -p "$out"
seed() { printf "$2" > "$out/$1"; }
seed ansi_lines '\x05\x10one\r\ntwo\r\nthree'
seed ansi_empty_lines '\x00\x04a\r\n\r\n\r\nb\r\n'
seed unicode_lines '\x03\x08\xff\xfeH\x00i\x00\r\x00\n\x00\xa9\x03\r\x00\n\x00=\xd8\x00\xde'
seed unicode_odd '\x07\x05\xff\xfea\x00\r\x00\n\x00b\x00c'
seed unicode_no_mark '\x09\x06\xfe\xffa\x00b\x00'
seed lone_cr_lf '\x02\x03a\rb\nc\r\n\n\r\r\r\n'
seed nul_bytes '\x04\x07a\x00b\r\n\x00\x00\r\nc'
seed mark_only '\xc0\x02\xff\xfe'
seed one_byte '\x01\x01\xff'
seed empty '\x11\x11'
seed latin1 '\x0b\x20Gr\xfc\xdfe\r\nz\xe9ro'
{ printf '\x02\x02'; head -c 3000 /dev/zero | tr '\0' x; printf '\r\nend'; } > "$out/long_line"
{ printf '\xff\x30\xff\xfe'; for _ in $(seq 200); do printf 'l\x00i\x00n\x00e\x00\r\x00\n\x00'; done; } > "$out/unicode_many"
echo "corpus: $(ls "$out" | wc -l) seeds in $out"
