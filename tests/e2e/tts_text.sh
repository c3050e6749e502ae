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
I watched the BBC.|' ay word_boundary w ' aa ch t word_boundary dh ax word_boundary b ' iy word_boundary b ' iy word_boundary s ' iy .
Call the FBI, now|k ' ao l word_boundary dh ax word_boundary ' eh f word_boundary b ' iy word_boundary ' ay , word_boundary n ' aw
STOP|s t ' aa p
NASA|n ' ae - s ax
AI|' ey word_boundary ' ay
AI?|' ey word_boundary ' ay ?
CASES
got=$(lts "the FBI agent")
case "$got" in *" ' ay word_boundary ' ey jh"*) ;; *) fail "the FBI agent: $got" ;; esac
echo "ok"
