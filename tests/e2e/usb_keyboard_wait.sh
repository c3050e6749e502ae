#!/usr/bin/env bash
# The USB keyboard's waits while the computer takes no data, as a person meets them typing with
# text sent to the computer: the computer that stops taking data ("Receiving device is not
# accepting data") and the one that answers every report busy ("Busy sending data" after a
# second). Both panels wait for the computer or for Cancel as a menu waits for input, so the
# driver's `idle` returns while they stand (each run is bounded, so a wait that never rests
# fails instead of hanging). A computer that takes data again ends the wait and gets the key; a
# tap on the panel's Cancel abandons the send and nothing reaches the computer.
. "$(dirname "$0")/lib.bash"

# hid_root NAME: a fresh root whose typed text goes to the USB keyboard (speech off).
hid_root() {
  local r settings
  r=$(new_root "$1")
  settings="$r/Storage Card/VOC/SETTINGS.1"
  sed -i -e 's/^Output=0\r$/Output=1\r/' -e 's/^OutMethod=[0-9]*\r$/OutMethod=1\r/' \
    -e 's/^SpeechOn=1\r$/SpeechOn=0\r/' "$settings"
  grep -q $'^OutMethod=1\r$' "$settings" || fail "no OutMethod setting in $settings"
  echo "$r"
}

# run NAME ROOT SCRIPT: the program on ROOT, at most a minute; its trace in $WORK/NAME.trace.
run() {
  printf '%s' "$3" > "$WORK/$1.txt"
  run_bounded "$1" "$2" "the driver's idle did not return while the panel waited"
  if grep -qi 'assert' "$WORK/$1.trace" "$WORK/$1.err"; then
    fail "$1: an assertion report: $(grep -hi 'assert' "$WORK/$1.trace" "$WORK/$1.err" | head -3)"
  fi
}

yellow=ffff00

# The computer takes no data (status ready with bit 3): the panel stands, `idle` returns at it
# (line 4), then the computer takes data again and the key goes out: the wait looks at the
# device's status between its rounds, so the clock moves on a little before `idle`.
root=$(hid_root stopped) || exit 1
run stopped "$root" "$(printf 'idle\nhid status 0x0B\ntype x\nidle 10000\nscreenshot %s\nhid status auto\nwait 200\nidle 10000\nscreenshot %s\nquit\n' \
  "$WORK/stopped.png" "$WORK/resumed.png")"
trace="$WORK/stopped.trace"
grep -q '^hid send waits: prompt 561$' "$trace" || fail "stopped: no wait panel: $(grep '^hid' "$trace" | head)"
# No key left before the computer took data again (script line 6).
awk '/^script line 6$/ { back = 1 } /^hid key/ && !back { exit 1 }' "$trace" ||
  fail "stopped: a report went out while the computer took no data"
grep -q 'hid send abandoned' "$trace" && fail "stopped: the send was abandoned"
[ "$(od -An -v -tx1 "$root/hidkbd.bin" | tr -d ' \n')" = 00001b00000000000000000000000000 ] ||
  fail "stopped: the computer got $(od -An -v -tx1 "$root/hidkbd.bin" | tr -d ' \n'), not x and the empty report after it"
[ "$(pixels "$WORK/stopped.png" 240 320 240 320)" = "$yellow" ] ||
  fail "stopped: no panel at 240,320: $(pixels "$WORK/stopped.png" 240 320 240 320)"
[ "$(pixels "$WORK/resumed.png" 240 320 240 320)" != "$yellow" ] || fail "stopped: the panel stayed after the send"

# Every report answered busy: after a second the busy panel, at which `idle` returns (line 4);
# a tap on its Cancel abandons the send.
root=$(hid_root busy) || exit 1
run busy "$root" "$(printf 'idle\nhid busy 1000000\ntype x\nidle 10000\nscreenshot %s\ntap 398 280\nidle 10000\nscreenshot %s\nquit\n' \
  "$WORK/busy.png" "$WORK/cancelled.png")"
trace="$WORK/busy.trace"
grep -q '^hid send waits: prompt 563$' "$trace" || fail "busy: no busy panel: $(grep '^hid' "$trace" | head)"
# The send was abandoned by the tap (script line 6), not before.
awk '/^script line 6$/ { tap = 1 } /hid send abandoned/ { ok = tap; exit } END { exit ok ? 0 : 1 }' "$trace" ||
  fail "busy: the send was not abandoned by the tap: $(grep -E '^(script line|hid send)' "$trace")"
grep -q '^menu item 0 action 2$' "$trace" || fail "busy: the panel's Cancel was not selected"
[ ! -s "$root/hidkbd.bin" ] || fail "busy: the computer got reports"
[ "$(pixels "$WORK/busy.png" 240 320 240 320)" = "$yellow" ] ||
  fail "busy: no panel at 240,320: $(pixels "$WORK/busy.png" 240 320 240 320)"
[ "$(pixels "$WORK/cancelled.png" 240 320 240 320)" != "$yellow" ] || fail "busy: the panel stayed after its Cancel"
echo ok
