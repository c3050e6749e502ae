#!/usr/bin/env bash
# Activities on the key grid in communication mode (Locations 1, the first key row holding the
# activity-row element A4 2A, CREATE-ACTIVITY on user key 1):
# - CREATE-ACTIVITY "Meal" without an icon, "I am hungry" on slot 0, Add New Row answered No,
#   OK: the directory holds the new number, the header "Meal" two frames, slot 8 of both frames
#   the next-frame key (A4 2C, "fastfwrd", "MORE", locked); the row shows the activity's key.
# - With picture prediction a pressed key outputs its message and moves ahead of the unlocked
#   keys before it; a locked key stays.
# - A key recorded through the microphone and moved to the next unlocked place takes its
#   recording along, and no swap file stays.
. "$(dirname "$0")/lib.bash"
[ -x "$VOCDB" ] || fail "no vocdb beside $TOLVERN"

# Key places: the name keyboard's OK; the icon chooser's Cancel; the editor's Spell Message,
# Add New Row, OK, the second cell of Type of Message, Record Message, the move-on arrow; the
# recording panel's Record Message key; row positions 0 and 2.
create_meal='idle
key F1
idle
type Meal
idle
tap 757 562
idle
tap 750 552
idle'

# ---------------------------------------------------------------- creating "Meal"
root=$(activity_root create) || exit 1
cat > "$WORK/create.txt" <<EOF
$create_meal
tap 90 370
idle
type I am hungry
idle
tap 757 562
idle
answer 0
tap 750 370
idle
tap 750 552
idle
screenshot $WORK/created.png
quit
EOF
"$TOLVERN" --root "$root" --script "$WORK/create.txt" --trace "$WORK/create.trace" 2>/dev/null || fail "create: exit status $?"
grep -q '^msgbox "Do you want a copy of the current row?" answer 0$' "$WORK/create.trace" || fail "Add New Row did not ask about a copy"
a=$(sed -n 's/^activity \([0-9]*\) created$/\1/p' "$WORK/create.trace")
[ -n "$a" ] || fail "no activity was created"
dir=$(printf '%02X%02X' $((a & 255)) $((a >> 8)))
"$VOCDB" --root "$root" get act 68 | grep -q " message=$dir\$" || fail "the directory does not hold $a: $("$VOCDB" --root "$root" get act 68)"
list=$("$VOCDB" --root "$root" act list)
[ "$list" = "0 $a \"Meal\" shown=1 frames=2" ] || fail "act list: $list"
show=$("$VOCDB" --root "$root" act show "$a" | grep -v '^#')
expected="0 0 usage=0 locked=0 hidden=0 recording=0 icon=\"\" label=\"\" message=4920616D2068756E677279
0 8 usage=0 locked=1 hidden=0 recording=0 icon=\"fastfwrd\" label=\"MORE\" message=A42C
1 8 usage=0 locked=1 hidden=0 recording=0 icon=\"fastfwrd\" label=\"MORE\" message=A42C"
[ "$show" = "$expected" ] || fail "the keys of Meal:
$show"
# The band shows the activity's key: its name in ink on the first row position.
[ "$(ink "$WORK/created.png" 8 150 85 225)" -gt 50 ] || fail "the activity row shows no key"
# The next-frame keys hold only a function: the save's word-index rebuild leaves them unmarked
# (bit 5 of the flag word clear), so masking never hides them.
for k in 00000008 00000108; do
  f=$("$VOCDB" dump "$root/Storage Card/VOC/ACT.1" | awk -v k="$k" '$2 == k { sub("flags=", "", $3); print $3 }')
  [ -n "$f" ] && [ $(( (16#$f >> 5) & 1 )) = 0 ] || fail "next-frame key $k marked for masking: flags $f"
done

# ---------------------------------------------------------------- picture prediction
root=$(activity_root pictpred) || exit 1
put() { "$VOCDB" --root "$root" put act "$@" > /dev/null || fail "vocdb put $*"; }
put x:44 --hex 0500
put x:480500 --hex 0101 --label Play
put x:05000000 Ball --ppred 0000
put x:05000001 Stop --ppred 0001
put x:05000002 Kick --ppred 0000
sed -i -e 's/^PictPred=[0-9]*\r$/PictPred=1\r/' -e 's/^GetActivity=[0-9]*\r$/GetActivity=0\r/' \
  -e 's/^CrntActivity=[0-9]*\r$/CrntActivity=5\r/' "$root/Storage Card/VOC/SETTINGS.1"
printf 'idle\ntap 224 190\nidle\nquit\n' > "$WORK/press.txt"
"$TOLVERN" --root "$root" --script "$WORK/press.txt" --trace "$WORK/press.trace" 2>/dev/null || fail "press: exit status $?"
grep -q '^vocab activity key 0x02 length 4$' "$WORK/press.trace" || fail "the press did not output the key's message"
grep -q '^dispatch message 4 bytes$' "$WORK/press.trace" || fail "the key's message was not output"
show=$("$VOCDB" --root "$root" act show 5 | grep -v '^#' | cut -d' ' -f1-4,9-)
expected='0 0 usage=1 locked=0 message=4B69636B
0 1 usage=0 locked=1 message=53746F70
0 2 usage=0 locked=0 message=42616C6C'
[ "$show" = "$expected" ] || fail "after the press:
$show"

# ---------------------------------------------------------------- a recorded key moved
python3 -c "
import math, struct, wave
w = wave.open('$WORK/tone.wav', 'wb'); w.setnchannels(1); w.setsampwidth(2); w.setframerate(11025)
w.writeframes(b''.join(struct.pack('<h', int(8000 * math.sin(2 * math.pi * 440 * i / 11025))) for i in range(33075)))
w.close()"
record="$create_meal
tap 397 280
idle
tap 221 460
idle
down 130 370
wait 1500
up 130 370
idle
tap 221 190
idle"
# The recording as saved on slot 0 ...
root=$(activity_root saved) || exit 1
printf '%s\nquit\n' "$record" > "$WORK/saved.txt"
"$TOLVERN" --root "$root" --mic "$WORK/tone.wav" --script "$WORK/saved.txt" --trace "$WORK/saved.trace" 2>/dev/null ||
  fail "recording: exit status $?"
saved="$root/Storage Card/RSP/1/A00000000.WAV"
[ -s "$saved" ] || fail "no recording on slot 0: $(grep '^rsp' "$WORK/saved.trace")"
# ... and the same recording after the key moved on to slot 1.
root=$(activity_root moved) || exit 1
printf '%s\ntap 45 190\nidle\ntap 489 552\nidle\ntap 750 552\nidle\nquit\n' "$record" > "$WORK/moved.txt"
"$TOLVERN" --root "$root" --mic "$WORK/tone.wav" --script "$WORK/moved.txt" --trace "$WORK/moved.trace" 2>/dev/null ||
  fail "move: exit status $?"
rsp="$root/Storage Card/RSP"
cmp -s "$saved" "$rsp/1/A00000001.WAV" || fail "the moved key's recording is not the one recorded"
[ ! -e "$rsp/1/A00000000.WAV" ] || fail "the recording stayed at the old place"
[ ! -e "$rsp/swap.wav" ] || fail "a swap file stayed"
"$VOCDB" --root "$root" act show 0 | grep -q '^0 1 usage=0 locked=0 hidden=0 recording=1 ' || fail "the key did not move: $("$VOCDB" --root "$root" act show 0)"
echo "ok"
