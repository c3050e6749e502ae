#!/usr/bin/env bash
# The serial send's wait while the computer holds the line, as a person meets it typing with
# text sent to the serial port: with the peer's CTS low, 1024 typed characters fill the
# 1023-byte ring and the last one waits in the panel "Receiving device is not accepting data".
# The panel waits for the computer or for Cancel as a menu waits for input, so the driver's
# `idle` returns while it stands (the run is bounded, so a wait that never rests fails instead
# of hanging); CTS coming back ends the wait, the panel goes and every character arrives.
. "$(dirname "$0")/lib.bash"

root=$(new_root) || exit 1
settings="$root/Storage Card/VOC/SETTINGS.1"
sed -i -e 's/^Output=0\r$/Output=1\r/' -e 's/^OutMethod=[0-9]*\r$/OutMethod=0\r/' \
  -e 's/^SpeechOn=1\r$/SpeechOn=0\r/' "$settings"
grep -q $'^Output=1\r$' "$settings" || fail "no Output setting in $settings"

text=$(python3 -c 'print("".join(chr(97 + i % 26) for i in range(1024)))')
printf 'idle\nmodem COM3 cts off\ntype %s\nidle 10000\nscreenshot %s\nmodem COM3 cts on\nidle 10000\nscreenshot %s\nquit\n' \
  "$text" "$WORK/held.png" "$WORK/sent.png" > "$WORK/held.txt"
start_serial_peer "$root" "$WORK/held.got"
run_bounded held "$root" "the driver's idle did not return while the send waited"
wait "$SERIAL_PEER" || fail "the peer failed"
trace="$WORK/held.trace"
grep -q '^serial send waits: prompt 561$' "$trace" || fail "no wait panel: $(grep '^serial send waits' "$trace")"
grep -q '^serial send cancelled' "$trace" && fail "the send was cancelled: $(grep '^serial send cancelled' "$trace")"
# The waiting character was sent only after CTS came back (script line 6).
awk '/^script line 6$/ { back = 1 } /^serial send 1 bytes result/ { n++; if (n == 1024 && !back) exit 1 }' "$trace" ||
  fail "the last character was sent before CTS came back"
[ "$(grep -c '^serial send 1 bytes result 1$' "$trace")" = 1024 ] ||
  fail "sends: $(grep '^serial send [0-9]* bytes' "$trace" | sort | uniq -c)"
[ "$(cat "$WORK/held.got")" = "$text" ] || fail "the peer got $(wc -c < "$WORK/held.got") bytes, not the text"
if grep -qi 'assert' "$trace" "$WORK/held.err"; then
  fail "an assertion report: $(grep -hi 'assert' "$trace" "$WORK/held.err" | head -3)"
fi
yellow=ffff00
[ "$(pixels "$WORK/held.png" 240 320 240 320)" = "$yellow" ] ||
  fail "no panel at 240,320: $(pixels "$WORK/held.png" 240 320 240 320)"
[ "$(ink "$WORK/held.png" 230 175 570 220)" -gt 200 ] || fail "no message on the panel"
[ "$(pixels "$WORK/sent.png" 240 320 240 320)" != "$yellow" ] || fail "the panel stayed after the send"
echo ok
