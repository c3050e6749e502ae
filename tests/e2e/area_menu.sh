#!/usr/bin/env bash
# The user area menu from a page key (USER-AREA-MENU): "Switch User Area" to area 2 makes it
# current and TL.INI holds Area=2; "Copy a User Area" from area 1 to area 5 keeps area 1
# current, names area 5 "Copy of" and area 1's name, and gives SEQUICON.5 area 1's records.
# Then each of the seven area choosers, reached from the start screen through the toolbox, shows
# every area's number ("Area N" in the top left corner of its key's face) readable in the screenshot.
. "$(dirname "$0")/lib.bash"
root=$(page4_root) || exit 1
voc="$root/Storage Card/VOC"
# USER-AREA-MENU is function 20.
"$VOCDB" --root "$root" put page x:040000 --hex A414 --label Areas > /dev/null || fail "vocdb: the key"
# Page 4 is the spelling keyboard, not the QWERTY one: drawing the menu must keep that choice.
settings="$voc/SETTINGS.1"
sed -i -e '0,/^SpellPage=[0-9]*\r$/s//SpellPage=4\r/' -e '0,/^QwertySpell=[0-9]*\r$/s//QwertySpell=0\r/' "$settings"
no_asserts() {
  ! grep -q '^assert ' "$1" || fail "assertions: $(grep '^assert ' "$1")"
}

# Key places: the page key; the menu's "Switch User Area" (row 1, left) and "Copy a User Area"
# (row 4, left); the area menu's area 1 (row 1, left), area 2 (row 2, left) and area 5 (row 2,
# second column). A key function's menu ends once the switch is made. The question before the
# copy is answered Yes.
cat > "$WORK/switch.txt" <<'S'
idle
tap 50 200
idle
tap 130 190
idle
tap 130 280
idle
quit
S
"$TOLVERN" --root "$root" --script "$WORK/switch.txt" --trace "$WORK/switch.trace" 2>/dev/null ||
  fail "switch: exit status $?"
no_asserts "$WORK/switch.trace"
grep -q '^area switch 1 to 2$' "$WORK/switch.trace" || fail "no switch: $(grep -E '^(area|menu) ' "$WORK/switch.trace")"
tr -d '\r' < "$voc/TL.INI" | grep -qx 'Area=2' || fail "TL.INI: $(tr -d '\r' < "$voc/TL.INI" | grep '^Area=')"
[ "$(tr -d '\r' < "$settings" | grep -m1 '^QwertySpell=')" = "QwertySpell=0" ] || fail "the menu chose the QWERTY keyboard"

# Back in area 1 (its page 4 and key are as they were), the copy: source 1, target 5, Yes.
sed -i -e 's/^Area=[0-9]*\r$/Area=1\r/' "$voc/TL.INI"
name1=$(cat "$voc/AREA.1")
[ -n "$name1" ] || fail "area 1 has no name"
cat > "$WORK/copy.txt" <<'S'
idle
tap 50 200
idle
tap 130 460
idle
tap 130 190
idle
answer 6
tap 398 280
idle
quit
S
"$TOLVERN" --root "$root" --script "$WORK/copy.txt" --trace "$WORK/copy.trace" 2>/dev/null || fail "copy: exit status $?"
no_asserts "$WORK/copy.trace"
tr -d '\r' < "$voc/TL.INI" | grep -qx 'Area=1' || fail "area 1 is not current after the copy"
grep -q '^area current 1 ' "$WORK/copy.trace" || fail "the copy ended elsewhere: $(grep '^area ' "$WORK/copy.trace")"
[ "$(cat "$voc/AREA.5")" = "Copy of $name1" ] || fail "area 5 is named \"$(cat "$voc/AREA.5")\""
[ "$(cat "$voc/AREA.1")" = "$name1" ] || fail "area 1 was renamed \"$(cat "$voc/AREA.1")\""
"$VOCDB" dump "$voc/SEQUICON.1" | grep -v '^# ' > "$WORK/seq1.txt" || fail "vocdb dump SEQUICON.1"
"$VOCDB" dump "$voc/SEQUICON.5" | grep -v '^# ' > "$WORK/seq5.txt" || fail "vocdb dump SEQUICON.5"
[ "$(grep -c . "$WORK/seq1.txt")" -gt 10 ] || fail "SEQUICON.1 holds almost nothing"
cmp -s "$WORK/seq1.txt" "$WORK/seq5.txt" || fail "SEQUICON.5 differs: $(diff "$WORK/seq1.txt" "$WORK/seq5.txt" | head -5)"

# The area choosers: the toolbox key (F9 F9 from the start screen), its menu's key (row, column)
# and the chooser's title. Area N's number lies at x 13 (areas 1 to 3) or 277 (4 to 6), y 164 of
# its row; readable.py judges it from the trace of the texts drawn (TOLVERN_TRACE_TEXT).
while IFS='|' read -r name tool row column title; do
  place=$(toolbox_key "$tool")
  [ -n "$place" ] || fail "no toolbox key $tool"
  r=$(new_root "-$name")
  {
    echo idle; echo key F9; echo idle; echo key F9; echo idle
    tap $place; echo idle
    tap "$row" "$column"; echo idle
    echo "screenshot $WORK/$name.png"
    tap 4 7; echo idle
    echo quit
  } > "$WORK/$name.txt"
  TOLVERN_TRACE_TEXT=1 "$TOLVERN" --root "$r" --script "$WORK/$name.txt" --trace "$WORK/$name.trace" 2>/dev/null ||
    fail "$name: exit status $?"
  no_asserts "$WORK/$name.trace"
  grep -qxF "menu open 0 \"$title\" items 7" "$WORK/$name.trace" ||
    fail "$name: no area chooser: $(grep '^menu open' "$WORK/$name.trace")"
  line=$(grep -n '^screenshot ' "$WORK/$name.txt" | cut -d: -f1)
  python3 "$(dirname "$0")/readable.py" shown "$WORK/$name.png" "$WORK/$name.trace" "$line" > "$WORK/$name.shown" ||
    fail "$name: readable.py"
  for n in 1 2 3 4 5 6; do
    x=$((n > 3 ? 277 : 13)) y=$((164 + (n - 1) % 3 * 91))
    grep -q "^ok $x $y [0-9]* [0-9]* \"Area $n\"$" "$WORK/$name.shown" ||
      fail "$name: area $n's number does not show readable: $(grep "\"Area $n\"" "$WORK/$name.shown")"
  done
done <<'T'
switch|USER-AREA-MENU|0|0|Select the User Area to Switch to.
rename|USER-AREA-MENU|1|0|Select the User Area to Rename.
replace|USER-AREA-MENU|2|0|Select the user area to replace
copy|USER-AREA-MENU|3|0|Select the User Area to Copy From.
abbreviations|USER-AREA-MENU|4|0|Select Area To Copy Abbreviation Expansions To
load|TRANSFER-MEMORY-MENU|2|0|Select the User Area to Load Into.
save|TRANSFER-MEMORY-MENU|3|0|Select the User Area to Save.
T
echo ok
