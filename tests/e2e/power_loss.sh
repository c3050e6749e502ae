#!/usr/bin/env bash
# A power loss in the middle of saving. A save writes ".~NAME.XXXXXX" beside its file and
# renames it into place; the next start removes such leftovers (traced "files removed PATH")
# and nothing else: names a person may give stay. Copying a user area ("Copy a User Area" in
# the toolbox's user area menu) keeps TL.INI naming an area that is whole at every moment of
# the copy: the person's own area when the copy goes elsewhere, the source when it replaces the
# person's own area; a power loss in the middle of the copy wakes the device there. The moments
# are those of tests/killtest's preloaded library (plain build only: the sanitizers must come
# first in a process), which numbers every file change and keeps each version of a file.
. "$(dirname "$0")/lib.bash"
BUILD="$(dirname "$TOLVERN")"
SHIM="$BUILD/tests/libkillshim.so"
no_asserts() {
  ! grep -q '^assert ' "$1" || fail "assertions: $(grep '^assert ' "$1")"
}
area_in() {   # the Area line of a TL.INI file
  tr -d '\r' < "$1" | sed -n 's/^Area=//p'
}

root=$(new_root)
voc="$root/Storage Card/VOC"
printf 'idle\nquit\n' > "$WORK/first.txt"
run_bounded first "$root" "the first start hangs"

# Leftovers of cut saves, and names a person may give (kept).
mkdir -p "$root/Storage Card/Notebooks/1/Info"
printf 'half' > "$voc/.~SETTINGS.1.q7Rt2a"
printf 'half' > "$root/Storage Card/Notebooks/1/Info/.~DIARY.nif.Ab3xZ9"
printf 'mine' > "$voc/.~SETTINGS.1"
printf 'mine' > "$voc/~KEYS.1.q7Rt2a"
printf 'mine' > "$root/Storage Card/Notebooks/1/.~old diary.txt"
cp "$voc/SETTINGS.1" "$WORK/settings.before"
printf 'idle\nquit\n' > "$WORK/start.txt"
run_bounded start "$root" "the start after the leftovers hangs"
no_asserts "$WORK/start.trace"
for f in '\Storage Card\VOC\.~SETTINGS.1.q7Rt2a' '\Storage Card\Notebooks\1\Info\.~DIARY.nif.Ab3xZ9'; do
  grep -qxF "files removed $f" "$WORK/start.trace" || fail "not removed: $f ($(grep '^files ' "$WORK/start.trace"))"
done
[ "$(grep -c '^files removed ' "$WORK/start.trace")" -eq 2 ] || fail "removed: $(grep '^files ' "$WORK/start.trace")"
left=$(cd "$root" && find . -name '.~*.??????' -type f)
[ -z "$left" ] || fail "left: $left"
for f in "$voc/.~SETTINGS.1" "$voc/~KEYS.1.q7Rt2a" "$root/Storage Card/Notebooks/1/.~old diary.txt"; do
  [ "$(cat "$f" 2>/dev/null)" = mine ] || fail "a person's file was touched: $f"
done
cmp -s "$voc/SETTINGS.1" "$WORK/settings.before" || fail "SETTINGS.1 changed"

if grep -q '^TOLVERN_SANITIZE:BOOL=ON' "$BUILD/CMakeCache.txt" 2>/dev/null || [ ! -e "$SHIM" ]; then
  echo "ok (the area copy's moments need the plain build's preloaded library)"
  exit 0
fi

# From the start screen: the toolbox (the soft key pad's menu button twice), its User Areas
# key, "Copy a User Area", the source, Yes to erasing the target, the target, the menu's OK.
# Area keys: 1 (row 1, left), 2 (row 2, left), 5 (row 2, second column).
copy_script() {   # SOURCE-TAP TARGET-TAP
  printf '%s\n' "clock 2024-03-01 09:00" idle "key F9" idle "key F9" idle "tap 397 187" idle \
    "tap 130 460" idle "tap $1" idle "answer 6" "tap $2" idle "tap 750 552" idle quit
}
# copy NAME SOURCE-TAP TARGET-TAP: the copy on a fresh copy of the root, with every file change
# numbered in $WORK/NAME.steps and every version of TL.INI kept; prints the steps of TL.INI's
# versions as "STEP AREA", the first line "0 AREA" for the file before the run.
copy() {
  local name="$1" r="$WORK/$1-root"
  rm -rf "$r" "$WORK/$1-versions"
  cp -a "$root" "$r"
  mkdir -p "$WORK/$1-versions"
  copy_script "$2" "$3" > "$WORK/$name.txt"
  LD_PRELOAD="$SHIM" KILLTEST_ROOT="$r" KILLTEST_LOG="$WORK/$name.steps" KILLTEST_VERSIONS="$WORK/$1-versions" \
    run_bounded "$name" "$r" "the copy hangs"
  no_asserts "$WORK/$name.trace"
  echo "0 $(area_in "$root/Storage Card/VOC/TL.INI")"
  while read -r n _ kept path; do
    [ "$path" = "Storage Card/VOC/TL.INI" ] && echo "$n $(area_in "$kept")"
  done < <(grep ' version ' "$WORK/$name.steps")
}
# The Area TL.INI holds at each step that changes a file of area A (its files in VOC, its
# notebooks and recordings) from the first such step on: "STEP AREA" lines.
area_at_changes() {   # NAME A VERSIONS-FILE
  grep -Ev ' (version|gone) ' "$WORK/$1.steps" |
    grep -E "^[0-9]+ [a-z-]+ Storage Card/(VOC/(\.~)?[A-Z]+\.$2(\.[A-Za-z0-9]{6})?|Notebooks/$2/|RSP/$2/)" |
    while read -r n _; do
      awk -v n="$n" '$1 < n { a = $2 } END { print n, a }' "$3"
    done
}

# Area 1 into area 5 from area 1: TL.INI names area 1 at every moment.
copy into5 "130 190" "398 280" > "$WORK/into5.areas"
grep -q 'area copied 1 to 5' "$WORK/into5.trace" || fail "into 5: no copy: $(grep '^area ' "$WORK/into5.trace")"
[ "$(awk '$2 != 1' "$WORK/into5.areas")" = "" ] ||
  fail "into 5: TL.INI names another area at steps: $(awk '$2 != 1 { printf "%s ", $0 }' "$WORK/into5.areas")"
area_at_changes into5 5 "$WORK/into5.areas" > "$WORK/into5.at"
[ -s "$WORK/into5.at" ] || fail "into 5: no file of area 5 was written"

# Area 2 into the person's own area 1: while area 1's files are erased and written, TL.INI
# names area 2 (whole all along); at the end area 1 again, which now holds the copy.
copy into1 "130 280" "130 190" > "$WORK/into1.areas"
grep -q 'area copied 2 to 1' "$WORK/into1.trace" || fail "into 1: no copy: $(grep '^area ' "$WORK/into1.trace")"
[ "$(area_in "$WORK/into1-root/Storage Card/VOC/TL.INI")" = 1 ] || fail "into 1: TL.INI does not name area 1 at the end"
# The changes of area 1 that the copy makes: from the first write of the area's name file (the
# erased area's) to its last (the copy's name); the power-off after the copy writes it no more.
area_at_changes into1 1 "$WORK/into1.areas" > "$WORK/into1.at"
names=$(grep -E '^[0-9]+ [a-z-]+ Storage Card/VOC/(\.~)?AREA\.1' "$WORK/into1.steps" | cut -d' ' -f1)
first=$(echo "$names" | head -1) last=$(echo "$names" | tail -1)
[ -n "$first" ] && [ "$first" != "$last" ] || fail "into 1: AREA.1 was not written twice"
bad=$(awk -v f="$first" -v l="$last" '$1 >= f && $1 <= l && $2 != 2' "$WORK/into1.at" | head -5 | tr '\n' ' ')
[ -z "$bad" ] || fail "into 1: area 1 is changed while TL.INI names it (step area): $bad"
echo ok
