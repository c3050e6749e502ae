#!/usr/bin/env bash
# The wait for a USB disk, as a person meets it with no removable medium in the device: the
# toolbox's Transfer Memory menu, "Import Scenes", and the "Looking for Drive..." panel with its
# Cancel. The panel waits for input as a menu does, so the driver's `idle` returns there (the
# run is bounded, so a wait that never rests fails instead of hanging); the screenshot shows the
# panel over the menu; a tap on its Cancel ends the wait and puts the menu back; the menu then
# answers the next tap, its own Cancel, which closes it.
. "$(dirname "$0")/lib.bash"
here="$(cd "$(dirname "$0")" && pwd)"
# The toolbox key of a function: "tap X Y" at the middle of its key on the 5 x 9 page.
tool() {
  awk -F'\t' -v f="$1" '$1 !~ /^#/ && $3 == f && $4 ~ /T/ { print "tap", 5 + $2 * 88 + 40, 146 + $1 * 91 + 41 }' \
    "$here/../../data/vocab/toolbox.tsv"
}
root=$(new_root)
[ ! -e "$root/USB Storage" ] && [ ! -e "$root/SD Card" ] || fail "the image holds a removable medium"
[ -n "$(tool TRANSFER-MEMORY-MENU)" ] || fail "no Transfer Memory key in the toolbox"

# F9 twice opens the toolbox page. In the transfer menu, "Import Scenes" is the key at
# 357,146 (86 x 88), its Cancel at 621,510; the panel's Cancel is at 361,253.
cat > "$WORK/wait.txt" <<SCRIPT
idle
key F9
idle
key F9
idle
$(tool TRANSFER-MEMORY-MENU)
idle
tap 400 190
idle
screenshot $WORK/waiting.png
tap 398 280
idle
screenshot $WORK/cancelled.png
tap 664 554
idle
quit
SCRIPT
run_bounded wait "$root" "the driver's idle did not return while the USB-disk panel waited"
trace="$WORK/wait.trace"
grep -q '^menu progress open "Looking for Drive\.\.\. /  / To use a USB Disk or SD Card, / insert it now\." cancel 1' "$trace" ||
  fail "no USB-disk panel: $(grep -E '^menu (item|progress)' "$trace")"
# The panel is still up at the screenshot: it is taken down only after the tap on its Cancel.
awk '/^script line 10$/ { shot = 1 } /^menu progress close/ && !shot { exit 1 }' "$trace" ||
  fail "the panel closed before its Cancel was tapped: $(grep -E '^(script line|menu progress)' "$trace")"
grep -q '^menu progress close cancelled 1$' "$trace" || fail "the panel was not cancelled: $(grep '^menu progress' "$trace")"
grep -q '^storage choice 0 present 0$' "$trace" || fail "a medium was chosen: $(grep '^storage' "$trace")"
grep -Eq '^menu close [0-9]+ result 2$' "$trace" || fail "the transfer menu did not close by its Cancel: $(grep '^menu close' "$trace")"
if grep -qi 'assert' "$trace" "$WORK/wait.err"; then
  fail "an assertion report: $(grep -hi 'assert' "$trace" "$WORK/wait.err" | head -3)"
fi

# The panel's face over the menu, and the menu's key where the panel stood once it is gone.
yellow=ffff00
[ "$(pixels "$WORK/waiting.png" 240 320 240 320)" = "$yellow" ] ||
  fail "no panel at 240,320: $(pixels "$WORK/waiting.png" 240 320 240 320)"
[ "$(pixels "$WORK/waiting.png" 400 300 400 300)" = ffffff ] || fail "no Cancel key on the panel"
[ "$(ink "$WORK/waiting.png" 300 150 500 245)" -gt 200 ] || fail "no text on the panel"
[ "$(pixels "$WORK/cancelled.png" 240 320 240 320)" != "$yellow" ] || fail "the panel stayed after its Cancel"
[ "$(pixels "$WORK/cancelled.png" 400 200 400 200)" = ffffff ] || fail "the Import Scenes key is not back: $(pixels "$WORK/cancelled.png" 400 200 400 200)"
echo ok
