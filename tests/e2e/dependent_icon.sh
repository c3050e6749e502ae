#!/usr/bin/env bash
# DEFINE DEPENDENT ICON through the screen: CTRL and then ASSIGN-CORE-KEYS asks for an icon
# ("hello"), and its menu makes it DEPENDENT on "talk" (after refusing the icon itself as its
# target); OK stores IsDependent and DependsOn in KEYS.1 and the record F0, icon, target. The
# CTRL is used up: ASSIGN-CORE-KEYS alone opens the ASSIGN CORE KEY menu.
. "$(dirname "$0")/lib.bash"
root=$(page4_root) || exit 1
voc="$root/Storage Card/VOC"
put() { "$VOCDB" --root "$root" put "$@" > /dev/null || fail "vocdb put $*"; }
# CTRL (131) and ASSIGN-CORE-KEYS (18) on page 4.
put page x:040000 --hex A483 --label Ctrl
put page x:040001 --hex A412 --label Assign
key_section() { tr -d '\r' < "$voc/KEYS.1" | sed -n "/^\[$1\]/,/^Contents=/p"; }
[ "$(key_section Row2,Col3 | grep '^IsDependent=')" = "IsDependent=0" ] || fail "\"hello\" depends already"

# The page keys; the icon keys "I", "talk" and "hello" in the first icon row (screen row 2);
# in the menu the icon type's up arrow (DEPENDENT), "Choose target icon" (bottom left) and OK.
cat > "$WORK/s.txt" <<'S'
idle
tap 50 200
idle
tap 134 200
idle
tap 222 278
idle
tap 486 190
idle
tap 46 553
idle
tap 222 278
idle
tap 46 553
idle
tap 134 278
idle
tap 750 553
idle
tap 134 200
idle
tap 222 278
idle
tap 662 553
idle
quit
S
"$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/t.txt" 2>/dev/null || fail "exit status $?"
! grep -q '^assert ' "$WORK/t.txt" || fail "assertions: $(grep '^assert ' "$WORK/t.txt")"
menus=$(grep '^menu open ' "$WORK/t.txt")
[ "$(head -1 <<< "$menus")" = 'menu open 0 "Set icon type for Row 2 Column 3" items 4' ] || fail "the menus: $menus"
grep -q '^menu open 0 "Set icon type for Row 2 Column 3" items 6$' <<< "$menus" || fail "DEPENDENT shows no six items: $menus"
[ "$(tail -1 <<< "$menus")" = 'menu open 0 "Choose key assignment for Row 2 Column 3" items 11' ] ||
  fail "ASSIGN-CORE-KEYS without CTRL: $menus"
[ "$(grep -c '^tone rasp' "$WORK/t.txt")" = 1 ] || fail "the icon as its own target: $(grep -c '^tone rasp' "$WORK/t.txt") buzzes"
section=$(key_section Row2,Col3)
grep -qx 'IsDependent=1' <<< "$section" || fail "KEYS.1: $section"
grep -qx 'DependsOn=1' <<< "$section" || fail "KEYS.1: $section"
"$VOCDB" dump "$voc/SEQUICON.1" | grep -q '^1 F00201 ' || fail "no record F0 02 01: $("$VOCDB" dump "$voc/SEQUICON.1" | grep '^1 F0')"
echo ok
