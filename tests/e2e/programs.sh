#!/usr/bin/env bash
# A card with a program list and the rebuild marker: start-up loads the start programs into
# their areas, logs the missing folder, and makes the list's start area current.
. "$(dirname "$0")/lib.bash"
[ -x "$VOCDB" ] || fail "no vocdb beside $TOLVERN"
root=$(new_root)
card="$root/Storage Card"
# A program folder: settings from a started card, one icon-sequence record, a name.
prog=$(new_root prog)
printf 'idle\nquit\n' > "$WORK/s.txt"
"$TOLVERN" --root "$prog" --script "$WORK/s.txt" 2>/dev/null || fail "program card: status $?"
"$VOCDB" --root "$prog" put seq 7,12 "hello program" > /dev/null || fail "vocdb put"
mkdir -p "$card/VOC/WORDS"
for f in SETTINGS.1 SEQUICON.1 KEYS.1; do cp "$prog/Storage Card/VOC/$f" "$card/VOC/WORDS/$f"; done
printf 'Words' > "$card/VOC/WORDS/AREA.1"
printf 'StartInArea=3\r\n#CATEGORY Programs\r\nWORDS\r\nWords\r\n45\r\n2\r\nGONE\r\nGone\r\n45\r\n0\r\n#ENDCAT\r\n' > "$card/Sqps.def"
: > "$card/ffr"
"$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/trace.txt" 2>/dev/null || fail "exit status $?"
tr -d '\r' < "$card/VOC/TL.INI" | grep -qx 'Area=3' || fail "TL.INI does not hold Area=3"
"$VOCDB" dump "$card/VOC/SEQUICON.2" | grep -q 'message=68656C6C6F2070726F6772616D' || fail "area 2 lacks the program's record"
[ "$(cat "$card/VOC/AREA.2")" = "Words" ] || fail "area 2 is not named after the program"
grep -qF 'Storage Card\VOC\GONE' "$root/MissingDefSQPs.txt" || fail "the log does not name the missing folder"
echo ok
