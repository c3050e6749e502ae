#!/usr/bin/env bash
# The speech engine's vowel targets, heard from outside: ttsdrv speaks ten sustained vowels
# (iy ih eh ae aa ah ao uh uw rr, 900 ms each, phonemic input) with voice 0 (paul, a man)
# and voice 1 (betty, a woman); praat measures F1 and F2 (rr also F3) over 100 ms at the
# middle of each vowel and checks them against the mean +- 2 SD of the 1995 survey of
# American English vowels (Hillenbrand et al.) for men and for women. The means and SDs are
# computed from praat's own copy of the survey table, from its steady-state columns.
# Formant analysis: Burg, five formants, ceiling 5000 Hz for the man and 5500 Hz for the
# woman (praat's usual settings for adult voices). Needs praat (skipped without it).
. "$(dirname "$0")/lib.bash"
ttsdrv_with_tool praat praat

VOWELS="iy ih eh ae aa ah ao uh uw rr"
for v in 0 1; do
  command=$([ "$v" = 0 ] && echo np || echo nb)
  for w in $VOWELS; do
    "$TTSDRV" --no-audio --root "$WORK" --text "[:phoneme arpabet speak on][:$command][$w<900>]" \
      --wav "$WORK/v${v}_$w.wav" || fail "ttsdrv, voice $v, $w: exit status $?"
    [ -s "$WORK/v${v}_$w.wav" ] || fail "no wave file for voice $v, $w"
  done
done

# Our vowel names and the survey's for the same vowels (its "ah" is the vowel of "hod", our
# "aa"; its "uh" of "hud", our "ah"; "aw" of "hawed"; "oo" of "hood"; "er" of "heard").
cat > "$WORK/vowels.praat" <<'EOF'
form Vowels
  sentence dir /tmp
endform
ours$ = "iy ih eh ae aa ah ao uh uw rr "
theirs$ = "iy ih eh ae ah uh aw oo uw er "
table = Create formant table (Hillenbrand et al. 1995)
nrows = Get number of rows
failures = 0
for v from 0 to 1
  if v = 0
    type$ = "m"
    ceiling = 5000
  else
    type$ = "w"
    ceiling = 5500
  endif
  for k to 10
    our$ = mid$(ours$, 3 * k - 2, 2)
    their$ = mid$(theirs$, 3 * k - 2, 2)
    nf = 2
    if our$ = "rr"
      nf = 3
    endif
    selectObject: table
    for f to nf
      n = 0
      sum = 0
      sum2 = 0
      for r to nrows
        t$ = Get value: r, "Type"
        w$ = Get value: r, "Vowel"
        if t$ = type$ and w$ = their$
          x = Get value: r, "F" + string$(f)
          # The survey marks formants it could not measure with 0.
          if x > 0
            n += 1
            sum += x
            sum2 += x * x
          endif
        endif
      endfor
      if n < 10
        exitScript: "the survey table has ", n, " speakers for ", type$, " ", their$
      endif
      mean[f] = sum / n
      sd[f] = sqrt((sum2 - n * mean[f] ^ 2) / (n - 1))
    endfor
    sound = Read from file: dir$ + "/v" + string$(v) + "_" + our$ + ".wav"
    # The vowel is where the intensity is within 15 dB of its peak; its middle is measured.
    intensity = To Intensity: 100, 0, "yes"
    peak = Get maximum: 0, 0, "parabolic"
    frames = Get number of frames
    t1 = -1
    t2 = -1
    for i to frames
      x = Get value in frame: i
      if x > peak - 15
        if t1 < 0
          t1 = Get time from frame number: i
        endif
        t2 = Get time from frame number: i
      endif
    endfor
    if t2 - t1 < 0.5
      exitScript: "voice ", v, " ", our$, ": the vowel lasts ", t2 - t1, " s"
    endif
    mid = (t1 + t2) / 2
    selectObject: sound
    formant = To Formant (burg): 0, 5, ceiling, 0.025, 50
    line$ = "voice " + string$(v) + " " + our$
    for f to nf
      x = Get mean: f, mid - 0.05, mid + 0.05, "hertz"
      lo = mean[f] - 2 * sd[f]
      hi = mean[f] + 2 * sd[f]
      verdict$ = "ok"
      if x = undefined
        verdict$ = "OUT"
        failures += 1
      elsif x < lo or x > hi
        verdict$ = "OUT"
        failures += 1
      endif
      line$ = line$ + "  F" + string$(f) + " " + fixed$(x, 0) + " [" + fixed$(lo, 0) + ".." + fixed$(hi, 0) + "] " + verdict$
    endfor
    appendInfoLine: line$
    removeObject: sound, intensity, formant
  endfor
endfor
appendInfoLine: "failures ", failures
EOF

out=$(praat --run "$WORK/vowels.praat" "$WORK" 2>&1) || fail "praat: $out"
echo "$out"
grep -q '^failures 0$' <<<"$out" || fail "formants outside the survey's range: $(grep OUT <<<"$out")"
[ "$(grep -c '^voice ' <<<"$out")" = 20 ] || fail "praat did not measure all 20 vowels"
echo "ok"
