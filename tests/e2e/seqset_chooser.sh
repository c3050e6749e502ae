#!/usr/bin/env bash
# The sequence-set chooser on set directory records made with vocdb, opened as Store mode's tool
# picker opens it for LOAD-SEQUENCE-SET (user key 1 holds STORE-CORE; the message's text entry,
# INSERT TOOL, the picker's third page, its first key). 37 names give pages of 36 and 1:
# "Previous Items" on the first page shows the second, "More Items" there the first again.
# With 72 names "Previous Items" on the first page shows names 37 to 72 (not an empty page at 72).
# A name chosen is the tool's parameter.
. "$(dirname "$0")/lib.bash"
[ -x "$VOCDB" ] || fail "no vocdb beside $TOLVERN"

base=$(new_root) || exit 1
printf 'idle\nquit\n' > "$WORK/first.txt"
"$TOLVERN" --root "$base" --script "$WORK/first.txt" 2>/dev/null || fail "first start: status $?"
sed -i -e 's/^Udk1=[0-9A-F]*\r$/Udk1=A472\r/' "$base/Storage Card/VOC/SETTINGS.1"
grep -q $'^Udk1=A472\r$' "$base/Storage Card/VOC/SETTINGS.1" || fail "no user key setting to change"
open_chooser() {
  echo idle; echo key F9; echo idle
  tap 1 0; echo idle; tap 1 1; echo idle; tap 1 2; echo idle
  echo "tap 660 100"; echo idle; echo "tap 133 280"; echo idle; echo "tap 181 562"; echo idle
  tap 4 7; echo idle; tap 4 7; echo idle
  tap 0 0; echo idle
}
# sets ROOT FROM TO: set directory records FROM to TO-1 named "Set 01" ... (one piece each).
sets() {
  local i
  for i in $(seq "$2" $(($3 - 1))); do
    "$VOCDB" --root "$1" put seq "x:E0$(printf '%02X%02X' $((i & 255)) $((i >> 8)))" --hex 01 \
      --label "$(printf 'Set %02d' $((i + 1)))" > /dev/null || fail "vocdb: set $i"
  done
}
# The names the chooser's cells drew at the last page shown, in item order.
drawn() { awk '/^chooser first/ { n = "" } /^menu draw [0-9]+ .* "Set [0-9]+"/ { match($0, /"Set [0-9]+"/); n = n substr($0, RSTART + 5, RLENGTH - 6) " " } END { print n }' "$1"; }

root="$WORK/r37"; cp -r "$base" "$root"; sets "$root" 0 37
cp -r "$root" "$WORK/r37-sets"
{ open_chooser; tap 4 6; echo idle; echo "screenshot $WORK/second.png"; tap 4 7; echo idle; tap 0 3; echo idle; echo quit; } > "$WORK/s37.txt"
"$TOLVERN" --root "$root" --script "$WORK/s37.txt" --trace "$WORK/t37.txt" 2>/dev/null || fail "37: status $?"
pages=$(grep '^chooser first' "$WORK/t37.txt" | tr '\n' '|')
[ "$pages" = "chooser first 0 of 37|chooser first 36 of 37|chooser first 0 of 37|" ] || fail "37: $pages"
grep -q '^chooser chose 3$' "$WORK/t37.txt" || fail "37: the fourth name was not chosen: $(grep '^chooser' "$WORK/t37.txt")"
grep -q '^menu draw [0-9]* 0x00 .*"Set 37"' "$WORK/t37.txt" || fail "37: the second page does not show Set 37"

root="$WORK/r72"; cp -r "$WORK/r37-sets" "$root"; sets "$root" 37 72
{ open_chooser; tap 4 6; echo idle; tap 4 8; echo idle; echo quit; } > "$WORK/s72.txt"
"$TOLVERN" --root "$root" --script "$WORK/s72.txt" --trace "$WORK/t72.txt" 2>/dev/null || fail "72: status $?"
pages=$(grep '^chooser first' "$WORK/t72.txt" | tr '\n' '|')
[ "$pages" = "chooser first 0 of 72|chooser first 36 of 72|" ] || fail "72: $pages"
want=$(seq 37 72 | tr '\n' ' ')
[ "$(drawn "$WORK/t72.txt")" = "$want" ] || fail "72: the page after Previous shows: $(drawn "$WORK/t72.txt")"
grep -q '^chooser chose -1$' "$WORK/t72.txt" || fail "72: Cancel did not leave without a choice"

# No sets: the chooser does not open and says so.
root="$WORK/r0"; cp -r "$base" "$root"
{ echo "answer 1"; open_chooser; echo quit; } > "$WORK/s0.txt"
"$TOLVERN" --root "$root" --script "$WORK/s0.txt" --trace "$WORK/t0.txt" 2>/dev/null || fail "none: status $?"
grep -q '^chooser first' "$WORK/t0.txt" && fail "none: the chooser opened"
grep -q 'msgbox.*No Sequence Sets Available' "$WORK/t0.txt" || fail "none: $(grep msgbox "$WORK/t0.txt")"
echo "seqset_chooser: ok"
