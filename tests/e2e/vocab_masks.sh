#!/usr/bin/env bash
# The vocabulary masks on records made with vocdb in an empty vocabulary: dog on icons 1 2,
# cat on 1 3, pear on 4 5, icon 6 holding only CHOOSE-ACTIVITY. "rztool mask all" marks every
# record (bit 5) and leaves only the function-only key shown (bit 6); dog and cat written again
# unmarked stand for a word list that names them: the icon shading then shades first icon 4
# (pear is masked) but not icon 1, and after icon 1 only icons 2 and 3 lead on. "mask none"
# unmarks every listed word and keeps the function-only key shown.
. "$(dirname "$0")/lib.bash"
RZTOOL="$(dirname "$TOLVERN")/rztool"
[ -x "$RZTOOL" ] || fail "no rztool beside $TOLVERN"
root="$WORK/empty"
mkdir -p "$root/Storage Card/VOC"
put() { "$VOCDB" --root "$root" put "$@" > /dev/null || fail "vocdb put $*"; }
put seq 1,2 dog
put seq 1,3 cat
put seq 4,5 pear
put seq 6 --hex a42b
"$RZTOOL" --root "$root" rebuild > /dev/null || fail "rztool rebuild"

# flags KEYHEX: the flag word vocdb dump shows for the area-1 record of the key.
flags() {
  "$VOCDB" dump "$root/Storage Card/VOC/SEQUICON.1" | awk -v k="$1" '$2 == k { sub("flags=", "", $3); print $3 }'
}
# marks KEYHEX: bit 5 and bit 6 of that flag word, "A B".
marks() {
  local f
  f=$(flags "$1")
  [ -n "$f" ] || fail "no record $1"
  echo "$(( (16#$f >> 5) & 1 )) $(( (16#$f >> 6) & 1 ))"
}
expect_marks() {
  local got
  got=$(marks "$1")
  [ "$got" = "$2" ] || fail "$3: record $1 marks $got, not $2"
}

"$RZTOOL" --root "$root" mask all > /dev/null || fail "rztool mask all"
for k in 0102 0103 0405; do expect_marks $k "1 0" "mask all"; done
expect_marks 06 "1 1" "mask all (function-only key)"
"$RZTOOL" --root "$root" lists > "$WORK/lists.txt" || fail "rztool lists"
[ "$(grep -c '^1' "$WORK/lists.txt")" = 3 ] || fail "mask all: lists $(tr '\n' ';' < "$WORK/lists.txt")"

put seq 1,2 dog
put seq 1,3 cat
for k in 0102 0103; do expect_marks $k "0 0" "unmarked words"; done
expect_marks 0405 "1 0" "pear"
expect_marks 06 "1 1" "function-only key"

"$RZTOOL" --root "$root" shading > "$WORK/shading.txt" || fail "rztool shading"
grep -qx "single 1 0" "$WORK/shading.txt" || fail "first icon 1 shaded: $(grep '^single 1 ' "$WORK/shading.txt")"
grep -qx "single 4 1" "$WORK/shading.txt" || fail "first icon 4 not shaded: $(grep '^single 4 ' "$WORK/shading.txt")"
row=$(sed -n 's/^pair 1 //p' "$WORK/shading.txt")
[ "${row:0:9}" = "110011111" ] || fail "after icon 1: ${row:0:9}, not 110011111"

"$RZTOOL" --root "$root" mask none > /dev/null || fail "rztool mask none"
for k in 0102 0103 0405; do expect_marks $k "0 0" "mask none"; done
expect_marks 06 "1 1" "mask none (function-only key)"
"$RZTOOL" --root "$root" shading > "$WORK/shading.txt" || fail "rztool shading"
grep -qx "single 4 0" "$WORK/shading.txt" || fail "mask none: first icon 4 still shaded"
"$RZTOOL" --root "$root" mask some > /dev/null 2>&1 && fail "mask some accepted"
echo ok
