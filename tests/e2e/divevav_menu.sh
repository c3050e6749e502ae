#!/usr/bin/env bash
# The Zirerururi Divevav menu from the toolbox on the default image, with three keys made
# with vocdb (dolphin and dolphins unmasked, zebra masked; no word of the default vocabulary
# begins with "dolp") and the three phrases beginning with "do" taken out: the lists the trace
# counts are the ones rztool lists; the panels stand at their places, the one with the focus
# in its colour; find "dolp" selects dolphin, drawn highlighted; touching the row after it
# selects dolphins and touching it again clears the selection; a touch on the masked panel
# gives it the focus.
. "$(dirname "$0")/lib.bash"
RZTOOL="$(dirname "$TOLVERN")/rztool"
VOCDB="$(dirname "$TOLVERN")/vocdb"
here="$(cd "$(dirname "$0")" && pwd)"
tool() {
  awk -F'\t' -v f="$1" '$1 !~ /^#/ && $3 == f && $4 ~ /T/ { print $1, $2 }' "$here/../../data/vocab/toolbox.tsv"
}
root=$(new_root)
printf 'idle\nquit\n' > "$WORK/first.txt"
"$TOLVERN" --root "$root" --script "$WORK/first.txt" 2>/dev/null || fail "first start: status $?"
"$VOCDB" --root "$root" put seq 17,18 dolphin > /dev/null || fail "vocdb dolphin"
"$VOCDB" --root "$root" put seq 21,22 dolphins > /dev/null || fail "vocdb dolphins"
"$VOCDB" --root "$root" put seq 19,20 zebra --mark-a > /dev/null || fail "vocdb zebra"
for key in 3,0,6 3,1,4 3,52; do "$VOCDB" --root "$root" del seq "$key" > /dev/null || fail "vocdb del $key"; done
# The records were changed behind the program's back: the index is rebuilt from them.
"$RZTOOL" --root "$root" rebuild > /dev/null || fail "rztool rebuild"
# The panel shows 11 rows a page: the row of the entry after dolphin on dolphin's page.
"$RZTOOL" --root "$root" lists > "$WORK/lists0.txt" || fail "rztool lists"
at=$(awk -F'\t' '$1 == 0 { if ($2 == "dolphin") { print n; exit } n++ }' "$WORK/lists0.txt")
[ -n "$at" ] && [ $((at % 11)) -lt 10 ] || fail "dolphin is not listed before the end of a page: ${at:-none}"
next_y=$((151 + (at % 11 + 1) * 32 + 16))
{
  echo idle; echo key F9; echo idle; echo key F9; echo idle
  tap $(tool ZIRERURURI-DIVEVAV-MENU); echo idle
  echo "screenshot $WORK/menu.png"
  tap 4 5; echo idle; echo "type dolp"; echo "key Return"; echo idle
  echo "screenshot $WORK/find.png"
  # The entry after dolphin, then the same row again.
  echo "tap 100 $next_y"; echo idle
  echo "tap 100 $next_y"; echo idle
  # The masked panel.
  echo "tap 600 160"; echo idle
  echo "screenshot $WORK/masked.png"
  tap 4 8; echo idle
  echo quit
} > "$WORK/s.txt"
"$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/trace.txt" 2>"$WORK/err.txt" || fail "exit status $?: $(tail -3 "$WORK/err.txt")"

# The lists counted in the trace are rztool's.
counts=$(sed -n 's/^divevav lists unmasked \([0-9]*\) masked \([0-9]*\)$/\1 \2/p' "$WORK/trace.txt")
[ -n "$counts" ] || fail "no lists in the trace"
"$RZTOOL" --root "$root" lists > "$WORK/lists.txt" || fail "rztool lists"
want="$(grep -c '^0' "$WORK/lists.txt") $(grep -c '^1' "$WORK/lists.txt")"
[ "$counts" = "$want" ] || fail "trace lists $counts, rztool lists $want"
grep -q "^1	zebra	i19 i20$" "$WORK/lists.txt" || fail "zebra not masked: $(grep zebra "$WORK/lists.txt")"

# near FILE X Y RRGGBB: the pixel is the colour as the 16-bit screen shows it.
near() {
  local got
  got=$(pixels "$1" "$2" "$3" "$2" "$3")
  python3 -c '
import sys
a, b = bytes.fromhex(sys.argv[1]), bytes.fromhex(sys.argv[2])
sys.exit(0 if all(abs(x - y) <= 8 for x, y in zip(a, b)) else 1)' "$got" "$4" || fail "$1 at $2,$3: $got, not $4"
}
far() {
  local got
  got=$(pixels "$1" "$2" "$3" "$2" "$3")
  python3 -c '
import sys
a, b = bytes.fromhex(sys.argv[1]), bytes.fromhex(sys.argv[2])
sys.exit(1 if all(abs(x - y) <= 8 for x, y in zip(a, b)) else 0)' "$got" "$4" || fail "$1 at $2,$3 should not be $4"
}
# The panels' fills inside their frames: the unmasked one has the focus (colour word
# 0x9BE3EB is red EB, green E3, blue 9B), the masked one is grey; the frames' rings lie
# just outside.
focus=ebe39b grey=dddddd
near "$WORK/menu.png" 10 500 $focus
near "$WORK/menu.png" 9 350 $focus
far "$WORK/menu.png" 8 350 $focus
far "$WORK/menu.png" 10 502 $focus
near "$WORK/menu.png" 449 500 $grey
far "$WORK/menu.png" 447 300 $grey
near "$WORK/menu.png" 790 500 $grey
far "$WORK/menu.png" 791 300 $grey
# The gap between the panels holds the keys, not a panel.
far "$WORK/menu.png" 360 150 $focus

# Find "dolp": dolphin, its row highlighted (colour word 0xFF3300: blue FF, green 33).
line=$(grep '^divevav find ' "$WORK/trace.txt") || fail "no find in the trace"
read -r index first < <(sed -n 's/^divevav find unmasked selected \([0-9]*\) "dolphin" first \([0-9]*\)$/\1 \2/p' <<< "$line")
[ -n "${index:-}" ] || fail "find \"dolp\": $line"
y=$((151 + (index - first) * 32 + 10))
near "$WORK/find.png" 150 $y 0033ff
near "$WORK/find.png" 150 $((y + 32)) $focus
selects=$(grep '^divevav select ' "$WORK/trace.txt" | sed 's/ first.*//')
want_selects="divevav select unmasked selected $((index + 1)) \"dolphins\"
divevav select unmasked selected -1 \"\"
divevav select masked selected 0 \"zebra\""
[ "$selects" = "$want_selects" ] || fail "selections:
$selects"
near "$WORK/masked.png" 449 500 $focus
near "$WORK/masked.png" 10 500 $grey
echo ok
