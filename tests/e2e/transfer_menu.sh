#!/usr/bin/env bash
# The transfer menu from a page key: "Save One User Area" writes user area 1 to "\USB Storage"
# under a typed name, and "Load One User Area" loads that file into user area 2, replacing it.
# The file passes mtitool's check and area 2 then holds area 1's records.
. "$(dirname "$0")/lib.bash"
MTITOOL="$(dirname "$TOLVERN")/mtitool"
[ -x "$MTITOOL" ] || fail "no mtitool beside $TOLVERN"
root=$(page4_root) || exit 1
# TRANSFER-MEMORY-MENU is function 14.
"$VOCDB" --root "$root" put page x:040000 --hex A40E --label Xfer > /dev/null || fail "vocdb: the key"
mkdir -p "$root/USB Storage"
voc="$root/Storage Card/VOC"

save_area_script myarea
"$TOLVERN" --root "$root" --script "$WORK/save.txt" --trace "$WORK/save.trace" 2>/dev/null || fail "save: exit status $?"
file="$root/USB Storage/myarea.mti"
[ -f "$file" ] || fail "no myarea.mti: $(ls "$root/USB Storage") $(grep -E '^(mti|msgbox) ' "$WORK/save.trace")"
"$MTITOOL" check "$file" > "$WORK/check.txt" || fail "mtitool check: $(cat "$WORK/check.txt")"
head -c 16 "$file" | grep -q '^v360 1 TOLVERN' || fail "the header: $(head -c 20 "$file")"

# The name keyboard leaves the spelling page current: page 4 again for the load.
sed -i -e 's/^CrntPage=[0-9]*\r$/CrntPage=4\r/' "$voc/SETTINGS.1"
# Area 2 is empty in the image; "Yes" to erasing before the load makes it a replacing load.
load_area_script
"$TOLVERN" --root "$root" --script "$WORK/load.txt" --trace "$WORK/load.trace" 2>/dev/null || fail "load: exit status $?"
grep -Eq '^mti load "\\\\USB Storage\\\\myarea\.mti" kind 1 records [1-9][0-9]* status -5$' "$WORK/load.trace" ||
  fail "the load: $(grep -E '^(mti|msgbox|browser) ' "$WORK/load.trace")"
grep -q '^mti load refused' "$WORK/load.trace" && fail "$(grep '^mti load refused' "$WORK/load.trace")"
for f in SEQUICON PAGE; do
  "$VOCDB" dump "$voc/$f.1" | grep -v "^# " > "$WORK/$f.1.txt" || fail "vocdb dump $f.1"
  "$VOCDB" dump "$voc/$f.2" | grep -v "^# " > "$WORK/$f.2.txt" || fail "vocdb dump $f.2"
  [ "$(grep -c . "$WORK/$f.1.txt")" -gt 10 ] || fail "$f.1 holds almost nothing"
  cmp -s "$WORK/$f.1.txt" "$WORK/$f.2.txt" || fail "$f.2 differs from $f.1: $(diff "$WORK/$f.1.txt" "$WORK/$f.2.txt" | head -5)"
done
echo ok
