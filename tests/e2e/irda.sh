#!/usr/bin/env bash
# The IrDA link in real time, with an IrDA device (irda_peer.py) on the port host.ini names: a
# page key's 130-byte text makes the link search, the device menu shows the device, and once it
# is chosen a device named with "Nokia" that refuses 9-wire mode 3 is connected in mode 2 and
# takes the text in sends of 64, 64 and 2 bytes. Of ten devices in range the menu lists eight,
# names cut to 22 bytes; Cancel in it sends nothing and shows no "not found" message.
. "$(dirname "$0")/lib.bash"

# irda_root NAME TEXT: a root whose top left key outputs TEXT to the IrDA link.
irda_root() { output_key_root "$1" "$2" OutMethod=3; }

# run NAME ROOT SCRIPT PEER_OPTIONS...: the script with the device attached; what it got in
# $WORK/NAME.got, its log in $WORK/NAME.got.log, the trace in $WORK/NAME.trace.
run() {
  local name="$1" root="$2" script="$3" i peer
  shift 3
  printf '%b' "$script" > "$WORK/$name.txt"
  python3 "$(dirname "$0")/irda_peer.py" "$root" "$WORK/$name.got" "$@" 2>"$WORK/$name.peer" &
  peer=$!
  for i in $(seq 1 600); do
    [ -f "$WORK/$name.got.ready" ] && break
    sleep 0.05
  done
  "$TOLVERN" --root "$root" --script "$WORK/$name.txt" --trace "$WORK/$name.trace" --realtime 2>"$WORK/$name.err" ||
    { kill "$peer"; fail "$name: exit status $?: $(cat "$WORK/$name.err")"; }
  wait "$peer" || fail "$name: the device failed: $(cat "$WORK/$name.peer")"
  ! grep -q '^BAD' "$WORK/$name.got.log" || fail "$name: $(grep '^BAD' "$WORK/$name.got.log")"
}

text=$(python3 -c 'print("".join(chr(65 + i % 26) for i in range(130)))')
root=$(irda_root send "$text") || exit 1
run send "$root" "idle\ntap 50 200\nwait 4000\nscreenshot $WORK/menu.png\ntap 50 200\nwait 3000\nquit\n" \
  --name "Nokia 6310i" --name "Office Printer" --refuse 9WIRE=1 --expect 130 --limit 40
grep -q '^menu draw' "$WORK/send.trace" || fail "no menu drawn"
grep -qx 'irda connect "Nokia 6310i" mode 3 refused' "$WORK/send.trace" || fail "mode 3: $(grep '^irda' "$WORK/send.trace")"
grep -qx 'irda connect "Nokia 6310i" mode 2 ok' "$WORK/send.trace" || fail "mode 2: $(grep '^irda' "$WORK/send.trace")"
[ "$(grep '^SEND' "$WORK/send.got.log" | awk '{print $2}' | tr '\n' ' ')" = "64 64 2 " ] ||
  fail "sends: $(cat "$WORK/send.got.log")"
[ "$(cat "$WORK/send.got")" = "$text" ] || fail "the device got $(cat "$WORK/send.got")"
[ "$(grep -c '^CONNECT' "$WORK/send.got.log")" = 2 ] || fail "connects: $(cat "$WORK/send.got.log")"

# Ten devices in range, one with a name longer than a device list holds: the menu shows eight,
# the long name cut to 22 bytes. Cancel in the device menu: nothing connects, no message box.
root=$(irda_root cancel "abc") || exit 1
names=(--name "A very long device name that goes on")
for i in 2 3 4 5 6 7 8 9 10; do names+=(--name "Device $i"); done
run cancel "$root" "idle\ntap 50 200\nwait 4000\ntap 750 530\nwait 1000\nquit\n" "${names[@]}" --limit 10
grep -qx 'irda found 8' "$WORK/cancel.trace" || fail "ten devices: $(grep '^irda' "$WORK/cancel.trace")"
grep -q '^menu draw .* "A very long device nam"' "$WORK/cancel.trace" || fail "the long name: $(grep '^menu draw' "$WORK/cancel.trace")"
[ "$(grep -c '^menu draw .* "Device [0-9]*"' "$WORK/cancel.trace")" = 7 ] || fail "device rows: $(grep '^menu draw' "$WORK/cancel.trace")"
! grep -q '^CONNECT' "$WORK/cancel.got.log" || fail "cancel connected: $(cat "$WORK/cancel.got.log")"
! grep -q 'No compatible IrDA' "$WORK/cancel.trace" || fail "cancel showed the not-found message"
echo "ok"
