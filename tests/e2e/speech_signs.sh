#!/usr/bin/env bash
# The signs of the upper half of the character set reach the synthesizer: a page key whose text
# holds the pound and cent signs, a fraction, the degree sign, guillemets and the Euro sign is
# queued with the signs in place (the guillemets as commas) and handed to the built-in engine and
# to the SAPI voices with the Euro sign spelled out after its amount.
. "$(dirname "$0")/lib.bash"
root=$(page4_root) || exit 1
no_key_clicks "$root"
# "Pay £5 or ½ cup, 20°, 3¢ «yes» €3 " in the device's 8-bit character set.
"$VOCDB" --root "$root" put page x:040000 --hex 50617920a335206f7220bd206375702c203230b02c2033a220ab796573bb20803320 > /dev/null ||
  fail "vocdb: the page key"
settings="$root/Storage Card/VOC/SETTINGS.1"
printf 'idle\ntap 50 200\nidle\nwait 6000\nidle\nquit\n' > "$WORK/s.txt"
queued='Pay \xA35 or \xBD cup, 20\xB0, 3\xA2, yes, \x803 '
spoken='Pay \xA35 or \xBD cup, 20\xB0, 3\xA2, yes, 3 Euros '
for synth in 0 1; do
  sed -i -e "s/^Synth=[0-9]*\r$/Synth=$synth\r/" "$settings"
  "$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/t$synth.txt" 2>/dev/null || fail "Synth $synth: exit status $?"
  put=$(grep '^speech put' "$WORK/t$synth.txt")
  [ "$put" = "speech put 0xA3 \"$queued\"" ] || fail "Synth $synth: the text queued: $put"
  pump=$(grep -F "speech pump $synth \"" "$WORK/t$synth.txt" | grep -F 'Pay')
  case "$pump" in
    *"$spoken\"") ;;
    *) fail "Synth $synth: the text handed to the synthesizer: $pump" ;;
  esac
done
echo "ok"
