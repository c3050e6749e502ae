#!/usr/bin/env bash
# How the speech engine reads text that is not plain words, through ttsdrv and the image's
# main dictionary: acronyms, dashes, version numbers and exponents, abbreviations with their
# period, and the signs of Latin-1.
. "$(dirname "$0")/lib.bash"
TTSDRV="$(dirname "$TOLVERN")/ttsdrv"
[ -x "$TTSDRV" ] || fail "no ttsdrv beside $TOLVERN"
DICT="$IMAGE/Storage Card/tts_us.dic"

# The phoneme and mark names the LTS task writes for a text (Latin-1), blank-separated.
lts() {
  "$TTSDRV" --root "$WORK" --no-audio --dict "$DICT" --dump lts --text "$1" |
    awk 'NF >= 2 && $2 != "form_class" && $2 != "breath_break" && $2 != "char" && $2 != "last_voice" && $2 != "sync" {print $2}' |
    tr '\n' ' ' | sed 's/\( *word_boundary\)* *$//'
}

# Acronyms in capitals are said letter by letter: the phonemes are the names of the letters in
# order (stress, syllable and word boundaries aside), whether the letter pairs spell the word
# or a dictionary holds it.
declare -A NAME=([A]="ey" [B]="b iy" [C]="s iy" [D]="d iy" [E]="iy" [F]="eh f" [G]="jh iy" [H]="ey ch"
  [I]="ay" [J]="jh ey" [K]="k ey" [L]="eh l" [M]="eh m" [N]="eh n" [O]="ow" [P]="p iy" [Q]="k yu"
  [R]="ar" [S]="eh s" [T]="t iy" [U]="yu" [V]="v iy" [W]="d ah b ax l yu" [X]="eh k s" [Y]="w ay" [Z]="z iy")
spelled() {
  local want="" i
  for ((i = 0; i < ${#1}; i++)); do want+="${want:+ }${NAME[${1:i:1}]}"; done
  echo "$want"
}
ACRONYMS="FBI NBC CIA TV BBC EU USA UK UN IBM CNN CBS ABC NFL NBA MLB NHL PC CD DVD ATM IRS EPA FDA DNA
HIV USB GPS CEO PDF MRI ICU ER ID IQ VIP URL NYC DC MVP RSVP FAQ PTA ADHD PTSD CPR EMT SUV DMV AAC"
n=0
for a in $ACRONYMS; do
  got=$(lts "$a" | tr ' ' '\n' | grep -vx "[-'\`]\|word_boundary" | tr '\n' ' ' |
    sed -e 's/ *$//; s/aa r/ar/g; s/yx uw/yu/g')
  [ "$got" = "$(spelled "$a")" ] || fail "$a: got [$got], want [$(spelled "$a")]"
  n=$((n + 1))
done
[ "$n" -ge 45 ] || fail "only $n acronyms"
# A word in capitals that is a word is read as one; an acronym ending a sentence ends the
# clause without its period being read; one inside a sentence ends no clause.
while IFS='|' read -r text want; do
  got=$(lts "$text")
  [ "$got" = "$want" ] || fail "$text: got [$got], want [$want]"
done <<'CASES'
I watched the BBC.|` ay word_boundary w ' aa ch t word_boundary dh ax word_boundary b ' iy word_boundary b ' iy word_boundary s ' iy .
Call the FBI, now|k ' ao l word_boundary dh ax word_boundary ' eh f word_boundary b ' iy word_boundary ' ay , word_boundary n ' aw
STOP|s t ' aa p
NASA|n ' ae - s ax
AI|' ey word_boundary ' ay
AI?|' ey word_boundary ' ay ?
CASES
got=$(lts "the FBI agent")
case "$got" in *" ' ay word_boundary ' ey"*) ;; *) fail "the FBI agent: $got" ;; esac

# Dashes between words are a pause, never a spoken sign; a version number is read to its last
# digit; an exponent is read as one; a sign of Latin-1 is said by its name.
while IFS='|' read -r text want; do
  got=$(lts "$(printf "$text")")
  [ "$got" = "$want" ] || fail "$text: got [$got], want [$want]"
done <<'CASES'
wait - ok|w ' ey t word_boundary , word_boundary ' ow - k ' ey
wait -- ok|w ' ey t word_boundary , word_boundary ' ow - k ' ey
wait \x96 ok|w ' ey t word_boundary , word_boundary ' ow - k ' ey
wait \x97 ok|w ' ey t word_boundary , word_boundary ' ow - k ' ey
wait--ok|w ' ey t , word_boundary ' ow - k ' ey
Version 2.0.1|v ' rr - zh ax n word_boundary t ' uw word_boundary p ' oy n t word_boundary z ' iy r ow word_boundary p ' oy n t word_boundary w ' ah n
6.02e23|s ' ih k s word_boundary p ' oy n t word_boundary z ' iy r ow word_boundary t ' uw word_boundary t ` ay m z word_boundary t ' eh n word_boundary t uh word_boundary dh ax word_boundary p ' aw rr word_boundary t w ' eh n t iy word_boundary th r ' iy
1.5E-9|w ' ah n word_boundary p ' oy n t word_boundary f ' ay v word_boundary t ` ay m z word_boundary t ' eh n word_boundary t uh word_boundary dh ax word_boundary p ' aw rr word_boundary m ' ay n ax s word_boundary n ' ay n
see \xa3 now|s ' iy word_boundary p ' aw n d word_boundary n ' aw
CASES

# A word abbreviation the normaliser expands keeps its sentence whole: its period ends no
# clause (one line of the normaliser's output), and it is read as its word.
norm() {
  printf '%s\n' "$1" >"$WORK/norm.txt"
  "$TTSDRV" --root "$WORK" --no-audio --dict "$DICT" --norm "$WORK/norm.txt" || fail "ttsdrv --norm failed"
}
while IFS='|' read -r text want; do
  got=$(norm "$text")
  [ "$got" = "$want" ] || fail "$text: got [$got], want [$want]"
done <<'CASES'
Take Hwy. 101 north.|Take highway 101 north.
Approx. 5 miles.|approximately 5 miles.
I met the Pres. today.|I met the president today.
CASES
got=$(lts "Take Hwy. 101 north.")
[ "$(echo "$got" | grep -o '\.' | wc -l)" = 1 ] || fail "Take Hwy. 101 north.: more than one clause: $got"

# A word the dictionary holds is read as an American listener hears it there: a homograph by
# the word before it ("please" before a verb, "to" and "you" before the present, "have" and
# "was" before the past), "does" as the verb, the words whose CMUdict 0.4 reading is wrong
# as CMUdict 0.7b reads them, the unaccented function words of running speech without stress
# (but not a negative or a demonstrative), and CMUdict's secondary stress (a word CMUdict
# stresses twice keeps both). Only the word asked for is compared.
nth_word() {
  lts "$1" | sed 's/ *word_boundary */\n/g' | sed -n "$2p" | sed 's/ *[.?]$//'
}
while IFS='|' read -r text n want; do
  got=$(nth_word "$text" "$n")
  [ "$got" = "$want" ] || fail "$text (word $n): got [$got], want [$want]"
done <<'CASES'
Please close the door.|2|k l ' ow z
The door is close.|4|k l ' ow s
Can you read the letter?|3|r ' iy d
I want to read it.|4|r ' iy d
Read it to me.|1|r ' iy d
I have read the letter.|3|r ' eh d
It was read to me.|3|r ' eh d
Does it work?|1|d ' ah z
What does it say?|2|d ' ah z
Could you help me write an email?|7|iy - m ' ey l
I emailed them.|2|iy - m ' ey l d
Oh shit.|2|sh ' ih t
A cup of coffee.|3|ah v
Can you help me?|1|k ae n
My back hurts.|1|m ay
I would rather have soup than salad.|6|dh ae n
I will not go.|3|n ' aa t
I want that.|3|dh ' ae t
I need the bathroom.|4|b ' ae - th r ` uw m
I did not understand.|4|` ah n - d rr - s t ' ae n d
Can we go outside?|4|' aw t - s ' ay d
CASES
got=$(lts "Take Hwy. 101 north.")
[ "$(echo "$got" | grep -o '\.' | wc -l)" = 1 ] || fail "Take Hwy. 101 north.: more than one clause: $got"
echo "ok"
