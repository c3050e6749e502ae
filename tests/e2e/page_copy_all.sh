#!/usr/bin/env bash
# "Copy All Pages" from the user area menu's "Copy Pages" items, area 1 to area 2, answering No
# to replacing pages of the same name: every page of area 1 lands in PAGE.2 under its name, a
# page whose number area 2 already uses moves to the next free number with all its keys, a
# page whose name area 2 already has is added beside it, and RSP\2 holds the copied recordings.
. "$(dirname "$0")/lib.bash"
root=$(page_mode_root) || exit 1
[ -x "$VOCDB" ] || fail "no vocdb beside $TOLVERN"
voc="$root/Storage Card/VOC"
put() { "$VOCDB" --root "$root" "$@" > /dev/null || fail "vocdb $*"; }
# Area 1 holds only the pages made here: page 4 with USER-AREA-MENU (20), page 70 "Food" with a
# recorded key and a plain one, page 71 "Drinks" with a recorded key.
rm -f "$voc/PAGE.1" "$voc/PAGE.2"
sed -i -e 's/^CrntPage=[0-9]*\r$/CrntPage=4\r/' "$voc/SETTINGS.1"
put put page x:400400 --hex 01 --label Four
put put page x:040000 --hex A414 --label Areas
put put page x:400601 --hex 01 --label Food
put put page x:060100 bread --recorded
put put page x:060112 soup
put put page x:400701 --hex 01 --label Drinks
put put page x:070105 water --recorded
# Area 2 is an area of its own (its settings and name) that already uses number 70 ("Other")
# and has a page named "Drinks" (72).
cp "$voc/SETTINGS.1" "$voc/SETTINGS.2"
printf 'Second' > "$voc/AREA.2"
put --slot 2 put page x:400601 --hex 01 --label Other
put --slot 2 put page x:060100 other
put --slot 2 put page x:400801 --hex 01 --label Drinks
mkdir -p "$root/Storage Card/RSP/1"
printf 'RIFF-bread' > "$root/Storage Card/RSP/1/P060100.WAV"
printf 'RIFF-water' > "$root/Storage Card/RSP/1/P070105.WAV"

# The page key opens the user area menu; "Copy Pages" is its row 1, fourth column; "Copy All
# Pages" the copy menu's row 3, left; area 2 the area menu's row 1, left. The question is
# answered Yes, replacing pages of the same name No.
cat > "$WORK/s.txt" <<'S'
idle
tap 50 200
idle
tap 398 280
idle
answer 6
answer 0
tap 46 460
idle
tap 130 280
idle
quit
S
"$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/trace.txt" 2>/dev/null || fail "exit status $?"
! grep -q '^assert ' "$WORK/trace.txt" || fail "assertions: $(grep '^assert ' "$WORK/trace.txt")"
grep -q '^pages copied 3 pages to area 2$' "$WORK/trace.txt" ||
  fail "no copy: $(grep -E '^(pages|msgbox|area) ' "$WORK/trace.txt")"
grep -q '^msgbox "Do you want to replace pages with the same name?" answer 0$' "$WORK/trace.txt" || fail "replacing was not asked: $(grep '^msgbox' "$WORK/trace.txt")"

dump=$("$VOCDB" dump "$voc/PAGE.2") || fail "vocdb dump PAGE.2"
# The page number of a page header by name (one line per page of that name).
numbers() { grep -E "^6 40[0-9A-F]{4} .* label=\"$1\"( |$)" <<< "$dump" | sed -E 's/^6 40(..)(..) .*/\1 \2/' |
  while read -r lo hi; do echo $((0x$lo + 64 * 0x$hi)); done | sort -n | tr '\n' ' '; }
[ "$(numbers Other)" = "70 " ] || fail "Other: pages $(numbers Other)"
[ "$(numbers Four)" = "4 " ] || fail "Four: pages $(numbers Four)"
[ "$(numbers Drinks)" = "71 72 " ] || fail "Drinks: pages $(numbers Drinks)"
food=$(numbers Food)
food=${food% }
[ -n "$food" ] && [ "$food" != 70 ] && [ "$food" != 71 ] && [ "$food" != 72 ] && [ "$food" != 4 ] ||
  fail "Food is at page \"$food\": $dump"
hexpage=$(printf '%02X%02X' $((food & 63)) $((food >> 6)))
grep -q "^6 ${hexpage}00 flags=02.* message=6272656164$" <<< "$dump" || fail "bread did not follow Food to $food: $dump"
grep -q "^6 ${hexpage}12 .* message=736F7570$" <<< "$dump" || fail "soup did not follow Food to $food"
grep -q '^6 060100 .* message=6F74686572$' <<< "$dump" || fail "area 2's own page 70 changed: $(grep '^6 0601' <<< "$dump")"
grep -q '^6 070105 flags=02.* message=7761746572$' <<< "$dump" || fail "water is not on Drinks (71)"
grep -q '^6 040000 ' <<< "$dump" || fail "page 4's key was not copied"
rsp2="$root/Storage Card/RSP/2"
cmp -s "$root/Storage Card/RSP/1/P060100.WAV" "$rsp2/P${hexpage}00.WAV" || fail "bread's recording: $(ls "$rsp2" 2>&1)"
cmp -s "$root/Storage Card/RSP/1/P070105.WAV" "$rsp2/P070105.WAV" || fail "water's recording: $(ls "$rsp2" 2>&1)"
[ ! -e "$rsp2/P060100.WAV" ] || fail "a recording landed on area 2's own page 70"
# Area 1 is current again and kept its pages.
tr -d '\r' < "$voc/TL.INI" | grep -qx 'Area=1' || fail "area 1 is not current after the copy"
"$VOCDB" dump "$voc/PAGE.1" | grep -q '^6 400601 .*label="Food"' || fail "area 1 lost Food"
echo ok
