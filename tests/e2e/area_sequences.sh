#!/usr/bin/env bash
# The user area menu's "Copy All Sequences" and "Erase All Sequences Beginning with selected
# Icon(s)" through the screen: the prefixes are entered on the icon keyboard and ended with the
# entry's OK. Copying "I talk" to "yes" gives every sequence beginning "I talk" (and its entry
# in the spelling area) a twin beginning "yes"; erasing "I talk", answered Yes, removes those
# sequences, their entries and their recordings, and leaves the others.
. "$(dirname "$0")/lib.bash"
root=$(page4_root) || exit 1
voc="$root/Storage Card/VOC"
put() { "$VOCDB" --root "$root" put "$@" > /dev/null || fail "vocdb put $*"; }
# USER-AREA-MENU (function 20) on page 4. Icons 0 ("I") and 1 ("talk") begin the sequences
# 00 01 (the first vocabulary's) and 00 01 03, which carries a recording and an entry ("0" and
# its icons) in the spelling area; icon 4 ("yes") begins none.
put page x:040000 --hex A414 --label Areas
put seq x:000103 "talk question" --recorded
put spell x:30000103 linked
rsp="$root/Storage Card/RSP/1"
mkdir -p "$rsp"
printf 'RIFF-question' > "$rsp/M000103.WAV"
dump() { "$VOCDB" dump "$voc/$1" | grep -v '^# ' || fail "vocdb dump $1"; }
message_of() { sed -n "s/^$1 $2 .* message=//p" <<< "$3"; }
no_asserts() { ! grep -q '^assert ' "$1" || fail "assertions: $(grep '^assert ' "$1")"; }
before=$(dump SEQUICON.1)
[ -n "$(message_of 1 0001 "$before")" ] || fail "the first vocabulary has no sequence 00 01"

# The menu's "Copy All Sequences" (row 3, right) and "Erase All Sequences" (row 4, right), its
# OK at the bottom right; the entry's icon keys "I", "talk", "yes" in the first icon row and
# its OK in the status strip.
cat > "$WORK/copy.txt" <<'S'
idle
tap 50 200
idle
tap 660 372
idle
tap 46 278
idle
tap 134 278
idle
tap 660 100
idle
tap 398 278
idle
tap 660 100
idle
tap 750 553
idle
quit
S
"$TOLVERN" --root "$root" --script "$WORK/copy.txt" --trace "$WORK/copy.trace" 2>/dev/null || fail "copy: exit status $?"
no_asserts "$WORK/copy.trace"
grep -q '^tone rasp' "$WORK/copy.trace" && fail "the copy buzzed: $(grep -E '^(tone|touch layer)' "$WORK/copy.trace")"
grep -q '^area sequences copied 2 of 2 ' "$WORK/copy.trace" || fail "copy: $(grep '^area ' "$WORK/copy.trace")"
after=$(dump SEQUICON.1)
[ "$(message_of 1 04 "$after")" = "$(message_of 1 0001 "$before")" ] || fail "no copy of 00 01: $(grep '^1 04' <<< "$after")"
[ "$(message_of 1 0403 "$after")" = "$(message_of 1 000103 "$before")" ] || fail "no copy of 00 01 03: $(grep '^1 04' <<< "$after")"
[ "$(message_of 1 0001 "$after")" = "$(message_of 1 0001 "$before")" ] || fail "the source 00 01 changed"
dump SPELL.1 | grep -q '^2 300403 .* message=6C696E6B6564' || fail "no copy of the spelling entry: $(dump SPELL.1)"

cat > "$WORK/erase.txt" <<'S'
idle
tap 50 200
idle
tap 660 462
idle
tap 46 278
idle
tap 134 278
idle
answer 6
tap 660 100
idle
tap 750 553
idle
quit
S
"$TOLVERN" --root "$root" --script "$WORK/erase.txt" --trace "$WORK/erase.trace" 2>/dev/null || fail "erase: exit status $?"
no_asserts "$WORK/erase.trace"
grep -q '^tone rasp' "$WORK/erase.trace" && fail "the erasure buzzed: $(grep -E '^(tone|touch layer)' "$WORK/erase.trace")"
grep -q '^msgbox "Do you really want to erase all sequences beginning with / I talk?" answer 6$' "$WORK/erase.trace" ||
  fail "the question: $(grep '^msgbox ' "$WORK/erase.trace")"
after=$(dump SEQUICON.1)
if grep -qE '^1 0001' <<< "$after"; then fail "sequences beginning 00 01 remain: $(grep '^1 0001' <<< "$after")"; fi
[ "$(message_of 1 0002 "$after")" = "$(message_of 1 0002 "$before")" ] || fail "the sequence 00 02 went"
[ -n "$(message_of 1 0403 "$after")" ] || fail "the copy 04 03 went"
if dump SPELL.1 | grep -q '^2 30000103 '; then fail "the spelling entry of 00 01 03 remains"; fi
[ ! -e "$rsp/M000103.WAV" ] || fail "the recording of 00 01 03 remains"
echo ok
