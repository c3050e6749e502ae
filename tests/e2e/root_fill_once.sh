#!/usr/bin/env bash
# The default image fills a new root once; what a person deletes afterwards stays deleted.
# On a fresh device the scene picture CITYDUSK is deleted from the scene picture list (toolbox,
# MODIFY-PAGE, the page Core, its first key, "Change Scene", "Choose Scene", CITYDUSK, "Delete
# This Picture From Device"); after the next start the list shows four pictures, FARM first.
# The word index RAVU.1 deleted after a word was added is made again from the person's
# vocabulary, not copied back from the image, so the search finds the word. A newer image adds
# only what is new in it. A root emptied of everything is a fresh device again. A root made by
# an older build (no record) takes what it lacks once, but not an index beside its own area
# files.
. "$(dirname "$0")/lib.bash"
RZTOOL="$(dirname "$TOLVERN")/rztool"
[ -x "$RZTOOL" ] && [ -x "$VOCDB" ] || fail "no rztool or vocdb beside $TOLVERN"
here="$(cd "$(dirname "$0")" && pwd)"
tool() {
  awk -F'\t' -v f="$1" '$1 !~ /^#/ && $3 == f && $4 ~ /T/ { print $1, $2 }' "$here/../../data/vocab/toolbox.tsv"
}
run() {
  "$TOLVERN" --root "$1" --script "$WORK/$2.txt" --trace "$WORK/$2.trace" 2> "$WORK/$2.err" ||
    fail "$2: exit status $?: $(tail -3 "$WORK/$2.err")"
  ! grep -q '^assert' "$WORK/$2.trace" || fail "$2: $(grep '^assert' "$WORK/$2.trace")"
}
# The image's files a root lacks (names in lower case, as the device compares them).
files() { (cd "$1" && find . -type f ! -name '.*' | tr 'A-Z' 'a-z' | sort); }
missing() { comm -23 <(files "${2:-$IMAGE}") <(files "$1"); }
scenes="Storage Card/SCENES"

# The scene picture list from the start screen, shot as LIST.png.
open_list() {
  echo idle; echo key F9; echo idle; echo key F9; echo idle
  tap $(tool MODIFY-PAGE); echo idle
  echo "tap 133 190"; echo idle                       # the page Core
  echo "tap 46 190"; echo idle                        # its first key: the key editor
  echo "tap 749 190"; echo idle                       # Change Scene
  echo "tap 46 190"; echo idle                        # Choose Scene
  echo "screenshot $WORK/$1.png"
}
close_list() {
  for i in 1 2 3; do echo "tap 662 553"; echo idle; done   # Cancel: the list, the scene, the editor
  tap $(tool GOTO-HOME); echo idle; echo quit
}

root="$WORK/root"
mkdir "$root"
{
  open_list before
  echo "tap 46 190"; echo idle                        # CITYDUSK
  echo "tap 46 553"; echo idle                        # Delete This Picture From Device
  close_list
} > "$WORK/delete.txt"
run "$root" delete
[ "$(missing "$root")" = "./storage card/scenes/citydusk.zyn" ] || fail "a new root was not filled: $(missing "$root" | head -3)"
grep -q '^scene list 5 names$' "$WORK/delete.trace" || fail "the list: $(grep '^scene list' "$WORK/delete.trace")"
grep -q '^scene deleted "CITYDUSK": yes$' "$WORK/delete.trace" || fail "not deleted: $(grep '^scene' "$WORK/delete.trace" | tail -3)"
[ ! -e "$root/$scenes/CITYDUSK.ZYN" ] || fail "CITYDUSK.ZYN is still there"

{ open_list after; close_list; } > "$WORK/again.txt"
run "$root" again
grep -q '^host filled' "$WORK/again.trace" && fail "the second start filled: $(grep '^host filled' "$WORK/again.trace" | head -3)"
[ ! -e "$root/$scenes/CITYDUSK.ZYN" ] || fail "the deleted CITYDUSK.ZYN came back"
grep -q '^scene list 4 names$' "$WORK/again.trace" || fail "the list again: $(grep '^scene list' "$WORK/again.trace")"
# The first cell now shows FARM, the second cell of the list before.
[ "$(pixels "$WORK/after.png" 5 146 86 236)" = "$(pixels "$WORK/before.png" 93 146 174 236)" ] ||
  fail "the first picture of the list is not FARM (see after.png)"
[ "$(pixels "$WORK/after.png" 357 146 438 236)" != "$(pixels "$WORK/before.png" 357 146 438 236)" ] ||
  fail "the list still has five pictures (see after.png)"

# A word added, then the word index deleted: the next start does not copy the image's index
# back, and the search finds the new word.
"$VOCDB" --root "$root" put seq 17,18 zeppelin > /dev/null || fail "vocdb zeppelin"
rm "$root/Storage Card/VOC/RAVU.1"
{
  echo idle; echo key F9; echo idle; echo key F9; echo idle
  tap $(tool RAVU-ZERAV); echo idle
  echo "type zeppelin"; echo "key Return"; echo idle
  echo quit
} > "$WORK/search.txt"
run "$root" search
grep -qi '^host filled .*RAVU' "$WORK/search.trace" && fail "the image's word index was filled"
grep -q '^ravu search "zeppelin" paths [1-9]' "$WORK/search.trace" ||
  fail "the search: $(grep '^ravu' "$WORK/search.trace" | head -5)"

# A newer image: a picture and a help file new in it are added; the deleted picture is not.
newer="$WORK/newer"
cp -r "$IMAGE" "$newer"
cp "$IMAGE/$scenes/REEF.ZYN" "$newer/$scenes/LAGOON.ZYN"
printf 'More help.\r\n' > "$newer/Storage Card/HELP/MORE.TXT"
printf 'idle\nquit\n' > "$WORK/idle.txt"
TOLVERN_IMAGE="$newer" run "$root" idle
cmp -s "$root/$scenes/LAGOON.ZYN" "$IMAGE/$scenes/REEF.ZYN" || fail "the newer image's picture was not added"
[ -f "$root/Storage Card/HELP/MORE.TXT" ] || fail "the newer image's help file was not added"
[ ! -e "$root/$scenes/CITYDUSK.ZYN" ] || fail "the newer image brought back CITYDUSK.ZYN"
[ "$(grep -c '^host filled' "$WORK/idle.trace")" = 2 ] || fail "the newer image filled: $(grep '^host filled' "$WORK/idle.trace")"

# Emptied of everything (also of what the program keeps for itself): a fresh device; emptied
# of what a listing shows: a fresh device too.
for how in all shown; do
  if [ $how = all ]; then rm -rf "$root" && mkdir "$root"; else rm -rf "$root"/*; fi
  run "$root" idle
  [ -z "$(missing "$root")" ] || fail "emptied ($how): not filled: $(missing "$root" | head -3)"
  cmp -s "$root/$scenes/CITYDUSK.ZYN" "$IMAGE/$scenes/CITYDUSK.ZYN" || fail "emptied ($how): no CITYDUSK.ZYN"
  cmp -s "$root/Storage Card/VOC/RAVU.1" "$IMAGE/Storage Card/VOC/RAVU.1" || fail "emptied ($how): not the image's RAVU.1"
done

# A root of an older build: the image's files without the record. It takes the picture it
# lacks once (that build would have filled it at this start), not the index beside its own
# area files; from then on the picture, deleted again, stays away.
old=$(new_root old) || exit 1
rm "$old/$scenes/OCEAN.ZYN" "$old/Storage Card/VOC/RAVU.1"
run "$old" idle
[ -f "$old/$scenes/OCEAN.ZYN" ] || fail "the older root did not take OCEAN.ZYN"
grep -qi '^host filled .*RAVU' "$WORK/idle.trace" && fail "the image's RAVU.1 was filled beside the older root's own area files"
rm "$old/$scenes/OCEAN.ZYN"
run "$old" idle
[ ! -e "$old/$scenes/OCEAN.ZYN" ] || fail "OCEAN.ZYN, deleted after the first start, came back"
echo ok
