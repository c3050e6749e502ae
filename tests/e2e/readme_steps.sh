#!/usr/bin/env bash
# The README's first steps, done as it says from the start screen of a fresh device, in one run of
# the program: each step's outcome is checked in the trace (in the order of the steps) or in a
# screenshot. A step the README changes changes here with it.
. "$(dirname "$0")/lib.bash"
root=$(new_root)
mkdir -p "$root/USB Storage"
# A picture for "A key with your own picture": a blue ball on red, and the same as .jpeg, which
# the import does not offer.
python3 - "$root/USB Storage/ball.png" <<'PY' || fail "no picture"
import struct, sys, zlib
w = h = 48
rows = b"".join(b"\0" + b"".join((b"\0\0\xff" if (x - 24) ** 2 + (y - 24) ** 2 < 300 else b"\xff\0\0") for x in range(w)) for y in range(h))
def chunk(t, d): return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
open(sys.argv[1], "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
PY
cp "$root/USB Storage/ball.png" "$root/USB Storage/photo.jpeg"
# A song for "Music": the image's own MP3 tune.
mkdir -p "$root/USB Storage/music"
cp "$IMAGE/Storage Card/RSP/T02.mp3" "$root/USB Storage/music/song.mp3" || fail "no MP3 file in the image"
shot() { echo "screenshot $WORK/$1.png"; }
{
  echo idle
  shot start
  # Say something: Yes, No, Please; I then talk; Undo icon after I; Speak, Delete, Clear.
  for k in "0 0" "0 1" "0 2" "1 0" "1 1"; do tap $k; echo idle; done
  shot said
  tap 1 0; echo idle; shot one_picture
  tap 0 5; echo idle; shot undone
  tap 0 8; echo idle
  tap 0 6; echo idle; shot deleted
  tap 0 7; echo idle; shot cleared
  # Core words: Words, you, want, SPEAK DISPLAY, CLEAR DISPLAY, GOTO HOME.
  tap 0 3; echo idle
  tap 0 1; echo idle; tap 1 0; echo idle
  tap 4 7; echo idle
  tap 4 6; echo idle
  tap 4 8; echo idle
  # The toolbox: F9 shows the soft keys, F9 again the toolbox; GOTO HOME, and F9 twice on the
  # toolbox, return to the pages.
  echo "key F9"; echo idle; shot soft_keys
  echo "key F9"; echo idle; shot toolbox
  tap 3 7; echo idle; shot home_again
  echo "key F9"; echo idle; echo "key F9"; echo idle
  echo "key F9"; echo idle; echo "key F9"; echo idle; shot home_by_f9
  # Spelling: word prediction on through the toolbox, Spell, "th", the first word offered.
  echo "key F9"; echo idle; echo "key F9"; echo idle
  tap 2 5; echo idle; tap 0 2; echo idle; tap 4 8; echo idle
  tap 3 7; echo idle
  tap 0 4; echo idle
  echo "type th"; echo idle
  echo "tap 45 104"; echo idle
  # Voice and speed: SPEECH MENU, Speech Rate up, Test Speech, OK; volume up and down, speech
  # off and on.
  echo "key F9"; echo idle; echo "key F9"; echo idle
  tap 0 1; echo idle; tap 3 2; echo idle; tap 2 4; echo idle; tap 4 8; echo idle
  shot volume_before
  tap 2 2; echo idle; shot volume_up
  tap 2 1; echo idle; shot volume_down
  tap 2 0; echo idle; tap 2 0; echo idle
  # A key with your own picture: the Core page's "you", Setup, Change Icon, Import Icon, the
  # file, OK; the IMPORT ICON MENU's OK; Cancel for no category; the setup's OK; SAVE CHANGES.
  tap 3 7; echo idle; tap 0 3; echo idle
  shot before_picture
  echo "popup 0x8019"; echo "rtap 133 187"; echo idle
  tap 3 0; echo idle
  tap 4 5; echo idle; shot import_files
  # The folder music comes first, then ball.png.
  tap 0 4; echo idle; tap 4 8; echo idle
  tap 4 8; echo idle
  tap 4 8; echo idle
  tap 4 8; echo idle; shot own_picture
  echo "key F9"; echo idle; echo "key F9"; echo idle
  tap 1 8; echo idle
  # Music: MP3 PLAYER MENU, Play (the song of USB Storage), Stop, OK.
  tap 2 7; echo idle; tap 4 1; echo idle; echo "wait 1000"; echo idle; tap 4 3; echo idle; tap 4 8; echo idle
  # Notebooks: NOTEBOOK MENU, New Notebook "diary" (the name keyboard's OK), GOTO HOME, a line
  # typed; NOTEBOOK MENU, Save Notebook, Escape.
  tap 0 6; echo idle; tap 0 0; echo idle; echo "type diary"; echo idle; echo "tap 757 562"; echo idle
  tap 3 7; echo idle; echo "type dear diary"; echo idle
  echo "key F9"; echo idle; echo "key F9"; echo idle
  tap 0 6; echo idle; tap 0 3; echo idle; echo "key Escape"; echo idle
  # Reminders: the menu opens; Escape closes it.
  tap 3 3; echo idle; echo "key Escape"; echo idle
  # The screen language: USER AREA MENU, More Items, Area Language up (German), then Cancel.
  tap 0 4; echo idle; tap 4 6; echo idle; tap 1 2; echo idle; tap 4 7; echo idle
  # Help: HELP, then the key to explain (SPEECH MENU).
  tap 3 4; echo idle; tap 0 1; echo idle; echo "key Escape"; echo idle
  # Scanning with switches: ACCESS METHOD MENU, Choose Different Access Method, 2 Switch, its
  # first style, whose settings have Cancel Time; Cancel. Then 1 Switch, the screen of styles (the
  # first: Auto Scan, Row/Column), its settings, OK.
  tap 0 2; echo idle; tap 0 0; echo idle; tap 2 3; echo idle; tap 0 1; echo idle; tap 4 7; echo idle
  tap 0 2; echo idle; tap 0 0; echo idle; tap 1 3; echo idle; shot styles
  tap 0 1; echo idle; shot scan_settings
  tap 4 8; echo idle
  # The switch's way to the toolbox, as "The toolbox by switch" says it, is walked by one and two
  # switches alone in e2e.switch_reach (tests/e2e/switch_reach.py).
  echo quit
} > "$WORK/steps.txt"
trace="$WORK/trace.txt"
timeout 120 "$TOLVERN" --root "$root" --script "$WORK/steps.txt" --trace "$trace" 2> "$WORK/err.txt" ||
  fail "exit status $?: $(tail -c 400 "$WORK/err.txt")"
! grep -q '^assert' "$trace" || fail "$(grep '^assert' "$trace" | head -3)"

# The trace, step by step: each line in the order of the steps (regular expressions; "#" starts
# a comment).
python3 - "$trace" <<'PY' || exit 1
import re, sys
steps = r"""
output display "Yes\. "
output display "No\. "
output display "Please\. "
output display "Please help me\. "
dispatch function [0-9]+ "DELETE-ICON"
speech put 0x.. "Yes\. No\. Please\. Please help me\. "
dispatch function [0-9]+ "DELETE-WORD"
dispatch function [0-9]+ "CLEAR-DISPLAY"
page go 4 quiet 0
output display "you "
output display "want "
speech put 0x.. "you want "
dispatch function [0-9]+ "CLEAR-DISPLAY"
dispatch function [0-9]+ "GOTO-HOME"
dispatch function [0-9]+ "GOTO-TOOLBOX"
page go 3 quiet 0
dispatch function [0-9]+ "GOTO-HOME"
dispatch function [0-9]+ "WORD-PREDICT-MENU"
menu open 0 "WORD PREDICTION MENU" items [0-9]+
dispatch function [0-9]+ "GOTO-HOME"
page go 13 quiet 0
wp list "the" .*
wp select 0 "the "
output display "the "
dispatch function [0-9]+ "SPEECH-MENU"
voice prefix 0 ".*:rate 200 .*"
speech put 0x.. "This is how the current voice sounds\."
dispatch function [0-9]+ "SPEAKER-VOLUME-UP"
dispatch function [0-9]+ "SPEAKER-VOLUME-DOWN"
speech off
speech on
menu open 0 "Choose Category, then select Icon" items [0-9]+
# ball.png and the folder music; photo.jpeg is not offered
browser list "\\\\USB Storage" entries 2
menu open 0 "IMPORT ICON MENU" items [0-9]+
menu open 0 "Select Category for BALL or Cancel for none" items [0-9]+
icons category none
pages key 1 of 4 written
dispatch function [0-9]+ "SAVE-CHANGES"
dispatch function [0-9]+ "MP3-PLAYER-MENU"
mp3 screen
mp3 play ".*song\.mp3" .*
mp3 shown .*
dispatch function [0-9]+ "NOTEBOOK-MENU"
notebook open "diary" 0
notebook save "diary" 10
dispatch function [0-9]+ "REMINDERS-MENU"
menu open 0 "Reminders Menu" items [0-9]+
dispatch function [0-9]+ "USER-AREA-MENU"
menu run areamenu.cpp kSecondMenu
menu draw [0-9]+ .* "Area Language\\x0A.*English"
menu draw [0-9]+ .* "Sprache des Bereichs\\x0A.*Deutsch"
dispatch function [0-9]+ "HELP"
help open T .*
dispatch function [0-9]+ "ACCESS-METHOD-MENU"
scan start two-switches
menu draw [0-9]+ .* "Cancel Time\\x0A.*
menu access method cancel
dispatch function [0-9]+ "ACCESS-METHOD-MENU"
menu open 1121 "" items 14
scan start one-switch
menu access method ok
""".strip().split("\n")
steps = [step for step in steps if not step.startswith("#")]
lines = open(sys.argv[1], encoding="latin-1").read().split("\n")
i = 0
for step in steps:
    while i < len(lines) and not re.fullmatch(step, lines[i]):
        i += 1
    if i == len(lines):
        sys.exit("FAIL: no trace line %s after the steps before it" % step)
    i += 1
PY

# The screenshots. region FILE X0 Y0 X1 Y1: the rectangle's pixels, hashed.
region() { pixels "$@" | md5sum | cut -d' ' -f1; }
# The screens the README shows are those the steps meet.
ref="$(dirname "$0")/screens/ref"
for pair in start:start toolbox:toolbox soft_keys:soft-key-pad styles:access-chooser-one-switch \
  scan_settings:access-settings-one-switch; do
  cmp -s <(pngtopnm "$WORK/${pair%%:*}.png") <(pngtopnm "$ref/${pair#*:}.png") ||
    fail "the ${pair%%:*} screen differs from the README's picture $ref/${pair#*:}.png"
done
# Undo icon empties the strip of pictures pressed; Delete takes a word from the message window,
# Clear the rest.
strip="5 75 385 133"
[ "$(region "$WORK/one_picture.png" $strip)" != "$(region "$WORK/start.png" $strip)" ] || fail "I shows no picture in the strip"
[ "$(region "$WORK/undone.png" $strip)" = "$(region "$WORK/start.png" $strip)" ] || fail "Undo icon left the picture in the strip"
said=$(ink "$WORK/said.png" 4 4 770 64)
deleted=$(ink "$WORK/deleted.png" 4 4 770 64)
cleared=$(ink "$WORK/cleared.png" 12 4 770 64)
[ "$deleted" -lt "$said" ] && [ "$deleted" -gt 0 ] || fail "Delete: ink $said before, $deleted after"
[ "$cleared" -eq 0 ] || fail "Clear left ink $cleared in the message window"
# F9 twice on the toolbox, and GOTO HOME, go back to the start screen.
grid="0 146 799 599"
[ "$(region "$WORK/home_by_f9.png" $grid)" = "$(region "$WORK/home_again.png" $grid)" ] || fail "F9 twice on the toolbox did not go back to the pages"
[ "$(region "$WORK/home_again.png" $grid)" = "$(region "$WORK/start.png" $grid)" ] || fail "GOTO HOME did not show the start screen"
# The speaker's bar grows with SPEAKER VOLUME UP and comes back with DOWN.
bar="428 96 512 110"
[ "$(region "$WORK/volume_up.png" $bar)" != "$(region "$WORK/volume_before.png" $bar)" ] || fail "SPEAKER VOLUME UP: the bar did not change"
[ "$(region "$WORK/volume_down.png" $bar)" = "$(region "$WORK/volume_before.png" $bar)" ] || fail "SPEAKER VOLUME DOWN: the bar did not come back"
# The key shows the imported picture.
key="95 148 170 225"
[ "$(region "$WORK/own_picture.png" $key)" != "$(region "$WORK/before_picture.png" $key)" ] || fail "the key does not show the imported picture"
grep -qi "^Storage Card/ICONS/.*/BALL\." <(cd "$root" && find "Storage Card/ICONS" -type f) || fail "no icon BALL kept"

# The device starts where it was turned off: the run above ended on the toolbox, so the next
# start shows it, and F9 twice there goes back to the pages.
printf 'idle\nscreenshot %s\nkey F9\nidle\nkey F9\nidle\nscreenshot %s\nquit\n' "$WORK/restart.png" "$WORK/restart_home.png" > "$WORK/restart.txt"
timeout 60 "$TOLVERN" --root "$root" --script "$WORK/restart.txt" --trace "$WORK/restart.trace" 2> "$WORK/err.txt" ||
  fail "the second start: exit status $?: $(tail -c 400 "$WORK/err.txt")"
[ "$(region "$WORK/restart.png" $grid)" = "$(region "$ref/toolbox.png" $grid)" ] || fail "the second start does not show the toolbox"
[ "$(region "$WORK/restart_home.png" $grid)" = "$(region "$ref/start.png" $grid)" ] || fail "F9 twice on the toolbox after the start did not go back to the pages"
echo "ok"
