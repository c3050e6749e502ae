#!/usr/bin/env bash
# The song of the Bluetooth audio test: the default image holds "\Storage Card\RSP\T02.mp3",
# the player decodes it to a melody as long as its notes, and "Play Song" of the Bluetooth Test
# Menu plays it to its end.
. "$(dirname "$0")/lib.bash"
MP3TOOL="$(dirname "$TOLVERN")/mp3tool"
[ -x "$MP3TOOL" ] || fail "no mp3tool beside $TOLVERN"
song="$IMAGE/Storage Card/RSP/T02.mp3"
[ -s "$song" ] || fail "the image has no RSP/T02.mp3"

# The player reads the whole song: its length is the notes' (lame adds a few frames of padding),
# and it is not silence.
out=$("$MP3TOOL" play "$song" --wav "$WORK/song.wav") || fail "mp3tool play failed"
notes=$(awk '!/^[ \t]*(#|$)/ { s += $2 } END { printf "%d", s * 1000 }' "$(dirname "$0")/../../data/sounds/t02_melody.txt")
got=$(echo "$out" | awk '/^duration/ { printf "%d", $2 * 1000 }')
[ -n "$got" ] && [ "$got" -ge "$notes" ] && [ "$got" -le $((notes + 200)) ] ||
  fail "the song lasts \"$out\", the notes $notes ms"
peak=$(sox "$WORK/song.wav" -n stat 2>&1 | awk '/^Maximum amplitude/ { printf "%d", $3 * 100 }')
[ "${peak:-0}" -ge 10 ] || fail "the song is silent (peak $peak %)"

# The test menu's "Play Song" (row 4, column 0) plays it.
root=$(new_root menu)
{
  echo "audit open kTestMenu"; echo idle
  echo "tap $((5 + 0 * 88 + 40)) $((146 + 4 * 91 + 41))"; echo idle
  echo "wait 12000"
  echo quit
} > "$WORK/menu.txt"
"$TOLVERN" --root "$root" --script "$WORK/menu.txt" --trace "$WORK/menu.trace" 2>"$WORK/menu.err" ||
  fail "menu: exit status $?: $(cat "$WORK/menu.err")"
grep -qxF 'mp3 play "\\Storage Card\\RSP\\T02.mp3" ""' "$WORK/menu.trace" ||
  fail "menu: the song did not play: $(grep '^mp3' "$WORK/menu.trace" | head -5)"
echo "test_song: ok"
