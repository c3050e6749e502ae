#!/usr/bin/env bash
# The music player in the headless driver, "USB Storage/music" holding two tagged 3 s MP3s (440
# Hz "Alpha", 660 Hz "Beta"): a user key with MP3-PLAY-DRIVE plays both in order with their
# titles and the time every second, into the WAV file; MP3-NEXT skips to the second. With
# Mp3SpchOption 0 a spoken key message pauses the music before the speech and resumes it after;
# with 1 it ends the music. The alarm and POWER-OFF stop it. Needs sox, lame and id3v2.
. "$(dirname "$0")/lib.bash"
for tool in sox lame id3v2; do
  command -v $tool >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 0; }
done

mkdir -p "$WORK/songs"
while read -r name freq title; do
  sox -n -r 44100 -c 1 -b 16 "$WORK/songs/$name.wav" synth 3 sine "$freq" vol 0.5 || fail "sox cannot make $name"
  lame --quiet -b 128 "$WORK/songs/$name.wav" "$WORK/songs/$name.mp3" || fail "lame cannot encode $name"
  id3v2 -t "$title" -a Band -A Record "$WORK/songs/$name.mp3" > /dev/null || fail "id3v2 cannot tag $name"
done <<'SONGS'
a 440 Alpha
b 660 Beta
SONGS

drive_hex=$(printf '%s' '\USB Storage\music' | od -An -tx1 | tr -d ' \n' | tr a-f A-F)
# music_root NAME OPTION UDK2 UDK3: a started root with the songs on "USB Storage", key clicks
# off, Mp3SpchOption OPTION, MP3-PLAY-DRIVE (136) on user key 1 and the messages UDK2 and UDK3
# (hexadecimal) on user keys 2 and 3.
music_root() {
  local r
  r=$(page_mode_root "$1") || exit 1
  mkdir -p "$r/USB Storage/music"
  cp "$WORK/songs/"*.mp3 "$r/USB Storage/music/"
  no_key_clicks "$r"
  sed -i -e "s/^Udk1=A42B\r\$/Udk1=A48828${drive_hex}29\r/" -e "s/^Udk2=A465\r\$/Udk2=$3\r/" \
    -e "s/^Udk3=A4A2\r\$/Udk3=$4\r/" "$r/Storage Card/VOC/SETTINGS.1"
  sed -i -e "s/^Mp3SpchOption=[0-9]\r\$/Mp3SpchOption=$2\r/" "$r/Storage Card/VOC/TL.INI"
  grep -q $'^Mp3SpchOption='"$2"$'\r$' "$r/Storage Card/VOC/TL.INI" || fail "no Mp3SpchOption in TL.INI"
  echo "$r"
}
# run ROOT NAME SCRIPT-LINES...: runs the lines; the trace's music lines go to $WORK/NAME.mp3.
run() {
  local r=$1 name=$2
  shift 2
  printf '%s\n' idle "$@" idle quit > "$WORK/$name.txt"
  "$TOLVERN" --root "$r" --script "$WORK/$name.txt" --trace "$WORK/$name.trace" --wav "$WORK/$name.wav" 2>/dev/null ||
    fail "$name: exit status $?"
  grep -E '^(mp3|speech put|speech notify 2|tone alarm|power off)' "$WORK/$name.trace" > "$WORK/$name.mp3" || true
}
A='mp3 play "\\USB Storage\\music\\a.mp3" "Alpha"'
B='mp3 play "\\USB Storage\\music\\b.mp3" "Beta"'
HELLO=68656C6C6F2E   # "hello."

# Both songs in order, with their titles and the time; the WAV holds 440 Hz, then 660 Hz.
root=$(music_root 1 0 A46B "$HELLO") || exit 1
run "$root" order 'key F1' 'wait 8000'
[ "$(grep -c '^mp3 play ' "$WORK/order.mp3")" = 2 ] || fail "order: $(cat "$WORK/order.mp3")"
[ "$(grep '^mp3 play ' "$WORK/order.mp3" | tr '\n' '|')" = "$A|$B|" ] || fail "order: $(grep '^mp3 play' "$WORK/order.mp3")"
sed -n "/^mp3 play .*a.mp3/,/^mp3 play .*b.mp3/p" "$WORK/order.mp3" | grep -q '^mp3 time "0:02 - 0:03"$' ||
  fail "order: no time 0:02 of 0:03 in the first song: $(cat "$WORK/order.mp3")"
grep -q '^mp3 end$' "$WORK/order.mp3" || fail "order: the list did not end"
[ "$(soxi -r "$WORK/order.wav")" = 44100 ] || fail "order: the WAV is at $(soxi -r "$WORK/order.wav") Hz"
# The strongest frequency of a part of the WAV file.
freq_of() { sox "$WORK/order.wav" -n trim "$1" "$2" stat 2>&1 | awk '/Rough +frequency/ { print $3 }'; }
f=$(freq_of 0.5 2) && awk -v f="$f" 'BEGIN { exit !(f >= 430 && f <= 450) }' || fail "order: first part at $f Hz"
f=$(freq_of 3.5 2) && awk -v f="$f" 'BEGIN { exit !(f >= 645 && f <= 675) }' || fail "order: second part at $f Hz"

# MP3-NEXT (user key 2) in the first song goes on with the second at once.
run "$root" next 'key F1' 'wait 1500' 'key F2' 'wait 5000'
[ "$(grep '^mp3 play ' "$WORK/next.mp3" | tr '\n' '|')" = "$A|$B|" ] || fail "next: $(cat "$WORK/next.mp3")"
sed -n "/^mp3 play .*a.mp3/,/^mp3 play .*b.mp3/p" "$WORK/next.mp3" | grep -q '^mp3 time "0:02' &&
  fail "next: the first song played on: $(cat "$WORK/next.mp3")"
grep -q '^mp3 end$' "$WORK/next.mp3" || fail "next: the list did not end"

# Mp3SpchOption 0: a spoken message (user key 3) pauses the music before the speech and
# resumes it after; the songs still both play.
run "$root" pause 'key F1' 'wait 1500' 'key F3' 'wait 8000'
got=$(grep -E '^(mp3 pause|mp3 resume|speech put|speech notify 2)' "$WORK/pause.mp3" | cut -c1-15 | tr '\n' '|')
[ "$got" = 'speech put 0xA3|mp3 pause|speech notify 2|mp3 resume|' ] || fail "option 0: $got"
[ "$(grep '^mp3 play ' "$WORK/pause.mp3" | tr '\n' '|')" = "$A|$B|" ] || fail "option 0: $(cat "$WORK/pause.mp3")"

# Mp3SpchOption 1: the speech ends the music for good.
root1=$(music_root 2 1 A46B "$HELLO") || exit 1
run "$root1" stop 'key F1' 'wait 1500' 'key F3' 'wait 8000'
got=$(sed -n '/^speech put/,$p' "$WORK/stop.mp3" | grep '^mp3' | tr '\n' '|')
[ "$got" = 'mp3 stop|' ] || fail "option 1: after the speech: $got"

# The alarm (ALARM, 241, on user key 2; a key ends it) and POWER-OFF (147, user key 3) stop it.
root2=$(music_root 3 0 A4F1 A493) || exit 1
run "$root2" alarm 'key F1' 'wait 1500' 'key F2' 'wait 3000' 'key a' 'wait 4000'
got=$(sed -n '/^tone alarm/,$p' "$WORK/alarm.mp3" | grep '^mp3' | tr '\n' '|')
[ "$got" = 'mp3 stop|' ] || fail "alarm: after the alarm: $got"
run "$root2" power 'key F1' 'wait 1500' 'key F3' 'wait 3000'
got=$(sed -n '/^power off/,$p' "$WORK/power.mp3" | grep '^mp3' | tr '\n' '|')
[ "$got" = 'mp3 stop|' ] || fail "power-off: after it: $got $(cat "$WORK/power.mp3")"
echo "ok"
