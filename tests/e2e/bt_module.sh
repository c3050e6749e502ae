#!/usr/bin/env bash
# The Bluetooth module on the Bluetooth board (the registry key of its display), played by
# bt_module_sim.py on COM5 in real time: the module's dump lacks only its name, so one round of
# configuration commands is sent and the next dump verifies; the paired devices of the dump are
# in "BTDEVICES" (9,344 bytes, written through a temporary file); the switch remembered for
# auto-connection is called by the worker and its reports give the switch states and battery
# (C2 0 %, EB 100 %, FF kept to 100 %).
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
python3 "$(dirname "$0")/bt_module_sim.py" "$root" COM5 "$WORK/dump.txt" "$WORK/sim" "$WORK/actions.txt" 2>"$WORK/sim.err" &
sim=$!
for i in $(seq 1 600); do
  [ -f "$WORK/sim.ready" ] && break
  sleep 0.05
done
[ -f "$WORK/sim.ready" ] || fail "the simulator did not start"
printf 'idle\nwait 3000\nidle\nquit\n' > "$WORK/script.txt"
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
echo "bt_module: ok"
