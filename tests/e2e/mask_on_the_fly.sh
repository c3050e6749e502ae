#!/usr/bin/env bash
# Masking on the fly in page mode, on page 4 with three keys made with vocdb: "dog" at row 0,
# column 0, a SET-PAGE(Animals) link at column 1 and the VOCABULARY-MASKING-ON THE FLY key at
# column 2, masking switched on. Touching dog marks it (bit 5 set in vocdb's dump; a second
# touch sets its shown bit, as page 4 is linked from nowhere and the word index does not list
# dog under that key); Navigate then the link key
# goes to page 70; the text area leaves the screen. A second walk: Navigate and the link to page
# 70, Navigate and its back key (OK) returns to page 4, Navigate and GOTO-HOME shows the icons;
# none of those keys is toggled. A screenshot of the page view with its
# status keys is taken. Between the walks the page is shown with dog masked: its key is blank
# and touching it outputs nothing.
. "$(dirname "$0")/lib.bash"
RZTOOL="$(dirname "$TOLVERN")/rztool"
root=$(page4_root) || exit 1
put() { "$VOCDB" --root "$root" put "$@" > /dev/null || fail "vocdb put $*"; }
put page 4,0,0 dog --label dog
put page 4,0,1 --hex "a48c$(printf '(Animals)' | od -An -tx1 | tr -d ' \n')" --label Animals
put page 4,0,2 --hex a4f7 --label Mask
put page x:400601 --hex 01 --label Animals
put page 6,1,0 cat --label cat
put page 6,1,1 --hex a42d --label Back
put page 4,0,3 --hex a485 --label Home
"$RZTOOL" --root "$root" rebuild > /dev/null || fail "rztool rebuild"
sed -i -e 's/^VocabMasking=[0-9]*\r$/VocabMasking=1\r/' "$root/Storage Card/VOC/SETTINGS.1"
grep -q $'^VocabMasking=1\r$' "$root/Storage Card/VOC/SETTINGS.1" || fail "masking not switched on"
pages=$(cd "$root/Storage Card/VOC" && ls | grep -i '^pages\?\.1$' | head -1)
[ -n "$pages" ] || fail "no page area file: $(ls "$root/Storage Card/VOC")"

# marks KEYHEX: bits 5 and 6 of the page-area record of the key, "A B".
marks() {
  local f
  f=$("$VOCDB" dump "$root/Storage Card/VOC/$pages" | awk -v k="$1" '$2 == k { sub("flags=", "", $3); print $3 }')
  [ -n "$f" ] || { echo "none"; return; }
  echo "$(( (16#$f >> 5) & 1 )) $(( (16#$f >> 6) & 1 ))"
}
key() { echo "tap $((5 + $2 * 88 + 40)) $((146 + $1 * 91 + 41))"; }
run() {
  "$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/trace.txt" 2>"$WORK/err.txt" ||
    fail "exit status $?: $(tail -3 "$WORK/err.txt")"
}
{
  echo idle
  echo "screenshot $WORK/unmasked.png"
  key 0 2; echo idle
  echo "screenshot $WORK/page_view.png"
  key 0 0; echo idle
  echo "tap 20 20"; echo idle
  echo quit
} > "$WORK/s.txt"
run
grep -q "^mask screen open view page" "$WORK/trace.txt" || fail "no masking screen: $(grep -E '^(mask|stub)' "$WORK/trace.txt" | head -5)"
grep -q "^mask toggle 6 040000 mark" "$WORK/trace.txt" || fail "no toggle of dog: $(grep '^mask' "$WORK/trace.txt")"
[ "$(marks 040000)" = "1 0" ] || fail "dog after a touch: $(marks 040000)"
grep -q "^mask screen closed" "$WORK/trace.txt" || fail "the text area did not leave the screen"

# Back on the page, the masked dog is an empty white key: no label, and a touch outputs nothing.
{
  echo idle
  echo "screenshot $WORK/masked.png"
  key 0 0; echo idle
  echo quit
} > "$WORK/s.txt"
run
dog_rect="10 150 88 232"
[ "$(ink "$WORK/unmasked.png" $dog_rect)" -gt 0 ] || fail "no label on dog before masking"
[ "$(ink "$WORK/masked.png" $dog_rect)" = 0 ] || fail "the masked dog is drawn with its label"
grep -q "^vocab key 0x00 page 4 " "$WORK/trace.txt" || fail "the touch did not reach the key"
out=$(grep -a '^output ' "$WORK/trace.txt")
[ -z "$out" ] || fail "the masked dog gave output: $out"
[ "$(marks 040000)" = "1 0" ] || fail "dog after touching it on the page: $(marks 040000)"

{
  echo idle; key 0 2; echo idle
  key 0 0; echo idle
  echo "tap 750 95"; echo idle     # Navigate
  key 0 1; echo idle
  echo "tap 20 20"; echo idle
  echo quit
} > "$WORK/s.txt"
run
[ "$(marks 040000)" = "1 1" ] || fail "dog after a second touch: $(marks 040000)"
grep -q "^mask navigate page 70" "$WORK/trace.txt" || fail "navigate did not follow the link: $(grep '^mask' "$WORK/trace.txt")"
[ "$(marks 040001)" = "0 0" ] || fail "the link key was toggled while navigating: $(marks 040001)"

# The last run ended on page 70: start on page 4 again.
sed -i -e 's/^CrntPage=[0-9]*\r$/CrntPage=4\r/' "$root/Storage Card/VOC/SETTINGS.1"
grep -q $'^CrntPage=4\r$' "$root/Storage Card/VOC/SETTINGS.1" || fail "no page 4 to start on"
{
  echo idle; key 0 2; echo idle
  echo "tap 750 95"; echo idle; key 0 1; echo idle
  echo "tap 750 95"; echo idle; key 0 1; echo idle
  echo "tap 750 95"; echo idle; key 0 3; echo idle
  echo "tap 20 20"; echo idle
  echo quit
} > "$WORK/s.txt"
run
walk=$(grep -E '^mask (navigate|toggle)' "$WORK/trace.txt" | tr '\n' ';')
[ "$walk" = "mask navigate page 70;mask navigate back page 4;mask navigate home;" ] || fail "navigate walk: $walk"
[ "$(marks 040003)" = "0 0" ] || fail "the home key was toggled: $(marks 040003)"
grep -q "^mask screen closed" "$WORK/trace.txt" || fail "the walk did not leave the screen"
echo ok
