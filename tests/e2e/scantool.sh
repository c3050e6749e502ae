#!/usr/bin/env bash
# scantool against the program itself on the default image: the element list it prints for the
# generated pattern, a stored home pattern (communication mode) and a stored default pattern
# (page mode) is the list the program's one-switch scan steps through ("led" trace lines), and
# the frames it prints are the ones the program draws ("led frame"); the access-method table
# has its 36 rows and a setting combination names its row.
. "$(dirname "$0")/lib.bash"
SCANTOOL="$(dirname "$TOLVERN")/scantool"
[ -x "$SCANTOOL" ] || fail "no scantool beside $TOLVERN"

# The elements of the program's first scan: the "led" lines from the first press up to the
# first element's second turn, "|" after each.
scanned() {
  local settings="$1/Storage Card/VOC/SETTINGS.1"
  sed -i -e '0,/^SelTech=0\r$/s//SelTech=1\r/' -e '0,/^AutoRestart=1\r$/s//AutoRestart=0\r/' "$settings"
  printf 'idle\nswitch 0 down\nwait 100\nswitch 0 up\nwait 9000\nidle\nquit\n' > "$WORK/scan.txt"
  "$TOLVERN" --root "$1" --script "$WORK/scan.txt" --trace "$WORK/scan.trace" 2>/dev/null || fail "scan: status $?"
  sed -n '/^switch event 0x0010$/,$p' "$WORK/scan.trace" | grep -a '^led [1-9]' | cut -d' ' -f2- |
    awk 'NR == 1 { first = $0 } NR > 1 && $0 == first { exit } { printf "%s|", $0 }'
}
listed() { "$SCANTOOL" pattern "$@" | tr '\n' '|'; }

# Generated: one block a row, then the text area and the user keys (the first vocabulary's
# ScanOrder, KWTL).
root=$(new_root gen) || exit 1
printf 'idle\nquit\n' > "$WORK/first.txt"
"$TOLVERN" --root "$root" --script "$WORK/first.txt" 2>/dev/null || fail "first start: status $?"
want=$(listed --locations 1 --order KWTL)
[ "$want" = '1 0 0 1 9|1 1 0 1 9|1 2 0 1 9|1 3 0 1 9|1 4 0 1 9|24 0 0 0 0|5 0 0 0 0|' ] || fail "generated: $want"
got=$(scanned "$root")
[ "$got" = "$want" ] || fail "generated: the program scans $got, scantool lists $want"
cp "$WORK/scan.trace" "$WORK/generated.trace"

# A stored home pattern: key (1, 2), a block of column 0, a block off the grid (left out) and a
# trailing byte (not a block).
root=$(new_root home) || exit 1
"$TOLVERN" --root "$root" --script "$WORK/first.txt" 2>/dev/null || fail "first start: status $?"
"$VOCDB" --root "$root" put spell x:C50201 --hex 8182818189808082818185818389C0 > /dev/null || fail "vocdb: home pattern"
want=$(listed --locations 1 --order KWTL --root "$root" --home)
[ "$want" = '9 1 2 1 1|1 0 0 2 1|24 0 0 0 0|5 0 0 0 0|' ] || fail "home: $want"
got=$(scanned "$root")
[ "$got" = "$want" ] || fail "home: the program scans $got, scantool lists $want"

# A stored default pattern in page mode (page 4, 5 x 9): a block reaching past the grid's edge
# (two of them) is cut to it; ScanOrder puts the text area first.
root=$(page4_root def) || exit 1
sed -i -e '0,/^ScanOrder=KWTL\r$/s//ScanOrder=TK\r/' "$root/Storage Card/VOC/SETTINGS.1"
"$VOCDB" --root "$root" put spell x:C501 --hex 83878385818081818981 > /dev/null || fail "vocdb: default pattern"
want=$(listed --locations 1 --order TK --root "$root" --default)
[ "$want" = '24 0 0 0 0|1 3 7 2 2|1 0 1 1 8|' ] || fail "default: $want"
[ "$(listed --locations 1 --order TK --root "$root" --page 4)" = "$want" ] || fail "page 4 without a pattern of its own"
got=$(scanned "$root")
[ "$got" = "$want" ] || fail "default: the program scans $got, scantool lists $want"

# Frames: those of rows 0 and 1 are the ones the program drew; key (1, 1) with its strips;
# nothing for an empty highlight.
for row in 0 1; do
  frame=$("$SCANTOOL" rect 1 $row 0 1 9 | head -1)
  grep -q "^led $frame\$" "$WORK/generated.trace" || fail "row $row: the program drew no $frame"
done
[ "$("$SCANTOOL" rect 1 0 0 1 9 | head -1)" = 'frame 1 141 794 93' ] || fail "rect of row 0"
[ "$("$SCANTOOL" rect 8 1 1 1 1 | tr '\n' '|')" = \
  'frame 89 232 90 93|strip 89 232 179 239|strip 89 318 179 326|strip 89 240 97 323|strip 171 240 179 323|' ] ||
  fail "rect of key (1, 1): $("$SCANTOOL" rect 8 1 1 1 1 | tr '\n' ' ')"
[ "$("$SCANTOOL" rect 0 0 0 0 0)" = 'frame none' ] || fail "an empty highlight has a frame"
[ "$("$SCANTOOL" rect 24 0 0 0 0 | head -1)" = 'frame 0 0 800 68' ] || fail "the text area's frame"

# The access-method table and the row of a setting combination; a wrong name is refused.
[ "$("$SCANTOOL" methods | wc -l)" = 36 ] || fail "methods: not 36 rows"
[ "$("$SCANTOOL" method SelTech=1 ScanType=0 ScanMode1=1)" = 1 ] || fail "one switch auto row/column"
[ "$("$SCANTOOL" method SelTech=2 ScanType=1 ScanMode1=1)" = 31 ] || fail "two switches directed hold"
[ "$("$SCANTOOL" method SelTech=0)" = 0 ] || fail "touch"
"$SCANTOOL" method Speed=3 2>/dev/null && fail "an unknown setting was taken"
"$SCANTOOL" pattern --root "$root" --home 2>/dev/null && fail "a pattern without --locations was taken"
echo "scantool: ok"
