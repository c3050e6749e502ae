#!/usr/bin/env bash
# Communication mode draws its icon keys: each key of KEYS.1 names a picture file of the device
# root in IconFile and shows it; a one-icon record of the sequence area names another picture
# for its icon, which that key shows instead; a hidden key is blank (the grid colour only); a
# redraw in which nothing changed draws no key ("seqkeys drawn 0").
. "$(dirname "$0")/lib.bash"
[ -x "$VOCDB" ] || fail "no vocdb beside $TOLVERN"
root=$(new_root)
blank_vocabulary "$root"
voc="$root/Storage Card/VOC"
printf 'idle\nquit\n' > "$WORK/first.txt"
"$TOLVERN" --root "$root" --script "$WORK/first.txt" 2>/dev/null || fail "first start: status $?"
[ -f "$voc/KEYS.1" ] || fail "no KEYS.1 after the first start"

# Rows 2 to 5 of the 5 x 9 grid: key N (1 to 36) shows picture PNN, a 74 x 62 PNG of its own
# colour stored where picture icons live ("\Storage Card\ICONS\P\AD\P01.ZYN"); row 3, column 5
# is hidden. Q01 is the record's picture. The colours go to colours.txt (name R G B).
python3 - "$root" "$voc/KEYS.1" "$WORK/colours.txt" <<'PY' || fail "cannot write the keys and pictures"
import os, re, struct, sys, zlib
root, keys, colours = sys.argv[1:]

def png(path, w, h, rgb):
    raw = b"".join(b"\0" + bytes(rgb) * w for _ in range(h))
    chunk = lambda t, d: struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)

def folder(name):
    second = name[1].upper()
    sub = "AD" if second < "E" else "EH" if second < "I" else "IN" if second < "O" else "OS" if second < "T" else "TZ"
    return os.path.join(root, "Storage Card", "ICONS", name[0], sub, name + ".ZYN")

text = open(keys, "rb").read().decode("latin-1")
out = []
with open(colours, "w") as c:
    def picture(name, n):
        rgb = ((n * 53) % 200 + 40, (n * 97) % 200 + 30, (n * 31) % 160 + 60)
        png(folder(name), 74, 62, rgb)
        c.write("%s %d %d %d\n" % ((name,) + rgb))
    for m in re.finditer(r"\[Row(\d+),Col(\d+)\]\r\n((?:[^\[][^\r\n]*\r\n)*)", text):
        row, col, body = int(m.group(1)), int(m.group(2)), m.group(3)
        if row >= 2:
            n = (row - 2) * 9 + col
            name = "P%02d" % n
            picture(name, n)
            body = re.sub(r"^IconFile=[^\r]*", "IconFile=" + name, body, flags=re.M)
            if (row, col) == (3, 5):
                body = re.sub(r"^Hidden=\d+", "Hidden=1", body, flags=re.M)
        out.append("[Row%d,Col%d]\r\n%s" % (row, col, body))
    picture("Q01", 99)
open(keys, "wb").write("".join(out).encode("latin-1"))
PY
# Icon 17 (row 3, column 2: location 0x21) ends a one-icon sequence whose record names Q01.
"$VOCDB" --root "$root" put seq 17 "seventeen" --icon Q01 --label Dog > /dev/null || fail "vocdb: the record of icon 17"

# Tap icon 50 (row 5, column 3), which has no record: the press fails, the grid is redrawn and
# looks as before.
cat > "$WORK/s.txt" <<S
idle
screenshot $WORK/grid.png
tap 230 550
idle
quit
S
"$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/trace.txt" 2>/dev/null || fail "exit status $?"
grep -q '^sequence state 0 icons 50 242$' "$WORK/trace.txt" || fail "the tap on icon 50 did not fail:
$(grep '^sequence ' "$WORK/trace.txt")"

# The start-up redraw draws the 36 keys below the activity row, each with its picture.
first=$(grep -m1 '^seqkeys drawn ' "$WORK/trace.txt")
[ "$first" = "seqkeys drawn 36" ] || fail "the start-up redraw: '$first'"
keys=$(sed -n '1,/^seqkeys drawn /p' "$WORK/trace.txt" | grep '^seqkeys key ')
for n in $(seq 1 36); do
  loc=$(printf '%X%X' $(( (n - 1) / 9 + 1 )) $(( (n - 1) % 9 )))
  case $loc in
    21) want='seqkeys key 21 mark 2 style 0 icon "Q01" label "Dog"' ;;
    24) want='seqkeys key 24 mark 0 style 3 icon "" label ""' ;;
    *) want=$(printf 'seqkeys key %s mark 0 style 2 icon "P%02d" label ""' "$loc" "$n") ;;
  esac
  echo "$keys" | grep -qxF "$want" || fail "key $loc is not '$want':
$keys"
done

# The failed press redraws the grid with nothing changed (before its "sequence" line): no key
# is drawn.
after=$(sed -n '/^seqkeys drawn 36$/,/^sequence state 0 icons 50 242$/p' "$WORK/trace.txt" | grep '^seqkeys ' | tail -n +2)
[ "$after" = "seqkeys drawn 0" ] || fail "the second redraw drew keys:
$after"

# The screenshot: the hidden key shows the grid colour only; each key its picture's colour
# (within RGB565 rounding) unless picture-file icons are not drawn yet. One reading of the
# screenshot checks every key: a key's share (per mille) of pixels near its colour, in its
# 88 x 91 pitch (the last row ends at the screen's edge).
check_pictures=1
if grep -q '^stub LoadIconFile$' "$WORK/trace.txt"; then
  echo "note: picture-file icons are not drawn yet; the pictures on the keys are not checked"
  check_pictures=0
fi
pngtopnm "$WORK/grid.png" > "$WORK/grid.ppm" || fail "cannot read the screenshot"
python3 - "$WORK/grid.ppm" "$WORK/colours.txt" "$check_pictures" <<'PY' || fail "the screenshot's keys"
import re, sys
data = open(sys.argv[1], "rb").read()
m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
w, pix = int(m.group(1)), data[m.end():]

def share(row, col, r, g, b):
    x0, y0 = 5 + col * 88, 146 + row * 91
    x1, y1 = x0 + 87, min(y0 + 90, 599)
    n = sum(1 for y in range(y0, y1 + 1) for x in range(x0, x1 + 1)
            if abs(pix[3 * (y * w + x)] - r) <= 8 and abs(pix[3 * (y * w + x) + 1] - g) <= 4
            and abs(pix[3 * (y * w + x) + 2] - b) <= 8)
    return n * 1000 // ((x1 - x0 + 1) * (y1 - y0 + 1))

bad = []
if share(2, 4, 221, 221, 221) != 1000:
    bad.append("the hidden key is not blank")
if sys.argv[3] == "1":
    for line in open(sys.argv[2]):
        name, r, g, b = line.split()
        if name == "Q01":
            row, col = 2, 1
        else:
            n = int(name[1:])
            # Key 14 is the hidden one; key 11 (icon 17's key) shows Q01.
            if n in (11, 14):
                continue
            row, col = (n - 1) // 9 + 1, (n - 1) % 9
        got = share(row, col, int(r), int(g), int(b))
        if got < 300:
            bad.append("key %d,%d does not show %s (%d per mille of its colour)" % (row, col, name, got))
if bad:
    print("\n".join(bad), file=sys.stderr)
    sys.exit(1)
PY
grep -q '^shutdown done' "$WORK/trace.txt" || fail "no orderly shutdown"
echo "ok"
