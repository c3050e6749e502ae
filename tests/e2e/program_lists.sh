#!/usr/bin/env bash
# Program lists read through `vocdb programs`, the program's own parser: the limit of 99
# entries, "#IFPC" blocks inside an entry, "NOBUTTON" against "nobutton", companions named in
# other letter case, and start areas in and out of range. Each case is a list and the lines
# the tool must print (the whole output for the small lists).
. "$(dirname "$0")/lib.bash"
[ -x "$VOCDB" ] || fail "no vocdb beside $TOLVERN"
T=$'\t'

# entries N: N four-line entries P0 .. P(N-1) with the button B and 45 locations.
entries() {
  local i
  for ((i = 0; i < $1; i++)); do printf 'P%d\r\nB\r\n45\r\n0\r\n' "$i"; done
}

# check NAME: reads $WORK/list.def and compares the output with $WORK/expected (exact) or,
# when $WORK/expected.tail exists, its last lines with that file and the number of entries
# with $entries_expected.
check() {
  "$VOCDB" programs "$WORK/list.def" > "$WORK/out.txt" || fail "$1: vocdb status $?"
  if [ -f "$WORK/expected.tail" ]; then
    tail -n "$(wc -l < "$WORK/expected.tail")" "$WORK/out.txt" | cmp -s - "$WORK/expected.tail" ||
      fail "$1: $(diff <(tail -n 3 "$WORK/out.txt") "$WORK/expected.tail")"
    [ "$(grep -c "^entry$T" "$WORK/out.txt")" = "$entries_expected" ] ||
      fail "$1: $(grep -c "^entry$T" "$WORK/out.txt") entries"
    rm -f "$WORK/expected.tail"
  else
    cmp -s "$WORK/out.txt" "$WORK/expected" || fail "$1: $(diff "$WORK/out.txt" "$WORK/expected")"
  fi
}

# 99 entries are all read, without a report.
entries 99 > "$WORK/list.def"
printf 'entry\t97\tP97\tB\t1\t0\t0\t0\nentry\t98\tP98\tB\t1\t0\t0\t0\n' > "$WORK/expected.tail"
entries_expected=99 check "99 entries"

# The 100th entry is reported and left out; so are all after it.
for n in 100 500; do
  entries "$n" > "$WORK/list.def"
  printf 'entry\t98\tP98\tB\t1\t0\t0\t0\nassert\tiNumSqps < MAX_SQPS\n' > "$WORK/expected.tail"
  entries_expected=99 check "$n entries"
done

# "#IFPC" to "#ENDIF" inside an entry is skipped, also between its lines; "#IFDEVICE" is read
# past.
printf 'A\r\n#IFPC\r\nX\r\nY\r\n#ENDIF\r\nB\r\n#IFDEVICE\r\n45\r\n0\r\n#IFPC\r\nZ\r\nZ\r\nZ\r\nZ\r\n#ENDIF\r\n' > "$WORK/list.def"
printf 'start\t1\nentry\t0\tA\tB\t1\t0\t0\t0\n' > "$WORK/expected"
check "#IFPC inside an entry"

# "nobutton" exactly gives no key (nor a place in the category); "NOBUTTON" is a button text like
# any other. Only keyed entries count in their category.
printf '#CATEGORY Core\r\nHIDDEN\r\nnobutton\r\n60\r\n0\r\nUPPER\r\nNOBUTTON\r\n15\r\n0\r\n#ENDCAT\r\n' > "$WORK/list.def"
printf 'start\t1\ncategory\t0\tCore\t0\t1\nentry\t0\tHIDDEN\t\t7\t0\t0\t0\nentry\t1\tUPPER\tNOBUTTON\t3\t0\t0\t1\n' > "$WORK/expected"
check "NOBUTTON"

# "loadwith" and the name in other letter case: the companion of that entry (the last of the
# name); a name no entry has gives none, and a report.
printf 'CORE\r\nCore 84\r\n84\r\n2\r\ncore\r\nCore again\r\n60\r\n0\r\nExtra\r\nLOADWITH Core\r\n8\r\n0\r\nLone\r\nloadwith nothing\r\n4\r\n0\r\n' > "$WORK/list.def"
printf 'start\t1\nentry\t0\tCORE\tCore 84\t5\t2\t0\t0\nentry\t1\tcore\tCore again\t7\t0\t0\t0\nentry\t2\tExtra\t\t2\t0\t2\t0\nentry\t3\tLone\t\t4\t0\t0\t0\nassert\t\"Lone\" loads with \"nothing\", which is not listed before it\n' > "$WORK/expected"
check "companions"

# Start areas: 1 to 6 are taken, 7 and 0 ignored.
for c in "7:1" "0:1" "3:3" "6:6"; do
  printf 'StartInArea=%s\r\n' "${c%%:*}" > "$WORK/list.def"
  entries 1 >> "$WORK/list.def"
  printf 'start\t%s\nentry\t0\tP0\tB\t1\t0\t0\t0\n' "${c##*:}" > "$WORK/expected"
  check "StartInArea=${c%%:*}"
done
echo ok
