#!/usr/bin/env bash
# The soft key pad: F9 in the logic loop opens it over the dimmed screen (every pixel outside
# the pad is (p >> 2) & 0x39E7 of the screen before), Esc closes it and the screen comes back
# pixel for pixel; opened again it looks the same; a tap on a user key of the pad chooses that
# key; a tap on the dimmed screen closes the pad with no key. User key 1 shows its own icon,
# not the one of the grid key under it, and the Tools key's picture stands on the key's
# colour where it is transparent, without the Tools key's icon showing through.
. "$(dirname "$0")/lib.bash"
command -v pngtopnm >/dev/null || { echo "skipped: pngtopnm is not installed"; exit 0; }
root=$(new_root)
"$VOCDB" --root "$root" put seq x:EFE8 hi --icon ABACUS --label Abacus > /dev/null || fail "vocdb: user key 1"
cat > "$WORK/s.txt" <<SCRIPT
idle
screenshot $WORK/before.png
key F9
wait 500
idle
screenshot $WORK/pad.png
key Escape
idle
screenshot $WORK/after.png
key F9
wait 500
idle
screenshot $WORK/pad2.png
tap 40 250
idle
screenshot $WORK/chosen.png
key F9
wait 500
idle
tap 500 300
idle
screenshot $WORK/after2.png
quit
SCRIPT
"$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/trace.txt" 2> "$WORK/err.txt" \
  || fail "exit status $?: $(cat "$WORK/err.txt")"
! grep -q '^assert\|^report' "$WORK/trace.txt" || fail "$(grep '^assert\|^report' "$WORK/trace.txt")"
got=$(grep -E '^softkeys (open|closed|key)' "$WORK/trace.txt" | tr '\n' ' ')
want="softkeys open softkeys closed softkeys open softkeys key 232 softkeys open softkeys closed "
[ "$got" = "$want" ] || fail "pad: got: $got"
# The key the pad chose is the logic loop's input.
grep -q '^input 0x00E8' "$WORK/trace.txt" || fail "user key 1 did not reach the logic loop"

for f in before pad pad2 after chosen after2; do pngtopnm "$WORK/$f.png" > "$WORK/$f.ppm" || fail "cannot read $f.png"; done
pngtopnm -alpha "$root/Storage Card/System/ToolsKey.png" > "$WORK/tools_alpha.pgm" || fail "cannot read ToolsKey.png"
python3 - "$WORK" <<'PY' || fail "screens"
import re, sys
def load(name):
    data = open(f"{sys.argv[1]}/{name}.ppm", "rb").read()
    m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
    w, h, pix = int(m.group(1)), int(m.group(2)), data[m.end():]
    # Back to the RGB565 words the screen holds (the screenshot widens each channel).
    return w, h, [((pix[i] >> 3) << 11) | ((pix[i + 1] >> 2) << 5) | (pix[i + 2] >> 3) for i in range(0, 3 * w * h, 3)]
w, h, before = load("before")
_, _, pad = load("pad")
# The caret of the empty message window blinks at (5, 2): it is stopped while the pad is up,
# so the bar may be in one screenshot and not in another.
def caret(i):
    return 5 <= i % w < 10 and 2 <= i // w < 30
bad = [(i % w, i // w) for i in range(w * h)
       if not (i % w < 109 and 130 <= i // w < 526) and not caret(i) and pad[i] != (before[i] >> 2) & 0x39E7]
if bad:
    sys.exit(f"{len(bad)} pixels outside the pad are not dimmed, first at {bad[0]}")
inside = sum(pad[y * w + x] != (before[y * w + x] >> 2) & 0x39E7 for y in range(130, 526) for x in range(109))
if inside < 109 * 396 // 2:
    sys.exit("the pad is not drawn")
# After the pad chose user key 1 (CHOOSE-ACTIVITY: the activity row shows the choice), the
# screen the next opening dims is that one.
for name, was in (("after", "before"), ("after2", "chosen")):
    _, _, again = load(name)
    _, _, then = load(was)
    diff = [(i % w, i // w) for i in range(w * h) if again[i] != then[i] and not caret(i)]
    if diff:
        sys.exit(f"{name}: {len(diff)} pixels differ from the screen before the pad, first at {diff[0]}")
_, _, pad2 = load("pad2")
diff = [(i % w, i // w) for i in range(w * h) if pad2[i] != pad[i] and not caret(i)]
if diff:
    sys.exit(f"the pad opened again: {len(diff)} pixels differ from its first opening, first at {diff[0]}")
# The icons of the pad's keys (key type 1, label on top: the icon 3 right and 16 down of the
# key's corner, 74 x 62): user key 1 lies over the grid key at row 1, column 0.
def icon(screen, top):
    return [screen[y * w + x] for y in range(top, top + 62) for x in range(8, 8 + 74)]
same = sum(a == b for a, b in zip(icon(pad, 253), icon(before, 253)))
if same > 74 * 62 // 2:
    sys.exit(f"user key 1 shows the grid key's icon under it ({same} pixels the same)")
data = open(f"{sys.argv[1]}/tools_alpha.pgm", "rb").read()
m = re.match(rb"P5\s+(\d+)\s+(\d+)\s+255\s", data)
aw, ah, alpha = int(m.group(1)), int(m.group(2)), data[m.end():]
key_colour = (0xFF >> 3) << 11 | (0xFF >> 2) << 5 | 0x66 >> 3   # 0x66FFFF, red in the low byte
clear = [(x, y) for y in range(ah) for x in range(aw) if alpha[y * aw + x] == 0]
wrong = [(x, y) for x, y in clear if pad[(162 + y) * w + 8 + x] != key_colour]
if not clear or wrong:
    sys.exit(f"{len(wrong)} of the Tools picture's {len(clear)} clear pixels do not show the key's colour, first at {wrong[:1]}")
PY
echo "ok"
