#!/usr/bin/env bash
# The serial output link on the main port's pseudo-terminal, with a Python peer reading it: the
# Return key's line end follows AutoLF (A CR B arrives as A CR LF B with it, A CR LF B as
# A CR B without); 2000 typed characters arrive whole through the 1023-byte ring; with the
# peer's CTS low a full ring shows "Receiving device is not accepting data", Cancel gives -1
# and empties the ring, so nothing leaves when CTS comes back; a page key of 4,500 bytes sent
# while CTS is low needs one Cancel to end its whole text.
. "$(dirname "$0")/lib.bash"

# output_root AUTOLF: a fresh root whose user area sends typed text to the serial port (speech
# off: a key spoken while the next one comes is refused as "Busy speaking!").
output_root() {
  local r settings
  r=$(new_root "$1")
  settings="$r/Storage Card/VOC/SETTINGS.1"
  grep -q $'^Output=0\r$' "$settings" || fail "no Output setting in $settings"
  sed -i -e 's/^Output=0\r$/Output=1\r/' -e 's/^OutMethod=[0-9]*\r$/OutMethod=0\r/' \
    -e "s/^AutoLF=[0-9]*\r\$/AutoLF=$1\r/" -e 's/^SpeechOn=1\r$/SpeechOn=0\r/' "$settings"
  echo "$r"
}

# run_with_peer ROOT NAME SCRIPT: runs the program on ROOT with the peer attached; the peer's
# bytes are in $WORK/NAME.got, the trace in $WORK/NAME.trace.
run_with_peer() {
  printf '%s' "$3" > "$WORK/$2.txt"
  start_serial_peer "$1" "$WORK/$2.got"
  "$TOLVERN" --root "$1" --script "$WORK/$2.txt" --trace "$WORK/$2.trace" 2>"$WORK/$2.err" ||
    fail "$2: exit status $?: $(cat "$WORK/$2.err")"
  wait "$SERIAL_PEER" || fail "$2: the peer failed"
}

hex() { od -An -tx1 "$1" | tr -d ' \n'; }

for c in '1 410d0a42' '0 410d42'; do
  set -- $c
  root=$(output_root "$1") || exit 1
  run_with_peer "$root" "autolf$1" $'idle\ntype A\nkey Return\ntype B\nidle\nquit\n'
  got=$(hex "$WORK/autolf$1.got")
  [ "$got" = "$2" ] || fail "AutoLF $1: the peer got $got, not $2"
done

root=$(output_root 1) || exit 1
text=$(python3 -c 'print("".join(chr(97 + i % 26) for i in range(2000)))')
run_with_peer "$root" whole "$(printf 'idle\ntype %s\nidle\nquit\n' "$text")"
[ "$(cat "$WORK/whole.got")" = "$text" ] || fail "2000 characters: the peer got $(wc -c < "$WORK/whole.got") bytes, not the text"

root=$(output_root 1) || exit 1
text=$(head -c 1024 /dev/zero | tr '\0' 'x')
run_with_peer "$root" cts "$(printf 'idle\nmodem COM3 cts off\ntype %s\nwait 500\nscreenshot %s\ntap 398 280\nidle\nmodem COM3 cts on\nwait 2000\nidle\nquit\n' "$text" "$WORK/cts.png")"
grep -q '^serial send waits: prompt 561$' "$WORK/cts.trace" || fail "no prompt 561: $(grep '^serial send waits' "$WORK/cts.trace")"
grep -q '^serial send 1 bytes result -1$' "$WORK/cts.trace" || fail "Cancel did not give -1"
grep -q '^serial send cancelled, 1023 queued bytes dropped$' "$WORK/cts.trace" || fail "the ring was not emptied"
[ "$(ink "$WORK/cts.png" 230 175 570 220)" -gt 200 ] || fail "no message on the panel"
[ ! -s "$WORK/cts.got" ] || fail "bytes left after the cancelled send: $(wc -c < "$WORK/cts.got")"
# A page key of 4,500 bytes: the ring fills, one Cancel drops what is queued and the rest of
# the key's text, so the program goes idle and CTS coming back sends nothing of it; a
# character typed afterwards is sent again.
root=$(page4_root long) || exit 1
sed -i -e 's/^Output=0\r$/Output=1\r/' -e 's/^OutMethod=[0-9]*\r$/OutMethod=0\r/' \
  -e 's/^SpeechOn=1\r$/SpeechOn=0\r/' "$root/Storage Card/VOC/SETTINGS.1"
text=$(python3 -c 'print("".join(chr(97 + i % 26) for i in range(4500)))')
"$VOCDB" --root "$root" put page x:040000 "$text" --label Long > /dev/null || fail "vocdb: the page key"
run_with_peer "$root" long "$(printf 'idle\nmodem COM3 cts off\ntap 50 200\nwait 500\ntap 398 280\nidle\nmodem COM3 cts on\nwait 2000\nidle\ntype Z\nidle\nquit\n')"
[ "$(grep -c '^serial send cancelled' "$WORK/long.trace")" = 1 ] ||
  fail "page key: the cancels: $(grep '^serial send cancelled' "$WORK/long.trace")"
# Script line 10 types the Z.
! sed -n '/^serial send cancelled/,/^script line 10$/p' "$WORK/long.trace" | grep -q '^serial send [0-9]* bytes result [01]$' ||
  fail "page key: sends after the Cancel: $(sed -n '/^serial send cancelled/,/^script line 10$/p' "$WORK/long.trace" | grep '^serial send')"
[ "$(cat "$WORK/long.got")" = Z ] || fail "page key: the peer got $(wc -c < "$WORK/long.got") bytes, not Z"
echo "ok"
