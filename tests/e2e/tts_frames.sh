#!/usr/bin/env bash
# The speech engine's synthesiser task in wave-file mode, through ttsdrv: a steady vowel of
# one second (F1/F2/F3 700/1200/2600 Hz, F0 120 Hz) gives a wave file that sox reads as
# 11025 Hz, 16-bit, mono, 156 frames of 71 samples long, and not silent; at 8000 Hz the
# file is 8-bit mu-law with 51 samples a frame. Needs sox (skipped without it).
. "$(dirname "$0")/lib.bash"
TTSDRV="$(dirname "$TOLVERN")/ttsdrv"
if ! command -v sox >/dev/null 2>&1 || ! command -v soxi >/dev/null 2>&1; then
  echo "skipped: sox is not installed (Debian package sox)"
  exit 0
fi
[ -x "$TTSDRV" ] || fail "no ttsdrv beside $TOLVERN"

cat > "$WORK/vowel.txt" <<'EOF'
# A steady vowel for one second (1000 / 6.4 ms = 156 frames).
voice paul
frame ms=1000 f0=120 av=60 f1=700 f2=1200 f3=2600 b1=90 b2=110 b3=170
EOF

# check FILE RATE BITS ENCODING SAMPLES
check() {
  local wav=$1 rate=$2 bits=$3 encoding=$4 samples=$5
  [ -s "$wav" ] || fail "$wav was not written"
  local got
  got=$(soxi -r "$wav") || fail "sox cannot read $wav"
  [ "$got" = "$rate" ] || fail "$wav: rate $got, not $rate"
  got=$(soxi -b "$wav")
  [ "$got" = "$bits" ] || fail "$wav: $got bits, not $bits"
  got=$(soxi -c "$wav")
  [ "$got" = 1 ] || fail "$wav: $got channels, not mono"
  got=$(soxi -e "$wav")
  [ "$got" = "$encoding" ] || fail "$wav: encoding '$got', not '$encoding'"
  got=$(soxi -s "$wav")
  [ "$got" = "$samples" ] || fail "$wav: $got samples, not $samples"
  # sox reads every sample of the data, and the vowel is there: neither silent nor clipped.
  local stat
  stat=$(sox "$wav" -n stat 2>&1) || fail "sox stat failed on $wav: $stat"
  got=$(awk -F: '/^Samples read/ { gsub(/ /, "", $2); print $2 }' <<<"$stat")
  [ "$got" = "$samples" ] || fail "$wav: sox read $got samples, not $samples"
  awk -F: '/^RMS *amplitude/ { exit !($2 > 0.02) }' <<<"$stat" || fail "$wav is silent: $stat"
  awk -F: '/^Maximum amplitude/ { exit !($2 < 0.99) }' <<<"$stat" || fail "$wav is clipped: $stat"
}

"$TTSDRV" --frames "$WORK/vowel.txt" --wav "$WORK/vowel.wav" || fail "ttsdrv exit status $?"
check "$WORK/vowel.wav" 11025 16 "Signed Integer PCM" $((156 * 71))

"$TTSDRV" --frames "$WORK/vowel.txt" --rate 8000 --wav "$WORK/vowel8k.wav" || fail "ttsdrv at 8000 Hz: exit status $?"
check "$WORK/vowel8k.wav" 8000 8 "u-law" $((156 * 51))

# The same script always gives the same samples.
"$TTSDRV" --frames "$WORK/vowel.txt" --wav "$WORK/again.wav" || fail "ttsdrv exit status $?"
cmp -s "$WORK/vowel.wav" "$WORK/again.wav" || fail "a second run gave other samples"
echo "ok"
