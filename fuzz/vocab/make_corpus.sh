#!/usr/bin/env bash
# Regenerates the seed corpus of the area-file fuzzer with the project's own tool (vocdb):
# small area files of every area with records of every kind, and a few damaged ones. Each
# seed is one byte choosing the area (0 icon sequences, 1 spellings, 2 dictionary, 3 infrared,
# 4 pages, 5 activities) followed by the file. Writes into fuzz/vocab/corpus.
#   fuzz/vocab/make_corpus.sh [VOCDB]     (default build/vocdb)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
vocdb=${1:-$here/../../build/vocdb}
out=$here/corpus
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/Storage Card/VOC"
voc="$tmp/Storage Card/VOC"
v() { "$vocdb" --root "$tmp" "$@" >/dev/null; }

v put seq 7 'seven ' --icon APPLE --label Apple --colour FF0000
v put seq 7,12 twelve --fill --colour 00FF00 --font 01020304 --ppred 0A0B --recorded --mark-a
v put seq 7,12,3 'twelve three'
v put seq 7,20 twenty --mark-b
v put seq 143 'last icon' --label Last
v put spell t:0hello Hello
v put spell t:0help 'Help me'
v put spell t:Cbtw 'by the way'
v put dict t:tolvern 'tohl vern'
v put ir 1,2,3 --hex 00FF10203040
v put page 64,5,0 'Food' --icon PAGE
v put page 5,0,17 --hex A48C28446F6F6429 --label 'Go to food'
v put page 5,0,224 --hex 0100020000000000000000000000
v put act 72,1,0 Meals --icon MEAL
v put act 75,1,0,3 'I want more' --label More

seed() { { printf "\\x$(printf %02x "$1")"; cat "$2"; } > "$out/$3"; }
seed 0 "$voc/SEQUICON.1" seq
seed 1 "$voc/SPELL.1" spell
seed 2 "$voc/TTSDICT" dict
seed 3 "$voc/IR" ir
seed 4 "$voc/PAGE.1" page
seed 5 "$voc/ACT.1" act
printf '\000DB1' > "$out/empty"
printf '\000XY1' > "$out/old_header"
# Damaged: a group length past the end, and a file cut in the middle of a record.
python3 - "$voc/SEQUICON.1" "$out" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
out = sys.argv[2]
b = bytearray(data); b[5] = 0xF0
open(out + '/bad_group_length', 'wb').write(b'\x00' + bytes(b))
open(out + '/cut_record', 'wb').write(b'\x00' + data[:-3])
b = bytearray(data); b[9] = 0x1F
open(out + '/bad_key_length', 'wb').write(b'\x00' + bytes(b))
PY
# Odd page records: a header without its layout byte, a layout out of range, a 32-character
# name and a "ZZ!" name, maps and scene records of the wrong length, a scan pattern and
# category prompts, a recorded key.
mkdir -p "$tmp/odd/Storage Card/VOC"
o() { "$vocdb" --root "$tmp/odd" "$@" >/dev/null; }
o put page x:400600 --label Empty
o put page x:400700 --hex 63 --label 'Thirty-two characters long name!'
o put page x:400800 --hex 01 --label 'ZZ!hidden'
o put page x:D00800 --hex 0102
o put page x:0800E0 --hex 010203
o put page x:0700E0 --hex 0100020003000400050006000700080009
o put page x:0800C501 --hex 00010203
o put page x:0800F012 'row prompt'
o put page x:0800F112 ''
o put page x:080012 recorded --recorded
seed 4 "$tmp/odd/Storage Card/VOC/PAGE.1" page_odd
# Activities for the activity row: a directory with a duplicate, a number past 3999 and one
# without header; a header of two frames, one of 0xCC frames, one of 0 frames; keys (a locked
# next-frame key, a recorded one without message, one past 12 keys), a tool, a hidden bitmap.
mkdir -p "$tmp/actrow/Storage Card/VOC"
r() { "$vocdb" --root "$tmp/actrow" "$@" >/dev/null; }
r put act x:44 --hex 050006000500A00F0700
r put act x:480500 --hex 0102 --label Meal
r put act x:480600 --hex 01CC --label Odd
r put act x:480700 --hex 0100 --label Zero
r put act x:05000000 'I am hungry' --ppred 0300
r put act x:05000008 --hex A42C --icon fastfwrd --label MORE --ppred 0001
r put act x:05000101 --hex '' --recorded --ppred FE00
r put act x:0500010E 'past the row' --ppred 0100
r put act x:060000FF x --ppred FFFF
r put act x:4C03 --hex A42B --label Tool
r put act x:0500C0 --hex 0500FFFF
seed 5 "$tmp/actrow/Storage Card/VOC/ACT.1" act_row
echo "corpus: $(ls "$out" | wc -l) seeds in $out"
