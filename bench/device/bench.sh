#!/usr/bin/env bash
# Device-service benchmarks, run by hand after a build:
#   bench/device/bench.sh [SECONDS]
# 1. Idle CPU: the program on the real clock (headless, no script) after start-up, its CPU time
#    over SECONDS (default 20) as a share of one core; the target is under 1 %.
# 2. OS image update: a 16 MB image made with Python's gzip, the program's start with the update
#    (to its restart) less a start without one, beside `gzip -dc` of the same file; the target
#    is within 3 times.
set -euo pipefail
cd "$(dirname "$0")/../.."
TOLVERN=build/tolvern
[ -x "$TOLVERN" ] || { echo "build first: $TOLVERN is missing" >&2; exit 2; }
seconds=${1:-20}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# ---- 1. idle CPU
root="$work/idle"
mkdir -p "$root"
cp -r build/image/. "$root/"
"$TOLVERN" --headless --root "$root" 2>/dev/null &
pid=$!
sleep 8   # start-up
# CPU nanoseconds of all the program's threads (schedstat counts exactly; the tick counts of
# /proc/PID/stat miss short wake-ups).
cpu() { cat /proc/"$pid"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f", s }'; }
c0=$(cpu)
t0=$(date +%s.%N)
sleep "$seconds"
c1=$(cpu)
t1=$(date +%s.%N)
kill -TERM "$pid"
wait "$pid" || true
awk -v c0="$c0" -v c1="$c1" -v t0="$t0" -v t1="$t1" \
  'BEGIN { p = 100 * (c1 - c0) / 1e9 / (t1 - t0); printf "idle cpu %.2f %% of a core over %.0f s (target < 1 %%): %s\n", p, t1 - t0, p < 1 ? "ok" : "OVER" }'

# ---- 2. a 16 MB image update
root="$work/update"
mkdir -p "$root"
cp -r build/image/. "$root/"
printf 'idle\nquit\n' > "$work/s.txt"
"$TOLVERN" --root "$root" --script "$work/s.txt" 2>/dev/null   # the first start fills the root and the flash
mkdir -p "$root/Storage Card/UPDATE"
python3 - "$root/Storage Card/UPDATE/NK-TL2.GZ" <<'PY'
import gzip, random, struct, sys
random.seed(1)
size, chunk = 16 << 20, 64 << 10
start = 0x90040000
out = [b"B000FF\n", struct.pack("<II", start, size)]
# Partly compressible data, as code is: random words from a small vocabulary.
words = [bytes(random.randrange(256) for _ in range(4)) for _ in range(512)]
for off in range(0, size, chunk):
    data = b"".join(random.choice(words) for _ in range(chunk // 4))
    out.append(struct.pack("<III", start + off, len(data), sum(data) & 0xFFFFFFFF) + data)
out.append(struct.pack("<III", 0, 0, 0))
with open(sys.argv[1], "wb") as f:
    f.write(gzip.compress(b"".join(out)))
PY
printf '0A3' > "$root/Storage Card/UPDATE/version"
image="$root/Storage Card/UPDATE/NK-TL2.GZ"
now() { date +%s.%N; }
g0=$(now); gzip -dc "$image" > /dev/null; g1=$(now)
u0=$(now); status=0; "$TOLVERN" --root "$root" --script "$work/s.txt" 2>/dev/null || status=$?; u1=$(now)
[ "$status" = 75 ] || { echo "the update did not restart the device (status $status)" >&2; exit 1; }
p0=$(now); "$TOLVERN" --root "$root" --script "$work/s.txt" 2>/dev/null; p1=$(now)
awk -v g="$(echo "$g1 - $g0" | bc)" -v u="$(echo "$u1 - $u0" | bc)" -v p="$(echo "$p1 - $p0" | bc)" \
  'BEGIN { d = u - p; printf "16 MB update %.2f s (start with update %.2f s less plain start %.2f s), gzip -dc %.2f s: %.1f times (target <= 3): %s\n", d, u, p, g, d / g, d <= 3 * g ? "ok" : "OVER" }'
