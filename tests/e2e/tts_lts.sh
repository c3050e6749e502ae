#!/usr/bin/env bash
# The speech engine's letter-to-sound path through ttsdrv: what the LTS task writes for
# numbers, dates, fractions, years, ordinals, money, words the rules read and words in
# capitals; `ttsdrv --rules`; and the rule compiler's refusals and listing.
. "$(dirname "$0")/lib.bash"
TTSDRV="$(dirname "$TOLVERN")/ttsdrv"
# The build-time generators: this build's, or those of the build it borrows them from.
GENERATORS="${TOLVERN_GENERATORS_DIR:-$(dirname "$TOLVERN")/tools}"
GEN="$GENERATORS/gen_lts_rules"
[ -x "$TTSDRV" ] || fail "no ttsdrv beside $TOLVERN"

# The phoneme and mark names the LTS task writes for a text, blank-separated; further
# arguments are more options of ttsdrv.
lts() {
  local text=$1
  shift
  "$TTSDRV" --root "$WORK" --no-audio "$@" --dump lts --text "$text" |
    awk 'NF >= 2 && $2 != "form_class" && $2 != "breath_break" && $2 != "char" && $2 != "last_voice" && $2 != "sync" {print $2}' |
    tr '\n' ' ' | sed 's/\( *word_boundary\)* *$//'
}

while IFS='|' read -r text want; do
  got=$(lts "$text")
  [ "$got" = "$want" ] || fail "$text: got [$got], want [$want]"
done <<'CASES'
1,234|w ' ah n word_boundary th ' aw z ax n d , t uw word_boundary hx ' ah n d r ax d word_boundary ) eh n d word_boundary th ' rr t iy word_boundary f ' or
1,000,005|w ' ah n word_boundary m ' ih l yx ax n word_boundary ) eh n d word_boundary f ' ay v
1,200,000|w ' ah n word_boundary m ' ih l yx ax n ) t uw word_boundary hx ' ah n d r ax d word_boundary th ' aw z ax n d
5-jan-2005|jh ' ae n yu eh r iy word_boundary f ' ih f th , t w ' eh n t iy word_boundary ' ow word_boundary f ' ay v
3/4|th r ' iy word_boundary f ' or th s
2/3|t ' uw word_boundary th ' rr d z
1/2|w ' ah n word_boundary hx ' ae f
3/2|th r ' iy word_boundary hx ' ae v z
1984|n ' ay n * t ' iy n word_boundary ' ey t iy word_boundary f ' or
20th|t w ' eh n t iy ix th
21st|t w ' eh n t iy word_boundary f ' rr s t
11st|ax l ' eh v ax n word_boundary ' eh s word_boundary t ' iy
007|z ' iy r ow word_boundary z ' iy r ow word_boundary s ' eh v ax n
10:00|t ' eh n )
$3.50|th r ' iy d ' aa l rr z word_boundary ) eh n d word_boundary f ' ih f t iy s ' eh n t s
stopped|s t ' aa p t
wanted|w ' ao n t ix d
graphic|g r ' ae f ix k
AI|' ey word_boundary ' ay
CASES

# A superscript is read as its digit and three quarters as a fraction, never as a number.
got=$(lts "5$(printf '\xbe')") ; echo "$got" | grep -q "th r ' iy word_boundary f ' or th s" || fail "5 3/4: $got"

# ttsdrv --rules: the rules alone, a word a line.
printf 'graphic\nstopped\n' >"$WORK/words.txt"
out=$("$TTSDRV" --rules "$WORK/words.txt") || fail "ttsdrv --rules failed"
[ "$out" = "$(printf "graphic\tg r 'ae f ix k\nstopped\ts t 'aa p t")" ] || fail "--rules: $out"

# The compiler refuses a malformed rule with its line and lists a table back.
[ -x "$GEN" ] || fail "no gen_lts_rules"
printf 'a - - - - ae\nb - - - - zz\n' >"$WORK/bad.txt"
if "$GEN" "$WORK/bad.txt" "$WORK/out.cpp" 2>"$WORK/err.txt"; then fail "a bad phoneme was compiled"; fi
grep -q "bad.txt:2: unknown phoneme 'zz'" "$WORK/err.txt" || fail "refusal: $(cat "$WORK/err.txt")"
[ ! -e "$WORK/out.cpp" ] || fail "a refused table was written"
printf 'c i - # | . < ih/ix k\na - - - - ae\n' >"$WORK/good.txt"
[ "$("$GEN" --list "$WORK/good.txt")" = "$(printf 'a - - - - ae\nc i - # | . < ih/ix k')" ] || fail "--list"
# The image's main dictionary: it passes the check and holds abbreviations and homograph pairs;
# a homograph takes its reading from the word before it; a suffix is stripped to a stem the
# user dictionary holds, and its sound follows the stem's last phoneme.
DICT="$IMAGE/Storage Card/tts_us.dic"
GENDICT="$GENERATORS/gen_tts_dict"
report=$("$GENDICT" --check "$DICT") || fail "the image's dictionary fails its check"
echo "$report" | grep -Eq ' [1-9][0-9]* homograph pairs, [1-9][0-9]* abbreviations' || fail "check: $report"
head -c 100 "$DICT" >"$WORK/cut.dic"
if "$GENDICT" --check "$WORK/cut.dic" 2>/dev/null; then fail "a cut dictionary passed the check"; fi
if "$GENDICT" "$WORK/no/such/folder/x.dic" /usr/share/festival/dicts/cmu/cmudict-0.4.out /nonexistent /dev/null 2>/dev/null; then
  fail "the generator reported success without its data"
fi
# Stems with pronunciations the rules would not give them.
python3 - "$WORK/user.dic" <<'PY'
import struct, sys
entries = [(b"snat", [24, 103, 3, 47]), (b"flurb", [42, 103, 14]), (b"glorp", [41, 103, 2, 45])]
data, offsets = b"", []
for spelling, codes in entries:
    offsets.append(len(data))
    data += struct.pack("<I", 0) + spelling + b"\0" + bytes(codes) + b"\0"
open(sys.argv[1], "wb").write(struct.pack("<II", len(entries), len(data)) + b"".join(struct.pack("<I", o) for o in offsets) + data)
PY
with_dict() { lts "$1" --dict "$DICT" --user-dict "$WORK/user.dic"; }
while IFS='|' read -r text want; do
  got=$(with_dict "$text")
  [ "$got" = "$want" ] || fail "$text: got [$got], want [$want]"
done <<'CASES'
flurbed|z ' uw d
flurbs|z ' uw z
flurbing|z ' uw ix nx
glorped|s ' ih p t
glorps|s ' ih p s
snatted|w ' ey t ix d
snats|w ' ey t s
CASES
noun=$(with_dict "the record")
verb=$(with_dict "they record")
echo "$noun" | grep -q "r ' eh - k rr d" || fail "the record: $noun"
echo "$verb" | grep -q "r ax - k ' ao r d" || fail "they record: $verb"
# An abbreviation of the dictionary is read as its word; a common word ending a sentence is not
# taken for an abbreviation of the same letters. "St" and "Dr" without a period are the
# engine's own, by the word after them, though CMUdict has a reading for each. An acronym that
# CMUdict writes as one word is said by its letters in capitals.
while IFS='|' read -r text want; do
  got=$(with_dict "$text")
  echo "$got" | grep -qF "$want" || fail "$text: got [$got], want [$want] in it"
done <<'CASES'
Dr. Smith|d ' aa k - t rr word_boundary s m ' ih th
Dr Jones|d aa k t rr word_boundary jh ' ow n z
Elm Dr is|d r ' ay v word_boundary ih z
St Paul|s ey n t word_boundary p ' ao l
on CNN now|aa n word_boundary s ' iy word_boundary ' eh n word_boundary ' eh n word_boundary n ' aw
I said no.|s ' eh d word_boundary n ' ow .
Then he sat.|hx iy word_boundary s ' ae t .
Out in the sun.|s ' ah n .
CASES
# "e.g." is an abbreviation of the dictionary, so the normaliser does not end a clause after it.
printf 'Fruit, e.g. apples, is good.\n' >"$WORK/eg.txt"
norm=$("$TTSDRV" --root "$WORK" --no-audio --dict "$DICT" --norm "$WORK/eg.txt") || fail "ttsdrv --norm failed"
echo "$norm" | grep -qx 'for example apples, ' || fail "e.g. ended a clause: $norm"
echo "ok"
