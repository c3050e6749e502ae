#!/usr/bin/env bash
# Infrared devices and contacts through the transfer menu, from a page key holding
# TRANSFER-MEMORY-MENU: "Save IR Device" writes the learned device TV to "\USB Storage" under a
# typed name, a file that starts "v360 1 TOLVERN IR"; "Load IR Device" loads it back as a new
# device, which takes the next free number and, its name being in use, a new name. "Save
# Contacts" and "Load Contacts" carry the phone book out and back unchanged.
. "$(dirname "$0")/lib.bash"
root=$(page4_root) || exit 1
put() { "$VOCDB" --root "$root" put "$@" > /dev/null || fail "vocdb put $*"; }
put page x:040000 --hex A40E --label Xfer
# The device TV (2) with its function POWER (no signal learned).
put ir 254,2 TV
put ir 2,0 --hex 504F57455200
mkdir -p "$root/USB Storage"
{
  echo idle; echo "tap 50 200"; echo idle
  tap 2 4; echo idle            # Save IR Device
  tap 0 2; echo idle            # TV, the third device
  echo "tap 757 562"; echo idle  # OK to the name the entry offers: TV
  echo quit
} > "$WORK/save.txt"
"$TOLVERN" --root "$root" --script "$WORK/save.txt" --trace "$WORK/save.trace" 2>/dev/null || fail "save: exit status $?"
file="$root/USB Storage/TV.mti"
[ -f "$file" ] || fail "no TV.mti: $(ls "$root/USB Storage") $(grep -E '^(mti|msgbox) ' "$WORK/save.trace")"
head -c 17 "$file" | grep -q '^v360 1 TOLVERN IR' || fail "the header: $(head -c 20 "$file")"

# The name keyboard leaves the spelling page current: page 4 again for the load.
sed -i -e 's/^CrntPage=[0-9]*\r$/CrntPage=4\r/' "$root/Storage Card/VOC/SETTINGS.1"
# Load it as a new device: "No" to replacing one; the file browser's first file; the name TV
# is in use, so a new name is asked.
{
  echo idle; echo "tap 50 200"; echo idle
  echo "screenshot $WORK/opened.png"
  echo "answer 0"
  tap 1 4; echo idle            # Load IR Device
  echo "tap 130 190"; echo idle
  echo "tap 750 552"; echo idle
  echo "tap 398 280"; echo idle  # OK to "Memory Transfer Complete."
  echo "tap 398 280"; echo idle  # OK to "A device with this name already exists."
  echo "type 2"; echo idle         # the entry offers TV: TV2
  echo "tap 757 562"; echo idle
  echo "screenshot $WORK/loaded.png"
  echo quit
} > "$WORK/load.txt"
"$TOLVERN" --root "$root" --script "$WORK/load.txt" --trace "$WORK/load.trace" 2>/dev/null || fail "load: exit status $?"
# The menu's title is its own again after the file browser and the name entry.
[ "$(pixels "$WORK/loaded.png" 20 10 770 55)" = "$(pixels "$WORK/opened.png" 20 10 770 55)" ] ||
  fail "the transfer menu's title after the load is not its own"
grep -q '^msgbox "A device with this name already exists."' "$WORK/load.trace" ||
  fail "no clash reported: $(grep -E '^(mti|msgbox) ' "$WORK/load.trace")"
# The device came in as number 3 (0 and 1 are built in, TV is 2), renamed, with its function.
# vocdb prints a record's message in hex: TV 5456, TV2 545632, POWER 504F574552.
msg() { "$VOCDB" --root "$root" get ir "$1" | sed -n 's/.* message=\([0-9A-F]*\).*/\1/p'; }
[ "$(msg 254,2)" = 5456 ] || fail "device 2: $(msg 254,2)"
[ "$(msg 254,3)" = 545632 ] || fail "device 3: $(msg 254,3)"
msg 3,0 | grep -q '^504F574552' || fail "function 3,0: $(msg 3,0)"

# Contacts: "Save Contacts" writes the phone book to a "TOLVERN CONTACTS" file; with the book
# gone, "Load Contacts" brings it back equal.
book="$root/Storage Card/VOC/phBook.ini"
printf 'Anna Berg=+4930555100\r\nBen=0123 456\r\nDr. Lee=999\r\n' | iconv -f UTF-8 -t UTF-16 > "$book"
cp "$book" "$WORK/book.ini"
rm "$file"
sed -i -e 's/^CrntPage=[0-9]*\r$/CrntPage=4\r/' "$root/Storage Card/VOC/SETTINGS.1"
{
  echo idle; echo "tap 50 200"; echo idle
  tap 4 4; echo idle            # Save Contacts
  echo "type contacts"; echo idle
  echo "tap 757 562"; echo idle
  echo quit
} > "$WORK/csave.txt"
"$TOLVERN" --root "$root" --script "$WORK/csave.txt" --trace "$WORK/csave.trace" 2>/dev/null || fail "contacts save: exit status $?"
cfile="$root/USB Storage/contacts.mti"
[ -f "$cfile" ] || fail "no contacts file: $(grep -E '^(mti|msgbox) ' "$WORK/csave.trace")"
head -c 23 "$cfile" | grep -q '^v360 1 TOLVERN CONTACTS' || fail "the header: $(head -c 24 "$cfile")"
rm "$book"
sed -i -e 's/^CrntPage=[0-9]*\r$/CrntPage=4\r/' "$root/Storage Card/VOC/SETTINGS.1"
{
  echo idle; echo "tap 50 200"; echo idle
  tap 3 4; echo idle            # Load Contacts
  echo "tap 130 190"; echo idle
  echo "tap 750 552"; echo idle
  echo "tap 398 280"; echo idle  # OK to "Memory Transfer Complete."
  echo quit
} > "$WORK/cload.txt"
"$TOLVERN" --root "$root" --script "$WORK/cload.txt" --trace "$WORK/cload.trace" 2>/dev/null || fail "contacts load: exit status $?"
[ -f "$book" ] || fail "no phone book after the load: $(grep -E '^(mti|msgbox) ' "$WORK/cload.trace")"
[ "$(iconv -f UTF-16 -t UTF-8 "$book")" = "$(iconv -f UTF-16 -t UTF-8 "$WORK/book.ini")" ] ||
  fail "the phone book came back as: $(iconv -f UTF-16 -t UTF-8 "$book")"

# Delete MTI File: the browser's root list holds the USB disk alone; in it contacts.mti comes
# before keep.mti. contacts.mti is chosen and deleted after a Yes; keep.mti stays.
cp "$cfile" "$root/USB Storage/keep.mti"
sed -i -e 's/^CrntPage=[0-9]*\r$/CrntPage=4\r/' "$root/Storage Card/VOC/SETTINGS.1"
{
  echo idle; echo "tap 50 200"; echo idle
  tap 2 7; echo idle            # Delete MTI File
  echo "tap 130 190"; echo idle  # USB Storage
  echo "tap 130 190"; echo idle  # contacts.mti
  echo "answer 6"
  echo "tap 750 552"; echo idle  # OK
  echo "screenshot $WORK/deleted.png"
  echo quit
} > "$WORK/delete.txt"
"$TOLVERN" --root "$root" --script "$WORK/delete.txt" --trace "$WORK/delete.trace" 2>/dev/null || fail "delete: exit status $?"
grep -q '^msgbox "Are you sure you want to delete \\\\USB Storage\\\\contacts.mti?" answer 6$' "$WORK/delete.trace" ||
  fail "delete: $(grep -E '^(msgbox|browser) ' "$WORK/delete.trace")"
[ ! -e "$cfile" ] || fail "delete: contacts.mti is still there"
[ -f "$root/USB Storage/keep.mti" ] || fail "delete: keep.mti went too"
# Back in the transfer menu under its own title.
[ "$(pixels "$WORK/deleted.png" 20 10 770 55)" = "$(pixels "$WORK/opened.png" 20 10 770 55)" ] ||
  fail "delete: the transfer menu's title is not its own"
echo ok
