#!/usr/bin/env bash
# A KEYS.1 of the default image whose first three icon keys carry words over their length (a
# damaged file): one error report at start, not one per key or per draw, and the keys the
# file holds are drawn, the damaged ones with the words of their category records. The file
# is not rewritten.
. "$(dirname "$0")/lib.bash"
root=$(new_root)
keys="$root/Storage Card/VOC/KEYS.1"
long=$(printf 'L%.0s' $(seq 1 40))
sed -i -e "s/^IconName=\(I\|talk\|hello\)\r\$/IconName=\1$long\r/" "$keys"
[ "$(grep -c "$long" "$keys")" = 3 ] || fail "the fixture did not damage three words"
cp "$keys" "$WORK/keys.before"
# Taps on the icon keyboard redraw the grid; the close follows.
printf 'idle\ntap 398 278\nidle\ntap 100 400\nidle\ntap 500 500\nidle\nquit\n' > "$WORK/s.txt"
timeout 60 "$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/t.txt" 2>/dev/null ||
  fail "exit status $?"
[ "$(grep -c '^msgbox "Error Report"' "$WORK/t.txt")" = 1 ] ||
  fail "reports: $(grep -c '^msgbox' "$WORK/t.txt")"
grep -q '^keys KEYS.1: 3 texts over their length kept their defaults$' "$WORK/t.txt" || fail "no count of the damage"
# A damaged key shows the word of its category record, as a key without a word of its own does.
grep -q '^seqkeys key 11 .* label "talk"$' "$WORK/t.txt" || fail "the damaged key: $(grep '^seqkeys key 11 ' "$WORK/t.txt")"
! grep -q "$long" "$WORK/t.txt" || fail "an over-long label was drawn"
for k in '10 .* label "I"' '13 .* label "question"' '18 .* label "sad"'; do
  grep -q "^seqkeys key $k\$" "$WORK/t.txt" || fail "key $k not drawn"
done
cmp -s "$keys" "$WORK/keys.before" || fail "KEYS.1 was rewritten"
echo ok
