#!/usr/bin/env bash
# The speech engine's intonation heard from outside: praat measures the pitch of ttsdrv's wave
# files. A declarative phonemic sentence falls from its first third to its last; the same
# sentence as a question ends higher than the statement; a sung note 13 lies within 3 % of
# 128 Hz (the sung mode scales it by 4190/4096, 130.9 Hz). Needs praat (skipped without it).
. "$(dirname "$0")/lib.bash"
ttsdrv_with_tool praat praat

# Prints: voiced frames, mean F0 of the first third of them, of the last third, of the last
# ten, and the median F0 (Hz).
cat > "$WORK/pitch.praat" <<'EOF'
form Pitch
  sentence file x.wav
endform
s = Read from file: file$
p = To Pitch: 0, 75, 600
n = Get number of frames
m = 0
for i to n
  f = Get value in frame: i, "Hertz"
  if f <> undefined
    m = m + 1
    v[m] = f
  endif
endfor
if m < 30
  exitScript: "only ", m, " voiced frames"
endif
k = floor(m / 3)
head = 0
tail = 0
for i to k
  head = head + v[i]
  tail = tail + v[m - k + i]
endfor
ending = 0
for i to 10
  ending = ending + v[m - 10 + i]
endfor
med = Get quantile: 0, 0, 0.5, "Hertz"
writeInfoLine: m, " ", fixed$(head / k, 1), " ", fixed$(tail / k, 1), " ", fixed$(ending / 10, 1), " ", fixed$(med, 2)
EOF

root=$(mktemp -d -p "$WORK")
# measure NAME PHONEMES: speaks the phonemes and leaves praat's line in $WORK/NAME.txt.
measure() {
  "$TTSDRV" --no-audio --root "$root" --text "[:phoneme arpabet speak on][$2]" --wav "$WORK/$1.wav" \
    || fail "ttsdrv: exit status $? for $2"
  praat --run "$WORK/pitch.praat" "$WORK/$1.wav" > "$WORK/$1.txt" 2>&1 \
    || fail "praat could not measure $2: $(cat "$WORK/$1.txt")"
}

sentence="hx'ae v yx'uw s'iyn m'ay k'ae t"
measure statement "$sentence."
measure question "$sentence?"
measure sung "aa<500,13>"
read -r _ first last end_s _ < "$WORK/statement.txt"
awk -v f="$first" -v l="$last" 'BEGIN { exit !(l < f) }' \
  || fail "the statement does not fall: first third $first Hz, last third $last Hz"
read -r _ _ _ end_q _ < "$WORK/question.txt"
awk -v s="$end_s" -v q="$end_q" 'BEGIN { exit !(q > s) }' \
  || fail "the question does not end higher: statement $end_s Hz, question $end_q Hz"

read -r _ _ _ _ median < "$WORK/sung.txt"
awk -v m="$median" 'BEGIN { exit !(m > 128 * 0.97 && m < 128 * 1.03) }' \
  || fail "note 13 sings $median Hz, not within 3 % of 128 Hz"
echo "ok: statement $first -> $last Hz; endings $end_s / $end_q Hz; note 13 $median Hz"
