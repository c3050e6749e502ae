#!/usr/bin/env bash
# Word prediction learns the words typed on the compose screen, also those the dictionary keeps
# with a replacement ending behind longer words that begin the same way ("city{i" after
# "cityscape" and "citywide"). From the start screen: the toolbox's WORD-PREDICT-MENU key turns
# prediction on (also in communication mode), GOTO-HOME leaves the toolbox, then "city " is
# typed. The next "c" shows "city" on the strip: the word just used climbs over "car" and
# "close", which by the use counts alone come before it and take the strip's last place. After
# the program ends the user's dictionary holds "city" with one use more, flagged as recent,
# first in the recency list of "c".
. "$(dirname "$0")/lib.bash"
WPTOOL="$(dirname "$TOLVERN")/wptool"

read -r mrow mcol < <(toolbox_key WORD-PREDICT-MENU)
read -r hrow hcol < <(toolbox_key GOTO-HOME)
[ -n "${mrow:-}" ] && [ -n "${hrow:-}" ] || fail "no WORD-PREDICT-MENU or GOTO-HOME key in the toolbox"

root=$(new_root) || exit 1
default="$root/Storage Card/VOC/DEFAULT/WP_DICT.ENG"
read -r ordinal before < <("$WPTOOL" dump "$default" | awk '$2 == "city{i" { sub("use=", "", $3); print $1, $3 }')
[ -n "${ordinal:-}" ] || fail "the default dictionary holds no \"city{i\""
"$WPTOOL" dump "$default" | awk -v n="$ordinal" '$1 == n - 1 { exit $2 ~ /^city./ ? 0 : 1 }' ||
  fail "\"city{i\" does not follow a longer word beginning with \"city\""
{
  echo idle; echo key F9; echo idle; echo key F9; echo idle; tap "$mrow" "$mcol"; echo idle
  # Word Prediction and Predict in Sequicon up (the arrows right of their values), then OK.
  tap 0 2; echo idle; tap 2 2; echo idle; tap 4 8; echo idle
  tap "$hrow" "$hcol"; echo idle
  echo "type city"; echo idle; echo "key Space"; echo idle; echo "type c"; echo idle
  echo quit
} > "$WORK/s.txt"
"$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/t.txt" 2>/dev/null || fail "exit status $?"
grep -q '^editor workspace caret 5 text "city "$' "$WORK/t.txt" || fail "\"city \" was not typed: $(grep '^editor' "$WORK/t.txt" | tail -2)"
after=$(sed -n '/^editor workspace caret 6 text "city c"$/,$p' "$WORK/t.txt" | grep '^wp list ' | head -1)
[[ "$after" == 'wp list '*'"city"'* ]] || fail "\"c\" after typing \"city \" does not show it: $after"

voc="$root/Storage Card/VOC"
"$WPTOOL" check "$voc/WP_DICT.ENG" --rec "$voc/WP_REC.ENG" > /dev/null || fail "the saved files: $("$WPTOOL" check "$voc/WP_DICT.ENG" --rec "$voc/WP_REC.ENG")"
line=$("$WPTOOL" dump "$voc/WP_DICT.ENG" | awk -v n="$ordinal" '$1 == n')
[[ "$line" == "$ordinal city{i use=$((before + 1)) rec=1 "* ]] || fail "\"city\" after one use: $line (use=$before before)"
# The list of "c" begins after those of ' - a b (5 + 5 + 508 + 463 slots).
first=$(od -An -tu2 -j $((2 * 981)) -N 2 "$voc/WP_REC.ENG" | tr -d ' ')
[ "$first" = "$ordinal" ] || fail "the recency list of \"c\" begins with word $first, not $ordinal"
echo ok
