#!/usr/bin/env bash
# Recorded speech through rsptool: a 3 s tone made by sox, recorded as the recording panel's key
# does, gives an 11025 Hz mono file of about 3 s whose "fact" holds its data size (linear and
# A-law); letting go at once leaves no file; playing the recording writes a WAV in which sox
# finds the tone. The program refuses a missing --mic file at start. Needs sox (skipped without).
. "$(dirname "$0")/lib.bash"
RSPTOOL="$(dirname "$TOLVERN")/rsptool"
if ! command -v sox >/dev/null 2>&1 || ! command -v soxi >/dev/null 2>&1; then
  echo "skipped: sox is not installed (Debian package sox)"
  exit 0
fi
[ -x "$RSPTOOL" ] || fail "no rsptool beside $TOLVERN"

root="$WORK/root"
mkdir -p "$root"
sox -n -r 22050 -c 2 -b 16 "$WORK/tone.wav" synth 3.5 sine 440 vol 0.5 || fail "sox cannot make the tone"

# fact_equals_data FILE: the "fact" value and the "data" size of a recording, equal.
fact_equals_data() {
  python3 - "$1" <<'PY'
import struct, sys
b = open(sys.argv[1], 'rb').read()
pos, fact, data = 12, None, None
while pos + 8 <= len(b):
    cid, size = b[pos:pos + 4], struct.unpack('<I', b[pos + 4:pos + 8])[0]
    if cid == b'fact': fact = struct.unpack('<I', b[pos + 8:pos + 12])[0]
    if cid == b'data': data = size; break
    pos += 8 + size + (size & 1)
sys.exit(0 if fact is not None and fact == data and data == len(b) - pos - 8 else 1)
PY
}

for mode in linear alaw; do
  slot=1 encoding="Signed Integer PCM" extra=()
  if [ $mode = alaw ]; then slot=2 encoding="A-law" extra=(--alaw); fi
  out=$("$RSPTOOL" record --root "$root" --mic "$WORK/tone.wav" --hold 3000 --slot $slot "${extra[@]}") \
    || fail "$mode: rsptool record failed: $out"
  rec="$root/Storage Card/RSP/E0$slot.WAV"
  [ "$out" = "$rec" ] || fail "$mode: rsptool named $out"
  [ "$(soxi -r "$rec")" = 11025 ] || fail "$mode: rate $(soxi -r "$rec")"
  [ "$(soxi -c "$rec")" = 1 ] || fail "$mode: $(soxi -c "$rec") channels"
  soxi "$rec" | grep -q "$encoding" || fail "$mode: not $encoding"
  d=$(soxi -D "$rec")
  awk -v d="$d" 'BEGIN { exit !(d >= 2.95 && d <= 3.15) }' || fail "$mode: $d s, not about 3 s"
  fact_equals_data "$rec" || fail "$mode: fact is not the data size"

  "$RSPTOOL" play --root "$root" "\\Storage Card\\RSP\\E0$slot.WAV" --wav "$WORK/play_$mode.wav" \
    || fail "$mode: rsptool play failed"
  d=$(soxi -D "$WORK/play_$mode.wav")
  awk -v d="$d" 'BEGIN { exit !(d >= 2.95 && d <= 3.15) }' || fail "$mode: played $d s"
  f=$(sox "$WORK/play_$mode.wav" -n stat 2>&1 | awk '/Rough.*frequency/ { print $3 }')
  awk -v f="$f" 'BEGIN { exit !(f >= 430 && f <= 450) }' || fail "$mode: sox finds $f Hz, not the 440 Hz tone"
done

# Letting go at once records nothing and leaves no file.
if "$RSPTOOL" record --root "$root" --mic "$WORK/tone.wav" --hold 0 --slot 3 >/dev/null; then
  fail "a recording let go at once succeeded"
fi
[ ! -e "$root/Storage Card/RSP/E03.WAV" ] || fail "a recording let go at once left a file"

# A GSM 6.10 file made by sox plays at its length.
sox "$WORK/tone.wav" -r 8000 -c 1 -e gsm-full-rate "$WORK/gsm.wav" trim 0 2 || fail "sox cannot make GSM"
"$RSPTOOL" play --root "$root" "$WORK/gsm.wav" --wav "$WORK/play_gsm.wav" || fail "rsptool play of GSM failed"
d=$(soxi -D "$WORK/play_gsm.wav")
awk -v d="$d" 'BEGIN { exit !(d >= 1.95 && d <= 2.05) }' || fail "GSM played $d s, not 2 s"

# The program refuses a --mic file it cannot use, with the reason.
err=$("$TOLVERN" --headless --root "$root" --mic "$WORK/missing.wav" 2>&1 </dev/null)
[ $? -eq 2 ] || fail "a missing --mic file was not refused"
echo "$err" | grep -q "missing.wav: No such file" || fail "no clear message: $err"
echo "this is not a wave file" > "$WORK/text.wav"
err=$("$TOLVERN" --headless --root "$root" --mic "$WORK/text.wav" 2>&1 </dev/null)
[ $? -eq 2 ] || fail "a --mic file that is no WAV was not refused"
echo "$err" | grep -q "not a RIFF WAVE file" || fail "no clear message: $err"

# A page key whose record carries the recorded-speech flag queues its recording (type "P" and
# the key bytes: page & 63, page >> 6, location); its text is shown, not spoken.
VOCDB="$(dirname "$TOLVERN")/vocdb"
proot=$(page4_root 2) || exit 1
"$VOCDB" --root "$proot" put page x:040000 "hello " --recorded > /dev/null || fail "vocdb: the recorded key"
# Its recording (user area 1) is a 2 s tone of 440 Hz: it plays into the WAV the driver writes.
mkdir -p "$proot/Storage Card/RSP/1"
sox -n -r 11025 -c 1 -b 16 "$proot/Storage Card/RSP/1/P040000.WAV" synth 2 sine 440 vol 0.5 ||
  fail "sox cannot make the recording"
no_key_clicks "$proot"
printf 'idle\ntap 50 200\nidle\nwait 3000\nidle\nquit\n' > "$WORK/s.txt"
"$TOLVERN" --root "$proot" --script "$WORK/s.txt" --trace "$WORK/trace.txt" --wav "$WORK/keyout.wav" 2>/dev/null ||
  fail "exit status $?"
grep -q '^rsp queue P 040000$' "$WORK/trace.txt" || fail "the recording was not queued"
grep -q '^output display "hello "$' "$WORK/trace.txt" || fail "the text was not shown"
! grep -q '^output speech' "$WORK/trace.txt" || fail "the text of a recorded key was spoken"
grep -q '^rsp played ' "$WORK/trace.txt" || fail "the recording was not played: $(grep -E '^(rsp|speech)' "$WORK/trace.txt")"
no_tones "$WORK/trace.txt"
f=$(sox "$WORK/keyout.wav" -n stat 2>&1 | awk '/Rough   frequency/ {print $3}')
awk -v f="$f" 'BEGIN { exit !(f >= 430 && f <= 450) }' || fail "the key's recording: sox finds $f Hz, not 440 Hz"

# An icon sequence whose record carries the flag queues its recording (type "M" and the icons).
sroot=$(new_root 3)
printf 'idle\nquit\n' > "$WORK/first.txt"
"$TOLVERN" --root "$sroot" --script "$WORK/first.txt" 2>/dev/null || fail "first start: status $?"
"$VOCDB" --root "$sroot" put seq 1,2 "abc" --recorded > /dev/null || fail "vocdb: the recorded sequence"
printf 'idle\ntap 100 300\ntap 200 300\nidle\nquit\n' > "$WORK/s.txt"
"$TOLVERN" --root "$sroot" --script "$WORK/s.txt" --trace "$WORK/trace.txt" 2>/dev/null || fail "exit status $?"
grep -q '^sequence state 2 icons 1 2$' "$WORK/trace.txt" || fail "the sequence was not completed"
grep -q '^rsp queue M 0102$' "$WORK/trace.txt" || fail "the sequence's recording was not queued"
! grep -q '^output speech' "$WORK/trace.txt" || fail "the text of a recorded sequence was spoken"
echo "ok"
