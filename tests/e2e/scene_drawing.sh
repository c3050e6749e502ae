#!/usr/bin/env bash
# A page's visual scene in page mode: a flat red picture over rows 1 to 2 and columns 1 to 3 of a
# 5 x 9 page. Opaque it replaces the keys there; at transparency 30 every pixel inside is 179/255
# of the opaque picture's plus 76/255 of the page without a scene, and every pixel outside is as
# without a scene. A key under the picture still says its message when tapped.
. "$(dirname "$0")/lib.bash"
root=$(page4_root) || exit 1
put() { "$VOCDB" --root "$root" put page "$@" > /dev/null || fail "vocdb put $*"; }
command -v ppmmake > /dev/null && command -v cjpeg > /dev/null || fail "ppmmake and cjpeg are needed"
mkdir -p "$root/Storage Card/SCENES"
ppmmake rgb:ff/00/00 320 200 | cjpeg -quality 95 > "$root/Storage Card/SCENES/RED.ZYN" || fail "making the picture"
put x:040000 "outside " --label Out
put x:040012 "covered " --label Cov
put x:040023 "corner " --label Corner
# The scene record: version 1, "RED", rows 1 to 2, columns 1 to 3, then the transparency.
scene() { put x:D00400 --hex "01005245440000000000000001000000010000000200000003000000${1}000000" --mark-b; }

shot() {
  printf 'idle\nscreenshot %s\n%squit\n' "$WORK/$1.png" "${2:-}" > "$WORK/$1.txt"
  "$TOLVERN" --root "$root" --script "$WORK/$1.txt" --trace "$WORK/$1.trace" 2> "$WORK/$1.err" \
    || fail "$1: exit status $?"
  ! grep -q '^assert\|^report' "$WORK/$1.trace" || fail "$1: $(grep '^assert\|^report' "$WORK/$1.trace")"
}
shot plain
scene 00
shot opaque
grep -q '^scene draw "RED" 93,237 263x181 transparency 0$' "$WORK/opaque.trace" \
  || fail "opaque: $(grep '^scene' "$WORK/opaque.trace")"
scene 1E
# The key at row 1, column 2 lies under the picture.
shot blended "tap $((5 + 2 * 88 + 44)) $((146 + 91 + 45))
idle
"
grep -q '^scene draw "RED" 93,237 263x181 transparency 30$' "$WORK/blended.trace" \
  || fail "blended: $(grep '^scene' "$WORK/blended.trace")"
last=$(grep '^editor workspace' "$WORK/blended.trace" | tail -1)
echo "$last" | grep -q 'text "covered "$' || fail "the tap on the covered key: $last"

for f in plain opaque blended; do pngtopnm "$WORK/$f.png" > "$WORK/$f.ppm" || fail "reading $f.png"; done
python3 - "$WORK/plain.ppm" "$WORK/opaque.ppm" "$WORK/blended.ppm" <<'PY' || fail "the blended pixels"
import re, sys
def load(path):
    data = open(path, "rb").read()
    m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
    return int(m.group(1)), data[m.end():]
w, plain = load(sys.argv[1])
_, opaque = load(sys.argv[2])
_, blended = load(sys.argv[3])
# The blend works on the screen's 5-6-5 channels with the alpha in steps of 4: a channel may be
# off by up to 16, and on average by little.
inside = outside = 0
error = 0.0
for y in range(146, 600):
    for x in range(w):
        i = 3 * (y * w + x)
        if 93 <= x <= 355 and 237 <= y <= 417:
            for c in range(3):
                want = (179 * opaque[i + c] + 76 * plain[i + c]) / 255
                error += abs(blended[i + c] - want)
                if abs(blended[i + c] - want) > 16:
                    sys.exit(f"({x},{y}) channel {c}: {blended[i + c]}, want {want:.1f}")
            inside += 1
        elif blended[i:i + 3] != plain[i:i + 3]:
            sys.exit(f"({x},{y}) outside the scene changed: {plain[i:i + 3].hex()} -> {blended[i:i + 3].hex()}")
        else:
            outside += 1
if error / (3 * inside) > 5:
    sys.exit(f"the blended pixels are off by {error / (3 * inside):.1f} on average")
# The opaque picture is red where it lies.
i = 3 * (300 * w + 200)
if not (opaque[i] > 230 and opaque[i + 1] < 30 and opaque[i + 2] < 30):
    sys.exit(f"the opaque scene at (200,300) is {opaque[i:i + 3].hex()}")
print(f"{inside} pixels blended (off by {error / (3 * inside):.2f} on average), {outside} unchanged")
PY
echo "ok"
