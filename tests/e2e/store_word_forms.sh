#!/usr/bin/env bash
# Store mode's "Store All Word Forms". The sequence "yes no" holds "dog", and a rule record
# (F1, "no", "love") makes "dogs" its form under "yes love", stored already and so offered
# ticked. "Erase All" and OK erase the form and, the word's last form taken back, ask "Delete
# Original Sequence?": Yes deletes "yes no" and ends the store menu, No keeps it. A sequence
# ending in an icon with a grammar key but no rule for it offers forms and makes none, and
# says so in the screen language.
. "$(dirname "$0")/lib.bash"
base=$(page4_root) || exit 1
put() { "$VOCDB" --root "$1" put "${@:2}" > /dev/null || fail "vocdb put ${*:2}"; }
# STORE-CORE (114) on page 4; "yes" is icon 4, "no" 5, "love" 6, "sad" 8.
put "$base" page x:040000 --hex A472 --label Store
put "$base" seq x:0405 dog
put "$base" seq x:F10506 s
put "$base" seq x:0406 dogs
put "$base" seq x:0408 cat
# "hello" (icon 2) is a grammar key of "sad", whose rule (F0, 2, 8) is missing.
sed -i -e '/^\[Row2,Col3\]\r$/,/^Contents=/{s/^IsDependent=0\r$/IsDependent=1\r/;s/^DependsOn=0\r$/DependsOn=8\r/}' \
  "$base/Storage Card/VOC/KEYS.1"
tr -d '\r' < "$base/Storage Card/VOC/KEYS.1" | sed -n '/^\[Row2,Col3\]/,/^Contents=/p' | grep -qx 'DependsOn=8' ||
  fail "no grammar key in KEYS.1"
# The page key; the sequence entry's "yes", the second icon and OK; the store menu's "Store
# All Word Forms" (row 4, right), its box answered; then the taps of the rest of the script.
script() {
  printf 'idle\ntap 50 200\nidle\ntap 398 278\nidle\ntap %s 278\nidle\ntap 660 100\nidle\n' "$1"
  printf 'answer %s\ntap 662 463\nidle\n' "$2"
  for xy in "${@:3}"; do printf 'tap %s\nidle\n' "$xy"; done
  echo quit
}

# answer: what "Delete Original Sequence?" is answered; then whether "yes no" stays.
for c in "6 gone" "0 kept"; do
  read -r answer outcome <<< "$c"
  root="$WORK/root-$answer"
  cp -r "$base" "$root"
  # The chooser's "Erase All" and OK, then the store menu's Cancel.
  script 486 "$answer" "134 553" "750 553" "662 553" > "$WORK/s.txt"
  "$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/t.txt" 2>/dev/null || fail "answer $answer: exit status $?"
  ! grep -q '^assert ' "$WORK/t.txt" || fail "answer $answer: assertions: $(grep '^assert ' "$WORK/t.txt")"
  boxes=$(grep '^msgbox ' "$WORK/t.txt")
  [ "$boxes" = "msgbox \"Delete Original Sequence?\" answer $answer" ] || fail "answer $answer: the boxes: $boxes"
  dump=$("$VOCDB" dump "$root/Storage Card/VOC/SEQUICON.1") || fail "vocdb dump"
  if grep -q '^1 0406 ' <<< "$dump"; then fail "answer $answer: the form \"dogs\" remains"; fi
  if [ "$outcome" = gone ]; then
    if grep -q '^1 0405 ' <<< "$dump"; then fail "Yes kept the sequence: $(grep '^1 0405 ' <<< "$dump")"; fi
    # The store menu ended with the question: the later taps fall on the page.
    [ "$(grep -c '^menu open 0 "" items 11$' "$WORK/t.txt")" = 1 ] || fail "Yes: the store menu did not end"
  else
    grep -q '^1 0405 .* message=646F67$' <<< "$dump" || fail "No lost the sequence: $(grep '^1 0405' <<< "$dump")"
  fi
done

# German: "sad" offers no form.
root="$WORK/root-de"
cp -r "$base" "$root"
sed -i -e 's/^Language=[0-9]*\r$/Language=1\r/' "$root/Storage Card/VOC/SETTINGS.1"
# The store menu's Cancel.
script 750 1 "662 553" > "$WORK/s.txt"
"$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/t.txt" 2>/dev/null || fail "German: exit status $?"
boxes=$(grep '^msgbox ' "$WORK/t.txt")
[ "$boxes" = 'msgbox "Keine Wortformen erzeugt." answer 1' ] || fail "German: the boxes: $boxes"
echo ok
