#!/usr/bin/env bash
# Learned infrared devices on the board model: IR-SETUP-MENU adds the device "TV" and, at once,
# its function "POWER" learned from an NEC frame waiting in ROOT/IR/in; the record {2, 0}
# holds the name and the code; Test Signal, a key holding IR(TV,POWER) and the remote screen's
# POWER button each send a signal whose NEC reading is the frame that was learned. The remote
# queues five commands at most.
. "$(dirname "$0")/lib.bash"
root=$(page4_root) || exit 1
put() { "$VOCDB" --root "$root" put "$@" > /dev/null || fail "vocdb put $*"; }
# The image names the built-in devices 0 and 1, so "TV" becomes device 2.
"$VOCDB" --root "$root" get ir 254,1 > /dev/null || fail "the image has no built-in device 1"
# Function keys on page 4: IR-SETUP-MENU and IR(2, 0).
put page x:040000 --hex A440 --label Setup
put page x:040001 --hex A6410301 --label Power
put page x:040002 --hex A4CC --label Remote

# An NEC frame (address 0x20, command 0x0C) from the published timings.
nec() {
  local a=$1 c=$2 b i
  echo "carrier 38000"
  echo "pulse 9000"; echo "space 4500"
  for b in $a $((a ^ 255)) $c $((c ^ 255)); do
    for i in 0 1 2 3 4 5 6 7; do
      echo "pulse 560"
      if (( (b >> i) & 1 )); then echo "space 1690"; else echo "space 560"; fi
    done
  done
  echo "pulse 560"
}
mkdir -p "$root/IR/in"
nec 32 12 > "$root/IR/in/power.txt"

# Keys are 88 x 91 from (5, 146): (1,0) Add A Device, (4,3) Test Signal, (4,8) OK.
cat > "$WORK/s.txt" <<S
idle
tap 46 190
idle
screenshot ${SHOTS:-$WORK}/setup.png
tap 46 281
idle
type tv
key Return
idle
type power
key Return
idle
wait 3000
idle
screenshot ${SHOTS:-$WORK}/functions.png
tap 310 555
idle
wait 1000
idle
tap 750 555
idle
tap 750 555
idle
tap 134 190
idle
wait 1000
idle
tap 221 190
idle
screenshot ${SHOTS:-$WORK}/remote.png
tap 397 190
tap 397 190
tap 397 190
tap 397 190
tap 397 190
tap 397 190
idle
tap 750 555
idle
wait 5000
idle
tap 662 555
idle
quit
S
"$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/trace.txt" 2>"$WORK/err.txt" || fail "exit status $? $(tail -3 "$WORK/err.txt")"
grep -q 'menu open 1008' "$WORK/trace.txt" || fail "no IR SETUP MENU"
grep -q '^ir device 2 "TV" added' "$WORK/trace.txt" || fail "no device TV: $(grep '^ir ' "$WORK/trace.txt")"
grep -q '^ir learned 2,0 "POWER"' "$WORK/trace.txt" || fail "POWER not learned: $(grep '^ir ' "$WORK/trace.txt")"
"$VOCDB" --root "$root" get ir 254,2 > "$WORK/dev.txt" || fail "no record {254, 2}"
"$VOCDB" --root "$root" get ir 2,0 > "$WORK/fn.txt" || fail "no record {2, 0}"
grep -q 'message=5456$' "$WORK/dev.txt" || fail "device record: $(cat "$WORK/dev.txt")"
grep -q 'message=504F5745520000000100' "$WORK/fn.txt" || fail "function record: $(cat "$WORK/fn.txt")"
[ "$(grep -c '^ir remote queued 2,0$' "$WORK/trace.txt")" = 5 ] || fail "not queued five times: $(grep '^ir ' "$WORK/trace.txt")"
sed -n '/^ir remote queued/,$p' "$WORK/trace.txt" | grep -q '^tone rasp' || fail "a sixth command was not refused"
[ "$(grep -c "^ir send 2,0 sent" "$WORK/trace.txt")" = 7 ] || fail "not sent 7 times: $(grep '^ir ' "$WORK/trace.txt")"
n=0
for f in "$root"/IR/out/*.txt; do
  [ -f "$f" ] || continue
  n=$((n + 1))
  python3 - "$f" <<'P' || fail "$f does not read as the learned frame"
import sys
d = []
for line in open(sys.argv[1]):
    w = line.split()
    if len(w) == 2 and w[0] in ("pulse", "space"):
        d.append(int(w[1]))
assert len(d) >= 67 and 8000 < d[0] < 10000 and 4000 < d[1] < 5000, d[:4]
b = [0, 0, 0, 0]
for bit in range(32):
    assert 400 < d[2 + 2 * bit] < 700
    if d[3 + 2 * bit] > 1120:
        b[bit // 8] |= 1 << (bit % 8)
assert (b[0], b[2]) == (0x20, 0x0C) and b[0] ^ b[1] == 255 and b[2] ^ b[3] == 255, b
P
done
[ "$n" = 7 ] || fail "$n signal files sent"
echo "ok"
