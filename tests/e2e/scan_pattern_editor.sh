#!/usr/bin/env bash
# The default scan pattern drawn anew on the default image with one switch: ACCESS-METHOD-MENU,
# Modify Scan Pattern, Modify Default Scan Pattern, Make New, key (1, 2) as the block's top
# left and bottom right, the text area to end, OK three times: the spelling area's record
# [0xC5, Locations] holds the one single-key block with bit 7 set in every byte, and scanning
# then offers that key first. The editor's key at row 3, column 4 shows all of "Copy Pattern From
# Another Page". Back in the editor its title line is where it was drawn first (the
# text area's pressed look, still shown when the drawing ends, does not move it). A second run
# changes settings in the access-method menu and cancels: SETTINGS.1 is as it was; OK keeps them.
. "$(dirname "$0")/lib.bash"
VOCDB="$(dirname "$TOLVERN")/vocdb"

# one_switch_root N: a fresh root started once and set to one switch, Auto Row/Column.
one_switch_root() {
  local r
  r=$(new_root "$1") || exit 1
  printf 'idle\nquit\n' > "$WORK/first.txt"
  "$TOLVERN" --root "$r" --script "$WORK/first.txt" 2>/dev/null || fail "first start: status $?"
  sed -i -e '0,/^SelTech=0\r$/s//SelTech=1\r/' -e '0,/^AutoRestart=1\r$/s//AutoRestart=0\r/' \
    "$r/Storage Card/VOC/SETTINGS.1"
  grep -q $'^SelTech=1\r$' "$r/Storage Card/VOC/SETTINGS.1" || fail "no SelTech setting to change"
  echo "$r"
}
root=$(one_switch_root 1) || exit 1
settings="$root/Storage Card/VOC/SETTINGS.1"
locations=$(sed -n 's/^Locations=\([0-9]*\)\r$/\1/p' "$settings" | head -1)

{
  echo idle; echo key F9; echo idle; echo key F9; echo idle
  tap 0 2; echo idle          # ACCESS-METHOD-MENU
  tap 1 6; echo idle          # Modify Scan Pattern
  tap 2 2; echo idle          # Modify Default Scan Pattern
  echo "screenshot $WORK/editor0.png"
  tap 3 2; echo idle          # Make New Scan Pattern
  tap 1 2; echo idle          # top left
  tap 1 2; echo idle          # bottom right
  echo "tap 400 60"; echo idle   # the text area ends the drawing
  echo "screenshot $WORK/editor1.png"
  tap 4 8; echo idle          # the editor's OK
  tap 4 8; echo idle          # the pattern menu's OK
  tap 4 8; echo idle          # the access-method menu's OK
  echo "switch 0 down"; echo "wait 100"; echo "switch 0 up"; echo "wait 100"; echo idle
  echo quit
} > "$WORK/s.txt"
"$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/t.txt" 2>"$WORK/err.txt" || fail "status $? $(tail -3 "$WORK/err.txt")"
grep -q '^scan pattern -1 overlay' "$WORK/t.txt" || fail "the editor stored nothing: $(grep -E '^(menu|scan|stub)' "$WORK/t.txt" | tail -20)"
record=$("$VOCDB" --root "$root" get 2 "197,$locations") || fail "no default pattern record [0xC5, $locations]"
echo "$record" | grep -q 'message=8182818189$' || fail "record: $record"
first=$(grep -E '^led [0-9]+ ' "$WORK/t.txt" | tail -n +1 | grep -v '^led 0 ' | tail -1)
[ "$first" = "led 9 1 2 1 1" ] || fail "scanning offers first: $first"
# The shown text of the key (the trace's second text, its line breaks as spaces) is the whole text.
copy_key=$(sed -n '/^menu open 1122 /,/^menu close 1122 /s/^menu draw [0-9]* 0x34 .* "\(.*\)"$/\1/p' "$WORK/t.txt" | head -1)
[ "${copy_key//\\x0A/ }" = "Copy Pattern From Another Page" ] || fail "the copy key shows \"$copy_key\""
[ "$(pixels "$WORK/editor1.png" 0 0 799 68)" = "$(pixels "$WORK/editor0.png" 0 0 799 68)" ] ||
  fail "the editor's title line moved after Make New Scan Pattern"

# Cancel after changes: Scanning Speed up, then another method chosen (2 Switch, its first row);
# the settings file is as before but for the page the toolbox visit leaves. OK after the same changes keeps them.
root=$(one_switch_root 2) || exit 1
settings="$root/Storage Card/VOC/SETTINGS.1"
cp "$settings" "$WORK/before.ini"
speed=$(sed -n 's/^ScanSpeed=\([0-9]*\)\r$/\1/p' "$settings" | head -1)
changes() {
  echo idle; echo key F9; echo idle; echo key F9; echo idle
  tap 0 2; echo idle          # ACCESS-METHOD-MENU
  tap 1 2; echo idle          # Scanning Speed, the up cell
  tap 0 0; echo idle          # Choose Different Access Method
  tap 2 3; echo idle          # 2 Switch
  tap 0 0; echo idle          # 2 Switch Step Scan, Row/Column
}
{ changes; tap 4 7; echo idle; echo quit; } > "$WORK/cancel.txt"
"$TOLVERN" --root "$root" --script "$WORK/cancel.txt" --trace "$WORK/t2.txt" 2>/dev/null || fail "cancel run: status $?"
grep -q '^menu access method cancel$' "$WORK/t2.txt" || fail "the menu did not end by Cancel"
# Going to the toolbox changes the current page and mode; every other line stays.
unmoved() { grep -vE '^(CrntPage|SpCom)=' "$1"; }
cmp -s <(unmoved "$WORK/before.ini") <(unmoved "$settings") ||
  fail "Cancel changed SETTINGS.1: $(diff <(unmoved "$WORK/before.ini") <(unmoved "$settings") | head -5)"
root=$(one_switch_root 3) || exit 1
settings="$root/Storage Card/VOC/SETTINGS.1"
{ changes; tap 4 8; echo idle; echo quit; } > "$WORK/ok.txt"
"$TOLVERN" --root "$root" --script "$WORK/ok.txt" 2>/dev/null || fail "OK run: status $?"
grep -q "^ScanSpeed=$((speed + 1))"$'\r$' "$settings" || fail "OK did not keep ScanSpeed $((speed + 1))"
grep -q $'^SelTech=2\r$' "$settings" || fail "OK did not keep the two-switch method"
