#!/usr/bin/env bash
# A designed user voice (a definition ending in "save", here at 222 Hz) keeps its pitch when
# speech is stopped: a text spoken before SPEECH-OFF and SPEECH-ON and the same text spoken
# after them have the same median pitch, as praat measures it in the driver's WAV file. Needs
# praat and sox (skipped without them).
. "$(dirname "$0")/lib.bash"
for tool in praat soxi; do
  command -v $tool > /dev/null || { echo "skipped: $tool is not installed (Debian packages praat, sox)"; exit 0; }
done
root=$(page4_root) || exit 1
no_key_clicks "$root"
settings="$root/Storage Card/VOC/SETTINGS.1"
grep -q $'^BuiltinMainVoice=0\r$' "$settings" || fail "no BuiltinMainVoice setting to change"
sed -i -e 's/^BuiltinMainVoice=[0-9]*\r$/BuiltinMainVoice=9\r/' "$settings"
printf '[:dv ap 222 pr 0 save]' > "$root/Storage Card/VoiceDef1.txt"
# The text, SPEECH-OFF (41) and SPEECH-ON (40) on the first three keys.
"$VOCDB" --root "$root" put page x:040000 "we were away a year ago " > /dev/null || fail "vocdb: the text key"
"$VOCDB" --root "$root" put page x:040001 --hex A429 --label Off > /dev/null || fail "vocdb: SPEECH-OFF"
"$VOCDB" --root "$root" put page x:040002 --hex A428 --label On > /dev/null || fail "vocdb: SPEECH-ON"
printf 'idle\ntap 50 200\nidle\nwait 4000\nidle\ntap 138 200\nidle\ntap 226 200\nidle\ntap 50 200\nidle\nwait 4000\nidle\nquit\n' > "$WORK/s.txt"
"$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/trace.txt" --wav "$WORK/out.wav" 2>/dev/null ||
  fail "exit status $?"
grep -qx 'voice prefix 0 "\[:nv :rate 175\]"' "$WORK/trace.txt" || fail "the user voice was not chosen: $(grep '^voice' "$WORK/trace.txt")"
grep -qx 'speech stop' "$WORK/trace.txt" || fail "SPEECH-OFF did not stop the speech"
[ "$(grep -c '^speech put 0xA3 "we were away a year ago "$' "$WORK/trace.txt")" = 2 ] || fail "the text was not spoken twice"

# The WAV holds the two utterances one after the other, of the same length.
cat > "$WORK/median.praat" <<'P'
form Pitch
  sentence file x.wav
  real t0 0
  real t1 0
endform
s = Read from file: file$
p = To Pitch: 0, 75, 600
med = Get quantile: t0, t1, 0.5, "Hertz"
writeInfoLine: fixed$(med, 0)
P
d=$(soxi -D "$WORK/out.wav")
half=$(awk -v d="$d" 'BEGIN { print d / 2 }')
before=$(praat --run "$WORK/median.praat" "$WORK/out.wav" 0 "$half" 2>&1) || fail "praat: $before"
after=$(praat --run "$WORK/median.praat" "$WORK/out.wav" "$half" "$d" 2>&1) || fail "praat: $after"
awk -v b="$before" 'BEGIN { exit !(b > 200 && b < 245) }' || fail "the designed voice speaks at $before Hz"
awk -v b="$before" -v a="$after" 'BEGIN { exit !(a > b * 0.95 && a < b * 1.05) }' ||
  fail "the voice changed with the stop: $before Hz before, $after Hz after"
echo "ok"
