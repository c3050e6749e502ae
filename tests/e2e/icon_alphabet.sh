#!/usr/bin/env bash
# The icon chooser's Alphabet category, through the toolbox's BROWSE-ICONS key: its letter
# files fill the keys from the first place on ("OTHER", the names beginning with a digit, then
# A to Z), with no blank key among them, and the first key opens its list of icons.
. "$(dirname "$0")/lib.bash"
export TOLVERN_IMAGE="$IMAGE"

browse=$(toolbox_key BROWSE-ICONS)
[ -n "$browse" ] || fail "no BROWSE-ICONS key in the toolbox"

root=$(new_root)
{
  echo idle; echo key F9; echo idle; echo key F9; echo idle
  tap $browse; echo idle
  tap 0 0; echo idle   # ALPHABET, the first category
  echo "screenshot $WORK/alphabet.png"
  tap 0 0; echo idle
  echo quit
} > "$WORK/abc.txt"
run_bounded abc "$root" "the program stopped answering"
! grep -q '^assert ' "$WORK/abc.trace" || fail "assertions: $(grep '^assert ' "$WORK/abc.trace")"
grep -q '^menu draw 7 0x00 .* "ALPHABET" "ALPHABET"$' "$WORK/abc.trace" || fail "no ALPHABET category first"
blank=$(grep '^menu blank ' "$WORK/abc.trace")
[ -z "$blank" ] || fail "blank keys in the chooser: $blank"

# The letter files in order, from the first key on, and nothing after Z.
drawn=$(sed -n '0,/^menu item 7 action 2$/d; s/^menu draw \([0-9]*\) 0x\([0-9A-F]*\) .* "\([A-Z]*\)" "[A-Z]*"$/\2 \3/p' \
  "$WORK/abc.trace" | awk '$2 != "" { print }' | head -27 | tr '\n' ' ')
want="00 OTHER 01 A 02 B 03 C 04 D 05 E 06 F 07 G 08 H 10 I 11 J 12 K 13 L 14 M 15 N 16 O 17 P 18 Q "
want+="20 R 21 S 22 T 23 U 24 V 25 W 26 X 27 Y 28 Z "
[ "$drawn" = "$want" ] || fail "the letter files are not in place: $drawn"
# On the screen: a label on the first key, and row 3 (where a 28th key would stand) empty.
[ "$(ink "$WORK/alphabet.png" 9 162 82 217)" -gt 20 ] || fail "the first key of the Alphabet shows nothing"
[ "$(ink "$WORK/alphabet.png" 9 435 82 490)" -eq 0 ] || fail "a key after Z"

# The first key opens the names that begin with a digit.
grep -q '^menu draw 7 0x00 .* "" "1st place"$' "$WORK/abc.trace" || fail "OTHER did not open its icons"
