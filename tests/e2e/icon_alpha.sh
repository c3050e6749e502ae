#!/usr/bin/env bash
# Pictures keep their transparency and their turn, as a person meets them:
# - a PNG with transparent parts imported as an icon shows the key's colour through those
#   parts and through the letter-box around it;
# - a 16-bit grey TIFF with an alpha sample decodes with its alpha;
# - TIFF pictures of every orientation (1 to 8, in grey and in colour) decode as they are meant
#   to be seen: 5 to 8 turned a quarter, with width and height exchanged.
. "$(dirname "$0")/lib.bash"
command -v pngtopnm >/dev/null || { echo "skip: no pngtopnm (Debian package netpbm)"; exit 0; }
ICONTOOL="$(dirname "$TOLVERN")/icontool"
IMGTOOL="$(dirname "$TOLVERN")/imgtool"
[ -x "$ICONTOOL" ] && [ -x "$IMGTOOL" ] || fail "no icontool or imgtool beside $TOLVERN"

# ---- A transparent PNG as an icon on a coloured key.
root=$(page4_root) || exit 1
python3 - "$WORK/disc.png" <<'PY' || fail "cannot write the picture"
import struct, sys, zlib
# 100 x 80: a red disc, fully transparent around it (the colour there is white, as many
# painting programs leave it).
w, h = 100, 80
rows = b""
for y in range(h):
    rows += b"\0" + b"".join(bytes((220, 20, 20, 255)) if (x - 50) ** 2 + (y - 40) ** 2 < 30 ** 2 else
                             bytes((255, 255, 255, 0)) for x in range(w))
chunk = lambda t, d: struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d))
open(sys.argv[1], "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
                              chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
PY
[ "$("$ICONTOOL" --root "$root" import "$WORK/disc.png" --name DISC)" = DISC ] || fail "icontool import"
# Page 100 (5 x 9, key type 1): the icon on a blue key whose colour fills it.
"$VOCDB" --root "$root" put page x:402401 --hex 01 --label Disc > /dev/null || fail "vocdb: the page"
"$VOCDB" --root "$root" put page x:240100 "disc " --icon DISC --colour 2050C0 --fill > /dev/null ||
  fail "vocdb: the key"
sed -i -e 's/^CrntPage=[0-9]*\r$/CrntPage=100\r/' "$root/Storage Card/VOC/SETTINGS.1"
printf 'idle\nscreenshot %s\nquit\n' "$WORK/key.png" > "$WORK/show.txt"
"$TOLVERN" --root "$root" --script "$WORK/show.txt" 2>/dev/null || fail "exit status $?"
# The icon area of the key (pitch 88 x 91 from 5, 146; the picture below the label): the disc's
# red in the middle, the key's blue around it, and nothing white or pale.
pngtopnm "$WORK/key.png" | python3 -c '
import re, sys
data = sys.stdin.buffer.read()
m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
w, pix = int(m.group(1)), data[m.end():]
at = lambda x, y: tuple(pix[3 * (y * w + x):3 * (y * w + x) + 3])
area = [at(x, y) for y in range(166, 222) for x in range(12, 80)]
red = sum(r > 180 and g < 80 and b < 80 for r, g, b in area)
blue = sum(r < 60 and 60 < g < 110 and b > 160 for r, g, b in area)
pale = sum(min(p) > 200 for p in area)
problems = []
if red < 300: problems.append("the disc shows %d red pixels" % red)
if blue < 1000: problems.append("the key colour shows in %d pixels around the disc" % blue)
if pale: problems.append("%d white or pale pixels in the icon" % pale)
if problems:
    sys.exit("; ".join(problems))
' || fail "the imported transparent icon on a blue key"

# ---- TIFF files, written here: a 16-bit grey picture with an alpha sample (4 x 1 pixels, grey
# 0, 1/3, 2/3, white with alpha 0, 1/3, 2/3, 1), and for every orientation a stored 3 x 2
# picture in 8-bit grey (row r, column c holds the level 10 (3 r + c + 1)) and in 8-bit RGB (red
# that level, green and blue 0).
python3 - "$WORK" <<'PY' || fail "cannot write the TIFF files"
import struct, sys
def tiff(path, w, h, bits, spp, photometric, orientation, extra, data):
    entries = [(256, w), (257, h), (258, [bits] * spp), (259, 1), (262, photometric), (273, 0), (274, orientation),
               (277, spp), (278, h), (279, len(data)), (284, 1)] + ([(338, extra)] if extra else [])
    blobs_at = 8 + 2 + 12 * len(entries) + 4
    blobs = b"".join(struct.pack("<H", v) for v in entries[2][1]) if spp > 2 else b""
    out = b""
    for tag, value in entries:
        if tag == 258 and spp > 2:
            out += struct.pack("<HHII", tag, 3, spp, blobs_at)
        elif tag == 258:
            out += struct.pack("<HHIHH", tag, 3, spp, value[0], value[1] if spp == 2 else 0)
        elif tag in (273, 279):
            out += struct.pack("<HHII", tag, 4, 1, blobs_at + len(blobs) if tag == 273 else value)
        else:
            out += struct.pack("<HHIHH", tag, 3, 1, value, 0)
    ifd = struct.pack("<H", len(entries)) + out + struct.pack("<I", 0)
    open(path, "wb").write(b"II*\0" + struct.pack("<I", 8) + ifd + blobs + data)
work = sys.argv[1]
tiff(work + "/grey16a.tif", 4, 1, 16, 2, 1, 1, 2,
     b"".join(struct.pack("<HH", v, v) for v in (0, 0x5555, 0xAAAA, 0xFFFF)))
levels = [10 * (i + 1) for i in range(6)]
for o in range(1, 9):
    tiff("%s/o%d-grey.tif" % (work, o), 3, 2, 8, 1, 1, o, 0, bytes(levels))
    tiff("%s/o%d-rgb.tif" % (work, o), 3, 2, 8, 3, 2, o, 0, b"".join(bytes((v, 0, 0)) for v in levels))
PY
for f in grey16a o{1,2,3,4,5,6,7,8}-{grey,rgb}; do
  "$IMGTOOL" decode "$WORK/$f.tif" "$WORK/$f.png" > /dev/null 2>&1 || fail "imgtool decode of $f.tif"
done
python3 - "$WORK" <<'PY' || fail "TIFF pictures decoded wrongly"
import re, subprocess, sys
work = sys.argv[1]
def read(path, alpha=False):
    data = subprocess.run(["pngtopnm"] + (["-alpha"] if alpha else []) + [path], capture_output=True, check=True).stdout
    m = re.match(rb"P([56])\s+(\d+)\s+(\d+)\s+255\s", data)
    step, w, h, pix = (3 if m.group(1) == b"6" else 1), int(m.group(2)), int(m.group(3)), data[m.end():]
    return [[pix[step * (y * w + x)] for x in range(w)] for y in range(h)]
problems = []
alpha = read(work + "/grey16a.png", alpha=True)
if alpha != [[0, 85, 170, 255]]:
    problems.append("the alpha of the 16-bit grey TIFF is %s, not [[0, 85, 170, 255]]" % alpha)
S = lambda r, c: 10 * (3 * r + c + 1)
W, H = 3, 2
# Where the stored first row and first column lie on the picture as seen.
seen = {1: lambda x, y: S(y, x), 2: lambda x, y: S(y, W - 1 - x), 3: lambda x, y: S(H - 1 - y, W - 1 - x),
        4: lambda x, y: S(H - 1 - y, x), 5: lambda x, y: S(x, y), 6: lambda x, y: S(H - 1 - x, y),
        7: lambda x, y: S(H - 1 - x, W - 1 - y), 8: lambda x, y: S(x, W - 1 - y)}
for o in range(1, 9):
    sw, sh = (W, H) if o <= 4 else (H, W)
    want = [[seen[o](x, y) for x in range(sw)] for y in range(sh)]
    for kind in ("grey", "rgb"):
        got = read("%s/o%d-%s.png" % (work, o, kind))
        if got != want:
            problems.append("orientation %d (%s): %s, wanted %s" % (o, kind, got, want))
if problems:
    sys.exit("\n".join(problems))
PY
echo "ok"
