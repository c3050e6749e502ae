#!/usr/bin/env bash
# The File Organizer from a page key: Copy File copies two files of "\USB Storage" into
# "\SD Card" byte for byte and keeps the sources; Move File, answered Yes for each file, moves
# them (one onto a free name, one replacing an older file there after a second Yes) and the
# sources are gone.
. "$(dirname "$0")/lib.bash"
root=$(page4_root) || exit 1
# FILE-ORGANIZER is function 9.
"$VOCDB" --root "$root" put page x:040000 --hex A409 --label Files > /dev/null || fail "vocdb: the key"
usb="$root/USB Storage"
sd="$root/SD Card"
mkdir -p "$usb" "$sd"
# Every byte value (NUL, CR, LF, ^Z among them), more than one buffer of a copy; originals
# kept outside the device root.
python3 - "$WORK" <<'PY' || fail "making the files"
import os, sys
w = sys.argv[1]
open(os.path.join(w, "a.bin"), "wb").write(bytes((i * 7 + i // 256) & 255 for i in range(70000)))
open(os.path.join(w, "song.mp3"), "wb").write(bytes((i * 13 + 5) & 255 for i in range(3000)))
PY
cp "$WORK/a.bin" "$usb/a.bin"
cp "$WORK/song.mp3" "$usb/Song two.mp3"

# Key places: the page key; the organizer's Copy File (row 1, column 1) and Move File (row 1,
# column 3) and Cancel (row 4, column 7); the browser's entry keys of the root list (SD Card
# first, then USB Storage), Select All (row 4, column 2) and OK (row 4, column 8).
organizer() {
  local command_x=$1
  printf 'idle\ntap 50 200\nidle\n'
  printf 'tap %d 280\nidle\n' "$command_x"
  printf 'tap 360 190\nidle\ntap 220 550\nidle\ntap 750 550\nidle\n'   # USB Storage, all files, OK
  shift
  for a in "$@"; do printf 'answer %d\n' "$a"; done
  printf 'tap 100 190\nidle\n'                                         # the destination SD Card
  printf 'tap 660 550\nidle\nquit\n'
}
trace_of() { grep -E '^(browser|msgbox) ' "$1"; }

organizer 150 > "$WORK/copy.txt"
"$TOLVERN" --root "$root" --script "$WORK/copy.txt" --trace "$WORK/copy.trace" 2>/dev/null || fail "copy: exit status $?"
cmp "$WORK/a.bin" "$sd/a.bin" || fail "the copy of a.bin: $(trace_of "$WORK/copy.trace")"
cmp "$WORK/song.mp3" "$sd/Song two.mp3" || fail "the copy of Song two.mp3: $(trace_of "$WORK/copy.trace")"
cmp "$WORK/a.bin" "$usb/a.bin" || fail "the source a.bin after the copy"
cmp "$WORK/song.mp3" "$usb/Song two.mp3" || fail "the source Song two.mp3 after the copy"
[ "$(LC_ALL=C ls "$sd")" = "$(printf 'Song two.mp3\na.bin')" ] || fail "SD Card after the copy: $(LC_ALL=C ls "$sd")"
grep -q '^msgbox ' "$WORK/copy.trace" && fail "a box during the copy: $(grep '^msgbox ' "$WORK/copy.trace")"

# The move: a.bin onto a free name, Song two.mp3 onto an older file of that name.
rm "$sd/a.bin"
printf 'old song' > "$sd/Song two.mp3"
organizer 330 6 6 6 > "$WORK/move.txt"
"$TOLVERN" --root "$root" --script "$WORK/move.txt" --trace "$WORK/move.trace" 2>/dev/null || fail "move: exit status $?"
got=$(grep '^msgbox ' "$WORK/move.trace")
want='msgbox "Are you sure you want to move \\USB Storage\\a.bin?" answer 6
msgbox "Are you sure you want to move \\USB Storage\\Song two.mp3?" answer 6
msgbox "\\SD Card\\Song two.mp3 already exists do you want to replace it?" answer 6'
[ "$got" = "$want" ] || fail "the move's boxes:
$got"
cmp "$WORK/a.bin" "$sd/a.bin" || fail "the moved a.bin: $(trace_of "$WORK/move.trace")"
cmp "$WORK/song.mp3" "$sd/Song two.mp3" || fail "the moved Song two.mp3: $(trace_of "$WORK/move.trace")"
[ -z "$(ls -A "$usb")" ] || fail "USB Storage after the move: $(ls -A "$usb")"
[ "$(LC_ALL=C ls "$sd")" = "$(printf 'Song two.mp3\na.bin')" ] || fail "SD Card after the move: $(LC_ALL=C ls "$sd")"
echo ok
