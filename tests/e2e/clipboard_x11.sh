#!/usr/bin/env bash
# In the window the program's clipboard is the host's: under a virtual X server, text the
# program puts on its clipboard is what xclip reads, and text set with xclip is what the
# program reads (CR LF for the host's LF). The window's clipboard probe stands for the
# program's own copy and paste. A text larger than the host can carry is refused with its
# reason and the program goes on. Then the editor in the window copies and pastes through
# the host's clipboard: typed text copied by keys holding the editor's functions is what xclip
# reads, and text set with xclip is what those keys paste. Needs Xvfb and xclip, and xdotool for
# the editor's part (skipped without them).
. "$(dirname "$0")/lib.bash"
for tool in Xvfb xclip; do
  command -v $tool >/dev/null || { echo "skipped: $tool is not installed (Debian packages xvfb, xclip)"; exit 0; }
done

start_x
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

# Waits until the trace ($trace) holds the line (a fixed string), or holds it $2 times, at most
# about ninety seconds (a loaded two-core machine starts a sanitizer build's window slowly).
trace="$WORK/t.txt"
wait_trace() {
  for _ in $(seq 1 1800); do
    n=$(grep -cxF -- "$1" "$trace" 2>/dev/null)
    [ "${n:-0}" -ge "${2:-1}" ] && return 0
    sleep 0.05
  done
  fail "no trace line $1 (the trace's clipboard and editor lines: $(grep -E '^(clipboard|editor|dispatch)' "$trace" | cut -c1-100))"
}

# Waits until xclip reads the text from the host's clipboard (the text's owner may take the
# selection a moment after the request), at most about ninety seconds
# (a loaded machine starts a sanitizer build slowly).
wait_xclip() {
  for _ in $(seq 1 1800); do
    [ "$(timeout 10 xclip -o -selection clipboard)" = "$1" ] && return 0
    sleep 0.05
  done
  fail "xclip read: $(timeout 10 xclip -o -selection clipboard | head -c 200)"
}

# Closes the window as the session's end would and checks that the program ended in order.
stop_program() {
  kill -TERM $prog
  wait $prog
  local status=$?
  prog=
  [ $status -eq 0 ] || fail "exit status $status: $(cat "$WORK/err.txt")"
  grep -q '^shutdown done' "$trace" || fail "no orderly shutdown"
}
wait_trace "logic ready"
wait_trace "clipboard probe ready"

# The program copies: xclip reads it.
printf 'set Gr\xc3\xbc\xc3\x9fe \xce\xa9x "q"\n' >&4
wait_trace "$(printf 'clipboard "Gr\xc3\xbc\xc3\x9fe \xce\xa9x \\"q\\""')"
got=$(timeout 10 xclip -o -selection clipboard)
[ "$got" = "$(printf 'Gr\xc3\xbc\xc3\x9fe \xce\xa9x "q"')" ] || fail "xclip read: $got"

# Another program copies with xclip: the program reads it.
# (xclip serves its text from a process of its own, which may take the selection only after
# xclip returned.)
printf 'line one\nline two \xce\xa9' | xclip -selection clipboard -i
wait_xclip "$(printf 'line one\nline two \xce\xa9')"
echo get >&4
wait_trace "$(printf 'clipboard get "line one\\r\\nline two \xce\xa9"')"

# A megabyte goes to the host whole; more than the host can carry is refused with the reason.
printf 'set %s\n' "$(head -c 1000000 /dev/zero | tr '\0' 'm')" >&4
for _ in $(seq 1 600); do
  [ "$(timeout 10 xclip -o -selection clipboard | wc -c)" = 1000000 ] && break
  sleep 0.05
done
[ "$(timeout 10 xclip -o -selection clipboard | wc -c)" = 1000000 ] || fail "a megabyte did not reach the host whole"
printf 'set %s\n' "$(head -c 9000000 /dev/zero | tr '\0' 'n')" >&4
wait_trace "clipboard set failed: The text is too large for the host's clipboard (9000000 bytes, at most 8388608)."
echo get >&4
wait_trace "clipboard get failed: The clipboard holds no text."

stop_program

# The editor in the window. Page mode on page 4, whose first keys hold BLOCK-MARK 157, HOME
# 160, COPY-BLOCK 153, BLOCK-MARK, END 161 and PASTE-BLOCK 154; "Hello world" is typed with
# xdotool and the keys are clicked in the window.
command -v xdotool >/dev/null || { echo "skipped, the editor in the window: xdotool is not installed (Debian package xdotool)"; echo "ok"; exit 0; }
root=$(page4_root w) || exit 1
i=0
for code in 9D A0 99 9D A1 9A; do
  "$VOCDB" --root "$root" put page x:04000$i --hex A4$code --label "k$i" > /dev/null || fail "vocdb: key $i"
  i=$((i + 1))
done
trace="$WORK/tw.txt"
SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software \
  "$TOLVERN" --root "$root" --trace "$trace" 2> "$WORK/err.txt" &
prog=$!
wait_trace "logic ready"
# Searched again until found: a search can fail at once with an X error when a window goes away
# while it runs (the toolkit makes and drops windows while it starts).
# A loaded machine with two cores and a sanitizer build can take a while: up to a minute.
win=
for _ in $(seq 1 1200); do
  win=$(timeout 10 xdotool search --onlyvisible --name '^Tolvern( - .*)?$' 2>/dev/null | head -n 1)
  [ -n "$win" ] && break
  sleep 0.05
done
[ -n "$win" ] || fail "no window named Tolvern (program: $(kill -0 $prog 2>/dev/null && echo running || echo ended); $(tail -c 300 "$WORK/err.txt"); windows of that name, mapped or not: $(timeout 10 xdotool search --name Tolvern 2>&1 | tr '\n' ' '); the X server's windows: $(timeout 10 xwininfo -root -tree 2>&1 | grep -c '0x'))"
# The window is at its first size, 800 x 600: its pixels are the screen's. Key N of the grid's
# first row is at x = 50 + 88 N, y = 200.
click() {
  xdotool mousemove --window "$win" $((50 + $1 * 88)) 200 click 1 || fail "xdotool could not click key $1"
}
xdotool windowfocus --sync "$win" || fail "xdotool could not focus the window"
xdotool type --delay 20 "Hello world" || fail "xdotool could not type"
wait_trace 'editor workspace caret 11 text "Hello world"'
click 0
wait_trace 'dispatch function 157 "BLOCK-MARK"'
click 1
wait_trace 'editor workspace caret 0 text "Hello world"'
click 2
wait_trace 'clipboard "Hello world"'
wait_xclip "Hello world"

click 3
wait_trace 'dispatch function 157 "BLOCK-MARK"' 2
click 4
wait_trace 'editor workspace caret 11 text "Hello world"' 2
# Two lines from the host paste as CR LF; a character above the editor's 8 bits as '?'.
printf 'Gr\xc3\xbc\xc3\x9fe\nzwei \xce\xa9' | xclip -selection clipboard -i
wait_xclip "$(printf 'Gr\xc3\xbc\xc3\x9fe\nzwei \xce\xa9')"
click 5
wait_trace "$(printf 'editor workspace caret 24 text "Hello worldGr\xc3\xbc\xc3\x9fe\\r\\nzwei ?"')"
stop_program
echo "ok"
