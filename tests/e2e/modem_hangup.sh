#!/usr/bin/env bash
# The modem card pulled mid-session, in real time: modem_peer.py on COM2 answers until the
# script's third line, then drops its host.ini mapping and closes its pty, which hangs up the
# program's end as a pulled USB modem does. The program lets the card go at once (the status
# bar's handset turns grey, the signal area is cleared), sits idle while no card answers (its
# CPU time over five seconds stays low: a reader that took the hang-up for bytes spun a core),
# and when a modem answers on COM2 again it is opened and ready as before.
. "$(dirname "$0")/lib.bash"

root=$(new_root hangup)
sed -i 's/^PhoneDetect=0\r$/PhoneDetect=1\r/' "$root/Storage Card/VOC/TL.INI"
grep -q $'^PhoneDetect=1\r$' "$root/Storage Card/VOC/TL.INI" || fail "no PhoneDetect setting"
t="$WORK/hangup.trace"
show() { grep -E '^(line|modem|phone|serial COM2|script)' "$t" | tail -40; }

cat > "$WORK/script.txt" <<EOF
until 60000 phone signal 4
screenshot $WORK/ready.png
until 60000 serial COM2: hung up
until 60000 phone status 0x0000
until 60000 serial COM2: cannot be opened
screenshot $WORK/gone.png
until 90000 phone signal 5
screenshot $WORK/back.png
quit
EOF
start_peer "$WORK/first.log.ready" "$WORK/first.err" modem_peer.py "$root" "$WORK/first.log" --trace "$t" \
  --hangup-after "script line 3"
first=$PEER_PID
"$TOLVERN" --root "$root" --script "$WORK/script.txt" --trace "$t" --realtime 2>"$WORK/err" &
prog=$!
cleanup() { kill "$first" "$prog" ${second:+"$second"} 2>/dev/null; }

# The card is let go: its port is closed and looked for again (and not found).
end=$((SECONDS + 150))
while [ $SECONDS -lt $end ]; do
  grep -qx 'serial COM2: cannot be opened' "$t" 2>/dev/null && break
  kill -0 "$prog" 2>/dev/null || break
  sleep 0.05
done
grep -qx 'serial COM2: cannot be opened' "$t" || { cleanup; fail "the card was not let go: $(show)"; }
grep -qx 'hung up' "$WORK/first.log" || { cleanup; fail "the modem did not hang up: $(tail -3 "$WORK/first.log")"; }

# With no card the program idles: its CPU time (all threads) over five seconds of the wall clock.
cpu() { awk '{ print $14 + $15 }' "/proc/$prog/stat"; }
sleep 1
before=$(cpu)
sleep 5
after=$(cpu)
ms=$(( (after - before) * 1000 / $(getconf CLK_TCK) ))
[ "$ms" -lt 500 ] || { cleanup; fail "the program used $ms ms of CPU in 5 s with the modem gone: $(show)"; }

# A modem answers on COM2 again (a new pty, a better signal): the card is opened and ready.
start_peer "$WORK/second.log.ready" "$WORK/second.err" modem_peer.py "$root" "$WORK/second.log" --trace "$t" --rssi 20
second=$PEER_PID
wait "$prog" || { cleanup; fail "exit status $?: $(cat "$WORK/err") $(show)"; }
kill "$second" 2>/dev/null
wait "$second" 2>/dev/null

# The trace: ready (redrawn with the bars), the hang-up taken as the card gone, ready again (a
# change of signal or network redraws the same status, counted once), closed as the program ends.
sed -n '/^phone signal 4$/,$p' "$t" | grep -E '^(modem COM2: the port failed|phone status 0x[0-9A-F]+|modem card type .*)$' |
  uniq > "$WORK/states"
[ "$(tr '\n' '|' < "$WORK/states")" = \
  'phone status 0x0002|modem COM2: the port failed|phone status 0x0000|phone status 0x0001|modem card type 9 firmware 3.3.0|phone status 0x0002|phone status 0x0000|' ] ||
  fail "states after the hang-up: $(tr '\n' '|' < "$WORK/states")"
grep -q '^modem watchdog' "$t" && fail "the watchdog had to find the card gone: $(show)"

# The status bar: a black handset while ready, grey (0x999999, as RGB565 keeps it) once the card
# is gone (the signal area beside it cleared), black again when the card is back.
colours() {
  pngtopnm "$1" | python3 -c '
import re, sys
data = sys.stdin.buffer.read()
m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
w, pix = int(m.group(1)), data[m.end():]
def count(x0, y0, x1, y1, test):
    return sum(test(pix[3 * (y * w + x):3 * (y * w + x) + 3]) for y in range(y0, y1 + 1) for x in range(x0, x1 + 1))
black = count(520, 98, 554, 128, lambda p: max(p) < 64)
grey = count(520, 98, 554, 128, lambda p: min(p) >= 0x90 and max(p) <= 0xA0)
beside = len(set(pix[3 * (y * w + x):3 * (y * w + x) + 3] for y in range(98, 130) for x in range(557, 685)))
print(black, grey, beside)'
}
read -r b g s <<< "$(colours "$WORK/ready.png")"
[ "$b" -gt 50 ] && [ "$g" = 0 ] && [ "$s" -gt 1 ] || fail "ready: handset black $b grey $g, $s colours beside it"
read -r b g s <<< "$(colours "$WORK/gone.png")"
[ "$b" = 0 ] && [ "$g" -gt 50 ] && [ "$s" = 1 ] || fail "gone: handset black $b grey $g, $s colours beside it"
read -r b g s <<< "$(colours "$WORK/back.png")"
[ "$b" -gt 50 ] && [ "$g" = 0 ] || fail "back: handset black $b grey $g"
echo "modem_hangup: ok ($ms ms of CPU in 5 s without the card)"
