#!/usr/bin/env bash
# Key functions where a person meets them: CLEAR-DISPLAY with delayed output sends the lines
# the message window shows to the connected computer before it clears them (not the lines
# scrolled away above them); GOTO-HOME to a home page in page mode shows that page's title.
. "$(dirname "$0")/lib.bash"

# CLEAR-DISPLAY: the "Clear" tool key of the icon keyboard (row 0, column 7) after twelve
# typed lines, of which the window shows the last two and the empty line after them. Typed
# text goes out as it is typed; the key then sends "line11" CR "line12" CR once more.
root=$(new_root clear)
settings="$root/Storage Card/VOC/SETTINGS.1"
for s in Output=0 DelayedOutput=0 SpeechOn=1; do
  grep -q "^$s"$'\r$' "$settings" || fail "no $s in $settings"
done
sed -i -e 's/^Output=0\r$/Output=1\r/' -e 's/^DelayedOutput=0\r$/DelayedOutput=1\r/' \
  -e 's/^OutMethod=[0-9]*\r$/OutMethod=0\r/' -e 's/^AutoLF=[0-9]*\r$/AutoLF=0\r/' \
  -e 's/^SpeechOn=1\r$/SpeechOn=0\r/' "$settings"
{
  echo idle
  for i in $(seq 1 12); do printf 'type line%d\nkey Return\n' "$i"; done
  printf 'idle\ntap 661 190\nidle\nquit\n'
} > "$WORK/clear.txt"
start_serial_peer "$root" "$WORK/clear.got"
"$TOLVERN" --root "$root" --script "$WORK/clear.txt" --trace "$WORK/clear.trace" 2>/dev/null || fail "clear: exit status $?"
wait "$SERIAL_PEER" || fail "clear: the peer failed"
got=$(sed -n '/^dispatch function 58 /,$p' "$WORK/clear.trace" | grep '^serial send ')
[ "$got" = 'serial send 14 bytes result 1' ] || fail "CLEAR-DISPLAY sent: $got"
typed=$(for i in $(seq 1 12); do printf 'line%d\r' "$i"; done)
want=$(printf '%sline11\rline12\r' "$typed" | od -An -c)
[ "$(od -An -c "$WORK/clear.got")" = "$want" ] || fail "the computer got:
$(od -An -c "$WORK/clear.got")"

# GOTO-HOME on page 5 ("Five") with the home page 4 ("Four"): page 4 shows with its title.
command -v pngtopnm >/dev/null || { echo "skipped: pngtopnm is not installed"; exit 0; }
root=$(page4_root home) || exit 1
"$VOCDB" --root "$root" put page x:400500 --hex 01 --label Five > /dev/null || fail "vocdb: page 5"
"$VOCDB" --root "$root" put page x:050000 --hex A485 --label Home > /dev/null || fail "vocdb: the home key"
sed -i -e 's/^CrntPage=[0-9]*\r$/CrntPage=5\r/' -e 's/^HomePage=[0-9]*\r$/HomePage=4\r/' "$root/Storage Card/VOC/SETTINGS.1"
printf 'idle\nscreenshot %s\ntap 50 200\nidle\nscreenshot %s\nquit\n' "$WORK/five.png" "$WORK/home.png" > "$WORK/home.txt"
"$TOLVERN" --root "$root" --script "$WORK/home.txt" --trace "$WORK/home.trace" 2>/dev/null || fail "home: exit status $?"
grep -q '^page go 4 quiet 0$' "$WORK/home.trace" || fail "GOTO-HOME did not go to page 4"
for f in five home; do
  n=$(ink "$WORK/$f.png" 4 73 385 135)
  [ "$n" -gt 100 ] || fail "$f: no page title ($n dark pixels)"
done
[ "$(pixels "$WORK/five.png" 4 73 385 135)" != "$(pixels "$WORK/home.png" 4 73 385 135)" ] ||
  fail "page 4 shows the title of page 5"
echo "ok"
