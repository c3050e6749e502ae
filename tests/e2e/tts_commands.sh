#!/usr/bin/env bash
# The speech engine's in-text commands through ttsdrv: DTMF digits that multimon-ng decodes,
# a tone of the right length with its 2 ms ramps, the error tone, the error log of error mode
# "text", and the elements CMD writes for a rate and for bracket phonemes with values.
. "$(dirname "$0")/lib.bash"
TTSDRV="$(dirname "$TOLVERN")/ttsdrv"
[ -x "$TTSDRV" ] || fail "no ttsdrv beside $TOLVERN"

# CMD->LTS elements: a rate, then phonemes with a duration and a pitch, and a duration alone.
out=$("$TTSDRV" --root "$WORK" --no-audio --dump cmd --text "[:ra 300]") || fail "ttsdrv --dump failed"
echo "$out" | grep -A1 -x "16128 rate" | tail -1 | grep -qx 300 || fail "no 16128 300 for [:ra 300]: $out"
out=$("$TTSDRV" --root "$WORK" --no-audio --dump cmd --text "[:phoneme arpabet speak on][aa<200,20>][aa<200>]")
echo "$out" | grep -A2 -x "24070 aa" | tr '\n' ' ' | grep -q "24070 aa 200 20" || fail "no 24070 200 20: $out"
echo "$out" | grep -A1 -x "15878 aa" | tr '\n' ' ' | grep -q "15878 aa 200" || fail "no 15878 200: $out"

# Error mode text: one error log, a line for each error.
rm -f "$WORK/log.txt"
"$TTSDRV" --root "$WORK" --no-audio --text "[:error text][:xyz][:n]" || fail "ttsdrv failed"
n=$(grep -c -x "\[:error Command error in command\]" "$WORK/log.txt")
[ "$n" = 2 ] || fail "log.txt holds $n error lines: $(cat "$WORK/log.txt")"

if ! command -v sox >/dev/null 2>&1; then
  echo "skipped the sound checks: sox is not installed (Debian package sox)"
  exit 0
fi
# A tone of 500 ms at 11025 Hz: 5512 samples.
"$TTSDRV" --text "[:tone 1000 500]" --wav "$WORK/tone.wav" || fail "tone failed"
[ "$(soxi -s "$WORK/tone.wav")" = 5512 ] || fail "tone: $(soxi -s "$WORK/tone.wav") samples"
# The error tone: 100 ms (1102 samples) for an unknown command.
"$TTSDRV" --text "[:error tone][:xyz]" --wav "$WORK/err.wav" || fail "error tone failed"
[ "$(soxi -s "$WORK/err.wav")" = 1102 ] || fail "error tone: $(soxi -s "$WORK/err.wav") samples"
# Their frequency (from the zero crossings) and their 2 ms (22-sample) rise and fall: the
# envelope is sin^2 over a quarter period, so the rise starts near 0 and full scale is reached
# only after it; the samples equal those of a 1024-step sine table with that envelope.
if command -v python3 >/dev/null 2>&1; then
  python3 - "$WORK/tone.wav" 1000 500 "$WORK/err.wav" 697 100 <<'PY' || fail "tone shape"
import math, struct, sys, wave
table = [math.sin(6.283185307179586 * i / 1024.0) for i in range(1024)]
def expected(freq, ms, rate=11025):
    ramp = int(rate * 0.002); total = int(ms * rate * 0.001); steady = total - 2 * ramp
    if steady < 0: steady, ramp = 0, total // 2
    env = [table[i * 256 // ramp] ** 2 for i in range(ramp)]
    inc1, inc2, p1, p2, out = freq * 1024.0 / rate, 1000 * 1024.0 / rate, 0.0, 0.0, []
    gains = env + [1.0] * steady + env[::-1]
    for g in gains:
        v = table[int(p1)] * 32767 + table[int(p2)] * 0
        p1 += inc1; p2 += inc2
        if p1 >= 1024.0: p1 -= 1024.0
        if p2 >= 1024.0: p2 -= 1024.0
        out.append(max(-32768, min(32767, math.trunc(v * g))))
    return out, ramp
args = sys.argv[1:]
for path, freq, ms in zip(args[0::3], args[1::3], args[2::3]):
    w = wave.open(path)
    got = list(struct.unpack("<%dh" % w.getnframes(), w.readframes(w.getnframes())))
    want, ramp = expected(int(freq), int(ms))
    crossings = sum(1 for a, b in zip(got, got[1:]) if (a < 0) != (b < 0))
    measured = crossings / 2 / (len(got) / 11025.0)
    print("%s: %d samples, %.0f Hz by zero crossings, %d-sample ramps" % (path.split("/")[-1], len(got), measured, ramp))
    assert ramp == 22, ramp
    assert abs(measured - int(freq)) < int(freq) * 0.03, measured
    assert max(abs(s) for s in got[:5]) < 3000 and max(abs(s) for s in got[ramp:]) > 32000
    assert got == want, "samples differ from the raised-sine tone"
PY
fi
# A tone above half the sample rate is refused (error 2; in error mode tone only the error tone plays).
"$TTSDRV" --text "[:error tone][:tone 6000 100]" --wav "$WORK/high.wav" || fail "refused tone failed"
[ "$(soxi -s "$WORK/high.wav")" = 1102 ] || fail "6000 Hz tone not refused: $(soxi -s "$WORK/high.wav") samples"

if ! command -v multimon-ng >/dev/null 2>&1; then
  echo "skipped the DTMF check: multimon-ng is not installed (Debian package multimon-ng)"
  exit 0
fi
"$TTSDRV" --text "[:dial 555-1212*#0ABCD]" --wav "$WORK/dial.wav" || fail "dial failed"
sox "$WORK/dial.wav" -t raw -r 22050 -e signed -b 16 -c 1 "$WORK/dial.raw" 2>/dev/null
digits=$(multimon-ng -a DTMF -t raw "$WORK/dial.raw" 2>/dev/null | sed -n 's/^DTMF: //p' | tr -d '\n')
[ "$digits" = "5551212*#0ABCD" ] || fail "DTMF decoded as '$digits'"
echo "ok"
