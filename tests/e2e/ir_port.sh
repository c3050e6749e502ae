#!/usr/bin/env bash
# The infrared serial port in real time, with a receiver station (ir_station.py) on the pty of
# "COM3:": a page key's 70-byte text goes in acknowledged frames of 32, 32 and 6 bytes whose
# check bytes all verify; with Pacing a 3-byte text goes in three one-byte frames; a busy
# station (249) shows "XOFF Received -- IR data paused" and its resume (250) lets the text go
# on whole; a silent station shows "Remote IR device is not responding" and the frame goes once
# it answers again. irtool prints the check bytes of a frame.
. "$(dirname "$0")/lib.bash"
IRTOOL="$(dirname "$TOLVERN")/irtool"

[ "$("$IRTOOL" frame 00 10 80 FF 00 01 41)" = "07 26" ] || fail "irtool frame: $("$IRTOOL" frame 00 10 80 FF 00 01 41 2>&1)"
"$IRTOOL" frame 0G >/dev/null 2>&1 && fail "irtool frame took a bad digit"

# ir_root NAME TEXT [SETTING=VALUE...]: a root whose top left key outputs TEXT to the infrared
# port, with the station protocol at 1200 baud.
ir_root() {
  local name="$1" text="$2"
  shift 2
  output_key_root "$name" "$text" OutMethod=4 IrrProtocol=1 IrBaudRate=1 "$@"
}

# run NAME ROOT WAIT_MS STATION_OPTIONS...: taps the key once with the station attached; the
# station's data in $WORK/NAME.got, its log in $WORK/NAME.got.log, the trace in $WORK/NAME.trace.
run() {
  local name="$1" root="$2" ms="$3" i peer
  shift 3
  printf 'idle\ntap 50 200\nwait 1500\nscreenshot %s\nwait %s\nquit\n' "$WORK/$name.png" "$ms" > "$WORK/$name.txt"
  python3 "$(dirname "$0")/ir_station.py" "$root" "$WORK/$name.got" "$@" 2>"$WORK/$name.peer" &
  peer=$!
  for i in $(seq 1 600); do
    [ -f "$WORK/$name.got.ready" ] && break
    sleep 0.05
  done
  "$TOLVERN" --root "$root" --script "$WORK/$name.txt" --trace "$WORK/$name.trace" --realtime 2>"$WORK/$name.err" ||
    { kill "$peer"; fail "$name: exit status $?: $(cat "$WORK/$name.err")"; }
  wait "$peer" || fail "$name: the station failed: $(cat "$WORK/$name.peer")"
  ! grep -q '^BAD' "$WORK/$name.got.log" || fail "$name: $(grep '^BAD' "$WORK/$name.got.log")"
}

frames() { grep '^FRAME' "$WORK/$1.got.log" | awk '{print $3}' | tr '\n' ' '; }

text=$(python3 -c 'print("".join(chr(65 + i % 26) for i in range(70)))')
root=$(ir_root frames "$text") || exit 1
run frames "$root" 2500
[ "$(frames frames)" = "32 32 6 " ] || fail "70 bytes went as $(frames frames): $(cat "$WORK/frames.got.log")"
[ "$(cat "$WORK/frames.got")" = "$text" ] || fail "the station got $(cat "$WORK/frames.got")"
grep -q '^irport send 70 bytes result 70$' "$WORK/frames.trace" || fail "no send result: $(grep '^irport' "$WORK/frames.trace")"
# Every frame sent verifies by its own check bytes, and the first is the station's frame.
first=$(grep -m1 '^irport tx ' "$WORK/frames.trace" | cut -d' ' -f3)
[ "${first:0:12}" = "001088FF0020" ] || fail "the first frame: $first"
"$IRTOOL" frame "${first:0:76}" | tr -d ' \n' | grep -qx "${first:76:4}" || fail "the first frame's check bytes: $first"

root=$(ir_root pacing "abc" Pacing=1) || exit 1
run pacing "$root" 2000
[ "$(frames pacing)" = "1 1 1 " ] || fail "with Pacing: $(frames pacing)"
[ "$(cat "$WORK/pacing.got")" = abc ] || fail "with Pacing the station got $(cat "$WORK/pacing.got")"

root=$(ir_root busy "$text") || exit 1
run busy "$root" 7000 --busy-at 2 --resume-after 1.5
grep -qx 'irport shows "XOFF Received -- IR data paused"' "$WORK/busy.trace" || fail "busy: no XOFF message: $(grep '^irport' "$WORK/busy.trace")"
grep -q '^ACK 254' "$WORK/busy.got.log" || fail "busy: the 249 was not acknowledged: $(cat "$WORK/busy.got.log")"
grep -q '^RESUME$' "$WORK/busy.got.log" || fail "busy: no resume"
[ "$(cat "$WORK/busy.got")" = "$text" ] || fail "busy: the station got $(cat "$WORK/busy.got")"
[ "$(frames busy)" = "32 32 6 " ] || fail "busy: $(frames busy)"

root=$(ir_root silent "$text") || exit 1
run silent "$root" 10000 --silent-at 1 --silent-for 2.5
grep -qx 'irport shows "Remote IR device is not responding"' "$WORK/silent.trace" ||
  fail "silent: no message: $(grep '^irport' "$WORK/silent.trace")"
[ "$(grep -c '^irport no acknowledgement, try' "$WORK/silent.trace")" -ge 3 ] || fail "silent: fewer than three tries"
[ "$(cat "$WORK/silent.got")" = "$text" ] || fail "silent: the station got $(cat "$WORK/silent.got")"
echo "ok"
