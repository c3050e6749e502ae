#!/usr/bin/env bash
# The speech engine's intonation heard from outside: praat measures the pitch of ttsdrv's wave
# files. The same words are spoken as a statement (".") and as a question ("?"), once as
# phonemic input and ten times as text through the whole engine with the image's dictionary.
# Each statement rises to the raised stretch of its stressed words (the plateau) and ends well
# below it (the final fall); each question ends clearly higher than its statement, rising over
# its last quarter second (the rise on the question's last vowel). A sung note 13 lies within
# 3 % of 128 Hz (the sung mode scales it by 4190/4096, 130.9 Hz). Needs praat (skipped
# without it). Prints a table: statement ending, question ending and plateau (Hz).
. "$(dirname "$0")/lib.bash"
ttsdrv_with_tool praat praat
DICT="$IMAGE/Storage Card/tts_us.dic"
[ -f "$DICT" ] || fail "no main dictionary in the image: $DICT"

# Prints, over the voiced frames (10 ms apart): their count, the mean F0 of the last five (the
# ending), the lowest F0 of the last 25, the median F0 of the frames from 20 % to 70 % of
# them (the plateau), and the median F0 of all of them (Hz).
cat > "$WORK/pitch.praat" <<'EOF'
form Pitch
  sentence file x.wav
endform
s = Read from file: file$
p = To Pitch: 0.01, 75, 600
n = Get number of frames
m = 0
for i to n
  f = Get value in frame: i, "Hertz"
  if f <> undefined
    m = m + 1
    v[m] = f
    t[m] = Get time from frame number: i
  endif
endfor
if m < 40
  exitScript: "only ", m, " voiced frames"
endif
ending = 0
for i to 5
  ending = ending + v[m - 5 + i]
endfor
low = v[m]
for i from m - 24 to m
  low = min(low, v[i])
endfor
plateau = Get quantile: t[floor(m * 0.2)], t[floor(m * 0.7)], 0.5, "Hertz"
med = Get quantile: 0, 0, 0.5, "Hertz"
writeInfoLine: m, " ", fixed$(ending / 5, 1), " ", fixed$(low, 1), " ", fixed$(plateau, 1), " ", fixed$(med, 2)
EOF

root=$(mktemp -d -p "$WORK")
# speak NAME TEXT [--dict FILE]: speaks the text and leaves praat's line in $WORK/NAME.txt.
speak() {
  local name=$1 text=$2
  shift 2
  "$TTSDRV" --no-audio --root "$root" "$@" --text "$text" --wav "$WORK/$name.wav" \
    || fail "ttsdrv: exit status $? for $text"
  praat --run "$WORK/pitch.praat" "$WORK/$name.wav" > "$WORK/$name.txt" 2>&1 \
    || fail "praat could not measure $text: $(cat "$WORK/$name.txt")"
}

# check WORDS: compares $WORK/s.txt (the statement) with $WORK/q.txt (the question) and prints
# a table row.
check() {
  local end_s low_s plat_s end_q low_q plat_q
  read -r _ end_s low_s plat_s _ < "$WORK/s.txt"
  read -r _ end_q low_q plat_q _ < "$WORK/q.txt"
  awk -v e="$end_s" -v p="$plat_s" 'BEGIN { exit !(e < 0.8 * p) }' \
    || fail "\"$1.\" does not end in a fall: ending $end_s Hz, plateau $plat_s Hz"
  awk -v s="$end_s" -v q="$end_q" 'BEGIN { exit !(q > 1.15 * s) }' \
    || fail "\"$1?\" does not end higher than the statement: statement $end_s Hz, question $end_q Hz"
  awk -v e="$end_q" -v l="$low_q" 'BEGIN { exit !(e - l > 0.05 * e) }' \
    || fail "\"$1?\" does not rise at its end: lowest of the last 250 ms $low_q Hz, ending $end_q Hz"
  printf '| %s | %s | %s | %s | %s |\n' "$1" "$end_s" "$end_q" "$plat_s" "$plat_q"
}

echo "| words | statement ending | question ending | plateau (statement) | plateau (question) |"
# Phonemic input: each word is one run of names, so the question's last vowel carries the "?".
sentence="hx'aev yx'uw s'iyn m'ay k'aet"
speak s "[:phoneme arpabet speak on][$sentence.]"
speak q "[:phoneme arpabet speak on][$sentence?]"
check "[$sentence]"

while read -r words; do
  speak s "$words." --dict "$DICT"
  speak q "$words?" --dict "$DICT"
  check "$words"
done <<'EOF'
You want some water
We are going home now
She is feeling better today
The bus is late again
You can help me with this
They liked the new teacher
It is time for lunch
Your brother called this morning
We will play outside after dinner
The doctor said I can go
EOF

speak sung "[:phoneme arpabet speak on][aa<500,13>]"
read -r _ _ _ _ median < "$WORK/sung.txt"
awk -v m="$median" 'BEGIN { exit !(m > 128 * 0.97 && m < 128 * 1.03) }' \
  || fail "note 13 sings $median Hz, not within 3 % of 128 Hz"
echo "ok: note 13 $median Hz"
