#!/usr/bin/env bash
# The editors a therapist sets the first vocabulary up with, from the start screen by taps and
# right clicks:
# - Setup (the right button's menu) on the activity row's "Speak" opens the activity editor on
#   "Speak" (its selection frame there, not on "Yes"); two moves of it and Cancel leave the
#   start screen as it was, pixel for pixel; Setup again, Change Label left by the keyboard's
#   Cancel and OK bring the start screen back as it was (title box, tool row and keys).
# - Setup on a picture of the start screen ("I", which begins stored sequences) opens the
#   look of the key, not Store mode's "would hide or be hidden" refusal.
# - CREATE ACTIVITY from the toolbox, its second row added from the template (the Tools row,
#   which has no MORE key): the new activity's MORE key, pressed in the row, shows its second
#   row.
# - Under Mask All (the Zirerururi Divevav menu, masking switched on in its Advanced Options)
#   the tool row's "Speak" is drawn and speaks the message window.
. "$(dirname "$0")/lib.bash"
here="$(cd "$(dirname "$0")" && pwd)"
tool() { tap $(awk -F'\t' -v f="$1" '$1 !~ /^#/ && $3 == f && $4 ~ /T/ { print $1, $2 }' "$here/../../data/vocab/toolbox.tsv"); }

# Places: the tool row's "Speak" (row position 8) and "I" below it; the activity editor's
# move-back arrow, Change Label, Cancel and OK; the keyboard's Cancel and OK.
speak='749 190'
editor_back='tap 398 552' editor_label='tap 221 552' editor_cancel='tap 662 552' editor_ok='tap 750 552'
keyboard_cancel='tap 689 562' keyboard_ok='tap 757 562'

# same NAME A B: the screen below the status panel's top (the title box, the tool row, the
# grid) and the message window of two screenshots are equal.
same() {
  local r
  for r in "0 0 799 67" "0 69 389 599" "390 140 799 599"; do
    [ "$(pixels "$2" $r)" = "$(pixels "$3" $r)" ] || fail "$1: the screen differs from the start screen in $r"
  done
}

# ---------------------------------------------------------------- the activity editor
root=$(new_root editor)
cat > "$WORK/editor.txt" <<EOF
idle
screenshot $WORK/start.png
popup 0x8019
rtap $speak
idle
screenshot $WORK/editor.png
$editor_back
idle
$editor_back
idle
$editor_cancel
idle
screenshot $WORK/cancelled.png
popup 0x8019
rtap $speak
idle
$editor_label
idle
$keyboard_cancel
idle
$editor_ok
idle
screenshot $WORK/ok.png
popup 0x8019
rtap 45 280
idle
$editor_cancel
idle
quit
EOF
run_bounded editor "$root" "the editor did not come back"
# The selection frame (bars 7 pixels wide, red) stands around position 8, not position 0.
red() { pngtopnm "$1" | python3 -c '
import re, sys
data = sys.stdin.buffer.read()
m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
w, pix = int(m.group(1)), data[m.end():]
x, y = map(int, sys.argv[1:])
r, g, b = pix[3 * (y * w + x):3 * (y * w + x) + 3]
print("red" if r > 200 and g < 100 and b < 60 else "not")
' "$2" "$3"; }
[ "$(red "$WORK/editor.png" 707 186)" = red ] || fail "Setup on Speak: no selection frame around Speak"
[ "$(red "$WORK/editor.png" 3 186)" = not ] || fail "Setup on Speak: the editor selected Yes"
[ "$(grep -c '^activity 0 key [0-9]* [0-9]* moved to' "$WORK/editor.trace")" = 2 ] || fail "the arrows did not move Speak twice"
same "Cancel after two moves" "$WORK/start.png" "$WORK/cancelled.png"
same "OK after a cancelled label" "$WORK/start.png" "$WORK/ok.png"
# Setup on "I", a picture that begins stored sequences.
grep -q '^menu open 0 "Mid-Sequence Category' "$WORK/editor.trace" || fail "Setup on I opened no screen for its picture"

# ---------------------------------------------------------------- a new activity's rows
root=$(new_root create)
cat > "$WORK/create.txt" <<EOF
idle
key F9
idle
key F9
idle
$(tool CREATE-ACTIVITY)
idle
type Bath
$keyboard_ok
idle
$editor_ok
idle
answer 0
tap 750 370
idle
$editor_ok
idle
$(tool GOTO-HOME)
idle
key F1
idle
tap 45 190
idle
tap $speak
idle
quit
EOF
run_bounded create "$root" "creating an activity did not end"
a=$(sed -n 's/^activity \([0-9]*\) created$/\1/p' "$WORK/create.trace")
[ -n "$a" ] || fail "no activity was created"
grep -q "^activity $a opened$" "$WORK/create.trace" || fail "the new activity was not opened from the choice"
grep -q '^vocab activity key 0x08 length 2$' "$WORK/create.trace" && grep -q '^activity next frame$' "$WORK/create.trace" ||
  fail "the new activity's last key is no MORE key: $(grep '^vocab activity key 0x08' "$WORK/create.trace")"

# ---------------------------------------------------------------- Speak under Mask All
root=$(new_root masked)
cat > "$WORK/masked.txt" <<EOF
idle
type hello
idle
key F9
idle
key F9
idle
$(tool ZIRERURURI-DIVEVAV-MENU)
idle
tap 400 460
idle
tap 221 552
idle
tap 488 552
idle
$editor_ok
idle
$editor_ok
idle
$(tool GOTO-HOME)
idle
screenshot $WORK/masked.png
tap $speak
idle
quit
EOF
run_bounded masked "$root" "masking did not end"
grep -q '^divevav menu closed masking 1 ' "$WORK/masked.trace" || fail "masking was not switched on"
grep -q '^masks all masked$' "$WORK/masked.trace" || fail "Mask All did not run"
[ "$(ink "$WORK/masked.png" 712 150 786 165)" -gt 20 ] || fail "the Speak key is drawn empty under masking"
sed -n '/^vocab activity key 0x08 /,$p' "$WORK/masked.trace" | grep -q '^speech put 0x[0-9A-F]* "hello"$' ||
  fail "Speak under masking did not speak the message: $(grep '^vocab activity key 0x08' "$WORK/masked.trace")"

echo "therapist_editors: ok"
