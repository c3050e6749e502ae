#!/usr/bin/env bash
# The review of the prediction dictionary on the default image, from the word-prediction set-up
# menu: "REVIEW TO DISPLAY" with the start letters "th" shows the heading and 28 words beginning
# with "th" and their forms, "More Items" the next page, "Previous Items" the first again and a
# second "Previous Items" only buzzes; "REVIEW TO OUTPUT METHOD" with "thr" sends every word
# beginning with "thr" to the connected computer; letters that begin no word only buzz.
. "$(dirname "$0")/lib.bash"
WPTOOL="$(dirname "$TOLVERN")/wptool"
DATA="$(dirname "$0")/../../data"

read -r trow tcol < <(awk -F'\t' '$1 !~ /^#/ && $3 == "WORD-PREDICT-MENU" && $4 ~ /T/ { print $1, $2 }' \
  "$DATA/vocab/toolbox.tsv")
[ -n "${trow:-}" ] || fail "no WORD-PREDICT-MENU key in the toolbox"
root=$(new_root review) || exit 1
{
  echo idle; echo key F9; echo idle; echo key F9; echo idle; tap "$trow" "$tcol"; echo idle; tap 3 1; echo idle
  # REVIEW TO DISPLAY (row 2, column 4): "th", More, Previous, Previous, Cancel.
  tap 2 4; echo idle; echo "type th"; echo key Return; echo idle
  tap 4 1; echo idle; tap 4 0; echo idle; tap 4 0; echo idle; tap 4 8; echo idle
  # REVIEW TO OUTPUT METHOD (row 2, column 6): "thr"; then "qqx", which begins no word.
  tap 2 6; echo idle; echo "type thr"; echo key Return; echo idle
  tap 2 4; echo idle; echo "type qqx"; echo key Return; echo idle
  tap 4 8; echo idle; tap 4 8; echo idle; echo quit
} > "$WORK/s.txt"
"$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/t.txt" 2>/dev/null || fail "exit status $?"
grep -q '^wp review 0 0 "th" from [1-9][0-9]*$' "$WORK/t.txt" || fail "no review of \"th\": $(grep '^wp review' "$WORK/t.txt")"
[ "$(grep -c '^wp review page [0-9]* lines 28$' "$WORK/t.txt")" = 3 ] ||
  fail "pages: $(grep '^wp review page' "$WORK/t.txt" | tr '\n' ' ')"
pages=$(grep '^wp review page' "$WORK/t.txt" | awk '{print $4}' | tr '\n' ' ')
set -- $pages
[ "$1" = "$3" ] && [ "$2" -gt "$1" ] || fail "More and Previous went to the pages $pages"
grep -q '^review 0 0 "ROOT WORD            DERIVATIVES"$' "$WORK/t.txt" || fail "no heading"
words=$(grep '^review [0-9]* 0 ' "$WORK/t.txt" | grep -v DERIVATIVES | sed 's/^review [0-9]* 0 "\(.*\)"$/\1/')
[ -z "$(grep -v '^th' <<< "$words")" ] || fail "a word without \"th\": $(grep -v '^th' <<< "$words" | head -3)"
first=$(head -1 <<< "$words")
[ "$first" = "$("$WPTOOL" dump "$root/Storage Card/VOC/DEFAULT/WP_DICT.ENG" | awk '$2 ~ /^th/ {print $2; exit}' | sed 's/{.*//')" ] ||
  fail "the review does not start at the first \"th\" word: $first"
grep -q '^review [0-9]* 21 "' "$WORK/t.txt" || fail "no forms beside the words"
thr=$("$WPTOOL" dump "$root/Storage Card/VOC/DEFAULT/WP_DICT.ENG" | awk '$2 ~ /^thr/' | wc -l)
grep -q "^wp review sent $thr words$" "$WORK/t.txt" || fail "sent: $(grep '^wp review sent' "$WORK/t.txt"), $thr words begin with thr"
grep -q '^wp review 0 0 "qqx" from 0$' "$WORK/t.txt" || fail "no refusal of \"qqx\""
echo ok
