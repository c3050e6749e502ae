#!/usr/bin/env bash
# German word entry from the prediction set-up's Add A Word on a German device:
#   "Tisch" (taken out of the default dictionary first) as a noun with the plural ending "e"
#   and, after a genitive ending menu left with Cancel, the genitive "es": the confirmation
#   shows Tische, Tischen, Tisches, the Cancel kept the plural ending, and the dictionary holds
#   class 1, plural 7, genitive 5, from which `inflect` makes the same forms;
#   a noun without a plural ("No" on the plural item) is stored with plural index 15;
#   "verb without further forms" stores a word that ends with an irregular verb's form as
#   class 3, and refuses one that does not with its box;
#   "Tisch", now in the dictionary, is refused as a noun again ("already in the dictionary");
#   "fremd", an adjective of the dictionary, chosen as a noun has its entry replaced (class 13);
#   with the dictionary full, a new word is refused with "not enough memory" and nothing of the
#   dictionary is lost.
. "$(dirname "$0")/lib.bash"
export LC_ALL=C   # the message boxes are traced in Latin-1
WPTOOL="$(dirname "$TOLVERN")/wptool"
INFLECT="$(dirname "$TOLVERN")/inflect"
DATA="$(dirname "$0")/../../data"

read -r trow tcol < <(awk -F'\t' '$1 !~ /^#/ && $3 == "WORD-PREDICT-MENU" && $4 ~ /T/ { print $1, $2 }' \
  "$DATA/vocab/toolbox.tsv")
[ -n "${trow:-}" ] || fail "no WORD-PREDICT-MENU key in the toolbox"
open_setup() { echo idle; echo key F9; echo idle; echo key F9; echo idle; tap "$trow" "$tcol"; echo idle; tap 3 1; echo idle; }
add_word() { tap 1 1; echo idle; echo "type $1"; echo key Return; echo idle; }
close_all() { tap 4 8; echo idle; tap 4 8; echo idle; echo quit; }
dump() { "$WPTOOL" dump "$root/Storage Card/VOC/WP_DICT.GER" --lang ger; }

root=$(new_root de) || exit 1
sed -i 's/^Language=0\r$/Language=1\r/' "$root/Storage Card/VOC/SETTINGS.1"
grep -q $'^Language=1\r$' "$root/Storage Card/VOC/SETTINGS.1" || fail "no German device"
"$WPTOOL" edit "$root/Storage Card/VOC/DEFAULT/WP_DICT.GER" --lang ger del tisch > /dev/null || fail "tisch not taken out"
{
  open_setup
  # Tisch: noun; plural ending "e" (column 3, row 3); genitive menu, Cancel; genitive "es"
  # (column 3, row 1); OK, Yes.
  add_word Tisch
  tap 0 3; echo idle
  tap 2 0; echo idle; tap 3 3; echo idle
  tap 1 3; echo idle; tap 4 7; echo idle
  tap 1 3; echo idle; tap 1 3; echo idle
  echo "answer 6"; tap 4 8; echo idle
  # Quarxel: noun, plural No (the plural item's left cell), OK, Yes.
  add_word Quarxel
  tap 0 3; echo idle; tap 0 0; echo idle
  echo "answer 6"; tap 4 8; echo idle
  # Blorxging: verb without further forms (ends with "ging"); its forms confirmed.
  add_word Blorxging
  echo "answer 6"; tap 2 0; echo idle
  # Quarxelt: verb without further forms is refused (no irregular form); then Cancel.
  add_word Quarxelt
  echo "answer 1"; tap 2 0; echo idle; tap 4 7; echo idle
  # Tisch again: noun is refused.
  add_word Tisch
  echo "answer 1"; tap 0 3; echo idle
  # Fremd, an adjective of the dictionary (class 7), used as a noun: its entry is replaced.
  add_word Fremd
  tap 0 3; echo idle; echo "answer 6"; tap 4 8; echo idle
  close_all
} > "$WORK/s.txt"
"$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/t.txt" 2>/dev/null || fail "exit status $?"
[ -n "${KEEP:-}" ] && cp "$WORK/t.txt" "$KEEP/"
[ -n "${KEEP:-}" ] && trap 'cp "$WORK"/*.trace "$KEEP/" 2>/dev/null; rm -rf "$WORK"' EXIT
boxes=$(grep -a '^msgbox' "$WORK/t.txt")
grep -a -q '^german genitive ending -1$' "$WORK/t.txt" || fail "the genitive menu was not left with Cancel"
grep -a -q '^msgbox "Sind diese Formen richtig? / Plural: Tische / Dativ: Tischen / Genitiv: Tisches" answer 6' \
  "$WORK/t.txt" || fail "no confirmation of Tisch's forms: $boxes"
grep -a -q '^german noun "tisch" ok$' "$WORK/t.txt" || fail "the Cancel of the ending menu dropped the noun"
grep -a -q '^msgbox "Sind diese Formen richtig? / Plural: - / Dativ: - / Genitiv: Quarxel" answer 6' "$WORK/t.txt" ||
  fail "no confirmation of Quarxel without a plural: $boxes"
# "No" on the plural item turns the noun screen into the one of a noun without a plural, which
# is named as any screen is.
grep -a -q '^menu run german_entry.cpp kGerNounSingularMenu$' "$WORK/t.txt" ||
  fail "the noun screen without a plural is not named: $(grep -a '^menu run german' "$WORK/t.txt")"
grep -a -q '^msgbox "\\"quarxelt\\" endet nicht auf ein bekanntes unregelm.*' "$WORK/t.txt" ||
  fail "quarxelt not refused as a verb form: $boxes"
grep -a -q '^msgbox "\\"tisch\\" ist bereits im W.*rterbuch\." answer 1' "$WORK/t.txt" ||
  fail "tisch not refused a second time: $boxes"

d=$(dump)
check() {  # WORD FIELDS...: the dump line of WORD holds every field.
  local line
  line=$(grep -a " $1 " <<< "$d") || fail "$1 is not in the dictionary"
  shift
  for f in "$@"; do [[ " $line " == *" $f "* ]] || fail "$line: no $f"; done
}
check tisch class=1 plural=7 umlaut=0 genitive=5
check quarxel class=1 plural=15 genitive=0
check blorxging class=3
check fremd class=13
[ "$(grep -a -c " fremd " <<< "$d")" = 1 ] || fail "fremd was added again instead of replaced"
grep -a -q " quarxelt " <<< "$d" && fail "quarxelt was stored"
forms=$("$INFLECT" --root "$root" --lang de noun Tisch)
for want in "1 Tische" "2 Tisches" "3 Tischen"; do
  grep -q "^$want$" <<< "$forms" || fail "inflect noun Tisch: no $want: $forms"
done

# A full dictionary: the default one filled up to as many words as it can number, on a fresh
# German device. A new noun is refused with its box and the dictionary keeps every word.
root=$(new_root full) || exit 1
sed -i 's/^Language=0\r$/Language=1\r/' "$root/Storage Card/VOC/SETTINGS.1"
default="$root/Storage Card/VOC/DEFAULT/WP_DICT.GER"
count=$("$WPTOOL" dump "$default" --lang ger | wc -l)
python3 - "$((65535 - count))" > "$WORK/fill.txt" <<'PY'
import itertools, string, sys
n = int(sys.argv[1])
# First letters of small groups (the groups of a and s are near their 64 KB limit).
words = ("%sqq%s%s" % (f, x, y) for f in "bcdfgjklmnopqrtuvwxyz"
         for x, y in itertools.product(string.ascii_lowercase, repeat=2))
for w in itertools.islice(words, n):
    print("add", w)
PY
xargs -n 4000 "$WPTOOL" edit "$default" --lang ger < "$WORK/fill.txt" > /dev/null ||
  fail "the dictionary was not filled"
before=$("$WPTOOL" dump "$default" --lang ger | wc -l)
[ "$before" = 65535 ] || fail "the filled dictionary holds $before words"
{
  open_setup
  add_word Blorx
  tap 0 3; echo idle
  echo "answer 6"; echo "answer 1"; tap 4 8; echo idle
  close_all
} > "$WORK/full.txt"
"$TOLVERN" --root "$root" --script "$WORK/full.txt" --trace "$WORK/full.trace" 2>/dev/null || fail "full: exit status $?"
grep -a -q '^msgbox "Nicht genug Speicher f.*r dieses Wort" answer 1' "$WORK/full.trace" ||
  fail "no box for the full dictionary: $(grep -a '^msgbox' "$WORK/full.trace")"
after=$(dump | wc -l)
[ "$after" = "$before" ] || fail "the full dictionary went from $before to $after words"
dump | grep -a -q " blorx " && fail "blorx was stored in the full dictionary"
echo "ok"
