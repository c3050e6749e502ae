#!/usr/bin/env bash
# The control lines of a port played on a pseudo-terminal, over ROOT/COM3.lines with a Python
# peer (serial_lines_peer.py) on the main port: the program's baud rate, DTR and RTS reach the
# peer; the peer's CTS, DSR and RI reach the program's reader (its junk lines are ignored with a
# trace); a peer that goes and connects again is told the lines and heard. With --realtime a peer
# answering 300 ms into a 1 s wait is heard within it; on the stepped clock that wait is over at
# once, and "realtime on" then gives the answer time to come.
. "$(dirname "$0")/lib.bash"

# lines_root NAME: a fresh root whose main port opens at start (the serial output on).
lines_root() {
  local r settings
  r=$(new_root "$1")
  settings="$r/Storage Card/VOC/SETTINGS.1"
  grep -q $'^Output=0\r$' "$settings" || fail "no Output setting in $settings"
  sed -i -e 's/^Output=0\r$/Output=1\r/' -e 's/^OutMethod=[0-9]*\r$/OutMethod=0\r/' -e 's/^SpeechOn=1\r$/SpeechOn=0\r/' "$settings"
  echo "$r"
}

# run MODE NAME SCRIPT [OPTION]: the program with the peer; what the peer got is in $WORK/NAME.got.
run() {
  local root peer i
  root=$(lines_root "$2") || exit 1
  printf '%s' "$3" > "$WORK/$2.txt"
  python3 "$(dirname "$0")/serial_lines_peer.py" "$1" "$root" "$WORK/$2.got" "$WORK/$2.trace" 2>"$WORK/$2.peer" &
  peer=$!
  for i in $(seq 1 600); do
    [ -f "$WORK/$2.got.ready" ] && break
    sleep 0.05
  done
  [ -f "$WORK/$2.got.ready" ] || fail "$2: the peer did not start"
  "$TOLVERN" --root "$root" --script "$WORK/$2.txt" --trace "$WORK/$2.trace" ${4:-} 2>"$WORK/$2.err" ||
    { kill "$peer" 2>/dev/null; fail "$2: exit status $?: $(cat "$WORK/$2.err")"; }
  wait "$peer" || fail "$2: the peer failed: $(cat "$WORK/$2.peer")"
}

# in_order FILE LINE...: the lines are in the file, in this order.
in_order() {
  local file="$1" last=0 n
  shift
  for l in "$@"; do
    n=$(grep -nxF -- "$l" "$file" | head -1 | cut -d: -f1)
    [ -n "$n" ] || fail "no line \"$l\" in $(basename "$file"): $(grep -E '^(serial|script|clock)' "$file" | head -40)"
    [ "$n" -gt "$last" ] || fail "\"$l\" is not after the lines before it in $(basename "$file"): $(grep -E '^(serial|script|clock)' "$file" | head -40)"
    last=$n
  done
}

run realtime realtime $'idle\nwait 1000\nwait 500\nwait 1000\nquit\n' --realtime
t="$WORK/realtime.trace"
grep -qx 'clock realtime on' "$t" || fail "no realtime trace"
in_order "$t" 'serial COM3: lines peer connected' 'script line 2' \
  'serial COM3: peer cts off' 'serial COM3: peer dsr off' \
  'serial COM3: lines ignored: unknown line "hello"' 'serial COM3: lines ignored: value not 0 or 1 "cts 5"' \
  "serial COM3: lines ignored: line over 64 bytes \"$(printf 'x%.0s' $(seq 1 40))...\"" \
  'serial COM3: peer cts on' 'serial COM3: peer dsr on' 'serial COM3: peer ri on' 'script line 3' \
  'serial COM3: peer ri off' 'script line 4' 'serial COM3: peer cd on' 'serial COM3: modem status 0xB0' 'script line 5'
# The reader saw the peer's lines: the last report of line 2's wait has CTS, DSR and RI (0x70).
[ "$(sed -n '/^script line 2$/,/^script line 3$/p' "$t" | grep '^serial COM3: modem status' | tail -1)" = \
  'serial COM3: modem status 0x70' ] || fail "the reader did not see CTS, DSR and RI: $(grep 'modem status' "$t")"
# The port opens at 57600 and takes the user's BaudRate (2, 1200 baud); the close puts back the pty's 38400.
got=$(tr '\n' '|' < "$WORK/realtime.got")
[ "$got" = "connected|baud 57600|dtr 1|rts 1|baud 1200|baud 1200|reconnected|baud 1200|dtr 1|rts 1|baud 38400|closed|" ] ||
  fail "the peer got $got"

# Stepped: the 1 s wait is over before the answer; real time then hears it.
run stepped stepped $'idle\nwait 1000\nrealtime on\nwait 1500\nquit\n'
in_order "$WORK/stepped.trace" 'script line 2' 'script line 3' 'clock realtime on' 'serial COM3: peer cd on' \
  'serial COM3: modem status 0xB0' 'script line 5'
echo "serial_lines: ok"
