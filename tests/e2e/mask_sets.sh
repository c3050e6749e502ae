#!/usr/bin/env bash
# Word lists and sequence sets through rztool on records made with vocdb in an empty
# vocabulary: dog on icons 1 2, cat on 1 3, pear on 4 5, icon 6 holding only CHOOSE-ACTIVITY.
# Applying the list "cat", "dog", "zebra" leaves dog and cat shown, masks pear, keeps the
# function-only key shown and rejects zebra; the shading then shades first icon 4, not 1.
# The set ANIMALS saved from those masks gives them back after "mask all"; its stored bytes,
# read by a decoder of the set layout written here, hold cat's and dog's paths and the nine
# masked functions; its report equals tests/e2e/golden/seqset_animals.txt.
. "$(dirname "$0")/lib.bash"
RZTOOL="$(dirname "$TOLVERN")/rztool"
[ -x "$RZTOOL" ] && [ -x "$VOCDB" ] || fail "no rztool or vocdb beside $TOLVERN"
here="$(cd "$(dirname "$0")" && pwd)"
root="$WORK/empty"
voc="$root/Storage Card/VOC"
mkdir -p "$voc"
put() { "$VOCDB" --root "$root" put "$@" > /dev/null || fail "vocdb put $*"; }
put seq 1,2 dog
put seq 1,3 cat
put seq 4,5 pear
put seq 6 --hex a42b
"$RZTOOL" --root "$root" rebuild > /dev/null || fail "rztool rebuild"

# marks KEYHEX: bits 5 and 6 of the area-1 record of the key, "A B".
marks() {
  local f
  f=$("$VOCDB" dump "$voc/SEQUICON.1" | awk -v k="$1" '$2 == k { sub("flags=", "", $3); print $3 }')
  [ -n "$f" ] || fail "no record $1"
  echo "$(( (16#$f >> 5) & 1 )) $(( (16#$f >> 6) & 1 ))"
}
# The marks the list cat, dog, zebra gives: dog and cat shown, pear masked, the
# function-only key masked and shown.
expect_list_marks() {
  local k want got
  for k in 0102:"0 0" 0103:"0 0" 0405:"1 0" 06:"1 1"; do
    want=${k#*:}
    got=$(marks "${k%%:*}")
    [ "$got" = "$want" ] || fail "$1: record ${k%%:*} marks $got, not $want"
  done
}

printf 'cat\r\ndog\r\nzebra\r\n' > "$WORK/animals.txt"
"$RZTOOL" --root "$root" apply "$WORK/animals.txt" > "$WORK/apply.txt" 2>/dev/null || fail "rztool apply"
[ "$(cat "$WORK/apply.txt")" = "unmasked 2 rejected 1
zebra" ] || fail "apply: $(tr '\n' ';' < "$WORK/apply.txt")"
expect_list_marks "apply"
"$RZTOOL" --root "$root" shading > "$WORK/shading.txt" || fail "rztool shading"
grep -qx "single 1 0" "$WORK/shading.txt" || fail "first icon 1 shaded"
grep -qx "single 4 1" "$WORK/shading.txt" || fail "first icon 4 not shaded"

"$RZTOOL" --root "$root" save-set ANIMALS > /dev/null 2>&1 || fail "rztool save-set"
[ "$("$RZTOOL" --root "$root" sets)" = "0	1	ANIMALS" ] || fail "sets: $("$RZTOOL" --root "$root" sets)"
"$RZTOOL" --root "$root" mask all > /dev/null || fail "rztool mask all"
[ "$(marks 0102)" = "1 0" ] || fail "mask all left dog shown"
rm -f "$root/Storage Card/SeqSetInfo.txt"
"$RZTOOL" --root "$root" load-set ANIMALS --report > /dev/null 2>&1 || fail "rztool load-set"
expect_list_marks "load-set"
cmp -s "$root/Storage Card/SeqSetInfo.txt" "$here/golden/seqset_animals.txt" ||
  fail "the set report differs: $(od -c "$root/Storage Card/SeqSetInfo.txt" | head -20)"

# The set as stored: the directory record [E0 0 0] counts the pieces [E4 0 0 k]; each piece
# is a run of items ended by FF, and the items make seven sections.
"$VOCDB" dump "$voc/SEQUICON.1" > "$WORK/dump.txt" || fail "vocdb dump"
python3 - "$WORK/dump.txt" <<'PY' || fail "the stored set does not decode as expected"
import re, sys
records = {}
for line in open(sys.argv[1]):
    m = re.match(r"1 ([0-9A-F]+) .* message=([0-9A-F]*)$", line.rstrip("\n"))
    if m:
        records[m.group(1)] = bytes.fromhex(m.group(2))
count = records["E00000"][0]
items = []
for k in range(count):
    piece = records["E40000%02X" % k]
    assert piece and piece[-1] == 0xFF, "piece %d does not end an item" % k
    items += piece[:-1].split(b"\xff")
i = 0
def take():
    global i
    i += 1
    return items[i - 1]
def nonempty_run():
    out = []
    while items[i]:
        out.append(list(take()))
    return out
section1 = nonempty_run()
take()
if not section1:
    take()
section2 = list(take())
assert take() == b""
section3 = take()
assert take() == b""
keys = nonempty_run()
take()
if not keys:
    take()
section7 = take()
assert i == len(items), "%d items after section 7" % (len(items) - i)
# Icons are stored plus 1: cat is icons 1 3, dog 1 2.
assert sorted(section1) == [[2, 3], [2, 4]], section1
assert section2 == [199, 9, 43, 44, 45, 55, 56, 58, 133, 138, 104], section2
assert section3 == b"" and keys == [] and section7 == b"", (section3, keys, section7)
PY
echo ok
