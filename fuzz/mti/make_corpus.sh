#!/usr/bin/env bash
# Regenerates the seed corpus of the MTI fuzzer: the default vocabularies the build writes
# (build/image), an export of them made with mtitool, and small crafted files (current and old
# format, sound and damaged). Each seed is one byte choosing the transfer (0 a whole device, 1
# one user area replaced, 2 one user area merged, 3 pages and activities) followed by the file.
# Writes into fuzz/mti/corpus.
#   fuzz/mti/make_corpus.sh [BUILD]     (default build)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
out=$here/corpus
mkdir -p "$out"
seed() { { printf "\\x$(printf %02x "$1")"; cat; } > "$out/$2"; }
for f in Toolbox Simple NoSeqToolbox NoSeqSimple; do
  seed 1 "$f" < "$build/image/Storage Card/VOC/DEFAULT/$f.mti"
done
# The first vocabulary, cut to its first 12 KB (every kind of its records) and whole as a merge.
head -c 12000 "$build/image/Storage Card/VOC/DEFAULT/FirstWords.mti" | seed 1 first_words_cut
seed 2 first_words_merge < "$build/image/Storage Card/VOC/DEFAULT/FirstWords.mti"
# Crafted records: the letter and the bytes, with the checksum.
python3 - "$out" <<'PY'
import sys
out = sys.argv[1]
def rec(letter, b):
    return letter + ''.join('%02X' % (x & 255) for x in b) + '%02X' % ((255 - sum(b)) & 255) + '\r\n'
def seed(kind, name, text):
    open(f'{out}/{name}', 'wb').write(bytes([kind]) + text.encode('latin-1'))
area = [26, 1] + [0] * 25
def structured(key, label, text):
    msg = [0, len(label)] + [ord(c) for c in label] + [0] + text
    return rec('m', [0, len(key)] + key + [len(msg)] + msg)
cur = 'v360 1 TOLVERN\r\n' + rec('a', area)
seed(1, 'current_records', cur + rec('P', [1, ord('k'), 1, ord('v')]) + rec('d', [1, ord('w'), 2, 65, 66])
     + structured([1, 2], 'Hi', [ord('h')]) + structured([253, 64, 5, 0], 'Five', [0])
     + structured([253, 5, 0, 0x11], 'k', [ord('x')]) + rec('m', [0, 4, 253, 208, 5, 0, 1, 1])
     + rec('m', [0, 4, 254, ord('H'), 6, 1, 6, 0, 0, 0, 0, 0, 0]) + rec('m', [0, 3, 255, 2, 3, 1, 9])
     + rec('x', [0, 0, 128] + [65] * 128) + rec('x', [0, 128, 2, 66, 67]) + rec('X', [0, 1, 9])
     + rec('N', [1, 205]) + rec('n', [3, 0, 0, 65]) + rec('N', [8, 221, ord('M'), 2, 1, 2, 0, 0, 0])
     + rec('n', [3, 0, 0, 66]) + rec('N', [34, 176, 1, 1] + [ord('n')] + [0] * 30) + 'END')
seed(3, 'pages', 'v360 1 TOLVERN PAGES\r\n' + structured([253, 64, 5, 0], 'Five', [0])
     + structured([253, 5, 0, 0x11], 'k', [ord('x')]) + rec('m', [0, 4, 254, ord('H'), 6, 1, 6, 0, 0, 0, 0, 0, 0]))
seed(2, 'bad_chunks', cur + rec('N', [1, 85]) + rec('n', [3, 0, 0, 65]) + rec('n', [3, 0, 5, 65]) + rec('n', [1, 0, 1]))
seed(1, 'cut', cur + rec('P', [1, ord('k'), 1, ord('v')])[:7])
seed(0, 'whole_device', 'v360 6 TOLVERN\r\n' + rec('a', area) + rec('a', [26, 2] + [0] * 25) + structured([3], '', [ord('z')]))
old = 'v340 1 TOLVERN\r\n' + rec('a', area)
u = [0] * 130
u[8] = 5; u[10] = 0x41; u[119] = 12
row = [1] + [0] * 255
row[1 + 42:1 + 45] = [7, 0, ord('D')]
seed(1, 'old_340', old + rec('U', [131, 0] + u) + rec('K', row) + rec('I', [0, 4, 1, 9])
     + structured([253, 64, 12, 0], 'Twelve', [1]) + structured([1, 2], '', [120, 240, 176, 130, 131, 253, 46, 12, 254, 140, 33, 63]))
keys = [1, 0x11, 7, ord('H'), ord('i')] + [0] * 17 + [2, 0, ord('h'), 240]
seed(1, 'old_320_page_keys', 'v320 1 TOLVERN\r\n' + rec('a', area) + rec('N', [3, 238, 12, 84])
     + rec('n', [len(keys[:32]) + 2, 0, 0] + keys[:32]))
seed(1, 'old_290', 'v290 1 TOLVERN\r\n' + rec('A', area) + rec('b', [2, 1, 2]) + rec('D', [1, ord('q'), 1, 240]) + 'ENd')
PY
ls "$out" | wc -l
