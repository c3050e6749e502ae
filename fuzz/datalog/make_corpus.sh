#!/usr/bin/env bash
# Regenerates the seed corpus of the usage data log's fuzzer: "DATA.LOG" files as they are met.
#   fuzz/datalog/make_corpus.sh
set -euo pipefail
out=$(cd "$(dirname "$0")" && pwd)/corpus
mkdir -p "$out"
header='        ### CAUTION ###\r\nThe following data represents personal communication.\r\nPlease respect privacy accordingly.\r\n\r\nUsage Data Log - Tolvern KXM-2\r\nVersion 2.01\r\nAshgrove Company\r\n\r\n'
day='*[YY-MM-DD=24-03-01]*\r\n10:15:00 PAG "hello "\r\n10:15:01.250 LOC =C2\r\n10:16:00 RECORD OFF\r\n'
seed() { printf "$2" > "$out/$1"; }
seed with_header "$header$day"
seed header_only "$header"
seed no_header "$day"
seed german_header '        ### ACHTUNG ###\r\nDie folgenden Daten\r\n\r\n*[JJ-MM-TT=24-03-01]*\r\n10:15:00 PAG "x"\r\n'
seed cut_header '        ### CAUTION ###\r\nThe foll'
seed binary '\x00\xa4\x10\xff\r\n\n\r*[YY\n'
seed empty ''
{ printf "$header"; for _ in $(seq 2700); do printf '*[YY-MM-DD=24-03-01]*\r\n10:15:00 PAG "%s"\r\n' "$(head -c 60 /dev/zero | tr '\0' x)"; done; } > "$out/full"
echo "corpus: $(ls "$out" | wc -l) seeds in $out"
