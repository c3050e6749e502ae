#!/usr/bin/env bash
# The Bluetooth module on the Bluetooth board (the registry key of its display), played by
# bt_module_sim.py on COM5 in real time: the module's dump lacks only its name, so one round of
# configuration commands is sent and the next dump verifies; the paired devices of the dump are
# in "BTDEVICES" (9,344 bytes, written through a temporary file); the switch remembered for
# auto-connection is called by the worker and its reports give the switch states and battery
# (C2 0 %, EB 100 %, FF kept to 100 %); at exit its link is closed without resetting the module
# that answered the CLOSE. A computer reached for text output stops the sending
# with XOFF: the busy panel shows until its XON, and the text then goes on.
. "$(dirname "$0")/lib.bash"
PHONETOOL="$(dirname "$TOLVERN")/phonetool"

root=$(new_root bt)
settings="$root/Storage Card/VOC/SETTINGS.1"
sed -i -e 's/^SpeechOn=1\r$/SpeechOn=0\r/' "$settings"
cat > "$root/registry.txt" <<'REG'
[HKEY_LOCAL_MACHINE\Drivers]
[HKEY_LOCAL_MACHINE\Drivers\Display]
[HKEY_LOCAL_MACHINE\Drivers\Display\SMIVGX]
REG
# The module's flash: everything the program sets but the name, and two pairings.
cat > "$WORK/dump.txt" <<'DUMP'
SET BT BDADDR 00:07:80:aa:bb:cc
SET BT AUTH * 8395
SET BT CLASS 200408
SET BT LAP 9e8b33
SET BT PAGEMODE 0 2800 0
SET BT PAIR 00:07:80:00:00:01 aabbccddeeff00112233445566778899
SET BT PAIR 00:07:80:00:00:02 00112233445566778899aabbccddeeff
SET BT POWER 20 20 20
SET BT ROLE 0 0 2800
SET BT SNIFF 0 20 1 8
SET CONTROL CD 100 1
SET CONTROL CONFIG 11B0
SET CONTROL ECHO 5
SET CONTROL ESCAPE 43 80 1
SET CONTROL GAIN 10 13
SET PROFILE A2DP SOURCE
SET PROFILE HFP ON
SET PROFILE HFP-AG ON
SET PROFILE SPP ON
DUMP
# The switch was connected before (auto-connect 1), and a record no module reports any more.
python3 - "$root/Storage Card/BTDEVICES" <<'PY'
import sys
def rec(name, addr, prof, mods, auto):
    r = bytearray(292)
    r[0:len(name)] = name.encode()
    r[257:257 + 17] = addr.encode()
    r[275], r[276], r[277] = prof, mods, auto
    return bytes(r)
data = rec("Old Switch", "00:07:80:00:00:02", 64, 1, 1) + rec("Gone", "00:07:80:00:00:09", 1, 1, 0)
open(sys.argv[1], "wb").write(data + bytes(9344 - len(data)))
PY
cat > "$WORK/actions.txt" <<'ACT'
after bt link switch1 0 up do switch A1xxC2xx
after bt switch switch1 state 1 battery 0% do switch A2xxEBxx
after bt switch switch1 state 2 battery 100% do switch A4xxFFxx
ACT
start_peer "$WORK/sim.ready" "$WORK/sim.err" bt_module_sim.py "$root" COM5 "$WORK/dump.txt" "$WORK/sim" "$WORK/actions.txt"
sim=$PEER_PID
printf 'idle\nuntil 30000 bt switch switch1 state 4 battery 100%%\nidle\nquit\n' > "$WORK/script.txt"
"$TOLVERN" --root "$root" --realtime --script "$WORK/script.txt" --trace "$WORK/sim.trace" 2>"$WORK/err" ||
  { kill "$sim" 2>/dev/null; fail "exit status $?: $(cat "$WORK/err")"; }
wait "$sim" || fail "the simulator failed: $(cat "$WORK/sim.err")"
t="$WORK/sim.trace"
show() { grep -E '^(bt|line|serial COM5)' "$t" | head -${1:-80}; }

# One rewrite round: the first dump counts 21, the second 22.
[ "$(grep -c '^bt module A configuration count' "$t")" = 2 ] || fail "not two dumps: $(show)"
grep -qx 'bt module A configuration count 21' "$t" || fail "first count: $(show)"
grep -qx 'bt module A configuration count 22' "$t" || fail "second count: $(show)"
[ "$(grep -c '^bt module A configuration round' "$t")" = 1 ] || fail "not one round: $(show)"
grep -qx 'line COM5 tx "SET BT NAME ZYN Tolvern\\r"' "$t" || fail "no name sent: $(show)"
grep -qx 'line COM5 rx "READY.\\r\\n"' "$t" || fail "no rx line trace: $(show)"
grep -q '^cmd SET BT NAME ZYN Tolvern$' "$WORK/sim" || fail "the module did not get its name"
# Module B on COM3 has no module: it is closed after its reset.
grep -qx 'bt module B reset: no answer' "$t" || fail "module B: $(grep 'module B' "$t")"

# The paired devices: the dump's two, the one no module reports dropped, the switch's
# auto-connection kept.
f="$root/Storage Card/BTDEVICES"
[ "$(stat -c %s "$f")" = 9344 ] || fail "BTDEVICES is $(stat -c %s "$f") bytes"
got=$("$PHONETOOL" btdevices "$f" | tr '\n' '|')
[ "$got" = 'size 9344 (records of 292 bytes)|0 00:07:80:00:00:02 profiles 64 modules 1 auto 1 name "Old Switch"|1 00:07:80:00:00:01 profiles 0 modules 1 auto 0 name ""|' ] ||
  fail "BTDEVICES: $got"
ls "$root/Storage Card/" | grep -qi 'btdevices.*tmp\|\.tmp' && fail "a temporary file was left"

# The switch: called by the worker, its reports read.
grep -qx 'line COM5 tx "CALL 00:07:80:00:00:02 1101 RFCOMM\\r"' "$t" || fail "no call of the switch: $(show)"
for l in 'bt link switch1 0 up' 'bt switch switch1 state 1 battery 0%' 'bt switch switch1 state 2 battery 100%' \
  'bt switch switch1 state 4 battery 100%'; do
  grep -qxF "$l" "$t" || fail "no \"$l\": $(show 120)"
done
# At exit the switch's link is closed: the module's answer to the CLOSE ends the wait for it,
# and a module that answered is not reset as one that did not.
closed=$(sed -n '/^line COM5 tx "CLOSE 0\\r"$/,$p' "$t")
[ -n "$closed" ] || fail "no CLOSE of the switch's link at exit: $(show 120)"
grep -q '^bt module A reset' <<< "$closed" && fail "the module was reset after it answered the CLOSE: $closed"

# Text output over the computer-access link (OutMethod 2): the computer, remembered for
# auto-connection, sends XOFF as its link comes up; the typed text waits with the busy panel on
# screen until the computer's XON, then goes on as key reports.
root=$(new_root btxoff)
settings="$root/Storage Card/VOC/SETTINGS.1"
sed -i -e 's/^SpeechOn=1\r$/SpeechOn=0\r/' -e 's/^Output=0\r$/Output=1\r/' -e 's/^OutMethod=[0-9]*\r$/OutMethod=2\r/' "$settings"
grep -q $'^OutMethod=2\r$' "$settings" || fail "no OutMethod setting in $settings"
# The module as the first run left it: named, and the computer paired.
{ cat "$WORK/dump.txt"; echo "SET BT NAME ZYN Tolvern"; } > "$WORK/xoff-dump.txt"
cat > "$root/registry.txt" <<'REG'
[HKEY_LOCAL_MACHINE\Drivers]
[HKEY_LOCAL_MACHINE\Drivers\Display]
[HKEY_LOCAL_MACHINE\Drivers\Display\SMIVGX]
REG
python3 - "$root/Storage Card/BTDEVICES" <<'PY'
import sys
r = bytearray(292)
r[0:13] = b"Test Computer"
r[257:257 + 17] = b"00:07:80:00:00:01"
r[275], r[276], r[277] = 32, 1, 1
open(sys.argv[1], "wb").write(bytes(r) + bytes(9344 - 292))
PY
{
  echo idle
  echo "until 30000 bt computer flow stop"   # the computer's link came up and stopped the sending
  echo "type x"                               # (a second key would read as the panel's Cancel)
  echo "until 30000 bt send waits: computer busy"
  echo "screenshot $WORK/busy.png"            # the computer sends XON after this line
  echo "until 30000 bt computer flow go"
  echo idle
  echo "screenshot $WORK/after.png"
  echo idle
  echo quit
} > "$WORK/xoff.txt"
shot_at=$(grep -n "busy.png" "$WORK/xoff.txt" | cut -d: -f1)
cat > "$WORK/xoff-actions.txt" <<ACT
after bt link computer 0 up do xoff
after script line $shot_at do xon
ACT
start_peer "$WORK/xoff.ready" "$WORK/xoff.err" bt_module_sim.py "$root" COM5 "$WORK/xoff-dump.txt" "$WORK/xoff" "$WORK/xoff-actions.txt"
sim=$PEER_PID
"$TOLVERN" --root "$root" --realtime --script "$WORK/xoff.txt" --trace "$WORK/xoff.trace" 2>"$WORK/xoff.perr" ||
  { kill "$sim" 2>/dev/null; fail "xoff: exit status $?: $(cat "$WORK/xoff.perr")"; }
wait "$sim" || fail "xoff: the simulator failed: $(cat "$WORK/xoff.err")"
t="$WORK/xoff.trace"
for l in 'bt link computer 0 up' 'bt computer flow stop' 'bt send waits: computer busy' 'bt computer flow go'; do
  grep -qxF "$l" "$t" || fail "xoff: no \"$l\": $(grep -E '^(bt|script)' "$t" | head -60)"
done
# Nothing reached the computer before its XON; the letter's press and release after it.
sent=$(sed -n '/^action xon$/,$p' "$WORK/xoff" | grep -c '^computer data f2')
before=$(sed -n '1,/^action xon$/p' "$WORK/xoff" | grep -c '^computer data f2')
[ "$before" = 0 ] && [ "$sent" -ge 2 ] || fail "xoff: key reports before XON $before, after $sent: $(grep -E '^(action|computer)' "$WORK/xoff")"
# The busy panel (yellow, over the second key row) was up while the sending waited and is gone
# after it.
yellow() {
  pngtopnm "$1" | python3 -c '
import re, sys
data = sys.stdin.buffer.read()
m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
w, pix = int(m.group(1)), data[m.end():]
print(sum(pix[3 * (y * w + x):3 * (y * w + x) + 3] == b"\xff\xff\x00" for y in range(240, 330) for x in range(230, 570)))'
}
[ "$(yellow "$WORK/busy.png")" -gt 20000 ] || fail "xoff: no busy panel on screen ($(yellow "$WORK/busy.png") yellow pixels)"
[ "$(yellow "$WORK/after.png")" -lt 100 ] || fail "xoff: the busy panel stayed ($(yellow "$WORK/after.png") yellow pixels)"
echo "bt_module: ok"
