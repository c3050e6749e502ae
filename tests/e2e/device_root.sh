#!/usr/bin/env bash
# A device root gets at start what it lacks of the default device image and keeps what it
# holds: an empty folder, or one not there yet (made with the folders above it), starts as a
# fresh device and ends in order after the close request, an incomplete one gets only the
# missing files, in its own folders whatever their case.
. "$(dirname "$0")/lib.bash"
printf 'idle\nquit\n' > "$WORK/s.txt"
# The files of a folder, relative to it, in lower case (the device compares names so); the
# image's build stamp is no device file.
files() { (cd "$1" && find . -type f ! -name '.*' | tr 'A-Z' 'a-z' | sort); }
# The image's files a root lacks.
missing() { comm -23 <(files "$IMAGE") <(files "$1"); }

empty="$WORK/empty"
mkdir "$empty"
"$TOLVERN" --root "$empty" --script "$WORK/s.txt" --trace "$WORK/t1.txt" 2> "$WORK/err1.txt" \
  || fail "empty root: exit status $?: $(cat "$WORK/err1.txt")"
[ -z "$(missing "$empty")" ] || fail "empty root: not filled: $(missing "$empty")"
(cd "$IMAGE" && find . -type f ! -name '.*') | while read -r f; do
  cmp -s "$IMAGE/$f" "$empty/$f" || fail "empty root: $f differs from the image"
done || exit 1
[ ! -e "$empty/.stamp" ] || fail "the image's build stamp was copied"
# The card has no default vocabulary files: nothing to load is no failure to report.
! grep -q '^assert' "$WORK/t1.txt" || fail "empty root: $(grep '^assert' "$WORK/t1.txt")"

# A root that does not exist, nor the folder above it, is made and filled as an empty one.
made="$WORK/not/yet"
"$TOLVERN" --root "$made" --script "$WORK/s.txt" --trace "$WORK/t0.txt" 2> "$WORK/err0.txt" \
  || fail "missing root: exit status $?: $(cat "$WORK/err0.txt")"
[ -z "$(missing "$made")" ] || fail "missing root: not filled: $(missing "$made")"
! grep -q '^assert' "$WORK/t0.txt" || fail "missing root: $(grep '^assert' "$WORK/t0.txt")"

# Folders in another case than the image's, and a file of the root's own under a name the
# image has (another valid font).
part="$WORK/part"
mkdir -p "$part/storage card/SYSTEM"
mine="$part/storage card/SYSTEM/font_xlg.trg"
cp "$IMAGE/Storage Card/System/FONT_LG.TRG" "$mine"
"$TOLVERN" --root "$part" --script "$WORK/s.txt" --trace "$WORK/t2.txt" 2> "$WORK/err2.txt" \
  || fail "incomplete root: exit status $?: $(cat "$WORK/err2.txt")"
cmp -s "$IMAGE/Storage Card/System/FONT_LG.TRG" "$mine" || fail "the root's own font_xlg.trg was replaced"
[ -z "$(missing "$part")" ] || fail "incomplete root: not filled: $(missing "$part")"
grep -qi '^host filled .*font_xlg' "$WORK/t2.txt" && fail "the root's own font_xlg.trg was filled again"
[ "$(ls "$part" | grep -ic '^storage card$')" = 1 ] || fail "a second card folder: $(ls "$part")"
[ "$(ls "$part/storage card" | grep -ic '^system$')" = 1 ] || fail "a second System folder: $(ls "$part/storage card")"

# A root that has everything gets nothing.
"$TOLVERN" --root "$part" --script "$WORK/s.txt" --trace "$WORK/t3.txt" 2>/dev/null || fail "third start: status $?"
! grep -q '^host filled' "$WORK/t3.txt" || fail "a complete root was filled: $(grep '^host filled' "$WORK/t3.txt")"
echo "ok"
