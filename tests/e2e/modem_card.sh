#!/usr/bin/env bash
# The modem card phone with a Python modem (modem_peer.py) on COM2, in real time: with PhoneDetect
# on the card is found, its driver settings are in the registry, "+CSQ: 14,0" gives 4 bars and
# the two stored messages are fetched; a type 3 card at 3.2.16 waits for the charger, then takes
# its firmware in pieces and goes on at 3.2.17; a modem that refuses the download goes on with
# what it has. The scripts wait on the program's trace lines, not for set times.
. "$(dirname "$0")/lib.bash"
PHONETOOL="$(dirname "$TOLVERN")/phonetool"

# run NAME SCRIPT PEER_OPTIONS...: the program with the modem; its log in $WORK/NAME.log.
run() {
  local name="$1" script="$2" root="$WORK/root$1" peer
  shift 2
  printf '%s' "$script" > "$WORK/$name.txt"
  start_peer "$WORK/$name.log.ready" "$WORK/$name.peer" modem_peer.py "$root" "$WORK/$name.log" --trace "$WORK/$name.trace" "$@"
  peer=$PEER_PID
  "$TOLVERN" --root "$root" --script "$WORK/$name.txt" --trace "$WORK/$name.trace" --realtime 2>"$WORK/$name.err" ||
    { kill "$peer"; fail "$name: exit status $?: $(cat "$WORK/$name.err")"; }
  kill "$peer" 2>/dev/null
  wait "$peer" 2>/dev/null
  true
}

# has NAME LINE: the trace holds the line.
has() {
  grep -qxF -- "$2" "$WORK/$1.trace" || fail "$1: no line \"$2\" in the trace: $(grep -E '^(line|modem|phone)' "$WORK/$1.trace" | head -60)"
}

detect_root() {
  local r
  r=$(new_root "$1")
  sed -i 's/^PhoneDetect=0\r$/PhoneDetect=1\r/' "$r/Storage Card/VOC/TL.INI"
  grep -q $'^PhoneDetect=1\r$' "$r/Storage Card/VOC/TL.INI" || fail "no PhoneDetect setting"
  echo "$r"
}

# The card found, the signal and the messages.
detect_root found >/dev/null
older=$(deliver 4930123456 260101093000 "Older one")
newer=$(deliver 4930654321 260102101500 "Newer one")
run found "$(printf 'until 30000 phone messages 2 unread 0\nuntil 30000 phone signal 4\nuntil 30000 phone bars 4\nscreenshot %s\nquit\n' "$WORK/found.png")" \
  --sms "$older" --sms "$newer"
has found 'line COM2 tx "AT"'
has found 'line COM2 rx "+CSQ: 14,0"'
has found 'phone signal 4'
has found 'modem card type 9 firmware 3.3.0'
has found 'phone messages 2 unread 0'
grep -q '^phone status 0x0002$' "$WORK/found.trace" || fail "found: the card never showed ready"
# The signal came after the card showed ready: the status bar shows its four bars (green,
# rising from the left) beside the in-service icon, the fifth place empty.
bars=$(pngtopnm "$WORK/found.png" | python3 -c '
import re, sys
data = sys.stdin.buffer.read()
m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
w, pix = int(m.group(1)), data[m.end():]
def green(x, y):
    r, g, b = pix[3 * (y * w + x):3 * (y * w + x) + 3]
    return g > 0x90 and r < 0x40 and b < 0x40
# Each bar: the rows of green in its middle column, from 98 to 129.
print(" ".join(str(sum(green(560 + 7 * i, y) for y in range(98, 130))) for i in range(5)))')
[ "$bars" = "7 11 16 20 0" ] || fail "found: the signal bars' heights are \"$bars\": $(grep -E '^phone (signal|status|bars)' "$WORK/found.trace")"
"$PHONETOOL" registry "$WORK/rootfound" > "$WORK/registry.txt" || fail "registry: $(tail -1 "$WORK/registry.txt")"
[ "$(tail -1 "$WORK/registry.txt")" = "rows 130 dword 58 string 72 missing 0 differs 0" ] ||
  fail "registry: $(tail -1 "$WORK/registry.txt")"

# A type 3 card at 3.2.16: the update waits for the charger, then goes on at 3.2.17.
r=$(detect_root update)
printf 'ModemCardType=3\n' >> "$r/host.ini"
mkdir -p "$r/Storage Card/Phone"
head -c 1000 /dev/urandom > "$r/Storage Card/Phone/ac710d.bin"
run update $'charger off\nuntil 30000 modem firmware update waits for the charger\ncharger on\nuntil 30000 modem firmware now 3.2.17\nquit\n' \
  --version 3.2.16 --new-version 3.2.17
has update 'modem card type 3 firmware 3.2.16'
has update 'modem firmware update waits for the charger'
has update 'modem firmware download done, 8 pieces'
has update 'modem firmware now 3.2.17'
grep -qx 'FIRMWARE 1000 bytes' "$WORK/update.log" || fail "update: the modem got $(grep FIRMWARE "$WORK/update.log")"
# The charger came after the wait began: no piece went before it.
[ "$(grep -n 'script line 3' "$WORK/update.trace" | head -1 | cut -d: -f1)" -lt \
  "$(grep -n '^line COM2 tx "AT^TVCARD=\\"FW\\",0,' "$WORK/update.trace" | head -1 | cut -d: -f1)" ] ||
  fail "update: the download did not wait for the charger"

# A real modem refuses our firmware command: the download fails, the card still tells its
# version, and it is opened with the firmware it has.
r=$(detect_root refused)
printf 'ModemCardType=3\n' >> "$r/host.ini"
mkdir -p "$r/Storage Card/Phone"
head -c 300 /dev/urandom > "$r/Storage Card/Phone/ac710d.bin"
run refused $'charger on\nuntil 30000 modem firmware now 3.2.16\nuntil 30000 phone signal 4\nquit\n' --version 3.2.16 --refuse-own
has refused 'modem firmware download failed, 0 pieces'
has refused 'modem firmware now 3.2.16'
has refused 'phone signal 4'
# The power button on the charger closes the phone: while the device is off no command goes to
# the card, not even the signal question every 5 s, and a message that comes meanwhile (the
# newer one again) waits on the card. The wake opens the card again and fetches it. Then the
# dial pad: 1 2 3 , 4 5 and Send dial 123, and once the call is up the tones 4 and 5 follow a
# second later; the message list shows a newer one first, and the one opened goes to the
# clipboard. The time off runs on the program's own clock.
detect_root dial >/dev/null
tapkey() { echo "tap $((5 + $2 * 88 + 40)) $((146 + $1 * 91 + 41))"; echo idle; }
{
  echo "until 30000 phone messages 2 unread 0"
  echo "realtime off"
  echo "charger on"
  echo "keydown F10"; echo "wait 100"; echo "keyup F10"; echo "wait 100"
  echo "until 10000 power charger wait"
  echo "wait 12000"
  echo "key F10"
  echo "until 10000 power awake"
  echo "realtime on"
  echo "until 30000 phone messages 3 unread 1"
  echo "audit open kDialPadMenu"; echo idle
  tapkey 0 2; tapkey 0 3; tapkey 0 4; tapkey 3 5; tapkey 1 2; tapkey 1 3
  tapkey 0 5
  echo 'until 30000 line COM2 tx "AT+VTS=5"'
  tapkey 1 5
  echo 'until 30000 line COM2 tx "AT+CHUP"'
  tapkey 1 6
  tapkey 0 0
  tapkey 4 6
  echo quit
} > "$WORK/dial.script"
run dial "$(cat "$WORK/dial.script")" --sms "$older" --sms "$newer" --cmti-after "power charger wait"
# The card is off from the phone's power-down (the power-off's saving comes before it, while
# the card may still be asked for its signal) to the wake.
off=$(sed -n '/^phone power down /,/^power wake /p' "$WORK/dial.trace")
[ -n "$off" ] || fail "dial: no power-off in the trace"
! grep -q '^line COM2 tx' <<<"$off" || fail "dial: commands went to the card while it was off: $(grep '^line COM2 tx' <<<"$off" | head -5)"
grep -qx 'ATD123;' "$WORK/dial.log" || fail "dial: the modem got $(grep ATD "$WORK/dial.log")"
[ "$(grep '^DTMF' "$WORK/dial.log" | tr '\n' ' ')" = "DTMF 4 DTMF 5 " ] || fail "dial: tones $(grep '^DTMF' "$WORK/dial.log")"
connected=$(grep -n '^phone call 1 state 6$' "$WORK/dial.trace" | head -1 | cut -d: -f1)
tone=$(grep -n '^line COM2 tx "AT+VTS=4"$' "$WORK/dial.trace" | head -1 | cut -d: -f1)
[ -n "$connected" ] && [ -n "$tone" ] && [ "$connected" -lt "$tone" ] || fail "dial: the tones did not follow the connection"
newer_at=$(grep -n 'Newer one' "$WORK/dial.trace" | head -1 | cut -d: -f1)
older_at=$(grep -n 'Older one' "$WORK/dial.trace" | head -1 | cut -d: -f1)
[ -n "$newer_at" ] && [ -n "$older_at" ] && [ "$newer_at" -lt "$older_at" ] ||
  fail "dial: the message list: $(grep -E 'Newer one|Older one' "$WORK/dial.trace" | head -4)"
# The newest message opened and copied: sender and text on the clipboard, a line break between.
has dial 'clipboard "+4930654321\r\nNewer one"'

# A modem whose speaker takes the levels 0 to 100 and stands at 50: Headset Volume shows 5 of
# its 1 to 10, and one step up sends the level of 6 back in the modem's own range.
detect_root volume >/dev/null
{
  echo "until 30000 phone status 0x0002"
  echo "audit open kDialPadMenu"; echo idle
  tapkey 4 3                        # Phone Configuration
  echo "screenshot $WORK/volume.png"
  tapkey 2 5                        # Headset Volume: up
  echo quit
} > "$WORK/volume.script"
run volume "$(cat "$WORK/volume.script")" --volume 50 --volume-range "(0-100)"
grep -q '^menu draw [0-9]* 0x23 .* "Headset Volume\\x0A.*\\x0A5"$' "$WORK/volume.trace" ||
  fail "volume: Headset Volume shows $(grep -E "^menu (open|draw [0-9]* 0x23 )" "$WORK/volume.trace")"
grep -qx 'AT+CLVL=56' "$WORK/volume.log" || fail "volume: the modem got $(grep CLVL "$WORK/volume.log" | tr '\n' ' ')"

# A real modem: it knows no AT^TVCARD, so the Band field comes from its GSM band selection
# (AT+WMBS, at Ext 900/1800); it refuses to delete a message, which the person is told (the
# message stays listed).
detect_root real >/dev/null
{
  echo "until 30000 phone messages 2 unread 0"
  echo "audit open kDialPadMenu"; echo idle
  tapkey 4 3                        # Phone Configuration
  tapkey 4 8                        # Cancel
  tapkey 1 6                        # the messages
  tapkey 0 0                        # the newest
  echo "answer 1"
  tapkey 4 1                        # Delete
  echo quit
} > "$WORK/real.script"
run real "$(cat "$WORK/real.script")" --refuse-own --refuse-delete --sms "$older" --sms "$newer"
grep -qx 'AT+WMBS?' "$WORK/real.log" || fail "real: the modem was not asked its band: $(grep -E 'TVCARD|WMBS' "$WORK/real.log")"
grep -q '^menu draw [0-9]* 0x06 .* "Band\\x0A.*\\x0AExt 900\\x0A1800" ' "$WORK/real.trace" ||
  fail "real: Band shows $(grep -E "^menu (open|draw [0-9]* 0x06 )" "$WORK/real.trace")"
grep -qx 'AT+CMGD=2' "$WORK/real.log" || fail "real: no delete went to the modem: $(grep CMGD "$WORK/real.log")"
has real 'msgbox "The phone refused to delete this message. It is still stored on the phone." answer 1'

# A card whose version cannot be read is let go with the reason and looked at again only after
# the presence check's 5 s, not opened and dropped in a loop.
detect_root noversion >/dev/null
run noversion $'until 30000 modem card version not read: the card refuses AT+CGMR or answers no version\nwait 3000\nquit\n' --version-error
[ "$(grep -cx 'line COM2 tx "AT"' "$WORK/noversion.trace")" = 1 ] ||
  fail "noversion: the card was opened $(grep -cx 'line COM2 tx "AT"' "$WORK/noversion.trace") times in 3 s"

# A page key holding PHONE-SEND-TEXT-MESSAGE(12345) sends the text typed at its prompt to that
# number without asking for one: the modem gets one SUBMIT PDU, and gammu's own decoder reads
# the number and the text back from it ('[' travels as an escape pair of two septets).
r=$(page4_root send) || exit 1
sed -i 's/^PhoneDetect=0\r$/PhoneDetect=1\r/' "$r/Storage Card/VOC/TL.INI"
"$VOCDB" --root "$r" put page x:040000 --hex "A491$(printf '(12345)' | od -An -tx1 | tr -d ' \n')" --label Text > /dev/null ||
  fail "vocdb: the message key"
run send $'until 30000 phone status 0x0002\ntap 48 190\nidle\ntype Hello [x]\nkey Return\nidle\nuntil 30000 phone message to 12345 sent\nquit\n'
has send 'phone message to 12345 sent'
[ "$(grep -c '^PDU ' "$WORK/send.log")" = 1 ] || fail "send: the modem got $(grep -c '^PDU ' "$WORK/send.log") PDUs"
pdu=$(sed -n 's/^PDU //p' "$WORK/send.log")
python3 -c 'import gammu' 2>/dev/null || fail "send: python3-gammu is not installed (scripts/setup.sh installs it)"
decoded=$(python3 - "$pdu" <<'PY'
import sys
import gammu
d = gammu.DecodePDU(bytes.fromhex(sys.argv[1]), SMSC=True)
# gammu's Text holds as many characters as the message has septets: an escape pair leaves a
# NUL at the end.
print("%s|%s|%s" % (d["Number"], d["Text"].split("\x00")[0], d["Type"]))
PY
) || fail "send: gammu could not decode $pdu"
[ "$decoded" = "12345|Hello [x]|Submit" ] || fail "send: gammu reads \"$decoded\" from $pdu"
echo "modem_card: ok"
