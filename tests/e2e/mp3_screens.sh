#!/usr/bin/env bash
# The MP3 screen and the playlist editor, reached through the toolbox's MP3-PLAYER-MENU key:
# - with no music storage the screen shows an empty title and Play gives the error buzz;
# - the editor opens a plain ".m3u" (two items with their tag titles), refuses a spelled name
#   with "..", a separator or a colon (buzz and message, nothing written), and saves the list
#   under a good name as an extended ".m3u" that a Python reader gives back;
# - back from the editor, with nothing playing, the screen's panel shows the title Play starts
#   with;
# - Play on the screen plays the list headless (--wav), and the screen shows the playing title
#   and the running time;
# - Play with no list loaded plays the drive's music: the title line then names the temporary
#   list, not "Empty Playlist", and names an empty list again once it ended.
# The MP3s are tones made here with sox, encoded by lame and tagged by id3v2.
. "$(dirname "$0")/lib.bash"
for tool in sox lame id3v2; do command -v $tool > /dev/null || { echo "skipped: no $tool"; exit 0; }; done

# The place of the file browser's entry K.
entry() { tap $(($1 / 3)) $(($1 % 3 * 3)); }
mp3_key=$(toolbox_key MP3-PLAYER-MENU)
[ -n "$mp3_key" ] || fail "no MP3-PLAYER-MENU key in the toolbox"
open_screen() { echo idle; echo key F9; echo idle; echo key F9; echo idle; tap $mp3_key; echo idle; }

# ---- an empty playlist: an empty title, and Play buzzes
root=$(new_root empty)
rm -rf "$root/USB Storage" "$root/SD Card"
{ open_screen; echo "screenshot $WORK/empty.png"; tap 4 1; echo idle; echo quit; } > "$WORK/empty.txt"
"$TOLVERN" --root "$root" --script "$WORK/empty.txt" --trace "$WORK/empty.trace" 2> "$WORK/empty.err" ||
  fail "empty: exit status $? ($(tail -3 "$WORK/empty.err"))"
grep -q '^mp3 screen$' "$WORK/empty.trace" || fail "the MP3 screen did not open"
grep -q '^mp3 shown "" "0:00 - 0:00"$' "$WORK/empty.trace" || fail "the title is not empty: $(grep '^mp3 shown' "$WORK/empty.trace")"
sed -n '/^mp3 screen$/,$p' "$WORK/empty.trace" | grep -q '^tone rasp' || fail "Play on an empty playlist did not buzz"
grep -q '^mp3 play ' "$WORK/empty.trace" && fail "something played from an empty playlist"

# ---- the music: two tagged tones and a plain playlist of them
root=$(new_root music)
rm -rf "$root/SD Card"
music="$root/USB Storage/music"
mkdir -p "$music"
make_mp3() {
  sox -n -r 44100 -c 1 -b 16 "$WORK/tone.wav" synth 3 sine "$2" vol 0.5 2>/dev/null &&
    lame --quiet -b 128 "$WORK/tone.wav" "$music/$1" && id3v2 -2 -t "$3" -a "Tester" "$music/$1" > /dev/null ||
    fail "making $1"
}
make_mp3 a.mp3 440 "Alpha Tone"
make_mp3 b.mp3 660 "Beta Tone"
printf 'a.mp3\r\n\\USB Storage\\music\\b.mp3\r\n' > "$music/list.m3u"
cp "$music/list.m3u" "$WORK/list.before"

{
  open_screen
  tap 4 5; echo idle                        # Playlist: the editor
  tap 3 6; echo idle                        # Open Playlist
  entry 0; echo idle; entry 0; echo idle    # USB Storage, music
  entry 0; echo idle                        # list.m3u (the only "*.m3u")
  echo "screenshot $WORK/editor.png"
  tap 3 7; echo idle                        # Save Playlist: the folder first
  entry 0; echo idle                        # music, listed in "\USB Storage"
  for bad in '../up' 'x/y' 'c:d'; do
    echo "answer 1"; echo "type $bad"; echo key Return; echo idle
    for _ in 1 2 3 4 5 6; do echo key BackSpace; done
  done
  echo "type Party"; echo key Return; echo idle
  tap 4 8; echo idle                        # OK: back to the MP3 screen
  echo "screenshot $WORK/back.png"
  tap 4 1; echo idle                        # Play
  echo "wait 2600"; echo idle
  echo "screenshot $WORK/playing.png"
  tap 4 3; echo idle                        # Stop
  echo "wait 500"; echo idle
  echo quit
} > "$WORK/music.txt"
"$TOLVERN" --root "$root" --script "$WORK/music.txt" --trace "$WORK/music.trace" --wav "$WORK/music.wav" \
  2> "$WORK/music.err" || fail "music: exit status $? ($(tail -3 "$WORK/music.err"))"
t="$WORK/music.trace"
grep -q '^mp3 editor$' "$t" || fail "the editor did not open"
grep -q '^mp3 playlist opened \\USB Storage\\music\\list.m3u (2 items)$' "$t" ||
  fail "the playlist did not open: $(grep '^mp3 playlist' "$t")"
cmp -s "$music/list.m3u" "$WORK/list.before" || fail "opening the playlist changed its file"

# The three bad names are refused, each with the buzz and the message; nothing of them is written.
for bad in '../up' 'x/y' 'c:d'; do
  grep -qF "mp3 playlist name refused \"$bad\"" "$t" || fail "the name $bad was not refused"
done
[ "$(grep -c '^mp3 playlist name refused' "$t")" = 3 ] || fail "not three names refused"
[ "$(sed -n '/^mp3 playlist name refused/,/^msgbox/p' "$t" | grep -c '^tone rasp')" -ge 1 ] ||
  fail "no buzz for a refused name"
[ -e "$root/USB Storage/up.m3u" ] && fail "a refused name was written"
ls "$music" | grep -qv -e '^a.mp3$' -e '^b.mp3$' -e '^list.m3u$' -e '^Party.m3u$' && fail "stray files: $(ls "$music")"

grep -q '^mp3 playlist saved \\USB Storage\\music\\Party.m3u$' "$t" || fail "Party.m3u was not saved"
python3 - "$music/Party.m3u" <<'PY' || fail "the saved playlist"
import sys
data = open(sys.argv[1], "rb").read()
lines = data.decode("latin-1").split("\r\n")
if lines[0] != "#EXTMP3" or lines[-1] != "":
    sys.exit("not an extended playlist of CR LF lines: %r" % data[:60])
items = []
for i in range(1, len(lines) - 1, 2):
    if not lines[i].startswith("#EXTINF:-1,"):
        sys.exit("line %d: %r" % (i + 1, lines[i]))
    items.append((lines[i][len("#EXTINF:-1,"):], lines[i + 1]))
want = [("Alpha Tone", "a.mp3"), ("Beta Tone", "\\USB Storage\\music\\b.mp3")]
if items != want:
    sys.exit("items %r, not %r" % (items, want))
PY

# Back from the editor, nothing playing: the panel shows the first item's title.
[ "$(ink "$WORK/back.png" 20 425 780 462)" -gt 100 ] || fail "no title on the screen back from the editor"

# Playing: the first item with its title, the time running on the screen.
grep -q '^mp3 play "\\\\USB Storage\\\\music\\\\a.mp3" "Alpha Tone"$' "$t" || fail "the list did not play: $(grep '^mp3' "$t" | head)"
grep -q '^mp3 shown "Alpha Tone" "0:02 - 0:03"$' "$t" ||
  fail "the screen did not show the title and time: $(grep '^mp3 shown' "$t" | tail -3)"
grep -q '^mp3 stop$' "$t" || fail "Stop did not stop the music"
[ -s "$WORK/music.wav" ] || fail "no sound written"
# The panel of the screen holds the title and the time: ink in both halves.
[ "$(ink "$WORK/playing.png" 20 425 780 462)" -gt 100 ] || fail "no title on the screen"
[ "$(ink "$WORK/playing.png" 20 463 780 500)" -gt 100 ] || fail "no time on the screen"
# The editor's page shows the two titles.
[ "$(ink "$WORK/editor.png" 15 150 520 185)" -gt 100 ] || fail "no titles on the editor's page"

# ---- the drive's music, no list loaded (Play Source Automatic): Play searches the drive
rm "$music/list.m3u" "$music/Party.m3u"
{
  open_screen
  echo "screenshot $WORK/drive0.png"
  tap 4 1; echo idle                        # Play: the drive's list
  echo "wait 1000"; echo idle
  echo "screenshot $WORK/drive1.png"
  tap 4 3; echo idle                        # Stop: the temporary list is emptied
  echo "wait 500"; echo idle
  echo "screenshot $WORK/drive2.png"
  echo quit
} > "$WORK/drive.txt"
"$TOLVERN" --root "$root" --script "$WORK/drive.txt" --trace "$WORK/drive.trace" 2> "$WORK/drive.err" ||
  fail "drive: exit status $? ($(tail -3 "$WORK/drive.err"))"
grep -q '^mp3 play "\\\\USB Storage\\\\music\\\\a.mp3" "Alpha Tone"$' "$WORK/drive.trace" ||
  fail "the drive's music did not play: $(grep '^mp3' "$WORK/drive.trace" | head)"
# The title line's second line: "Empty Playlist" at the start and after the end, "Temporary
# Playlist" (longer: ink right of where the other ends) while the drive's list plays.
[ "$(ink "$WORK/drive0.png" 185 36 300 58)" = 0 ] || fail "drive: the title line does not name an empty list"
[ "$(ink "$WORK/drive1.png" 185 36 300 58)" -gt 50 ] || fail "drive: while the drive's list plays the title line does not name it"
[ "$(pixels "$WORK/drive2.png" 0 0 799 68)" = "$(pixels "$WORK/drive0.png" 0 0 799 68)" ] ||
  fail "drive: after the end the title line does not name an empty list"
echo ok
