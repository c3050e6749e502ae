#!/usr/bin/env bash
# Icons that travel with vocabularies, as a person meets them:
# - "Save One User Area" of the transfer menu carries the imported picture of an icon key (its
#   IconFile; its IconName is the word the key shows), once;
# - an icon carried by a file older than version 350, in the device's own format, shows on a
#   key after the load;
# - the extra icon set named by "XTRA.def" (names ending in its marker) shows on a key.
. "$(dirname "$0")/lib.bash"
command -v pngtopnm >/dev/null || { echo "skip: no pngtopnm (Debian package netpbm)"; exit 0; }
MTITOOL="$(dirname "$TOLVERN")/mtitool"
ICONTOOL="$(dirname "$TOLVERN")/icontool"
[ -x "$MTITOOL" ] && [ -x "$ICONTOOL" ] || fail "no mtitool or icontool beside $TOLVERN"
root=$(page4_root) || exit 1
voc="$root/Storage Card/VOC"
icons="$root/Storage Card/ICONS"
mkdir -p "$root/USB Storage"

# png FILE W H R G B: a solid picture.
png() {
  python3 - "$@" <<'PY' || fail "cannot write the picture $1"
import struct, sys, zlib
path, w, h, r, g, b = sys.argv[1], *map(int, sys.argv[2:])
rows = b"".join(b"\0" + bytes((r, g, b)) * w for _ in range(h))
chunk = lambda t, d: struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d))
open(path, "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
                       chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
PY
}
# count FILE X0 Y0 X1 Y1 EXPR: the pixels of the rectangle for which the python expression of
# r, g and b holds.
count() {
  pngtopnm "$1" | python3 -c '
import re, sys
data = sys.stdin.buffer.read()
m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
w, pix = int(m.group(1)), data[m.end():]
x0, y0, x1, y1 = map(int, sys.argv[1:5])
test = eval("lambda r, g, b: " + sys.argv[5])
print(sum(bool(test(*pix[3 * (y * w + x):3 * (y * w + x) + 3])) for y in range(y0, y1) for x in range(x0, x1)))
' "$2" "$3" "$4" "$5" "$6"
}

# ---- One user area saved from the transfer menu carries the imported picture of an icon key.
png "$WORK/mine.png" 60 50 200 0 200
[ "$("$ICONTOOL" --root "$root" import "$WORK/mine.png" --name MINE)" = MINE ] || fail "icontool import"
# The import list as the program's merge leaves it, with the icon's category.
printf 'MINE\tShapes\r\n' > "$icons/CATS/IMPORTS"
rm -f "$icons/CATS/IMPORTS.tmp"
grep -q $'^IconFile=SPEAKING\r$' "$voc/KEYS.1" || fail "no icon key with SPEAKING in KEYS.1"
sed -i -e 's/^IconFile=SPEAKING\r$/IconFile=MINE\r/' "$voc/KEYS.1"
# TRANSFER-MEMORY-MENU (function 14) on a page key; "Save One User Area", the first area, a
# name, OK.
"$VOCDB" --root "$root" put page x:040000 --hex A40E --label Xfer > /dev/null || fail "vocdb: the key"
save_area_script myarea
"$TOLVERN" --root "$root" --script "$WORK/save.txt" --trace "$WORK/save.trace" 2>/dev/null || fail "save: exit status $?"
file="$root/USB Storage/myarea.mti"
[ -f "$file" ] || fail "no myarea.mti: $(grep -E '^(mti|msgbox) ' "$WORK/save.trace")"
"$MTITOOL" dump "$file" > "$WORK/dump.txt" || fail "mtitool dump"
# The icon's 'N' record: type 28, its name in the first 8 bytes.
icon_records=$(grep -c '^[0-9]* N type 28 ' "$WORK/dump.txt")
[ "$icon_records" = 1 ] || fail "the saved area carries $icon_records icon records, not the one of MINE:
$(grep ' N type ' "$WORK/dump.txt")"
grep -q ' N type 28 .*"MINE"' "$WORK/dump.txt" || fail "the icon record is not MINE's: $(grep ' N type 28 ' "$WORK/dump.txt")"

# ---- An old file (version 340) carrying an icon in the device's own format: after the load a
# key with that icon shows its picture. The picture is DOG of the standard medium set.
python3 - "$icons/ICONSM.tbl" "$icons/ICONSM.zyn" "$root/USB Storage/old.mti" <<'PY' || fail "cannot write old.mti"
import struct, sys
tbl, zyn, out = sys.argv[1:]
t = open(tbl, "rb").read()
recs = [t[i:i + 18] for i in range(0, len(t) - 17, 18)]
rec = next(r for r in recs if r[:9].split(b"\0")[0].lower() == b"dog")
off, length = struct.unpack_from("<II", rec, 10)
icon = open(zyn, "rb").read()[off:off + length]
assert icon[:2] == b"ZY"
def record(letter, fields):
    return letter + fields.hex().upper().encode() + b"%02X" % (255 - sum(fields) % 256) + b"\r\n"
body = b"v340 1 TOLVERN\r\n"
body += record(b"N", bytes((9, 28)) + b"OLDICO\0\0")
for k in range(0, len(icon), 32):
    piece = icon[k:k + 32]
    body += record(b"n", bytes((len(piece) + 2, (k // 32) >> 8, (k // 32) & 255)) + piece)
open(out, "wb").write(body + b"END\r\n")
PY
"$MTITOOL" import --root "$root" --area 1 --merge "$root/USB Storage/old.mti" > "$WORK/import.txt" 2>&1 ||
  fail "mtitool import: $(cat "$WORK/import.txt")"
[ -f "$icons/O/IN/OLDICO.ZYN" ] || fail "no icon file OLDICO after the load"

# ---- The extra set: "XTRA.def" names the marker "$" and the category; the set's medium file
# holds STAR$, a green picture.
mkdir -p "$WORK/xtra"
png "$WORK/xtra/STAR\$.png" 74 62 0 255 0
"$ICONTOOL" pack "$WORK/xtra" "$icons/XTRAM" > /dev/null || fail "icontool pack"
printf '$\r\nExtra\r\n' > "$icons/XTRA.def"

# Page 100 (5 x 9, key type 1): the old icon at place 0, the extra set's icon at place 1.
"$VOCDB" --root "$root" put page x:402401 --hex 01 --label Icons > /dev/null || fail "vocdb: the page"
"$VOCDB" --root "$root" put page x:240100 "old " --icon OLDICO > /dev/null || fail "vocdb: the old icon's key"
"$VOCDB" --root "$root" put page x:240101 "star " --icon 'STAR$' > /dev/null || fail "vocdb: the star's key"
sed -i -e 's/^CrntPage=[0-9]*\r$/CrntPage=100\r/' "$voc/SETTINGS.1"
printf 'idle\nscreenshot %s\nquit\n' "$WORK/keys.png" > "$WORK/show.txt"
"$TOLVERN" --root "$root" --script "$WORK/show.txt" --trace "$WORK/show.trace" 2>/dev/null || fail "show: exit status $?"
# The icon areas of the keys (pitch 88 x 91 from 5, 146; the picture below the label): the
# dog's colours, and the star's green.
dog=$(count "$WORK/keys.png" 12 166 80 222 'min(r, g, b) < 180')
[ "$dog" -ge 500 ] || fail "the key of the icon from the old file shows no picture ($dog coloured pixels)"
green=$(count "$WORK/keys.png" 100 166 168 222 'g > 200 and r < 60 and b < 60')
[ "$green" -ge 2000 ] || fail "the key of the extra set's icon shows no picture ($green green pixels)"
echo "ok"
