#!/usr/bin/env bash
# The Bluetooth phone on the Bluetooth board, played by bt_module_sim.py on COM5 in real time:
# the phone remembered for auto-connection is called over the hands-free link at start; its
# set-up lists the two messages waiting on the phone into the device's store "sms" (1,024
# records of 301 bytes); a message sent from the dial pad goes down as a PDU after the phone's
# prompt "> " (which has no line end) and decodes to the number and text; a "+CIEV" call
# set-up of 1 starts the ringer. On a device paired with no phone, the dial pad's Phone
# Configuration pairs one: "Pair to Phone" lists the phones the module finds, the one chosen is
# paired and connected, its set-up asks about automatic deletion, and the dial pad's message
# list then shows the phone's messages, newest first.
. "$(dirname "$0")/lib.bash"
PHONETOOL="$(dirname "$TOLVERN")/phonetool"

root=$(new_root btphone)
settings="$root/Storage Card/VOC/SETTINGS.1"
sed -i -e 's/^SpeechOn=1\r$/SpeechOn=0\r/' "$settings"
cat > "$root/registry.txt" <<'REG'
[HKEY_LOCAL_MACHINE\Drivers]
[HKEY_LOCAL_MACHINE\Drivers\Display]
[HKEY_LOCAL_MACHINE\Drivers\Display\SMIVGX]
REG
# The module's flash holds everything the program sets, and the pairing with the phone.
cat > "$WORK/dump.txt" <<'DUMP'
SET BT BDADDR 00:07:80:aa:bb:cc
SET BT AUTH * 8395
SET BT CLASS 200408
SET BT LAP 9e8b33
SET BT NAME ZYN Tolvern
SET BT PAGEMODE 0 2800 0
SET BT PAIR 00:07:80:00:00:04 aabbccddeeff00112233445566778899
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
# The phone was connected before (profile 2, module A, auto-connect 1).
python3 - "$root/Storage Card/BTDEVICES" <<'PY'
import sys
r = bytearray(292)
r[0:10] = b"Test Phone"
r[257:257 + 17] = b"00:07:80:00:00:04"
r[275], r[276], r[277] = 2, 1, 1
open(sys.argv[1], "wb").write(bytes(r) + bytes(9344 - 292))
PY

older=$(deliver 4930123456 260101093000 "Older one")
newer=$(deliver 4930654321 260102101500 "Newer one")
# The dial pad's keys by row and column.
tapkey() { echo "tap $((5 + $2 * 88 + 40)) $((146 + $1 * 91 + 41))"; }
{
  echo "idle"
  echo "until 30000 bt audio select on"   # the end of the phone's set-up
  echo "audit open kDialPadMenu"; echo idle
  tapkey 0 2; tapkey 0 3; tapkey 0 4; tapkey 1 2; tapkey 1 3
  echo idle
  tapkey 0 6                      # Send Text Message to 12345
  echo idle
  echo "type Hello [x]"
  echo "answer 1"                 # the box telling the message was sent
  echo "key Return"
  echo idle
  echo "wait 1000"                # the call comes during this wait (the only "wait 1000")
  echo "wait 3000"
  # The power button: the phone closes with its link; the wake opens it and calls the phone
  # again. The time off and the wake's first seconds run on the program's own clock, the
  # links' work in real time.
  echo "keydown F10"; echo "wait 100"; echo "keyup F10"
  echo "until 30000 power charger wait"
  echo "realtime off"
  echo "wait 1500"; echo "key F10"; echo "wait 3800"
  echo "realtime on"
  echo "until 30000 power awake"
  echo quit
} > "$WORK/script.txt"
call_at=$(grep -nx "wait 1000" "$WORK/script.txt" | cut -d: -f1)
# The two messages arrive as the link comes up, before the set-up lists the phone's store; the
# incoming call comes once the message has been sent.
cat > "$WORK/actions.txt" <<ACT
after bt link phone 0 up do sms $older
after bt link phone 0 up do sms $newer
after script line $call_at do ring
ACT
start_peer "$WORK/sim.ready" "$WORK/sim.err" bt_module_sim.py "$root" COM5 "$WORK/dump.txt" "$WORK/sim" "$WORK/actions.txt"
sim=$PEER_PID
"$TOLVERN" --root "$root" --realtime --script "$WORK/script.txt" --trace "$WORK/sim.trace" 2>"$WORK/err" ||
  { kill "$sim" 2>/dev/null; fail "exit status $?: $(cat "$WORK/err")"; }
wait "$sim" || fail "the simulator failed: $(cat "$WORK/sim.err")"
t="$WORK/sim.trace"
show() { grep -E '^(bt|line COM5|phone|board tone|tone|msgbox|script)' "$t" | head -${1:-120}; }

# The phone connected over the hands-free link and its set-up ran.
grep -qx 'line COM5 tx "CALL 00:07:80:00:00:04 111F HFP\\r"' "$t" || fail "no call of the phone: $(show)"
grep -qx 'bt link phone 0 up' "$t" || fail "the phone's link did not come up: $(show)"
grep -q '^phone AT AT+CIND?' "$WORK/sim" || fail "no indicators asked: $(cat "$WORK/sim")"
grep -q '^phone AT AT+CMGL' "$WORK/sim" || fail "the messages were not listed: $(cat "$WORK/sim")"
# The power-off took the link down, and the wake called the phone again.
sed -n '/^power off exit=0 /,/^power wake /p' "$t" | grep -qE '^bt link phone [0-9]+ down$' || fail "the link stayed up while off: $(show 400 | tail -60)"
sed -n '/^power wake /,$p' "$t" | grep -qx 'line COM5 tx "CALL 00:07:80:00:00:04 111F HFP\\r"' || fail "no call of the phone after the wake: $(show 400 | tail -60)"
sed -n '/^power wake /,$p' "$t" | grep -qx 'bt link phone 0 up' || fail "the phone's link did not come back: $(show 400 | tail -60)"

# The store: both messages, 1,024 records of 301 bytes.
f="$root/Storage Card/PHONE/sms"
[ -f "$f" ] || f=$(find "$root/Storage Card" -iname sms -type f | head -1)
[ -n "$f" ] && [ "$(stat -c %s "$f")" = 308224 ] || fail "sms is $(stat -c %s "$f" 2>/dev/null) bytes"
# phonetool reads the store as the program loads it: both messages, unread.
got=$("$PHONETOOL" sms "$f") || fail "phonetool sms: $got"
[ "$(echo "$got" | grep '^[0-9]' | cut -d' ' -f2- | sort | tr '\n' '|')" = 'stamp "26010109300000" number "+4930123456" unread 1 text "Older one"|stamp "26010210150000" number "+4930654321" unread 1 text "Newer one"|' ] ||
  fail "the store holds: $got"
[ "$(echo "$got" | sed -n '1p;$p' | tr '\n' '|')" = "size 308224 (records of 301 bytes)|messages 2|" ] || fail "the store: $got"

# The prompt came without a line end and went up as it stands; the PDU after it decodes.
grep -qx 'line COM5 rx "> "' "$t" || fail "the prompt was not handed up: $(show)"
pdu=$(sed -n 's/^phone CMGS \([0-9A-Fa-f]*\)$/\1/p' "$WORK/sim" | grep -v '^$' | tail -1)
[ -n "$pdu" ] || fail "no PDU sent: $(grep -E '^phone (AT AT\+CMG|CMG)' "$WORK/sim")"
# gammu decodes the PDU with its leading service centre address.
decode='import sys, binascii, gammu
d = gammu.DecodePDU(binascii.unhexlify(sys.argv[1]), True)
print("%s|%s" % (d["Number"], d["Text"].split("\x00")[0]))'
py=python3
python3 -c 'import gammu' 2>/dev/null || py=/usr/bin/python3
if $py -c 'import gammu' 2>/dev/null; then
  got=$($py -c "$decode" "$pdu" 2>&1)
  [ "$got" = '12345|Hello [x]' ] || fail "the PDU $pdu decodes to: $got"
else
  echo "bt_phone: the PDU not decoded: python3-gammu is not installed"
fi

# The call set-up indicator 1 rings.
ring=$(grep -n '^line COM5 rx "+CIEV: 3,1' "$t" | head -1 | cut -d: -f1)
[ -n "$ring" ] || fail "no call set-up report: $(show)"
tail -n +"$ring" "$t" | grep -q '^board tone 100 ' || fail "the ringer (1000 Hz) did not sound: $(tail -n +"$ring" "$t" | head -40)"
# The phone's beep output follows the setting (on) once its set-up is done.
sed -n '/^bt link phone 0 up$/,$p' "$t" | grep -qx 'bt audio select on' || fail "no beep output after the set-up: $(show)"

# ---- Pairing from the dial pad: the module knows no phone yet.
root=$(new_root btpair)
sed -i -e 's/^SpeechOn=1\r$/SpeechOn=0\r/' "$root/Storage Card/VOC/SETTINGS.1"
cp "$WORK/rootbtphone/registry.txt" "$root/registry.txt"
grep -v '^SET BT PAIR' "$WORK/dump.txt" > "$WORK/pair-dump.txt"
{
  echo "answer 6"                 # the set-up's auto-delete question: Yes
  echo idle
  echo "until 30000 bt module A configuration count 22"
  echo "audit open kDialPadMenu"; echo idle
  tapkey 4 3; echo idle           # Phone Configuration
  echo "screenshot $WORK/config-before.png"
  tapkey 1 0                      # Pair to Phone: the inquiry runs under its panel
  echo 'until 30000 menu open 0 "Available Devices" items 4'
  echo idle
  echo "screenshot $WORK/found.png"
  tapkey 0 0                      # the first phone found
  echo "until 60000 phone bt: pair to phone connected"   # paired, connected, set up
  echo idle
  echo "screenshot $WORK/config-after.png"
  tapkey 4 8; echo idle           # OK: back to the dial pad
  tapkey 1 6; echo idle           # Text Messages
  echo "screenshot $WORK/list.png"
  tapkey 4 8; echo idle
  tapkey 4 8; echo idle
  echo quit
} > "$WORK/pair.txt"
cat > "$WORK/pair-actions.txt" <<ACT
after bt link phone 0 up do sms $older
after bt link phone 0 up do sms $newer
ACT
start_peer "$WORK/pair.ready" "$WORK/pair.err" bt_module_sim.py "$root" COM5 "$WORK/pair-dump.txt" "$WORK/pair" "$WORK/pair-actions.txt"
sim=$PEER_PID
"$TOLVERN" --root "$root" --realtime --script "$WORK/pair.txt" --trace "$WORK/pair.trace" 2>"$WORK/pair.perr" ||
  { kill "$sim" 2>/dev/null; fail "pair: exit status $?: $(cat "$WORK/pair.perr")"; }
wait "$sim" || fail "pair: the simulator failed: $(cat "$WORK/pair.err")"
t="$WORK/pair.trace"
showp() { grep -E '^(bt|phone|msgbox|script|menu open|menu draw [0-9]+ 0x[0-3])' "$t" | grep -v '^phone status' | head -${1:-150}; }
# "Pair to Phone": the module's inquiry, the phones it found listed to choose from.
grep -qx 'menu open 0 "Available Devices" items 4' "$t" || fail "pair: no list of the phones found: $(showp)"
grep -q '^menu draw 2 0x00 .* "Test Phone\\x0APhone"' "$t" && grep -q '^menu draw 3 0x10 .* "Other Phone\\x0APhone"' "$t" ||
  fail "pair: the list: $(grep '^menu draw [23] ' "$t" | head)"
# The first one chosen: paired, connected over the hands-free link and set up.
grep -qx 'cmd PAIR 00:07:80:00:00:04' "$WORK/pair" || fail "pair: the module got $(grep '^cmd' "$WORK/pair")"
grep -qx 'phone bt: pair to phone connected' "$t" || fail "pair: not connected: $(showp)"
grep -q '^phone AT AT+CMGL' "$WORK/pair" || fail "pair: the messages were not listed: $(cat "$WORK/pair")"
# The set-up asked about automatic deletion (Yes), and the menu shows it on with the phone's
# status panel once the set-up is done.
grep -q '^msgbox ".*" answer 6$' "$t" || fail "pair: no auto-delete question: $(showp)"
grep -q 'auto-delete not asked' "$t" && fail "pair: the question was not asked"
[ "$(ink "$WORK/config-after.png" 282 180 500 220)" -gt "$(ink "$WORK/config-before.png" 282 180 500 220)" ] ||
  fail "pair: the status panel did not change after the pairing"
# The dial pad's message list: the newer message first.
newer_at=$(grep -n '^menu draw .*"Newer one\\x0A+4930654321"' "$t" | head -1 | cut -d: -f1)
older_at=$(grep -n '^menu draw .*"Older one\\x0A+4930123456"' "$t" | head -1 | cut -d: -f1)
[ -n "$newer_at" ] && [ -n "$older_at" ] && [ "$newer_at" -lt "$older_at" ] || fail "pair: the message list: $(grep -E 'Newer one|Older one' "$t" | head -4)"
echo "bt_phone: ok"
