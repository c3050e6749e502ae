#!/usr/bin/env bash
# The window and the sound: --wav records what is played in the window as it does headless
# (what the sound card takes, or, without a card, what the device plays), and the window's title
# says where the sound goes when the sound card does not play it: SDL's "dummy" driver plays to
# no one, and a driver SDL cannot start leaves no card at all. Each case taps "Yes" on the start
# screen, which says "Yes.", and closes the window. Needs Xvfb and xdotool (skipped without them).
. "$(dirname "$0")/lib.bash"
for tool in Xvfb xdotool; do
  command -v $tool >/dev/null || { echo "skipped: $tool is not installed (Debian packages xvfb, xdotool)"; exit 0; }
done
xvfb=
prog=
trap '[ -n "$prog" ] && kill -9 $prog 2>/dev/null; [ -n "$xvfb" ] && kill $xvfb 2>/dev/null; wait 2>/dev/null; rm -rf "$WORK"' EXIT
start_x
# The window's host libraries keep memory to the end of the process in the sanitizer build.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# wait_for TRACE LINE: waits up to a minute for the whole line in the trace.
wait_for() {
  for _ in $(seq 1 1200); do
    grep -qxF -- "$2" "$1" 2>/dev/null && return 0
    kill -0 $prog 2>/dev/null || fail "the program ended before \"$2\": $(tail -c 300 "$WORK/err.txt")"
    sleep 0.05
  done
  fail "no trace line \"$2\" (trace ends: $(tail -3 "$1" | tr '\n' '|'))"
}

# The loudest sample of a 16-bit WAV file (0 without samples).
loudest() {
  python3 -c '
import struct, sys, wave
w = wave.open(sys.argv[1])
data = w.readframes(w.getnframes())
print(max((abs(s) for s in struct.unpack("<%dh" % (len(data) // 2), data)), default=0))
' "$1"
}

root=$(new_root)
# Key clicks go into the WAV file too: without them the file holds only what the speech played.
no_key_clicks "$root"

# The cases: SDL's audio driver | --wav or not | the title | whether the file holds the speech.
while IFS='|' read -r driver wav title; do
  out="$WORK/$driver.wav"
  trace="$WORK/$driver-$wav.trace"
  args=(--root "$root" --trace "$trace")
  [ "$wav" = wav ] && args+=(--wav "$out")
  title=${title//FILE/$out}
  SDL_AUDIODRIVER=$driver SDL_RENDER_DRIVER=software "$TOLVERN" "${args[@]}" 2> "$WORK/err.txt" &
  prog=$!
  wait_for "$trace" "logic ready"
  win=
  for _ in $(seq 1 600); do
    win=$(timeout 10 xdotool search --onlyvisible --name '^Tolvern' 2>/dev/null | head -n 1)
    [ -n "$win" ] && break
    sleep 0.05
  done
  [ -n "$win" ] || fail "$driver: no window"
  wait_for "$trace" "host title \"$title\""
  shown=$(xdotool getwindowname "$win")
  [ "$shown" = "$title" ] || fail "$driver: the window's title is \"$shown\", not \"$title\""
  grep -q "no sound card" "$WORK/err.txt" || fail "$driver: no word of the missing card on standard error: $(cat "$WORK/err.txt")"
  # "Yes" at the top left of the grid, in the window at its first size (800 x 600).
  xdotool mousemove --window "$win" 45 187 click 1
  wait_for "$trace" 'speech put 0xA1 "Yes. "'
  # The end of the utterance: the engine's "done" mark reaches the main window.
  wait_for "$trace" "speech notify 2"
  kill -TERM $prog
  wait $prog
  status=$?
  prog=
  [ $status -eq 0 ] || fail "$driver: exit status $status: $(tail -c 300 "$WORK/err.txt")"
  if [ "$wav" = wav ]; then
    [ -s "$out" ] || fail "$driver: no WAV file"
    level=$(loudest "$out")
    [ "$level" -gt 1000 ] || fail "$driver: the WAV file holds no speech (loudest sample $level)"
  fi
done <<'CASES'
dummy|wav|Tolvern - no sound card: the sound goes only to FILE
no-such-driver|wav|Tolvern - no sound card: the sound goes only to FILE
dummy||Tolvern - no sound card: the sound goes nowhere
CASES
echo "ok"
