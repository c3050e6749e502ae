#!/usr/bin/env bash
# Playing an MP3 as recorded speech does (mp3tool play, on the simulated device in program time)
# gives what mpg123 decodes from the same file: at volume 9 the length within one MPEG frame,
# the RMS level within 0.5 dB and the strongest frequency 440 Hz; volume 5 is 20 dB lower and
# volume 0 silent; the duration the player reads is the file's. A damaged file and a WAV of
# junk marked as MPEG layer 3 are refused without a crash. Needs sox, lame and mpg123.
. "$(dirname "$0")/lib.bash"
MP3TOOL="$(dirname "$TOLVERN")/mp3tool"
for tool in sox lame mpg123; do
  command -v $tool >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 0; }
done
[ -x "$MP3TOOL" ] || fail "no mp3tool beside $TOLVERN"

sox -n -r 44100 -c 2 -b 16 "$WORK/tone.wav" synth 3 sine 440 vol 0.5 || fail "sox cannot make the tone"
lame --quiet -b 128 "$WORK/tone.wav" "$WORK/tone.mp3" || fail "lame cannot encode the tone"
mpg123 -q -w "$WORK/ref.wav" "$WORK/tone.mp3" 2>/dev/null || fail "mpg123 cannot decode the tone"

rms_db() { sox "$1" -n stat 2>&1 | awk '/^RMS +amplitude/ { if ($3 > 0) print 20 * log($3) / log(10); else print "-inf" }'; }
max_amp() { sox "$1" -n stat 2>&1 | awk '/^Maximum amplitude/ { print $3 }'; }
# The frequency of the strongest line of sox's spectrum (stat -freq, of the channels mixed: it
# reads a stereo file's samples as one stream).
peak_hz() {
  sox "$1" -n remix - stat -freq 2>&1 | awk 'NF == 2 && $1 ~ /^[0-9.]+$/ && $2 ~ /^[0-9.e+-]+$/ { if ($2 > best) { best = $2; f = $1 } } END { print f }'
}

for v in 9 5 0; do
  out=$("$MP3TOOL" play "$WORK/tone.mp3" --wav "$WORK/v$v.wav" --volume $v) || fail "volume $v: mp3tool play failed"
  d=$(awk '/^duration / { print $2 }' <<<"$out")
  awk -v d="$d" 'BEGIN { exit !(d >= 2.97 && d <= 3.03) }' || fail "volume $v: the player reads $d s, not 3 s"
done

ref_n=$(soxi -s "$WORK/ref.wav") n=$(soxi -s "$WORK/v9.wav")
[ $((n > ref_n ? n - ref_n : ref_n - n)) -le 1152 ] || fail "volume 9: $n samples, mpg123 $ref_n"
[ "$(soxi -r "$WORK/v9.wav")" = 44100 ] && [ "$(soxi -c "$WORK/v9.wav")" = 2 ] ||
  fail "volume 9: $(soxi -r "$WORK/v9.wav") Hz, $(soxi -c "$WORK/v9.wav") channels"
ref_db=$(rms_db "$WORK/ref.wav") v9_db=$(rms_db "$WORK/v9.wav") v5_db=$(rms_db "$WORK/v5.wav")
awk -v a="$v9_db" -v b="$ref_db" 'BEGIN { d = a - b; exit !(d >= -0.5 && d <= 0.5) }' ||
  fail "volume 9: RMS $v9_db dB, mpg123 $ref_db dB"
awk -v a="$v5_db" -v b="$v9_db" 'BEGIN { d = b - a - 20; exit !(d >= -0.5 && d <= 0.5) }' ||
  fail "volume 5: RMS $v5_db dB, not 20 dB below $v9_db dB"
f=$(peak_hz "$WORK/v9.wav")
awk -v f="$f" 'BEGIN { exit !(f >= 430 && f <= 450) }' || fail "volume 9: the strongest line at $f Hz"
f=$(peak_hz "$WORK/v5.wav")
awk -v f="$f" 'BEGIN { exit !(f >= 430 && f <= 450) }' || fail "volume 5: the strongest line at $f Hz"
[ "$(max_amp "$WORK/v0.wav")" = 0.000000 ] || fail "volume 0 is not silent: maximum $(max_amp "$WORK/v0.wav")"

# Damaged input: the MP3 cut in the middle of a frame plays what it holds; junk and a WAV
# of junk with format tag 0x55 are refused with a message, without a crash.
head -c 20000 "$WORK/tone.mp3" > "$WORK/cut.mp3"
"$MP3TOOL" play "$WORK/cut.mp3" --wav "$WORK/cut.wav" > /dev/null 2>&1
[ $? -le 1 ] || fail "a cut MP3: a crash"
head -c 30000 /dev/urandom > "$WORK/junk.mp3"
"$MP3TOOL" play "$WORK/junk.mp3" --wav "$WORK/junk.wav" > /dev/null 2>&1
[ $? -le 1 ] || fail "a file of junk: a crash"
python3 - "$WORK/junk55.wav" <<'PY'
import os, struct, sys
data = os.urandom(20000)
fmt = struct.pack("<HHIIHH", 0x55, 2, 44100, 16000, 1, 0)
body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
open(sys.argv[1], "wb").write(b"RIFF" + struct.pack("<I", len(body)) + body)
PY
"$MP3TOOL" play "$WORK/junk55.wav" --wav "$WORK/junk55.out.wav" > /dev/null 2>&1
[ $? -le 1 ] || fail "a WAV of junk marked MPEG layer 3: a crash"
echo "ok"
