#!/usr/bin/env bash
# Loading a program by name (key function 92) from page keys: a listed program whose folder is
# missing is refused with a message and erases nothing; a listed program whose folder exists
# then replaces the area with its records and name.
. "$(dirname "$0")/lib.bash"
root=$(page4_root) || exit 1
card="$root/Storage Card"
voc="$card/VOC"
# A program folder: settings from a started card, one icon-sequence record, a name.
prog=$(new_root prog)
printf 'idle\nquit\n' > "$WORK/s.txt"
"$TOLVERN" --root "$prog" --script "$WORK/s.txt" 2>/dev/null || fail "program card: status $?"
"$VOCDB" --root "$prog" put seq 7,12 "hello program" > /dev/null || fail "vocdb put"
mkdir -p "$voc/WORDS"
for f in SETTINGS.1 SEQUICON.1 KEYS.1; do cp "$prog/Storage Card/VOC/$f" "$voc/WORDS/$f"; done
printf 'Words' > "$voc/WORDS/AREA.1"
printf '#CATEGORY Programs\r\nWORDS\r\nWords\r\n45\r\n0\r\nGONE\r\nGone\r\n45\r\n0\r\n#ENDCAT\r\n' > "$card/Sqps.def"
# LOAD-SQP is function 92, its parameter the program's name.
"$VOCDB" --root "$root" put page x:040000 --hex A45C28676F6E6529 --label Gone > /dev/null || fail "vocdb: the key"
"$VOCDB" --root "$root" put page x:040001 --hex A45C28576F72647329 --label Words > /dev/null || fail "vocdb: the key"
"$VOCDB" --root "$root" put seq 3,4 "kept" > /dev/null || fail "vocdb put"
name1=$(cat "$voc/AREA.1")

# The missing program ("gone": names match without regard to case): refused, nothing erased.
printf 'idle\ntap 50 200\nidle\nquit\n' > "$WORK/gone.txt"
"$VOCDB" dump "$voc/SEQUICON.1" | grep -v '^# ' > "$WORK/before.txt" || fail "vocdb dump"
"$TOLVERN" --root "$root" --script "$WORK/gone.txt" --trace "$WORK/gone.trace" 2>/dev/null || fail "gone: exit status $?"
grep -q '^sqp refused "GONE": ' "$WORK/gone.trace" || fail "no refusal: $(grep -E '^(sqp|msgbox) ' "$WORK/gone.trace")"
# The program's message box opens right after the refusal.
grep -A1 '^sqp refused ' "$WORK/gone.trace" | grep -q '^menu open ' || fail "the user was not told"
grep -q '^sqp load ' "$WORK/gone.trace" && fail "a load began: $(grep '^sqp load ' "$WORK/gone.trace")"
"$VOCDB" dump "$voc/SEQUICON.1" | grep -v '^# ' > "$WORK/after.txt" || fail "vocdb dump"
cmp -s "$WORK/before.txt" "$WORK/after.txt" || fail "area 1 changed: $(diff "$WORK/before.txt" "$WORK/after.txt" | head -5)"
"$VOCDB" --root "$root" get seq 3,4 | grep -q 'message=6B657074$' || fail "the area's record is gone"
[ "$(cat "$voc/AREA.1")" = "$name1" ] || fail "area 1 was renamed"
"$VOCDB" --root "$root" get page x:040001 > /dev/null || fail "the page keys are gone"

# The same path with a folder that exists loads it.
printf 'idle\ntap 140 200\nidle\nquit\n' > "$WORK/words.txt"
"$TOLVERN" --root "$root" --script "$WORK/words.txt" --trace "$WORK/words.trace" 2>/dev/null || fail "words: exit status $?"
grep -q '^sqp load "WORDS" into area 1 ' "$WORK/words.trace" || fail "no load: $(grep -E '^(sqp|msgbox) ' "$WORK/words.trace")"
"$VOCDB" --root "$root" get seq 7,12 | grep -q 'message=68656C6C6F2070726F6772616D$' || fail "area 1 lacks the program's record"
"$VOCDB" --root "$root" get seq 3,4 2>/dev/null | grep -q 'message=6B657074$' && fail "the old record survived the load"
[ "$(cat "$voc/AREA.1")" = "Words" ] || fail "area 1 is not named after the program"
echo ok
