#!/usr/bin/env bash
# With the SAPI voices (Synth 1, the default US English voice) the two icon keys of a sequence
# compose its message and speak it: the WAV the headless driver writes is not silent, and a
# speech recogniser limited to six candidate sentences picks the message out of them.
. "$(dirname "$0")/lib.bash"
for tool in sox pocketsphinx_continuous; do
  command -v $tool > /dev/null || { echo "skipped: $tool is not installed (Debian packages sox, pocketsphinx, pocketsphinx-en-us)"; exit 0; }
done
[ -x "$VOCDB" ] || fail "no vocdb beside $TOLVERN"
root=$(new_root)
# A first start writes the user area's files (communication mode is the default).
printf 'idle\nquit\n' > "$WORK/first.txt"
"$TOLVERN" --root "$root" --script "$WORK/first.txt" 2>/dev/null || fail "first start: status $?"
sed -i -e 's/^Synth=[0-9]*\r$/Synth=1\r/' "$root/Storage Card/VOC/SETTINGS.1"
grep -q $'^Synth=1\r$' "$root/Storage Card/VOC/SETTINGS.1" || fail "no Synth setting to change"
no_key_clicks "$root"
"$VOCDB" --root "$root" put seq 1,2 "please open the door" > /dev/null || fail "vocdb: the sequence 1 2"

# Icon keys 1 and 2 of the grid's second row.
printf 'idle\ntap 100 300\ntap 200 300\nidle\nwait 6000\nidle\nquit\n' > "$WORK/s.txt"
"$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/trace.txt" --wav "$WORK/out.wav" 2>/dev/null ||
  fail "exit status $?"
grep -q '^sequence state 2 icons 1 2$' "$WORK/trace.txt" || fail "the sequence was not completed: $(grep '^sequence' "$WORK/trace.txt")"
grep -q '^speech pump 1 "please open the door' "$WORK/trace.txt" ||
  fail "the message did not reach the SAPI voice: $(grep -E '^(speech|sapi)' "$WORK/trace.txt")"

no_tones "$WORK/trace.txt"
rms=$(sox "$WORK/out.wav" -n stat 2>&1 | awk '/RMS     amplitude/ {print $3}')
awk -v r="$rms" 'BEGIN { exit !(r > 0.01) }' || fail "the WAV is silent (RMS $rms)"

cat > "$WORK/g.jsgf" <<'G'
#JSGF V1.0;
grammar msg;
public <msg> = i want a drink of water | please open the door | good morning everyone | turn on the television | i am feeling tired | thank you very much;
G
# The WAV begins with the voices' warm-up prompt ("Please Wait..."), which the recogniser may
# take for a sentence of its list: only what follows it is recognised. A start without a key
# press gives the warm-up's length.
"$TOLVERN" --root "$root" --script "$WORK/first.txt" --wav "$WORK/warm.wav" 2>/dev/null || fail "warm-up run: status $?"
warm=$(soxi -D "$WORK/warm.wav") || fail "no warm-up in the WAV"
heard() {
  pocketsphinx_continuous -infile "$1" -jsgf "$WORK/g.jsgf" -logfn /dev/null 2>/dev/null | tr -s ' \n' ' ' | sed 's/^ *//; s/ *$//'
}
sox "$WORK/out.wav" -r 16000 -c 1 -b 16 "$WORK/16k.wav" trim "$warm"
msg=$(heard "$WORK/16k.wav")
[ "$msg" = "please open the door" ] || fail "the recogniser heard \"$msg\" after the warm-up"
echo "ok"
