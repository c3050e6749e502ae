#!/usr/bin/env bash
# The Pointer Color swatch of the pointer devices' settings, reached from the start screen: the
# toolbox's ACCESS-METHOD-MENU, Choose Different Access Method, Headpointing/Joystick,
# Mouse/Trackball/USB Joystick. On a fresh device HpColor holds white, a colour off the list,
# and the cursor is red: the swatch shows red too. Its up arrow steps to green, its down arrow
# twice from there to yellow, and the swatch and the stored setting follow.
. "$(dirname "$0")/lib.bash"

access_key=$(toolbox_key ACCESS-METHOD-MENU)
[ -n "$access_key" ] || fail "no ACCESS-METHOD-MENU key in the toolbox"
root=$(new_root) || exit 1
settings="$root/Storage Card/VOC/SETTINGS.1"
{
  echo idle; echo key F9; echo idle; echo key F9; echo idle
  tap $access_key; echo idle
  tap 0 0; echo idle          # Choose Different Access Method
  tap 3 3; echo idle          # Headpointing/Joystick
  tap 2 4; echo idle          # Mouse/Trackball/USB Joystick
  echo "screenshot $WORK/first.png"
  tap 3 5; echo idle          # Pointer Color, up
  echo "screenshot $WORK/up.png"
  tap 3 3; echo idle; tap 3 3; echo idle   # down twice
  echo "screenshot $WORK/down.png"
  tap 4 8; echo idle          # OK
  echo quit
} > "$WORK/s.txt"
"$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/t.txt" 2>"$WORK/err.txt" || fail "status $? $(tail -3 "$WORK/err.txt")"
grep -q '^menu draw [0-9]* 0x33 .*"Pointer Color' "$WORK/t.txt" || fail "the pointer settings did not open"

# The swatch's inside, (380, 458)-(420, 474), one colour; its black frame around it.
swatch() {
  local rows
  rows=$(pixels "$1" 380 458 420 474 | sed 's/\(......\)/\1\n/g' | grep . | sort -u)
  [ "$(echo "$rows" | wc -l)" = 1 ] || { echo "mixed"; return; }
  echo "$rows"
}
[ "$(pixels "$WORK/first.png" 379 457 379 457)" = 000000 ] || fail "no frame around the swatch"
[ "$(swatch "$WORK/first.png")" = ff0000 ] || fail "the swatch for the cursor's red is $(swatch "$WORK/first.png")"
[ "$(swatch "$WORK/up.png")" = 00cf00 ] || fail "after the up arrow the swatch is $(swatch "$WORK/up.png")"
[ "$(swatch "$WORK/down.png")" = ffff00 ] || fail "after the down arrow twice the swatch is $(swatch "$WORK/down.png")"
# Green (0, 204, 0) reads 207 in the screen's 16-bit colour. Yellow is stored as its colour word (red in the low byte): 0x00FFFF.
grep -q $'^HpColor=65535\r$' "$settings" || fail "HpColor: $(grep -a '^HpColor=' "$settings" | head -1)"
echo ok
