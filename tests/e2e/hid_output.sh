#!/usr/bin/env bash
# The USB keyboard route (OutMethod 1) on the report files of the device root: "Ab" then "é"
# typed with the US layout reach a computer that decodes HID boot keyboard reports (a Python
# decoder of the public usage table) as A with Shift, b (each key its own send), and Alt + keypad 0 2 3 3, every press
# lifted and an empty report last; a computer that takes no data holds the send in the panel
# "Receiving device is not accepting data", and Cancel abandons it: no report follows.
. "$(dirname "$0")/lib.bash"

root=$(new_root hid)
settings="$root/Storage Card/VOC/SETTINGS.1"
sed -i -e 's/^Output=0\r$/Output=1\r/' -e 's/^OutMethod=[0-9]*\r$/OutMethod=1\r/' \
  -e 's/^SpeechOn=1\r$/SpeechOn=0\r/' "$settings"
grep -q $'^OutMethod=1\r$' "$settings" || fail "no OutMethod setting in $settings"

printf 'idle\ntype Ab\nidle\ntype \xc3\xa9\nidle\nquit\n' > "$WORK/type.txt"
"$TOLVERN" --root "$root" --script "$WORK/type.txt" --trace "$WORK/type.trace" 2>"$WORK/type.err" ||
  fail "exit status $?: $(cat "$WORK/type.err")"
grep -q '^usb function hid$' "$WORK/type.trace" || fail "the USB function was not switched to HID"

decoded=$(python3 - "$root/hidkbd.bin" <<'PY'
import sys
# HID 1.11 boot keyboard report: modifiers, reserved, six key slots (usage page 0x07).
usage = {0x04 + i: chr(ord('a') + i) for i in range(26)}
usage.update({0x62: 'KP0', 0x59: 'KP1', 0x5A: 'KP2', 0x5B: 'KP3'})
mods = {0x01: 'LCtrl', 0x02: 'LShift', 0x04: 'LAlt', 0x40: 'RAlt'}
data = open(sys.argv[1], 'rb').read()
assert len(data) % 8 == 0, 'a report is not 8 bytes'
out = []
for i in range(0, len(data), 8):
    r = data[i:i + 8]
    assert r[1] == 0 and r[3:] == bytes(5), 'bad report %s' % r.hex()
    m = '+'.join(n for b, n in mods.items() if r[0] & b)
    k = usage.get(r[2], '%02x' % r[2]) if r[2] else '-'
    out.append(k + ('/' + m if m else ''))
print(' '.join(out))
PY
) || fail "the decoder failed"
want="-/LShift a/LShift - b - -/LAlt KP0/LAlt KP2/LAlt KP3/LAlt -/LAlt KP3/LAlt -/LAlt - -"
[ "$decoded" = "$want" ] || fail "the computer read: $decoded (expected $want)"

# build/hidtool's translator gives the bytes the device wrote, send by send (a typed key is a
# send of its own).
HIDTOOL="$(dirname "$TOLVERN")/hidtool"
[ -x "$HIDTOOL" ] || fail "no hidtool beside $TOLVERN"
tool=$(for t in A b é; do "$HIDTOOL" send --boot "$t" || exit 1; done | sed 's/^kbd //' | tr -d ' \n')
device=$(od -An -v -tx1 "$root/hidkbd.bin" | tr -d ' \n' | tr a-f A-F)
[ "$tool" = "$device" ] || fail "hidtool send: $tool, the device wrote: $device"
[ "$("$HIDTOOL" decode kbd "$root/hidkbd.bin" | head -2 | tr '\n' '|')" = '- LShift|a LShift|' ] ||
  fail "hidtool decode: $("$HIDTOOL" decode kbd "$root/hidkbd.bin" | head -2)"

# The computer stops taking data: the panel, then Cancel (the panel's key); nothing is sent.
root2=$(new_root hidstop)
cp "$settings" "$root2/Storage Card/VOC/SETTINGS.1"
printf 'idle\nhid status 0x0B\ntype x\nwait 500\nscreenshot %s\nkey Escape\nidle\nquit\n' "$WORK/stop.png" > "$WORK/stop.txt"
"$TOLVERN" --root "$root2" --script "$WORK/stop.txt" --trace "$WORK/stop.trace" 2>"$WORK/stop.err" ||
  fail "stop: exit status $?: $(cat "$WORK/stop.err")"
# The panel's text is the prompt "Receiving device is not accepting data" (id 561, whose text the
# generated prompt table shows); its Cancel, the panel's key 0, abandons the send.
grep -q '^hid send waits: prompt 561$' "$WORK/stop.trace" || fail "no wait panel: $(grep '^hid' "$WORK/stop.trace" | head)"
prompts="$(dirname "$TOLVERN")/generated/ui/prompts.h"
grep -q '= 561;  // "Receiving device is not accepting data"$' "$prompts" || fail "prompt 561 is not the not-accepting text"
grep -q '^menu item 0 action 2$' "$WORK/stop.trace" || fail "the panel's key 0 was not selected"
grep -q 'hid send abandoned' "$WORK/stop.trace" || fail "the send was not abandoned"
grep -q '^hid key' "$WORK/stop.trace" && fail "a report followed the abandoned send"
[ ! -s "$root2/hidkbd.bin" ] || fail "the stopped computer got reports"
echo "ok"
