#!/usr/bin/env bash
# Regenerates the seed corpus of the help indexer's fuzzer. The first byte chooses the request:
# 0 tool help {T022, 1 menu item {M1078:2, 2 the manual, 3 the lesson plan; +4 the large font,
# +8 the "All Text" scope.
#   fuzz/help/make_corpus.sh
set -euo pipefail
out=$(cd "$(dirname "$0")" && pwd)/corpus
mkdir -p "$out"
seed() { printf "$2" > "$out/$1"; }
long=$(head -c 200 /dev/zero | tr '\0' x)
seed tool '\x08{T022 B}\r\n{T022 keys}\r\nHELP\r\nExplains the next key you select, e.g. a tool.\r\n{T0221 E}\r\n{T022 E}\r\n'
seed tool_large '\x0c{T022 B}\r\nHELP key\r\nThe quick brown fox jumps over the lazy dog and runs far off into the woods.\r\n{T022 E}\r\n'
seed menu_item '\x09{M10 B}\r\nten\r\n{M10 E}\r\n{M1078 B}\r\nCalculator\r\n{M1078:1}\r\nFirst\r\n{M1078:2}\r\nSecond A key (see IR, ID and LED.)\r\n{M1078 E}\r\n'
seed manual '\x0a{Document B}\r\n{C B}\r\n{C1}\r\nStarting\r\n{C2}\r\nKeys\r\n{C E}\r\n{C1}\r\nStarting the device\r\nPress power.\r\n{C2}\r\nKeys\r\nA switch key.\r\n{Document E}\r\n'
seed lesson '\x0b{Lesson B}\r\n{P B}\r\n{P1}\r\nLesson 1\r\n{P E}\r\n{P1}\r\nLesson one\r\nSay hello...\r\n{Lesson E}\r\n'
seed no_end '\x00{T022 B}\r\ntext\r\nmore'
seed endless "\\x00{T022 B}\\r\\n$long$long$long"
seed binary '\x02\x00{\xff}\r\n{Document B}\r\n\x00\x01\r\n{C B}\r\n\x00'
seed marker_backwards '\x00{T022 B}\r\n} a {\r\n{\r\n}\r\n{T022 E}\r\n'
{ printf '\x00{T022 B}\r\n'; for i in $(seq 3000); do printf 'line %d of many\r\n' "$i"; done; printf '{T022 E}\r\n'; } > "$out/many_pages"
{ printf '\x02{Document B}\r\n{C B}\r\n'; for i in $(seq 600); do printf '{C%d}\r\nentry %d\r\n' "$i" "$i"; done; printf '{C E}\r\nbody\r\n{Document E}\r\n'; } > "$out/many_entries"
echo "corpus: $(ls "$out" | wc -l) seeds in $out"
