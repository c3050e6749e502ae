#!/usr/bin/env bash
# In the window the program's clipboard is the host's: under a virtual X server, text the
# program puts on its clipboard is what xclip reads, and text set with xclip is what the
# program reads (CR LF for the host's LF). The window's clipboard probe stands for the
# program's own copy and paste. A text larger than the host can carry is refused with its
# reason and the program goes on. Needs Xvfb and xclip (skipped without them).
. "$(dirname "$0")/lib.bash"
for tool in Xvfb xclip; do
  command -v $tool >/dev/null || { echo "skipped: $tool is not installed (Debian packages xvfb, xclip)"; exit 0; }
done

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3> "$WORK/display" 2> "$WORK/xvfb.err" &
xvfb=$!
for _ in $(seq 1 100); do [ -s "$WORK/display" ] && break; sleep 0.05; done
[ -s "$WORK/display" ] || { kill $xvfb 2>/dev/null; echo "skipped: no X server could start: $(head -c 300 "$WORK/xvfb.err")"; exit 0; }
export DISPLAY=":$(cat "$WORK/display")"
prog=
trap '[ -n "$prog" ] && kill $prog 2>/dev/null; kill $xvfb 2>/dev/null; wait 2>/dev/null; rm -rf "$WORK"' EXIT

# In the sanitizer build the window's host libraries (SDL's D-Bus connection, Xlib's selection
# handling, built without frame pointers so that their allocations cannot be named) keep
# memory to the end of the process: the leak check is off for this window run only. The
# program's clipboard code is leak-checked by its unit tests and the headless end-to-end test.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

root=$(new_root)
mkfifo "$WORK/probe"
exec 4<> "$WORK/probe"
SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software TOLVERN_CLIPBOARD_PROBE="$WORK/probe" \
  "$TOLVERN" --root "$root" --trace "$WORK/t.txt" 2> "$WORK/err.txt" &
prog=$!

# Waits until the trace holds the line (a fixed string), at most about ten seconds.
wait_trace() {
  for _ in $(seq 1 200); do
    grep -qxF -- "$1" "$WORK/t.txt" 2>/dev/null && return 0
    sleep 0.05
  done
  fail "no trace line $1 (the trace's clipboard lines: $(grep '^clipboard' "$WORK/t.txt" | cut -c1-100))"
}
wait_trace "logic ready"

# The program copies: xclip reads it.
printf 'set Gr\xc3\xbc\xc3\x9fe \xce\xa9x "q"\n' >&4
wait_trace "$(printf 'clipboard "Gr\xc3\xbc\xc3\x9fe \xce\xa9x \\"q\\""')"
got=$(timeout 10 xclip -o -selection clipboard)
[ "$got" = "$(printf 'Gr\xc3\xbc\xc3\x9fe \xce\xa9x "q"')" ] || fail "xclip read: $got"

# Another program copies with xclip: the program reads it.
# (xclip serves its text from a process of its own, which may take the selection only after
# xclip returned.)
printf 'line one\nline two \xce\xa9' | xclip -selection clipboard -i
for _ in $(seq 1 200); do
  [ "$(timeout 10 xclip -o -selection clipboard)" = "$(printf 'line one\nline two \xce\xa9')" ] && break
  sleep 0.05
done
echo get >&4
wait_trace "$(printf 'clipboard get "line one\\r\\nline two \xce\xa9"')"

# A megabyte goes to the host whole; more than the host can carry is refused with the reason.
printf 'set %s\n' "$(head -c 1000000 /dev/zero | tr '\0' 'm')" >&4
for _ in $(seq 1 200); do
  [ "$(timeout 10 xclip -o -selection clipboard | wc -c)" = 1000000 ] && break
  sleep 0.05
done
[ "$(timeout 10 xclip -o -selection clipboard | wc -c)" = 1000000 ] || fail "a megabyte did not reach the host whole"
printf 'set %s\n' "$(head -c 9000000 /dev/zero | tr '\0' 'n')" >&4
wait_trace "clipboard set failed: The text is too large for the host's clipboard (9000000 bytes, at most 8388608)."
echo get >&4
wait_trace "clipboard get failed: The clipboard holds no text."

kill -TERM $prog
wait $prog
status=$?
prog=
[ $status -eq 0 ] || fail "exit status $status: $(cat "$WORK/err.txt")"
grep -q '^shutdown done' "$WORK/t.txt" || fail "no orderly shutdown"
echo "ok"
