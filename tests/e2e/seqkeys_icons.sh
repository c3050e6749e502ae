#!/usr/bin/env bash
# Communication mode shows the default image's icons on their keys: each key of KEYS.1 names a
# set icon in IconFile, a one-icon record of the sequence area names another icon for its icon,
# and one key is hidden. The screenshot holds, on every key, the picture icontool exports for
# that name at the key's icon size (74 x 62), within RGB565 rounding; the hidden key is blank;
# a redraw with nothing changed draws no key.
. "$(dirname "$0")/lib.bash"
ICONTOOL="$(dirname "$TOLVERN")/icontool"
[ -x "$VOCDB" ] && [ -x "$ICONTOOL" ] || fail "no vocdb or icontool beside $TOLVERN"
command -v convert >/dev/null && command -v pngtopnm >/dev/null || { echo "skip: no ImageMagick or netpbm"; exit 0; }
root=$(new_root)
blank_vocabulary "$root"
voc="$root/Storage Card/VOC"
printf 'idle\nquit\n' > "$WORK/first.txt"
"$TOLVERN" --root "$root" --script "$WORK/first.txt" 2>/dev/null || fail "first start: status $?"
[ -f "$voc/KEYS.1" ] || fail "no KEYS.1 after the first start"

# The key sections Row2 to Row5 of the 5 x 9 grid (below the activity row): key N (0 to 35)
# shows the icon of index record 40 N + 7; Row3,Col5 is hidden. names.txt: "ROW-1 COL-1 NAME"
# of each key shown, then the record's icon.
python3 - "$root/Storage Card/ICONS/ICONSM.tbl" "$voc/KEYS.1" "$WORK/names.txt" <<'PY' || fail "cannot write the keys"
import re, sys
tbl, keys, names_out = sys.argv[1:]
data = open(tbl, "rb").read()
names = [data[i:i + 9].split(b"\0")[0].decode("latin-1") for i in range(0, len(data) - 17, 18)]
text = open(keys, "rb").read().decode("latin-1")
out = []
with open(names_out, "w") as f:
    for m in re.finditer(r"\[Row(\d+),Col(\d+)\]\r\n((?:[^\[][^\r\n]*\r\n)*)", text):
        row, col, body = int(m.group(1)), int(m.group(2)), m.group(3)
        if row >= 2:
            n = (row - 2) * 9 + col
            name = names[(40 * n + 7) % len(names)]
            body = re.sub(r"^IconFile=[^\r]*", "IconFile=" + name, body, flags=re.M)
            if (row, col) == (3, 5):
                body = re.sub(r"^Hidden=\d+", "Hidden=1", body, flags=re.M)
            else:
                f.write("%d %d %s\n" % (row - 1, col - 1, name))
        out.append("[Row%d,Col%d]\r\n%s" % (row, col, body))
    f.write("%s\n" % names[5])   # the record's icon, last
open(keys, "wb").write("".join(out).encode("latin-1"))
PY
record_icon=$(tail -1 "$WORK/names.txt")
sed -i '$d' "$WORK/names.txt"
# Icon 17 (key section Row3,Col2) ends a one-icon sequence whose record names another icon.
"$VOCDB" --root "$root" put seq 17 "seventeen" --icon "$record_icon" --label Rec > /dev/null || fail "vocdb: the record"
sed -i "s/^2 1 .*/2 1 $record_icon/" "$WORK/names.txt"

cat > "$WORK/s.txt" <<S
idle
screenshot $WORK/grid.png
tap 230 550
idle
quit
S
"$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/trace.txt" 2>/dev/null || fail "exit status $?"
first=$(grep -m1 '^seqkeys drawn ' "$WORK/trace.txt")
[ "$first" = "seqkeys drawn 36" ] || fail "the start-up redraw: '$first'"
after=$(sed -n '/^seqkeys drawn 36$/,$p' "$WORK/trace.txt" | grep '^seqkeys ' | sed -n 2p)
[ "$after" = "seqkeys drawn 0" ] || fail "the redraw after a failed press drew keys: $after"

# Each key's export as raw RGBA.
while read -r row col name; do
  "$ICONTOOL" --root "$root" export "$name" "$WORK/e.png" --size 1 >/dev/null 2>&1 || fail "icontool export $name"
  convert "$WORK/e.png" -depth 8 "rgba:$WORK/e_${row}_${col}.rgba" || fail "convert $name"
done < "$WORK/names.txt"
pngtopnm "$WORK/grid.png" > "$WORK/grid.ppm"
python3 - "$WORK" <<'PY' || fail "the screenshot"
import re, sys
work = sys.argv[1]
data = open(work + "/grid.ppm", "rb").read()
m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
W, pix = int(m.group(1)), data[m.end():]
px = lambda x, y: pix[3 * (y * W + x):3 * (y * W + x) + 3]
def close(a, b):   # RGB565 rounding of the screen
    return abs(a[0] - b[0]) <= 8 and abs(a[1] - b[1]) <= 4 and abs(a[2] - b[2]) <= 8
failures = []
offset = None
for line in open(work + "/names.txt"):
    row, col, name = line.split()
    row, col = int(row), int(col)
    raw = open("%s/e_%d_%d.rgba" % (work, row, col), "rb").read()
    opaque = [(i % 74, i // 74, raw[4 * i:4 * i + 3]) for i in range(74 * 62) if raw[4 * i + 3] == 255]
    x0, y0 = 5 + col * 88, 146 + row * 91   # the key's 88 x 91 pitch
    def fits(dx, dy, pts):
        return all(0 <= y0 + dy + y < 600 and close(px(x0 + dx + x, y0 + dy + y), c) for x, y, c in pts)
    found = None
    tries = [offset] if offset else [(dx, dy) for dy in range(0, 91 - 61) for dx in range(0, 88 - 73)]
    for dx, dy in tries:
        if fits(dx, dy, opaque[::97]) and fits(dx, dy, opaque):
            found = (dx, dy)
            break
    if not found:
        failures.append("%d,%d %s" % (row, col, name))
    elif offset is None:
        offset = found
# The hidden key (section Row3,Col5) shows only the grid colour.
x0, y0 = 5 + 4 * 88, 146 + 2 * 91
colours = set(px(x, y) for y in range(y0 + 4, y0 + 87) for x in range(x0 + 4, x0 + 84))
if len(colours) != 1:
    failures.append("the hidden key is not blank (%d colours)" % len(colours))
if failures:
    sys.exit("keys without their icon: " + "; ".join(failures))
PY
grep -q '^shutdown done' "$WORK/trace.txt" || fail "no orderly shutdown"
echo "ok"
