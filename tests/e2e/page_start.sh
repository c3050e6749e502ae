#!/usr/bin/env bash
# In page mode the first screen shows the start page's keys, and starting raises no report:
# the default start page (the spelling page, which a card without one shows as the on-screen
# keyboard) and a page of the card's own.
. "$(dirname "$0")/lib.bash"
VOCDB="$(dirname "$TOLVERN")/vocdb"
[ -x "$VOCDB" ] || fail "no vocdb beside $TOLVERN"
root=$(page_mode_root) || exit 1
settings="$root/Storage Card/VOC/SETTINGS.1"
# Page 4 (a 5 x 9 grid) with the label "Hi" on its first key.
"$VOCDB" --root "$root" put page x:400400 --hex 01 --label Four > /dev/null || fail "vocdb: the page header"
"$VOCDB" --root "$root" put page x:040000 "hello " --label Hi > /dev/null || fail "vocdb: the page key"

printf 'idle\nscreenshot %s\nquit\n' "$WORK/shot.png" > "$WORK/s.txt"
# CrntPage, then the rectangle of a key that shows a label on that page.
while read -r page x0 y0 x1 y1; do
  sed -i -e "s/^CrntPage=[0-9]*\r$/CrntPage=$page\r/" "$settings"
  rm -f "$WORK/shot.png"
  "$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/trace.txt" 2> "$WORK/err.txt" \
    || fail "start page $page: exit status $?"
  ! grep -q '^assert\|^report' "$WORK/trace.txt" || fail "start page $page: $(grep '^assert\|^report' "$WORK/trace.txt")"
  n=$(ink "$WORK/shot.png" "$x0" "$y0" "$x1" "$y1") || fail "start page $page: cannot read the screenshot"
  [ "$n" -gt 0 ] || fail "start page $page: no key label on the first screen"
done <<'CASES'
1 30 345 90 395
4 10 150 80 220
CASES
echo "ok"
