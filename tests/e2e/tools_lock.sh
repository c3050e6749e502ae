#!/usr/bin/env bash
# The tools lock of the default vocabulary folder: Tools.def holds the code 12, Tools.txt the
# word "Locked" and two CR LF pairs. A page key holding REVIEW-VOCAB-MENU is refused and the
# notice shows in the yellow panel of the system message line, without its line ends, and
# stays when the pen is lifted; five seconds later the panel goes and the screen under it is
# back as it was. In communication mode an icon sequence holding the same function is refused
# the same way. A text longer than the 256 characters of the notice is cut to them.
. "$(dirname "$0")/lib.bash"
root=$(page4_root) || exit 1
"$VOCDB" --root "$root" put page x:040000 --hex A40C --label Review > /dev/null || fail "vocdb: the page key"
mkdir -p "$root/Storage Card/VOC/Default"
printf '\014' > "$root/Storage Card/VOC/Default/Tools.def"
printf 'Locked\r\n\r\n' > "$root/Storage Card/VOC/Default/Tools.txt"

cat > "$WORK/s.txt" <<S
clock 2026-03-02 10:00
idle
screenshot $WORK/before.png
down 50 200
idle
up 50 200
idle
screenshot $WORK/shown.png
wait 4000
idle
screenshot $WORK/still.png
wait 2000
idle
screenshot $WORK/after.png
quit
S
"$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/trace.txt" 2>/dev/null || fail "exit status $?"
got=$(grep -E '^(dispatch|refused|sysmsg|stub ReviewVocabularyMenu)' "$WORK/trace.txt")
want='dispatch function 12 "REVIEW-VOCAB-MENU"
refused function 12 tools
sysmsg set "Locked"
sysmsg show "Locked"
sysmsg hide'
[ "$got" = "$want" ] || fail "the refusal in the trace:
$got"

# The panel: yellow from (520, 95) to (764, 134), the word in black inside it; the page title's
# place left of it is as it was.
yellow=$(printf 'ffff00%.0s' $(seq 520 764))
for y in 95 134; do
  [ "$(pixels "$WORK/shown.png" 520 $y 764 $y)" = "$yellow" ] || fail "row $y of the panel is not yellow"
done
[ "$(pixels "$WORK/still.png" 520 95 764 95)" = "$yellow" ] || fail "the panel went before 5 seconds"
[ "$(pixels "$WORK/shown.png" 519 110 519 110)" != ffff00 ] || fail "the panel begins left of x 520"
[ "$(pixels "$WORK/shown.png" 765 110 765 110)" != ffff00 ] || fail "the panel ends right of x 764"
[ "$(pixels "$WORK/shown.png" 600 94 600 94)" != ffff00 ] || fail "the panel begins above y 95"
n=$(ink "$WORK/shown.png" 525 96 759 134)
[ "$n" -gt 20 ] || fail "no text in the panel ($n dark pixels)"
[ "$(pixels "$WORK/shown.png" 4 73 385 135)" = "$(pixels "$WORK/before.png" 4 73 385 135)" ] ||
  fail "the panel changed the page title"
# After the timer the saved area is back: the strip matches the screen before the tap.
[ "$(pixels "$WORK/after.png" 4 73 784 142)" = "$(pixels "$WORK/before.png" 4 73 784 142)" ] ||
  fail "the screen under the panel did not come back"

# In communication mode the same lock refuses REVIEW-VOCAB-MENU held by an icon sequence: the
# two icon keys complete the sequence, its message runs the function, which is refused.
root=$(new_root seq)
printf 'idle\nquit\n' > "$WORK/first.txt"
"$TOLVERN" --root "$root" --script "$WORK/first.txt" 2>/dev/null || fail "first start: status $?"
"$VOCDB" --root "$root" put seq 1,2 --hex A40C > /dev/null || fail "vocdb: the sequence 1 2"
mkdir -p "$root/Storage Card/VOC/Default"
printf '\014' > "$root/Storage Card/VOC/Default/Tools.def"
printf 'Locked\r\n\r\n' > "$root/Storage Card/VOC/Default/Tools.txt"
printf 'idle\ntap 100 300\ntap 200 300\nidle\nquit\n' > "$WORK/s2.txt"
"$TOLVERN" --root "$root" --script "$WORK/s2.txt" --trace "$WORK/trace2.txt" 2>/dev/null || fail "exit status $?"
got=$(grep -E '^(sequence|refused|sysmsg show|stub ReviewVocabularyMenu)' "$WORK/trace2.txt")
want='sequence state 1 icons 1
sequence state 2 icons 1 2
refused function 12 tools
sysmsg show "Locked"'
[ "$got" = "$want" ] || fail "the sequence's refusal in the trace:
$got"

# A Tools.txt of 300 characters: each refused press shows its first 256 as the notice, and
# no press raises an error report.
root=$(page4_root long) || exit 1
"$VOCDB" --root "$root" put page x:040000 --hex A40C --label Review > /dev/null || fail "vocdb: the page key"
printf '\014' > "$root/Storage Card/VOC/DEFAULT/Tools.def"
long=$(printf 'Locked %.0s' $(seq 1 43))
printf '%s\r\n' "${long:0:300}" > "$root/Storage Card/VOC/DEFAULT/Tools.txt"
printf 'idle\ntap 50 200\nidle\nwait 6000\nidle\ntap 50 200\nidle\nquit\n' > "$WORK/s3.txt"
"$TOLVERN" --root "$root" --script "$WORK/s3.txt" --trace "$WORK/trace3.txt" 2>/dev/null || fail "exit status $?"
! grep -q '^assert ' "$WORK/trace3.txt" || fail "a long text raised a report: $(grep '^assert ' "$WORK/trace3.txt")"
got=$(grep -c "^sysmsg show \"${long:0:256}\"\$" "$WORK/trace3.txt")
[ "$got" = 2 ] || fail "the notice of 256 characters was shown $got times: $(grep '^sysmsg show' "$WORK/trace3.txt")"
echo "ok"
