#!/usr/bin/env bash
# The music player's readers through mp3tool, on MP3s made here by sox and lame and tagged by
# id3v2: the titles, artists and albums it reads equal what `id3v2 -l` lists (ID3v2 only, ID3v1
# only, both with different texts: the v2 ones win; none; a v2 title longer than a field is cut to
# 29 characters); a copy of a v2-tagged file equals lame's untagged output byte for byte, and a
# tag whose size bytes are 00 00 02 01 loses 10 + 257 bytes; a tag claiming more bytes than the
# file has is refused and writes nothing. A plain ".m3u" with a relative, an absolute and a
# 300-character path loads the two short ones with their tag titles; CR-only line ends and NUL
# bytes do not crash it. Needs sox, lame and id3v2 (skipped without).
. "$(dirname "$0")/lib.bash"
MP3TOOL="$(dirname "$TOLVERN")/mp3tool"
for tool in sox lame id3v2; do
  command -v $tool >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 0; }
done
[ -x "$MP3TOOL" ] || fail "no mp3tool beside $TOLVERN"

sox -n -r 44100 -c 1 -b 16 "$WORK/tone.wav" synth 1 sine 440 vol 0.5 || fail "sox cannot make the tone"
lame --quiet -b 128 "$WORK/tone.wav" "$WORK/plain.mp3" || fail "lame cannot encode the tone"

# What id3v2 -l lists, in mp3tool's words: the ID3v2 frames when there are any, else the ID3v1
# fields (columns of 30 characters), else "none"; each text cut to 29 characters, trailing
# blanks removed.
id3v2_says() {
  id3v2 -l "$1" | python3 -c '
import sys
lines = sys.stdin.read().splitlines()
v2 = {}
v1 = {}
for l in lines:
    for frame, key in (("TIT2", "title"), ("TPE1", "artist"), ("TALB", "album")):
        if l.startswith(frame + " ("):
            v2[key] = l.split("): ", 1)[1] if "): " in l else ""
    if l.startswith("Title  : "):
        a = l.index("Artist: ")
        v1["title"], v1["artist"] = l[9:a], l[a + 8:]
    if l.startswith("Album  : "):
        v1["album"] = l[9:l.index("Year:")]
tags = v2 or v1
if not tags:
    print("none")
else:
    for key in ("title", "artist", "album"):
        print(key, tags.get(key, "")[:29].rstrip())
'
}

long_title="A Title Of Forty Characters For The Cut"
# file, id3v2 options (";" between two runs)
while IFS='|' read -r name runs; do
  f="$WORK/$name.mp3"
  cp "$WORK/plain.mp3" "$f"
  IFS=';' read -ra each <<<"$runs"
  for opts in "${each[@]}"; do
    [ -z "$opts" ] && continue
    eval "id3v2 $opts \"\$f\"" >/dev/null || fail "$name: id3v2 $opts failed"
  done
  want=$(id3v2_says "$f")
  got=$("$MP3TOOL" tags "$f") || fail "$name: mp3tool tags failed"
  [ "$got" = "$want" ] || fail "$name: mp3tool reads '$got', id3v2 lists '$want'"
done <<TABLE
v2|-2 -t "Song Two" -a "Singer Two" -A "Record Two"
v1|-1 -t "Song One" -a "Singer One" -A "Record One"
both|-1 -t "Old Name" -a "Old Singer" -A "Old Record";-2 -t "New Name" -a "New Singer" -A "New Record"
none|
long|-2 -t "$long_title" -a "Singer" -A "Record"
TABLE
[ "$("$MP3TOOL" tags "$WORK/long.mp3" | head -1)" = "title ${long_title:0:29}" ] || fail "the long title was not cut to 29"
[ "$("$MP3TOOL" tags "$WORK/none.mp3")" = none ] || fail "an untagged file: not 'none'"

# A copy of the v2-tagged file is lame's output again; so is that of an untagged file.
"$MP3TOOL" copy "$WORK/v2.mp3" "$WORK/copy.mp3" || fail "copy of the v2-tagged file failed"
cmp "$WORK/copy.mp3" "$WORK/plain.mp3" || fail "the copy of the v2-tagged file is not lame's output"
"$MP3TOOL" copy "$WORK/plain.mp3" "$WORK/copy2.mp3" || fail "copy of the untagged file failed"
cmp "$WORK/copy2.mp3" "$WORK/plain.mp3" || fail "the copy of the untagged file differs"

# Size bytes 00 00 02 01 (synchsafe: 2 x 128 + 1 = 257) strip 10 + 257 bytes.
python3 - "$WORK/sized.bin" <<'PY'
import sys
body = bytes(range(256)) * 4
open(sys.argv[1], "wb").write(b"ID3\x03\x00\x00\x00\x00\x02\x01" + body)
PY
"$MP3TOOL" copy "$WORK/sized.bin" "$WORK/sized.out" || fail "copy of the sized tag failed"
[ "$(stat -c %s "$WORK/sized.out")" = $((10 + 1024 - 267)) ] || fail "size bytes 00 00 02 01: $(stat -c %s "$WORK/sized.out") bytes left"
cmp <(tail -c +268 "$WORK/sized.bin") "$WORK/sized.out" || fail "size bytes 00 00 02 01: not the bytes after the tag"

# A tag longer than its file is refused; nothing is written and a file already there stays.
printf 'ID3\x03\x00\x00\x00\x00\x7f\x7fshort' > "$WORK/liar.mp3"
echo "kept" > "$WORK/target.mp3"
if "$MP3TOOL" copy "$WORK/liar.mp3" "$WORK/target.mp3" 2>/dev/null; then fail "a tag longer than its file was copied"; fi
[ "$(cat "$WORK/target.mp3")" = kept ] || fail "a refused copy changed the target"
if "$MP3TOOL" copy "$WORK/liar.mp3" "$WORK/new.mp3" 2>/dev/null; then fail "a tag longer than its file was copied"; fi
[ ! -e "$WORK/new.mp3" ] || fail "a refused copy left a file"

# A plain playlist: a relative path, an absolute one (the tool's device root is "/") and one of
# 300 characters, which is skipped.
mkdir -p "$WORK/list/sub" "$WORK/other"
cp "$WORK/v2.mp3" "$WORK/list/sub/a.mp3"
cp "$WORK/v1.mp3" "$WORK/other/b.mp3"
abs=$(printf '%s' "$WORK/other/b.mp3" | tr '/' '\\')
long=$(printf 'x%.0s' $(seq 1 296)).mp3
printf 'sub\\a.mp3\r\n%s\r\n%s\r\n' "$abs" "$long" > "$WORK/list/plain.m3u"
got=$("$MP3TOOL" m3u "$WORK/list/plain.m3u") || fail "mp3tool m3u failed"
want=$(printf 'sub\\a.mp3\tSong Two\n%s\tSong One' "$abs")
[ "$got" = "$want" ] || fail "the plain playlist loaded: $(printf '%q' "$got")"

# The extended form with CR-only line ends (read as one line), NUL bytes and an endless line:
# loaded without a crash; a missing playlist is refused and not created.
printf '#EXTMP3\r#EXTINF:-1,T\rsub\\a.mp3\r' > "$WORK/list/cr.m3u"
"$MP3TOOL" m3u "$WORK/list/cr.m3u" > /dev/null || fail "a playlist with CR-only line ends was refused"
{ printf '#EXTMP3\r\n#EXTINF:-1,Nul\r\nsub\\a\0.mp3\r\n'; head -c 100000 /dev/zero | tr '\0' 'y'; printf '\r\nsub\\a.mp3\r\n'; } \
  > "$WORK/list/odd.m3u"
got=$("$MP3TOOL" m3u "$WORK/list/odd.m3u") || fail "a playlist with NUL bytes was refused"
[ "$got" = "$(printf 'sub\\a.mp3\tSong Two')" ] || fail "the playlist with NUL bytes and an endless line: $(printf '%q' "$got")"
if "$MP3TOOL" m3u "$WORK/list/missing.m3u" 2>/dev/null; then fail "a missing playlist was read"; fi
[ ! -e "$WORK/list/missing.m3u" ] || fail "reading a missing playlist created it"

# The playlist built from a root's storage: Mp3Source 3 takes "USB Storage" (folders searched
# too, an upper-case ".MP3" taken, other files left out), 1 the "SD Card".
droot="$WORK/device"
mkdir -p "$droot/USB Storage/deep/er" "$droot/SD Card"
cp "$WORK/v2.mp3" "$droot/USB Storage/deep/er/song.MP3"
cp "$WORK/v1.mp3" "$droot/SD Card/card.mp3"
echo text > "$droot/USB Storage/notes.txt"
got=$("$MP3TOOL" list --root "$droot") || fail "mp3tool list failed"
[ "$got" = "$(printf '\\USB Storage\\deep\\er\\song.MP3\tSong Two')" ] || fail "list of USB Storage: $(printf '%q' "$got")"
got=$("$MP3TOOL" list --root "$droot" --source 1) || fail "mp3tool list --source 1 failed"
[ "$got" = "$(printf '\\SD Card\\card.mp3\tSong One')" ] || fail "list of the SD Card: $(printf '%q' "$got")"
echo "ok"
