#!/usr/bin/env bash
# Sequence sets in the running program. In an otherwise blank vocabulary (dog on icons 1 2,
# cat on 1 3, pear on 4 5, icon 6 holding only CHOOSE-ACTIVITY, icon 7 a LOAD-SEQUENCE-SET
# (ANIMALS) key) the set ANIMALS is saved from the list "cat", "dog" and then everything is
# unmasked; touching icon 7 loads the set: the records get the set's marks back and only
# icon 4 is drawn again, shaded now, while icon 1 keeps its look.
# On the default vocabulary with ANIMALS in use, "Mask -->" on the Zirerururi Divevav menu
# moves the selected dog to the masked list and the status line says the set was changed.
. "$(dirname "$0")/lib.bash"
RZTOOL="$(dirname "$TOLVERN")/rztool"
[ -x "$RZTOOL" ] && [ -x "$VOCDB" ] || fail "no rztool or vocdb beside $TOLVERN"
here="$(cd "$(dirname "$0")" && pwd)"
run() {
  "$TOLVERN" --root "$1" --script "$WORK/s.txt" --trace "$WORK/trace.txt" 2>"$WORK/err.txt" ||
    fail "exit status $?: $(tail -3 "$WORK/err.txt")"
}
hex() { printf '%s' "$1" | od -An -tx1 | tr -d ' \n'; }
printf 'cat\r\ndog\r\n' > "$WORK/animals.txt"

root=$(new_root)
blank_vocabulary "$root"
printf 'idle\nquit\n' > "$WORK/s.txt"
run "$root"
put() { "$VOCDB" --root "$root" put "$@" > /dev/null || fail "vocdb put $*"; }
put seq 1,2 dog
put seq 1,3 cat
put seq 4,5 pear
put seq 6 --hex a42b
put seq 7 --hex "a4d4$(hex '(ANIMALS)')"
"$RZTOOL" --root "$root" rebuild > /dev/null || fail "rztool rebuild"
"$RZTOOL" --root "$root" apply "$WORK/animals.txt" > /dev/null 2>&1 || fail "rztool apply"
"$RZTOOL" --root "$root" save-set ANIMALS > /dev/null 2>&1 || fail "rztool save-set"
"$RZTOOL" --root "$root" mask none > /dev/null 2>&1 || fail "rztool mask none"

# marks KEYHEX: bits 5 and 6 of the area-1 record of the key, "A B".
marks() {
  local f
  f=$("$VOCDB" dump "$root/Storage Card/VOC/SEQUICON.1" | awk -v k="$1" '$2 == k { sub("flags=", "", $3); print $3 }')
  [ -n "$f" ] || fail "no record $1"
  echo "$(( (16#$f >> 5) & 1 )) $(( (16#$f >> 6) & 1 ))"
}
[ "$(marks 0405)" = "0 0" ] || fail "pear masked before the set is loaded"
# Icons 0 to 8 are the keys of grid row 1 (the row below the activity row).
printf 'idle\ntap %d 278\nidle\nquit\n' $((5 + 7 * 88 + 40)) > "$WORK/s.txt"
run "$root"
grep -q '^seqset apply "ANIMALS" mode 0 result 1$' "$WORK/trace.txt" ||
  fail "the key did not load the set: $(grep -a '^seqset' "$WORK/trace.txt")"
for k in 0102:"0 0" 0103:"0 0" 0405:"1 0" 06:"1 1"; do
  got=$(marks "${k%%:*}")
  [ "$got" = "${k#*:}" ] || fail "after the key: record ${k%%:*} marks $got, not ${k#*:}"
done
# The keys drawn: at the start icons 1 and 4 plain (style 0); after the load icon 4 shaded
# (style 2) and icon 1 not drawn again.
start=$(sed -n '1,/^seqkeys drawn /p' "$WORK/trace.txt" | grep -a -E '^seqkeys key 1[14] ' | cut -d" " -f2-7)
[ "$start" = "key 11 mark 1 style 0
key 14 mark 1 style 0" ] || fail "icons 1 and 4 at the start: $start"
after=$(sed -n '/^seqset load /,$p' "$WORK/trace.txt" | grep -a '^seqkeys key ' | cut -d" " -f2-7)
grep -qx "key 14 mark 0 style 2" <<< "$after" || fail "icon 4 not drawn shaded: $after"
grep -q "^key 11 " <<< "$after" && fail "icon 1 drawn again: $after"

# The Zirerururi Divevav menu on the default vocabulary.
tool() {
  awk -F'\t' -v f="$1" '$1 !~ /^#/ && $3 == f && $4 ~ /T/ { print $1, $2 }' "$here/../../data/vocab/toolbox.tsv"
}
root=$(new_root 2)
unset TOLVERN_IMAGE
printf 'idle\nquit\n' > "$WORK/s.txt"
run "$root"
"$VOCDB" --root "$root" put seq 17,18 dog > /dev/null || fail "vocdb dog"
"$VOCDB" --root "$root" put seq 17,19 cat > /dev/null || fail "vocdb cat"
"$RZTOOL" --root "$root" rebuild > /dev/null || fail "rztool rebuild"
"$RZTOOL" --root "$root" apply "$WORK/animals.txt" > /dev/null 2>&1 || fail "rztool apply"
"$RZTOOL" --root "$root" save-set ANIMALS > /dev/null 2>&1 || fail "rztool save-set"
{
  echo idle; echo key F9; echo idle; echo key F9; echo idle
  tap $(tool ZIRERURURI-DIVEVAV-MENU); echo idle
  tap 4 5; echo idle; echo "type dog"; echo "key Return"; echo idle
  tap 1 4; echo idle
  echo "screenshot $WORK/moved.png"
  tap 4 8; echo idle
  echo quit
} > "$WORK/s.txt"
run "$root"
grep -qa '^divevav find unmasked selected [0-9]* "dog"' "$WORK/trace.txt" ||
  fail "find did not select dog: $(grep -a '^divevav find' "$WORK/trace.txt")"
grep -qa '^masks moved to masked ' "$WORK/trace.txt" || fail "dog was not moved: $(grep -a '^masks' "$WORK/trace.txt")"
status=$(grep -a '^wordlist status ' "$WORK/trace.txt" | tail -1)
[ "$status" = 'wordlist status "Using <ANIMALS> Sequence Set with changes"' ] || fail "status line: $status"
"$RZTOOL" --root "$root" lists > "$WORK/lists.txt" || fail "rztool lists"
grep -q "^1	dog	i17 i18$" "$WORK/lists.txt" || fail "dog not masked after the menu: $(grep dog "$WORK/lists.txt")"
grep -q "^0	cat	i17 i19$" "$WORK/lists.txt" || fail "cat masked by the move: $(grep cat "$WORK/lists.txt")"
echo ok
