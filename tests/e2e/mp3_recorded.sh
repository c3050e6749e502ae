#!/usr/bin/env bash
# A recorded key whose WAV file holds MPEG layer 3 (format tag 0x55, made here from lame's
# output) plays through the music player: `rsp play`, then `mp3 play` of the recording with an
# empty title; the WAV the driver writes holds the 440 Hz tone at the sound-file level of 10 dB
# below full, against mpg123's decoding of the same MP3. Needs sox, lame and mpg123.
. "$(dirname "$0")/lib.bash"
for tool in sox lame mpg123; do
  command -v $tool >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 0; }
done
root=$(page4_root) || exit 1
"$VOCDB" --root "$root" put page x:040000 "hello " --recorded > /dev/null || fail "vocdb: the recorded key"
no_key_clicks "$root"

sox -n -r 22050 -c 1 -b 16 "$WORK/tone.wav" synth 2 sine 440 vol 0.5 || fail "sox cannot make the tone"
lame --quiet -b 64 "$WORK/tone.wav" "$WORK/tone.mp3" || fail "lame cannot encode the tone"
mpg123 -q -w "$WORK/ref.wav" "$WORK/tone.mp3" 2>/dev/null || fail "mpg123 cannot decode the tone"
mkdir -p "$root/Storage Card/RSP/1"
rec="$root/Storage Card/RSP/1/P040000.WAV"
# The MP3 in a RIFF WAVE file: an MPEG layer 3 "fmt " chunk (30 bytes), "fact" and "data".
python3 - "$WORK/tone.mp3" "$rec" <<'PY'
import struct, sys
mp3 = open(sys.argv[1], "rb").read()
fmt = struct.pack("<HHIIHHHHIHHH", 0x55, 1, 22050, 8000, 1, 0, 12, 1, 2, 208, 1, 1393)
fact = struct.pack("<I", 44100)
body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"fact" + struct.pack("<I", 4) + fact
body += b"data" + struct.pack("<I", len(mp3)) + mp3 + (b"\0" if len(mp3) & 1 else b"")
open(sys.argv[2], "wb").write(b"RIFF" + struct.pack("<I", len(body)) + body)
PY

printf 'idle\ntap 50 200\nidle\nwait 3000\nidle\nquit\n' > "$WORK/s.txt"
"$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/trace.txt" --wav "$WORK/out.wav" 2>/dev/null ||
  fail "exit status $?"
got=$(grep -E '^(rsp play |rsp played |mp3 play )' "$WORK/trace.txt" | tr '\n' '|')
want='rsp play \Storage Card\RSP\1\P040000.WAV|mp3 play "\\Storage Card\\RSP\\1\\P040000.WAV" ""|'
want+='rsp played \Storage Card\RSP\1\P040000.WAV|'
[ "$got" = "$want" ] || fail "the recording did not play through the player: $got"
grep -q '^mp3 cannot' "$WORK/trace.txt" && fail "the player refused the recording: $(grep '^mp3' "$WORK/trace.txt")"
f=$(sox "$WORK/out.wav" -n stat 2>&1 | awk '/Rough +frequency/ { print $3 }')
awk -v f="$f" 'BEGIN { exit !(f >= 430 && f <= 450) }' || fail "sox finds $f Hz, not 440 Hz"
rms() { sox "$1" -n stat 2>&1 | awk '/^RMS +amplitude/ { print $3 }'; }
awk -v a="$(rms "$WORK/out.wav")" -v b="$(rms "$WORK/ref.wav")" \
  'BEGIN { d = 20 * log(a / b) / log(10) + 10; exit !(d >= -0.5 && d <= 0.5) }' ||
  fail "the recording's level: RMS $(rms "$WORK/out.wav"), mpg123 $(rms "$WORK/ref.wav"); not 10 dB below"
echo "ok"
