#!/usr/bin/env bash
# A page's scene settings from the page key editor. Page 4 has the scene RED over rows 1 to 2
# and columns 1 to 3 at transparency 30; BLUE is a second picture. MODIFY-PAGE, page Four, the
# key at row 0, column 0, "Change Scene", "Choose Scene", BLUE, OK, Transparency up twice, OK,
# OK: the page's scene record names BLUE with transparency 40 and the same bounds. "Remove
# Scene" then Cancel leaves the record as it was; "Remove Scene" then OK removes it. The items
# are found through the menu's "menu draw" trace lines.
. "$(dirname "$0")/lib.bash"
root=$(page4_root) || exit 1
put() { "$VOCDB" --root "$root" put page "$@" > /dev/null || fail "vocdb put $*"; }
command -v ppmmake > /dev/null && command -v cjpeg > /dev/null || fail "ppmmake and cjpeg are needed"
mkdir -p "$root/Storage Card/SCENES"
ppmmake rgb:ff/00/00 320 200 | cjpeg -quality 95 > "$root/Storage Card/SCENES/RED.ZYN" || fail "making RED"
ppmmake rgb:00/00/ff 320 200 | cjpeg -quality 95 > "$root/Storage Card/SCENES/BLUE.ZYN" || fail "making BLUE"
put x:040000 --hex A43B --label Modify
red_30=010052454400000000000000010000000100000002000000030000001E000000
put x:D00400 --hex "$red_30" --mark-b
record() { "$VOCDB" --root "$root" get page x:D00400 2>&1 | tr -d '\n' | sed -n 's/.*message=//p'; }
before=$(record)
echo "$before" | grep -qi "$red_30" || fail "the record as put: $before"

# Runs the steps (script lines) from the start; the trace is $WORK/NAME.trace.
run() {
  local name=$1
  shift
  { echo idle; printf '%s\nidle\n' "$@"; echo "screenshot $WORK/$name.png"; echo quit; } > "$WORK/$name.txt"
  "$TOLVERN" --root "$root" --script "$WORK/$name.txt" --trace "$WORK/$name.trace" 2> "$WORK/$name.err" \
    || fail "$name: exit status $?"
  ! grep -q '^assert\|^report' "$WORK/$name.trace" || fail "$name: $(grep '^assert\|^report' "$WORK/$name.trace")"
}
# The centre of the last drawn item whose text is TEXT: "menu draw INDEX KEY X Y WxH ...".
item() {
  local line
  line=$(grep "^menu draw .* \"$2\"" "$WORK/$1.trace" | tail -1)
  [ -n "$line" ] || fail "$1: no item \"$2\": $(grep '^menu draw' "$WORK/$1.trace" | tail -12)"
  echo "$line" | awk '{ split($7, s, "x"); print "tap " int($5 + s[1] / 2) " " int($6 + s[2] / 2) }'
}

opening=("tap 46 190" "tap 220 186" "tap 46 190")
run editor "${opening[@]}"
grep -q '^pages edit screen 4 key 0$' "$WORK/editor.trace" || fail "no editor on key 0 of page 4"
change=$(item editor "Change Scene")
run settings "${opening[@]}" "$change"
grep -q '^scene settings of page 4$' "$WORK/settings.trace" || fail "no scene settings"
choose=$(item settings "Choose Scene")
remove=$(item settings "Remove Scene")
ok=$(item settings "OK")
cancel=$(item settings "Cancel")
up=$(grep '^menu draw [0-9]* 0x20 ' "$WORK/settings.trace" | tail -1 \
  | awk '{ split($7, s, "x"); print "tap " int($5 + 176 + 43) " " int($6 + s[2] / 2) }')
[ -n "$up" ] || fail "no Transparency item"
run pictures "${opening[@]}" "$change" "$choose"
# The image's five scenes and the two of the test.
grep -q '^scene list 7 names$' "$WORK/pictures.trace" || fail "the list: $(grep '^scene list' "$WORK/pictures.trace")"
list_ok=$(item pictures "OK")

# BLUE sorts first (before the image's CITYDUSK): the cell at row 0, column 0.
run choose "${opening[@]}" "$change" "$choose" "tap 46 190" "$list_ok" "$up" "$up" "$ok" "tap 750 553"
grep -q '^scene chosen "BLUE"$' "$WORK/choose.trace" || fail "BLUE not chosen: $(grep '^scene' "$WORK/choose.trace")"
after=$(record)
echo "$after" | grep -qi "0100424C55450000000000000100000001000000020000000300000028000000" \
  || fail "the record after choosing BLUE at 40: $after"

# Remove, then Cancel: nothing changes.
put x:D00400 --hex "$red_30" --mark-b
before=$(record)
run cancel "${opening[@]}" "$change" "$remove" "$cancel" "tap 750 553"
[ "$(record)" = "$before" ] || fail "Remove Scene then Cancel changed the record: $(record)"
# Remove, then OK: the page has no scene.
run remove "${opening[@]}" "$change" "$remove" "$ok" "tap 750 553"
grep -q '^scene page 4 scene none$' "$WORK/remove.trace" || fail "remove: $(grep '^scene' "$WORK/remove.trace")"
record | grep -qi "01005245" && fail "the removed scene is still stored: $(record)"
echo "ok"
