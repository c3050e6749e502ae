#!/usr/bin/env bash
# Start-up and shutdown: the first screen, the registry value, the pty of COM3:, the exit
# status, and a device without the speech dictionary.
. "$(dirname "$0")/lib.bash"
root=$(new_root)
printf 'idle\nscreenshot %s\nquit\n' "$WORK/shot.png" > "$WORK/s.txt"
"$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/trace.txt" || fail "exit status $?"
[ -f "$WORK/shot.png" ] || fail "no screenshot"
size=$(od -An -tu1 -j16 -N8 "$WORK/shot.png" | tr -s ' ')
[ "$size" = " 0 0 3 32 0 0 2 88" ] || fail "screenshot is not 800 x 600: $size"
grep -q 'registry set HKLM\\Drivers\\HID\\ClientDrivers\\Mouse SendTo dword' "$WORK/trace.txt" || fail "no SendTo value"
grep -q '^serial COM3: baud 57600' "$WORK/trace.txt" || fail "COM3: not opened at 57600"
[ -f "$root/tts_us.dic" ] || fail "the dictionary was not copied to the root"
[ ! -e "$root/COM3.pty" ] || fail "COM3.pty left behind after exit"

# With the built-in voice the start screen is complete within half a second of program time
# (what shows then is what shows once the program waits for input); the espeak-ng voices speak
# their start prompt to its end first. With either voice the program has ended within a second
# of the close request: the line after that second is never run.
for synth in 0 1; do
  r=$(new_root "-voice$synth")
  sed -i -e "s/^Synth=[0-9]*\r\$/Synth=$synth\r/" "$r/Storage Card/VOC/SETTINGS.1"
  grep -q "^Synth=$synth"$'\r$' "$r/Storage Card/VOC/SETTINGS.1" || fail "no Synth setting to change"
  printf 'wait 450\nscreenshot %s\nidle\nscreenshot %s\nquit\nwait 950\nidle\n' \
    "$WORK/early$synth.png" "$WORK/ready$synth.png" > "$WORK/times.txt"
  "$TOLVERN" --root "$r" --script "$WORK/times.txt" --trace "$WORK/times$synth.txt" || fail "voice $synth: exit status $?"
  grep -q "^speech synth start $synth" "$WORK/times$synth.txt" || fail "voice $synth was not started"
  [ "$synth" = 1 ] || cmp -s "$WORK/early$synth.png" "$WORK/ready$synth.png" || fail "voice $synth: the start screen was not complete after 450 ms"
  grep -q '^script line 5$' "$WORK/times$synth.txt" || fail "voice $synth: the close request was not made"
  ! grep -q '^script line 7$' "$WORK/times$synth.txt" || fail "voice $synth: still running 950 ms after the close request"
done

# Without the dictionary in the root or on the card, start-up fails. The root is filled from
# the image at start, so the image lacks it too.
bare="$WORK/bare"
mkdir -p "$bare/Storage Card"
cp -r "$IMAGE" "$WORK/image"
rm "$WORK/image/Storage Card/tts_us.dic"
TOLVERN_IMAGE="$WORK/image" "$TOLVERN" --root "$bare" --script "$WORK/s.txt" 2> "$WORK/err.txt"
status=$?
[ $status -ne 0 ] || fail "missing dictionary gave status 0"
grep -q "Can't find \\\\Storage Card\\\\tts_us.dic" "$WORK/err.txt" || fail "no message: $(cat "$WORK/err.txt")"
echo "ok"
