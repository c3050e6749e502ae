#!/usr/bin/env bash
# The window's display goes away: the X server kills the program's connection (as xkill does)
# or the X server itself ends, at start-up, while the program draws keys being pressed, or while
# it rests. Twenty times on one device root: each time the program ends with status 0 or 1,
# never by a signal (or, when the display was gone before the window could open, with the
# refusal "cannot open the window" and status 2), and once it had started it saved and ended in order ("shutdown done");
# afterwards the root's vocabulary files pass the vocabulary tool's check and the program starts
# on the root and ends cleanly. Needs Xvfb and xdotool (skipped without them).
. "$(dirname "$0")/lib.bash"
for tool in Xvfb xdotool; do
  command -v $tool >/dev/null || { echo "skipped: $tool is not installed (Debian packages xvfb, xdotool)"; exit 0; }
done

xvfb=
prog=
trap '[ -n "$prog" ] && kill -9 $prog 2>/dev/null; [ -n "$xvfb" ] && kill $xvfb 2>/dev/null; wait 2>/dev/null; rm -rf "$WORK"' EXIT

# The window's host libraries keep memory to the end of the process in the sanitizer build (see
# clipboard_x11.sh); the leak check is off for these window runs.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

root=$(new_root)
start_x
for round in $(seq 1 20); do
  trace="$WORK/t$round.txt"
  SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software "$TOLVERN" --root "$root" --trace "$trace" \
    > "$WORK/out$round.txt" 2>&1 &
  prog=$!
  # Rounds 1 and 11 lose the display during start-up; the others once the program is up.
  started=0
  busy=
  if [ $((round % 10)) -ne 1 ]; then
    for _ in $(seq 1 1200); do
      grep -qxF "logic ready" "$trace" 2>/dev/null && { started=1; break; }
      kill -0 $prog 2>/dev/null || break
      sleep 0.05
    done
    [ $started = 1 ] || fail "round $round: the program did not start: $(tail -c 300 "$WORK/out$round.txt")"
  else
    sleep 0.3
  fi
  win=$(xdotool search --name '^Tolvern( - .*)?$' 2>/dev/null | head -1)
  # Every other round the program is busy drawing when the display goes: keys of the grid
  # pressed, the Tools button, typing.
  if [ $started = 1 ] && [ $((round % 2)) = 0 ] && [ -n "$win" ]; then
    (for i in 1 2 3; do
       xdotool mousemove --window "$win" $((100 + 90 * i)) 300 click 1 key F9 type "ab$i"
     done) >/dev/null 2>&1 &
    busy=$!
    sleep 0.$((round % 5))
  fi
  # Odd rounds the server kills the client's connection; even rounds the server ends.
  if [ $((round % 2)) = 1 ] && [ -n "$win" ]; then
    xdotool windowkill "$win" 2>/dev/null
  else
    kill $xvfb
    wait $xvfb 2>/dev/null
    xvfb=
  fi
  # The program saves and ends within a few seconds; one that hangs is stopped and fails.
  for _ in $(seq 1 600); do kill -0 $prog 2>/dev/null || break; sleep 0.05; done
  if kill -0 $prog 2>/dev/null; then
    kill -9 $prog
    fail "round $round: the program did not end within 30 s of losing its display"
  fi
  wait $prog
  status=$?
  prog=
  # (A display gone before the window could open is refused as none, with status 2: nothing ran.)
  if [ $status = 2 ] && [ $started = 0 ] && grep -q "cannot open the window" "$WORK/out$round.txt"; then
    status=0
  fi
  [ $status -le 1 ] || fail "round $round: exit status $status: $(tail -c 600 "$WORK/out$round.txt")"
  if [ $started = 1 ]; then
    grep -qxF "shutdown done" "$trace" || fail "round $round: no orderly shutdown after the display went"
  fi
  grep -q '^assert ' "$trace" && fail "round $round: $(grep -m1 '^assert ' "$trace")"
  [ -n "$xvfb" ] || start_x
  [ -z "$busy" ] || wait $busy 2>/dev/null   # the xdotool of the round
done

# The root after twenty ends: the vocabulary files load, and the program starts and ends on it.
if [ -x "$VOCDB" ]; then
  while IFS= read -r -d '' f; do
    "$VOCDB" check "$f" > "$WORK/check.txt" 2>&1 || fail "vocdb check $(basename "$f"): $(head -c 300 "$WORK/check.txt")"
  done < <(find "$root/Storage Card" -type f \( -iname 'PAGE.[0-9]*' -o -iname 'ACT.[0-9]*' -o -iname 'SPELL.[0-9]*' \
    -o -iname 'SEQUICON.[0-9]*' \) -print0)
fi
printf 'idle\nwait 2000\nidle\nquit\n' > "$WORK/again.txt"
"$TOLVERN" --root "$root" --script "$WORK/again.txt" --trace "$WORK/again-trace.txt" > "$WORK/again-out.txt" 2>&1 ||
  fail "start after the rounds: status $?: $(tail -c 300 "$WORK/again-out.txt")"
grep -E '^(assert |settings read failed)' "$WORK/again-trace.txt" && fail "start after the rounds: a file was refused"
echo "ok: 20 lost displays, each ending with status 0 or 1 and the files whole"
