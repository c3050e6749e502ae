#!/usr/bin/env bash
# The Word Lists are the device's, not a user area's. Loading a program into the area (key
# function 92 on a page key) erases the area's vocabulary but keeps the teacher's lists as they
# are, a changed default list too. The rebuild from the defaults (the marker "ffr") deletes every
# list and puts the image's default lists back, each byte for byte.
. "$(dirname "$0")/lib.bash"
root=$(page4_root) || exit 1
card="$root/Storage Card"
voc="$card/VOC"
defaults="$voc/DEFAULT/WordLists"
[ -f "$defaults/core.txt" ] || fail "no default list core.txt in the image"
# A program folder: settings from a started card, one icon-sequence record, a name.
prog=$(new_root prog)
printf 'idle\nquit\n' > "$WORK/s.txt"
"$TOLVERN" --root "$prog" --script "$WORK/s.txt" 2>/dev/null || fail "program card: status $?"
"$VOCDB" --root "$prog" put seq 7,12 "hello program" > /dev/null || fail "vocdb put"
mkdir -p "$voc/WORDS"
for f in SETTINGS.1 SEQUICON.1 KEYS.1; do cp "$prog/Storage Card/VOC/$f" "$voc/WORDS/$f"; done
printf 'Words' > "$voc/WORDS/AREA.1"
printf '#CATEGORY Programs\r\nWORDS\r\nWords\r\n45\r\n0\r\n#ENDCAT\r\n' > "$card/Sqps.def"
"$VOCDB" --root "$root" put page x:040001 --hex A45C28576F72647329 --label Words > /dev/null || fail "vocdb: the key"

# The teacher's lists: one of their own and the default core list changed.
lists="$card/WordLists"
mkdir -p "$lists"
printf 'dog\r\ncat\r\n' > "$lists/Teacher.txt"
printf 'mine\r\n' > "$lists/core.txt"
snapshot() { (cd "$lists" && for f in *; do printf '%s %s\n' "$f" "$(md5sum < "$f" | cut -c1-32)"; done); }
before=$(snapshot)

printf 'idle\ntap 140 200\nidle\nquit\n' > "$WORK/words.txt"
"$TOLVERN" --root "$root" --script "$WORK/words.txt" --trace "$WORK/words.trace" 2>/dev/null || fail "words: exit status $?"
grep -q '^sqp load "WORDS" into area 1 ' "$WORK/words.trace" || fail "no load: $(grep -E '^(sqp|msgbox) ' "$WORK/words.trace")"
"$VOCDB" --root "$root" get seq 7,12 | grep -q 'message=68656C6C6F2070726F6772616D$' || fail "area 1 lacks the program's record"
[ "$(snapshot)" = "$before" ] || fail "the program load changed the lists: $(diff <(echo "$before") <(snapshot))"
grep -q '^wordlist restore ' "$WORK/words.trace" && fail "the program load restored lists: $(grep '^wordlist restore ' "$WORK/words.trace")"

# The rebuild: the teacher's list gone, every default back as the image has it, nothing else.
: > "$card/ffr"
"$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/rebuild.trace" 2>/dev/null || fail "rebuild: exit status $?"
grep -q '^vocab rebuild erase$' "$WORK/rebuild.trace" || fail "no rebuild"
grep -q '^wordlist restore defaults all copied [1-9]' "$WORK/rebuild.trace" ||
  fail "no restore: $(grep '^wordlist ' "$WORK/rebuild.trace")"
[ -e "$lists/Teacher.txt" ] && fail "the teacher's list survived the rebuild"
[ "$(ls "$lists" | sort)" = "$(ls "$defaults" | sort)" ] ||
  fail "the lists after the rebuild: $(ls "$lists" | tr '\n' ' ') (defaults: $(ls "$defaults" | tr '\n' ' '))"
for f in "$defaults"/*; do
  cmp -s "$f" "$lists/$(basename "$f")" || fail "$(basename "$f") differs from the default"
done
echo ok
