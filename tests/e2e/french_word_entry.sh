#!/usr/bin/env bash
# French word entry from the prediction set-up's Add A Word on a French device: a new verb
# chosen as a regular verb shows its conjugation review (all tenses and persons) and is stored
# as class 4; "parler", already in the dictionary, is offered for replacing, "irregular verb"
# refuses it (it ends with no table infinitive) and leaves the word type menu open; a new
# compound noun with the plural mode "first word" asks about "tire-fesse"'s plural
# "tires-fesse" and is stored as class 1, mode 1; a conjugated verb form is stored as class 3.
. "$(dirname "$0")/lib.bash"
export LC_ALL=C   # the message boxes are traced in Latin-1
WPTOOL="$(dirname "$TOLVERN")/wptool"
DATA="$(dirname "$0")/../../data"

read -r trow tcol < <(awk -F'\t' '$1 !~ /^#/ && $3 == "WORD-PREDICT-MENU" && $4 ~ /T/ { print $1, $2 }' \
  "$DATA/vocab/toolbox.tsv")
[ -n "${trow:-}" ] || fail "no WORD-PREDICT-MENU key in the toolbox"
open_add() { echo idle; echo key F9; echo idle; echo key F9; echo idle; tap "$trow" "$tcol"; echo idle; tap 3 1; echo idle
             tap 1 1; echo idle; }
close_all() { tap 4 8; echo idle; tap 4 8; echo idle; echo quit; }

root=$(new_root fr) || exit 1
sed -i 's/^Language=0\r$/Language=2\r/' "$root/Storage Card/VOC/SETTINGS.1"
grep -q $'^Language=2\r$' "$root/Storage Card/VOC/SETTINGS.1" || fail "no French device"
# The default dictionary as shipped leaves room for the new words.
{
  # A new regular verb: the review, then OK.
  open_add; echo "type liker"; echo key Return; echo idle
  tap 0 0; echo idle; echo "screenshot $WORK/review.png"; tap 4 8; echo idle
  # "parler": replace? Yes; irregular verb: refused with its box; Cancel.
  tap 1 1; echo idle; echo "type parler"; echo "answer 6"; echo key Return; echo idle
  echo "answer 1"; tap 1 0; echo idle; tap 4 7; echo idle
  # A compound noun, plural mode "first word" (one step up), OK, Yes.
  tap 1 1; echo idle; echo "type tire-fesse"; echo key Return; echo idle
  tap 0 3; echo idle; tap 1 2; echo idle
  echo "answer 6"; tap 4 7; echo idle
  # A conjugated verb form: imperfect, first plural.
  tap 1 1; echo idle; echo "type likions"; echo key Return; echo idle
  tap 2 0; echo idle; tap 1 0; echo idle; tap 0 3; echo idle
  close_all
} > "$WORK/s.txt"
"$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/t.txt" 2>/dev/null || fail "exit status $?"
[ -n "${KEEP:-}" ] && cp "$WORK/review.png" "$WORK/t.txt" "$KEEP/"
grep -a -q '^french confirm "liker" class 4 code 0 ok$' "$WORK/t.txt" || fail "no review of liker: $(grep '^french' "$WORK/t.txt")"
# The review shows the forms at their places: the (tu) row holds the second singular.
grep -a -q '^review 5 0 "(je)"$' "$WORK/t.txt" || fail "no (je) row"
grep -a -q '^review 6 5 "likes"$' "$WORK/t.txt" || fail "the (tu) row does not show likes"
grep -a -q '^review 5 [0-9]* "likons"$' "$WORK/t.txt" || fail "no likons"
grep -a -q '^msgbox "infinitif de verbe r.*gulier \\"parler\\" est d.*dans le dictionnaire\. Voulez-vous le remplacer ?" answer 6' \
  "$WORK/t.txt" || fail "no replace question for parler"
grep -a -q '^msgbox "\\"parler\\" ne se termine pas par un verbe irr.*gulier connu\." answer 1' "$WORK/t.txt" ||
  fail "irregular parler not refused"
grep -a -q '^msgbox "Le pluriel de \*tire-fesse\* / s.*crit-il bien \*tires-fesse\*?" answer 6' "$WORK/t.txt" ||
  fail "no plural question: $(grep -a '^msgbox' "$WORK/t.txt")"
grep -a -q '^french conjugation menu 2 2$' "$WORK/t.txt" || fail "no tense and person for likions"
dump=$("$WPTOOL" dump "$root/Storage Card/VOC/WP_DICT.FRE" --lang fre)
for want in "liker 4" "tire-fesse 1" "likions 3" "parler 4"; do
  set -- $want
  echo "$dump" | grep -q " $1 .* class=$2 " || fail "$1 is not class $2: $(echo "$dump" | grep " $1 ")"
done
echo "$dump" | grep " tire-fesse " | grep -q 'hdr=2' || fail "tire-fesse has not plural mode 1: $(echo "$dump" | grep " tire-fesse ")"
echo "ok"
