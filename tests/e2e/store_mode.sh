#!/usr/bin/env bash
# Store mode headless with a 1 kHz tone as the microphone: STORE-CORE, two icons, OK, "Recorded
# Speech", "Record Message" held 1.5 s, OK: the sequence's record carries the recording flag
# (bit 9) and its recording is an 11025 Hz mono file of 1.5 s whose peak is at 1 kHz. Then
# EDIT-CORE on it with "Computer Speech" and OK: the record keeps its text without the flag and
# the recording is gone. Needs sox (skipped without).
. "$(dirname "$0")/lib.bash"
if ! command -v sox >/dev/null 2>&1 || ! command -v soxi >/dev/null 2>&1; then
  echo "skipped: sox is not installed (Debian package sox)"
  exit 0
fi
root=$(page4_root) || exit 1
# STORE-CORE (114) and EDIT-CORE (71) on page 4.
"$VOCDB" --root "$root" put page x:040000 --hex A472 --label Store > /dev/null || fail "vocdb: store key"
"$VOCDB" --root "$root" put page x:040001 --hex A447 --label Edit > /dev/null || fail "vocdb: edit key"
sox -n -r 22050 -c 1 -b 16 "$WORK/tone.wav" synth 4 sine 1000 vol 0.5 || fail "sox cannot make the tone"

# The sequence entry's first two icon keys, its OK in the status strip; in the store menu the
# type's up arrow, "Record Message" (row 3) and OK; in the recording panel its "Record Message".
cat > "$WORK/s.txt" <<S
idle
tap 46 190
idle
tap 46 278
idle
tap 134 278
idle
tap 660 100
idle
tap 486 190
idle
tap 222 463
idle
down 134 372
wait 1500
up 134 372
idle
tap 750 553
idle
quit
S
"$TOLVERN" --root "$root" --mic "$WORK/tone.wav" --script "$WORK/s.txt" --trace "$WORK/t1.txt" 2>/dev/null \
  || fail "store: exit status $?"
grep -q '^store saved 2 icons .* recorded 1$' "$WORK/t1.txt" || fail "store: $(grep -E '^(store|rsp)' "$WORK/t1.txt")"
record=$("$VOCDB" dump "$root/Storage Card/VOC/SEQUICON.1" | grep '^1 0001 ') || fail "no record of the sequence 00 01"
flags=$(sed -e 's/.* flags=\([0-9A-F]*\) .*/\1/' <<< "$record")
(( 0x$flags & 0x0200 )) || fail "the record has no recording flag: $record"
text=$(sed -e 's/.* message=//' <<< "$record")
wav="$root/Storage Card/RSP/1/M0001.WAV"
[ -f "$wav" ] || fail "no recording $wav"
[ "$(soxi -r "$wav")" = 11025 ] || fail "rate $(soxi -r "$wav")"
[ "$(soxi -c "$wav")" = 1 ] || fail "$(soxi -c "$wav") channels"
d=$(soxi -D "$wav")
# Held 1.5 s; the recording ends with the input buffer that holds the release.
awk -v d="$d" 'BEGIN { exit !(d >= 1.5 && d <= 1.6) }' || fail "the recording is $d s long"
f=$(sox "$wav" -n stat -freq 2>&1 | awk '/Rough.*frequency/ { print $3 }')
awk -v f="$f" 'BEGIN { exit !(f >= 950 && f <= 1050) }' || fail "sox finds $f Hz, not the 1 kHz tone"

cat > "$WORK/e.txt" <<S
idle
tap 134 190
idle
tap 46 278
idle
tap 134 278
idle
tap 660 100
idle
tap 310 190
idle
tap 750 553
idle
quit
S
"$TOLVERN" --root "$root" --script "$WORK/e.txt" --trace "$WORK/t2.txt" 2>/dev/null || fail "edit: exit status $?"
record=$("$VOCDB" dump "$root/Storage Card/VOC/SEQUICON.1" | grep '^1 0001 ') || fail "edit: the record is gone"
flags=$(sed -e 's/.* flags=\([0-9A-F]*\) .*/\1/' <<< "$record")
(( 0x$flags & 0x0200 )) && fail "edit: the recording flag stayed: $record"
[ "$(sed -e 's/.* message=//' <<< "$record")" = "$text" ] || fail "edit: the text changed: $record"
[ ! -e "$wav" ] || fail "edit: the recording stayed"
echo "ok"
