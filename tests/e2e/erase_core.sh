#!/usr/bin/env bash
# Erasing stored icon sequences. ERASE-CORE on a recorded sequence, answered Yes in its box,
# removes the record and its recording and leaves the other sequences. Store mode over a stored
# sequence whose message is emptied and saved with OK erases it too, and its box says the
# icons' names followed by " has been erased!".
. "$(dirname "$0")/lib.bash"
root=$(page4_root) || exit 1
voc="$root/Storage Card/VOC"
put() { "$VOCDB" --root "$root" put "$@" > /dev/null || fail "vocdb put $*"; }
# ERASE-CORE (79) and STORE-CORE (114) on page 4.
put page x:040000 --hex A44F --label Erase
put page x:040001 --hex A472 --label Store
# Sequence 00 01 is recorded, 00 02 holds a text, 00 03 is kept by answering No.
put seq x:0001 hello --recorded
put seq x:0002 soup
put seq x:0003 bread
rsp="$root/Storage Card/RSP/1"
mkdir -p "$rsp"
printf 'RIFF-hello' > "$rsp/M0001.WAV"

# The sequence entry's icon keys 0, 1 and 2 are the first three of row 1; its OK is in the
# status strip. The store menu's "Spell Message" is row 1, left; its OK the bottom right. The
# box after the store menu's OK is answered OK.
cat > "$WORK/s.txt" <<S
idle
answer 6
tap 46 190
idle
tap 46 278
idle
tap 134 278
idle
tap 660 100
idle
answer 0
tap 46 190
idle
tap 46 278
idle
tap 310 278
idle
tap 660 100
idle
tap 134 190
idle
tap 46 278
idle
tap 222 278
idle
tap 660 100
idle
tap 46 281
idle
key backspace
key backspace
key backspace
key backspace
key return
idle
answer 1
tap 750 553
idle
quit
S
"$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/trace.txt" 2>/dev/null || fail "exit status $?"
! grep -q '^assert ' "$WORK/trace.txt" || fail "assertions: $(grep '^assert ' "$WORK/trace.txt")"
boxes=$(grep '^msgbox ' "$WORK/trace.txt")
[ "$(grep -c . <<< "$boxes")" = 3 ] || fail "the boxes: $boxes"
# The questions name the sequences on their second line (" / " in the trace); the first
# icon's name starts the names in every box.
first=$(sed -n '1s/^msgbox "Do you really want to erase the sequence \/ \([^ ]*\) .*" answer 6$/\1/p' <<< "$boxes")
[ -n "$first" ] || fail "the first question: $boxes"
sed -n 2p <<< "$boxes" | grep -qF "msgbox \"Do you really want to erase the sequence / $first " || fail "the second question: $boxes"
sed -n 2p <<< "$boxes" | grep -q '?" answer 0$' || fail "the second question was not answered No: $boxes"
sed -n 3p <<< "$boxes" | grep -qE "^msgbox \"$(sed 's/[][\.*^$/]/\\&/g' <<< "$first") .+ has been erased!\" answer 1$" ||
  fail "the emptied message's box: $boxes"
[ "$(grep -c '^store erased' "$WORK/trace.txt")" = 2 ] || fail "erasures: $(grep '^store' "$WORK/trace.txt")"
dump=$("$VOCDB" dump "$voc/SEQUICON.1") || fail "vocdb dump"
if grep -qE '^1 000[12] ' <<< "$dump"; then fail "an erased record remains: $(grep -E '^1 000[12] ' <<< "$dump")"; fi
grep -q '^1 0003 .* message=6272656164$' <<< "$dump" || fail "the sequence answered No went: $(grep '^1 0003' <<< "$dump")"
[ ! -e "$rsp/M0001.WAV" ] || fail "the erased sequence's recording remains"
echo ok
