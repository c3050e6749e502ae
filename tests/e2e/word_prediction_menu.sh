#!/usr/bin/env bash
# The word-prediction menu on the default image, opened by its key function (the toolbox's
# WORD-PREDICT-MENU key): its set-up menu adds "ma'am" (the apostrophe is a letter of the
# dictionary), which is then predicted for "ma'"; a word shorter than 3 letters is refused with
# its reason; deleting "then" and answering NO keeps it, YES removes it.
. "$(dirname "$0")/lib.bash"
WPTOOL="$(dirname "$TOLVERN")/wptool"
DATA="$(dirname "$0")/../../data"

read -r trow tcol < <(awk -F'\t' '$1 !~ /^#/ && $3 == "WORD-PREDICT-MENU" && $4 ~ /T/ { print $1, $2 }' \
  "$DATA/vocab/toolbox.tsv")
[ -n "${trow:-}" ] || fail "no WORD-PREDICT-MENU key in the toolbox"
# The set-up menu: the toolbox (F9 F9), its key, then "Set Up Word Prediction" (row 3, column 1).
open_setup() { echo idle; echo key F9; echo idle; echo key F9; echo idle; tap "$trow" "$tcol"; echo idle; tap 3 1; echo idle; }
close_all() { tap 4 8; echo idle; tap 4 8; echo idle; echo quit; }

root=$(new_root add) || exit 1
{
  open_setup
  # Add A Word: "of" is refused (too short), then "ma'am"; no word with similar endings.
  tap 1 1; echo idle; echo "type of"; echo "answer 1"; echo key Return; echo idle
  echo "type ma'am"; echo key Return; echo idle
  echo "answer 1"; echo key Return; echo idle
  close_all
} > "$WORK/add.txt"
"$TOLVERN" --root "$root" --script "$WORK/add.txt" --trace "$WORK/add.trace" 2>/dev/null || fail "add: exit status $?"
grep -q '^wp menu$' "$WORK/add.trace" || fail "the key function opened no word-prediction menu"
grep -q '^msgbox "Words must be 3 or more characters\." ' "$WORK/add.trace" || fail "\"of\" was not refused as too short"
grep -q "^wp add \"ma'am\" [0-9]*$" "$WORK/add.trace" || fail "\"ma'am\" was not added: $(grep '^wp add' "$WORK/add.trace")"
"$WPTOOL" predict --root "$root" "ma'" | grep -qx "ma'am" || fail "\"ma'\" does not predict the added word"

# Delete A Word, on a fresh root in one run: NO keeps "then", YES removes it.
root=$(new_root del) || exit 1
{
  open_setup
  for answer in 0 6; do
    tap 1 2; echo idle; echo "type then"; echo "answer $answer"; echo key Return; echo idle
  done
  close_all
} > "$WORK/del.txt"
"$TOLVERN" --root "$root" --script "$WORK/del.txt" --trace "$WORK/del.trace" 2>/dev/null || fail "delete: exit status $?"
[ "$(grep -c '^msgbox "Are you sure you want to delete then?" ' "$WORK/del.trace")" = 2 ] ||
  fail "no question before each delete: $(grep '^msgbox' "$WORK/del.trace")"
[ "$(grep '^wp delete ' "$WORK/del.trace")" = 'wp delete "then" 1' ] || fail "NO deleted, or YES did not delete \"then\""
! "$WPTOOL" predict --root "$root" the | grep -qx then || fail "\"then\" is still predicted"
echo "ok"
