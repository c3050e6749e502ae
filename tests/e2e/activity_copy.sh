#!/usr/bin/env bash
# "Copy All Activities" from the user area menu's copy items, area 1 (Locations 1, rows of 9
# keys) to area 2 (Locations 5, rows of 12):
# - "Meal", keys a to h and the MORE key, then i to k and the MORE key, lands in ACT.2 as one
#   row with a to k in slots 0 to 10 and no MORE key; the recorded key j moved from the second
#   row into the first takes its recording along, and no swap or aside file stays;
# - "Park", whose name area 2 already has as "PARK", is asked about once; No keeps area 2's own.
# Then `vocdb act rearrange` re-lays an activity of area 1 with the MORE key to the left.
. "$(dirname "$0")/lib.bash"
root=$(page_mode_root) || exit 1
[ -x "$VOCDB" ] || fail "no vocdb beside $TOLVERN"
voc="$root/Storage Card/VOC"
put() { "$VOCDB" --root "$root" "$@" > /dev/null || fail "vocdb $*"; }
# Area 1: page 4 with USER-AREA-MENU (20) on its first key; activity 5 "Meal" (two rows) and 6
# "Park" (one row), in this order.
rm -f "$voc/ACT.1" "$voc/ACT.2" "$voc/PAGE.2"
sed -i -e 's/^CrntPage=[0-9]*\r$/CrntPage=4\r/' "$voc/SETTINGS.1"
put put page x:400400 --hex 01 --label Four
put put page x:040000 --hex A414 --label Areas
put put act x:44 --hex 05000600
put put act x:480500 --hex 0102 --label Meal
put put act x:480600 --hex 0101 --label Park
i=0
for k in a b c d e f g h; do put put act "x:050000$(printf '%02X' $i)" "$k" --ppred 0000; i=$((i + 1)); done
put put act x:05000008 --hex A42C --icon fastfwrd --label MORE --ppred 0001
put put act x:05000100 i --ppred 0000
put put act x:05000101 j --ppred 0700 --recorded
put put act x:05000102 k --ppred 0000
put put act x:05000108 --hex A42C --icon fastfwrd --label MORE --ppred 0001
put put act x:06000000 swing
mkdir -p "$root/Storage Card/RSP/1"
head -c 3000 /dev/urandom > "$root/Storage Card/RSP/1/A05000101.WAV"
# Area 2: rows of 12, its own "PARK" (activity 9) with one key.
sed -e 's/^Locations=[0-9]*\r$/Locations=5\r/' "$voc/SETTINGS.1" > "$voc/SETTINGS.2"
grep -q $'^Locations=5\r$' "$voc/SETTINGS.2" || fail "no Locations setting to change"
printf 'Second' > "$voc/AREA.2"
put --slot 2 put act x:44 --hex 0900
put --slot 2 put act x:480900 --hex 0101 --label PARK
put --slot 2 put act x:09000000 slide

# The page key opens the user area menu; "Copy Pages/Activities" is its row 1, fourth column;
# "Copy All Activities" the copy menu's row 1, left; area 2 the area menu's row 1, left. The
# question is answered Yes, replacing "PARK" No.
cat > "$WORK/s.txt" <<'S'
idle
tap 50 200
idle
tap 398 280
idle
answer 6
answer 0
tap 46 280
idle
tap 130 280
idle
quit
S
"$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/trace.txt" 2>/dev/null || fail "exit status $?"
! grep -q '^assert ' "$WORK/trace.txt" || fail "assertions: $(grep '^assert ' "$WORK/trace.txt")"
grep -q '^activity copied 1 activities to area 2$' "$WORK/trace.txt" ||
  fail "no copy: $(grep -E '^(activity|msgbox|area|stub) ' "$WORK/trace.txt")"
grep -q '^msgbox "Copy ALL activities from .* to Second?" answer 6$' "$WORK/trace.txt" || fail "the copy was not asked"
[ "$(grep -c '^msgbox "Park already exists. Replace it?" answer 0$' "$WORK/trace.txt")" = 1 ] ||
  fail "Park was not asked about once: $(grep '^msgbox' "$WORK/trace.txt")"

list=$("$VOCDB" --root "$root" --slot 2 act list)
a=$(sed -n 's/^0 \([0-9]*\) "Meal" shown=1 frames=1$/\1/p' <<< "$list")
[ -n "$a" ] || fail "Meal is not first in area 2 with one row: $list"
grep -qx '1 9 "PARK" shown=1 frames=1' <<< "$list" || fail "area 2's PARK: $list"
[ "$(wc -l <<< "$list")" = 2 ] || fail "area 2 holds more than Meal and PARK: $list"
show=$("$VOCDB" --root "$root" --slot 2 act show "$a" | grep -v '^#' | cut -d' ' -f1-6,9-)
expected="0 0 usage=0 locked=0 hidden=0 recording=0 message=61
0 1 usage=0 locked=0 hidden=0 recording=0 message=62
0 2 usage=0 locked=0 hidden=0 recording=0 message=63
0 3 usage=0 locked=0 hidden=0 recording=0 message=64
0 4 usage=0 locked=0 hidden=0 recording=0 message=65
0 5 usage=0 locked=0 hidden=0 recording=0 message=66
0 6 usage=0 locked=0 hidden=0 recording=0 message=67
0 7 usage=0 locked=0 hidden=0 recording=0 message=68
0 8 usage=0 locked=0 hidden=0 recording=0 message=69
0 9 usage=7 locked=0 hidden=0 recording=1 message=6A
0 10 usage=0 locked=0 hidden=0 recording=0 message=6B"
[ "$show" = "$expected" ] || fail "Meal in area 2:
$show"
"$VOCDB" --root "$root" --slot 2 act show 9 | grep -q '^0 0 .*message=736C696465$' || fail "PARK lost its key"
rsp2="$root/Storage Card/RSP/2"
wav=$(printf 'A%02X%02X0009.WAV' $((a & 63)) $((a >> 6)))
cmp -s "$root/Storage Card/RSP/1/A05000101.WAV" "$rsp2/$wav" || fail "j's recording: $(ls "$rsp2" 2>&1)"
[ "$(ls "$rsp2")" = "$wav" ] || fail "other files in RSP/2: $(ls "$rsp2")"
[ ! -e "$root/Storage Card/RSP/swap.wav" ] || fail "a swap file stays"
tr -d '\r' < "$voc/TL.INI" | grep -qx 'Area=1' || fail "area 1 is not current after the copy"
[ "$("$VOCDB" --root "$root" act list)" = '0 5 "Meal" shown=1 frames=2
1 6 "Park" shown=1 frames=1' ] || fail "area 1 changed: $("$VOCDB" --root "$root" act list)"

# vocdb re-lays Meal of area 1 with the MORE key to the left of each row: the recording of j
# follows it.
put act rearrange 5 --more left --fill --old 9 --new 9
"$VOCDB" --root "$root" act show 5 | grep -v '^#' > "$WORK/relaid.txt"
relaid=$(cut -d' ' -f1,2,6,9- "$WORK/relaid.txt")
expected="0 0 recording=0 message=A42C
0 1 recording=0 message=61
0 2 recording=0 message=62
0 3 recording=0 message=63
0 4 recording=0 message=64
0 5 recording=0 message=65
0 6 recording=0 message=66
0 7 recording=0 message=67
0 8 recording=0 message=68
1 0 recording=0 message=A42C
1 1 recording=0 message=69
1 2 recording=1 message=6A
1 3 recording=0 message=6B"
[ "$relaid" = "$expected" ] || fail "Meal re-laid with the MORE key left:
$relaid"
cmp -s "$rsp2/$wav" "$root/Storage Card/RSP/1/A05000102.WAV" || fail "j's recording did not follow it: $(ls "$root/Storage Card/RSP/1")"
[ "$(ls "$root/Storage Card/RSP/1")" = A05000102.WAV ] || fail "files left in RSP/1: $(ls "$root/Storage Card/RSP/1")"
"$VOCDB" --root "$root" act rearrange 5 --more sideways --old 9 --new 9 > /dev/null 2>&1 && fail "a bad --more was taken"
echo ok
