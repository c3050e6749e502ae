#!/usr/bin/env bash
# The default image's icon sets as a reviewer checks them with outside tools: icontool check
# passes; the names the program uses are in sets 0 and 1 at every size; every set-0 entry is a
# PNG that pngcheck passes at its size; set-1 entries wrapped in an 8-bit run-length BMP header
# with the display palette (built here from its description) decode in ImageMagick to exactly
# the pixels of icontool export. ICON_SAMPLE=all compares every set-1 entry (slow), else a
# spread of them.
. "$(dirname "$0")/lib.bash"
ICONTOOL="$(dirname "$TOLVERN")/icontool"
[ -x "$ICONTOOL" ] || fail "no icontool beside $TOLVERN"
for t in pngcheck compare; do command -v $t >/dev/null || { echo "skip: no $t"; exit 0; }; done
"$ICONTOOL" --root "$IMAGE" check > "$WORK/check.txt" 2>&1 || fail "icontool check: $(tail -5 "$WORK/check.txt")"

python3 - "$IMAGE/Storage Card/ICONS" "$WORK" "${ICON_SAMPLE:-}" <<'PY' || fail "the set files"
import os, struct, sys
icons, work, sample = sys.argv[1:]
required = ("fastfwrd DEPSEQ INV1S18L RETURN BACKSPC SPACE SHIFT TAB DELETE ESCAPE SMUP SMU&R SMRIGHT "
            "SMD&R SMDOWN SMD&L SMLEFT SMU&L LRGUP LRGU&R1 LRGU&R2 LRGU&R3 LRGRIGHT LRGD&R1 LRGD&R3 "
            "LRGD&R2 LRGDOWN LRGD&L3 LRGD&L2 LRGD&L1 LRGLEFT LRGU&L3 LRGU&L1 LRGU&L2 ULEFT UCENTER URIGHT "
            "MLEFT CENTER MRIGHT LLEFT LCENTER LRIGHT DOWN1 DOWN3 LEFT1 RIGHT1 UP1 COMPMENU NUDGEL NUDGER "
            "BTTNDOWN BTTNUP CLICK DBLCLICK RTCLICK").split()
sizes = {0: (53, 44), 1: (74, 62), 2: (148, 124)}
files = {(0, 0): "HQ_ICONSS", (0, 1): "HQ_ICONSM", (0, 2): "HQ_ICONSL",
         (1, 0): "ICONSS", (1, 1): "ICONSM", (1, 2): "ICONSML"}
fold = lambda n: n.lower()
# The display palette (R, G, B).
levels = [0xFF, 0xCC, 0x99, 0x66, 0x33, 0x00]
ramp = [0xEE, 0xDD, 0xBB, 0xAA, 0x88, 0x77, 0x55, 0x44, 0x22, 0x11]
pal = [(0, 0, 0)]
pal += [(r, g, b) for r in levels for g in levels for b in levels][1:-1]
pal += [(v, 0, 0) for v in ramp] + [(0, v, 0) for v in ramp] + [(0, 0, v) for v in ramp]
pal += [(0xF0, 0xFF, 0xFF)] + [(v, v, v) for v in (0xDD, 0xBB, 0xAA, 0x88, 0x77, 0x55, 0x44, 0x22, 0x11)]
pal += [(0xFF, 0xFF, 0xFF)]
assert len(pal) == 256
palette = b"".join(bytes((b, g, r, 0)) for r, g, b in pal)
pngs, bmps = [], []
for (s, z), base in sorted(files.items()):
    tbl = open(os.path.join(icons, base + ".tbl"), "rb").read()
    zyn = open(os.path.join(icons, base + ".zyn"), "rb").read()
    names = set()
    recs = [tbl[i:i + 18] for i in range(0, len(tbl) - 17, 18)]
    for k, rec in enumerate(recs):
        name = rec[:9].split(b"\0")[0].decode("latin-1")
        zy, off, length = rec[9], struct.unpack_from("<I", rec, 10)[0], struct.unpack_from("<I", rec, 14)[0]
        names.add(fold(name))
        data = zyn[off:off + length]
        if len(data) != length:
            sys.exit("%s: %s runs past the data file" % (base, name))
        safe = name.replace("&", "_and_") + "_%d" % k
        if s == 0:
            if zy or data[:8] != b"\x89PNG\r\n\x1a\n":
                sys.exit("%s: %s is not a PNG entry" % (base, name))
            p = os.path.join(work, "png", "%d_%s.png" % (z, safe))
            os.makedirs(os.path.dirname(p), exist_ok=True)
            open(p, "wb").write(data)
            pngs.append("%s %d %d" % ((p,) + sizes[z]))
        elif sample == "all" or k % 149 == 0 or name in required[:4]:
            if not zy or data[:2] != b"ZY":
                sys.exit("%s: %s is not in the device format" % (base, name))
            w, h, n = struct.unpack_from("<III", data, 6)
            if (w, h) != sizes[z] or 18 + n > len(data):
                sys.exit("%s: %s has the header %d x %d, %d bytes" % (base, name, w, h, n))
            bmp = (b"BM" + struct.pack("<IHHI", 1078 + n, 0, 0, 1078) +
                   struct.pack("<IiiHHIIiiII", 40, w, h, 1, 8, 1, n, 0, 0, 256, 256) + palette + data[18:18 + n])
            p = os.path.join(work, "bmp", "%d_%s.bmp" % (z, safe))
            os.makedirs(os.path.dirname(p), exist_ok=True)
            open(p, "wb").write(bmp)
            bmps.append("%s %d %s" % (p, z, name))
    missing = [r for r in required if fold(r) not in names]
    if missing or "texticon" in names:
        sys.exit("%s: missing %s%s" % (base, " ".join(missing), " and holds TEXTICON" if "texticon" in names else ""))
open(os.path.join(work, "pngs.txt"), "w").write("\n".join(pngs) + "\n")
open(os.path.join(work, "bmps.txt"), "w").write("\n".join(bmps) + "\n")
PY

# Every set-0 entry: pngcheck passes it and names its size.
cut -d' ' -f1 "$WORK/pngs.txt" | xargs pngcheck > "$WORK/pngcheck.txt" 2>&1 || fail "pngcheck: $(grep -v '^OK' "$WORK/pngcheck.txt" | head -5)"
python3 - "$WORK/pngs.txt" "$WORK/pngcheck.txt" <<'PY' || fail "pngcheck's sizes"
import sys
want = dict((p, (w, h)) for p, w, h in (l.split() for l in open(sys.argv[1]) if l.strip()))
seen = {}
for line in open(sys.argv[2]):
    if line.startswith("OK: "):
        path, rest = line[4:].split(" (", 1)
        seen[path] = tuple(rest.split(",", 1)[0].split("x"))
bad = [p for p in want if seen.get(p) != want[p]]
if bad:
    sys.exit("not passed at their sizes: %s" % " ".join(bad[:5]))
PY

# Set-1 entries: ImageMagick's reading of the BMP equals icontool's export.
n=0
while read -r bmp size name; do
  "$ICONTOOL" --root "$IMAGE" export "$name" "$WORK/x.png" --set 1 --size "$size" --exact >/dev/null 2>&1 \
    || fail "icontool export $name --size $size"
  ae=$(compare -metric AE "$bmp" "$WORK/x.png" null: 2>&1) || true
  [ "$ae" = 0 ] || fail "$name at size $size: ImageMagick's BMP differs from the export in $ae pixels"
  n=$((n + 1))
done < "$WORK/bmps.txt"
[ "$n" -ge 24 ] || fail "only $n set-1 entries compared"
echo "ok ($(wc -l < "$WORK/pngs.txt") PNG entries, $n BMP entries)"
