#!/usr/bin/env bash
# One-switch Auto Row/Column scanning on the 7 x 12 layout (Locations 5), whose bottom row
# reaches the screen's last line: the highlight frames every row, the bottom one included, and
# then every key of the bottom row; the frames there are cut back to the screen (the bottom bar
# on the last line), drawn in pixels, and no check fails on the way.
. "$(dirname "$0")/lib.bash"

root=$(new_root 1) || exit 1
printf 'idle\nquit\n' > "$WORK/first.txt"
"$TOLVERN" --root "$root" --script "$WORK/first.txt" 2>/dev/null || fail "first start: status $?"
settings="$root/Storage Card/VOC/SETTINGS.1"
sed -i -e '0,/^SelTech=0\r$/s//SelTech=1\r/' -e '0,/^AutoRestart=1\r$/s//AutoRestart=0\r/' \
  -e 's/^Locations=[0-9]*\r$/Locations=5\r/' "$settings"
grep -q $'^Locations=5\r$' "$settings" || fail "no Locations setting to change"
grep -q $'^SelTech=1\r$' "$settings" || fail "no SelTech setting to change"

# Row r's frame: x 1, y 141 + 65 r, width 3 + 66 x 12, height 68; the bottom row's is cut to 67.
row_frame() { local r=$1 h=68; [ "$r" = 6 ] && h=67; echo "1 $((141 + 65 * r)) 795 $h"; }
key_frame() { echo "$((66 * $1 + 1)) 531 69 67"; }
{
  echo idle
  echo 'switch 0 down'; echo 'wait 100'; echo 'switch 0 up'
  for r in 0 1 2 3 4 5 6; do echo "until 20000 led frame $(row_frame $r)"; done
  echo "screenshot $WORK/row6.png"
  # The press that enters the bottom row, held past the acceptance time.
  echo 'switch 0 down'; echo 'wait 100'; echo 'switch 0 up'
  for c in 0 1 2 3 4 5 6 7 8 9 10 11; do echo "until 20000 led frame $(key_frame $c)"; done
  echo "screenshot $WORK/key11.png"
  echo quit
} > "$WORK/s.txt"
"$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/t.txt" 2>"$WORK/err.txt" ||
  fail "status $? (the frames reached: $(grep '^led frame' "$WORK/t.txt" | tail -3 | tr '\n' ' '))"
grep -q '^scan start one-switch$' "$WORK/t.txt" || fail "no one-switch scan"
! grep -q '^assert ' "$WORK/t.txt" || fail "a check failed: $(grep '^assert ' "$WORK/t.txt" | head -3)"

# shellcheck disable=SC2046
[ "$(scan_frame "$WORK/row6.png" $(row_frame 6))" = ok ] || fail "the bottom row: $(scan_frame "$WORK/row6.png" $(row_frame 6))"
# shellcheck disable=SC2046
[ "$(scan_frame "$WORK/key11.png" $(key_frame 11))" = ok ] || fail "the last key: $(scan_frame "$WORK/key11.png" $(key_frame 11))"
echo "scan_full_grid: ok"
