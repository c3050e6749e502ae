#!/usr/bin/env bash
# Idle CPU while Auto scanning steps (run by hand after a build): the program on the real clock
# in its window (on $DISPLAY when it is set, else on an Xvfb display of its own), default image,
# one switch, Auto Row/Column, ten rescans (a minute of stepping). Its CPU time (every thread,
# from schedstat) over SECONDS (default 20) as a share of one core, first while it waits with
# scanning stopped, then while the scan steps after a press of the window's switch key "1"; the
# target while scanning is under 2 % of a core. The threads that cost the most are listed for
# each measure.
#   bench/scan/idle_cpu.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/../.."
TOLVERN=${BUILD:-build}/tolvern
[ -x "$TOLVERN" ] || { echo "build first: $TOLVERN is missing" >&2; exit 2; }
command -v xdotool > /dev/null || { echo "xdotool is needed to press the switch key" >&2; exit 2; }
seconds=${1:-20}
work=$(mktemp -d)
pid="" xvfb=""
cleanup() {
  [ -n "$pid" ] && kill -TERM "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
  command -v Xvfb > /dev/null || { echo "no DISPLAY and no Xvfb" >&2; exit 2; }
  for n in $(seq 90 120); do
    [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp > /dev/null 2>&1 &
    xvfb=$!
    for _ in $(seq 1 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.05; done
    if [ -e "/tmp/.X11-unix/X$n" ]; then export DISPLAY=":$n"; break; fi
    kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; xvfb=""
  done
  [ -n "${DISPLAY:-}" ] || { echo "no display could be started" >&2; exit 2; }
fi

root="$work/root"
mkdir -p "$root"
cp -r "${BUILD:-build}/image/." "$root/"
printf 'idle\nquit\n' > "$work/first.txt"
"$TOLVERN" --root "$root" --script "$work/first.txt" 2>/dev/null
sed -i -e '0,/^SelTech=0\r$/s//SelTech=1\r/' -e '0,/^AutoRestart=1\r$/s//AutoRestart=0\r/' \
  -e '0,/^Rescans=[0-9]*\r$/s//Rescans=10\r/' -e '0,/^ScanType=[0-9]*\r$/s//ScanType=0\r/' \
  "$root/Storage Card/VOC/SETTINGS.1"

"$TOLVERN" --root "$root" --trace "$work/trace.txt" 2>/dev/null &
pid=$!
for _ in $(seq 1 200); do grep -aq '^logic ready' "$work/trace.txt" 2>/dev/null && break; sleep 0.1; done
sleep 3   # the first pictures and the start-up's last work
window=$(xdotool search --pid "$pid" 2>/dev/null | head -1)
[ -n "$window" ] || { echo "the program's window was not found on $DISPLAY" >&2; exit 1; }

snap() { for t in /proc/"$pid"/task/*; do echo "$(basename "$t") $(tr ' ' _ < "$t/comm") $(cut -d' ' -f1,3 "$t/schedstat")"; done | sort; }
measure() {   # LABEL: the share of a core over $seconds, and the three costliest threads
  local t0 t1
  snap > "$work/s0"; t0=$(date +%s.%N)
  sleep "$seconds"
  snap > "$work/s1"; t1=$(date +%s.%N)
  join "$work/s0" "$work/s1" | awk -v label="$1" -v dt="$(echo "$t1 - $t0" | bc)" '
    { ns = $6 - $3; total += ns; line[NR] = sprintf("  thread %s %-16s %6.2f %% %5.0f wake-ups/s", $1, $2, 100 * ns / 1e9 / dt, ($7 - $4) / dt); cost[NR] = ns }
    END {
      printf "%s: %.2f %% of a core over %.0f s\n", label, 100 * total / 1e9 / dt, dt
      for (k = 0; k < 3; k++) { best = 0; for (i in cost) if (!best || cost[i] > cost[best]) best = i; if (best) { print line[best]; delete cost[best] } }
    }'
}

measure "waiting, scanning stopped"
xdotool keydown --window "$window" 1; sleep 0.3; xdotool keyup --window "$window" 1
sleep 1
grep -aq '^scan start one-switch' "$work/trace.txt" || { echo "no one-switch scanning" >&2; exit 1; }
steps0=$(grep -ac '^led 1 ' "$work/trace.txt")
measure "Auto scanning (target < 2 %)"
steps=$(( $(grep -ac '^led 1 ' "$work/trace.txt") - steps0 ))
grep -aq '^scan stop' "$work/trace.txt" && echo "warning: the scan ended during the measure" >&2
echo "  $steps row steps during the measure"
