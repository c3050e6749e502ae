#!/usr/bin/env bash
# The page commands on pages made with vocdb: DELETE-PAGE removes every record of the page
# chosen from the page list; SWAP-PAGE-KEYS exchanges two keys' records and recordings; with
# 37 pages "More" shows a screen of one page, and with 72 "Previous" from the first screen shows
# the second one.
. "$(dirname "$0")/lib.bash"
root=$(page4_root) || exit 1
put() { "$VOCDB" --root "$root" put page "$@" > /dev/null || fail "vocdb put $*"; }
# Function keys on page 4: DELETE-PAGE, SWAP-PAGE-KEYS, PAGE-MENU.
put x:040000 --hex A44D --label Delete
put x:040001 --hex A413 --label Swap
put x:040002 --hex A43E --label Pages
# Page 70 "AAA1" with two keys, one recorded; page 71 "AAA2" with a key and a map. Their names
# put them first in the page list.
put x:400601 --hex 01 --label AAA1
put x:060100 first --recorded
put x:060112 second
put x:400701 --hex 01 --label AAA2
put x:070100 beta
put x:0701E0 --hex 01000000000000000000000000000000
rsp="$root/Storage Card/RSP/1"
mkdir -p "$rsp"
printf 'RIFF-first' > "$WORK/first.wav"
cp "$WORK/first.wav" "$rsp/P060100.WAV"

# Page list cells are 88 x 91 keys from (4, 146); the text area is at the top.
cat > "$WORK/s.txt" <<S
idle
tap 134 190
idle
tap 46 190
idle
tap 46 190
idle
tap 222 281
idle
tap 20 20
idle
answer 6
tap 46 190
idle
tap 134 190
idle
screenshot $WORK/list.png
quit
S
"$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/trace.txt" 2>/dev/null || fail "exit status $?"
dump=$("$VOCDB" dump "$root/Storage Card/VOC/PAGE.1") || fail "vocdb dump"
# The swap: AAA1's first key is at row 1, column 2 with its recording, the second key at row 0, column 0.
grep -q 'pages swapped 70 keys 0 and 18' "$WORK/trace.txt" || fail "no swap in the trace: $(grep '^pages' "$WORK/trace.txt")"
echo "$dump" | grep -q '^6 060112 flags=02.* message=6669727374$' || fail "the first key did not move: $(grep ' 0601' <<< "$dump")"
echo "$dump" | grep -q '^6 060100 flags=00.* message=7365636F6E64$' || fail "the second key did not move: $(grep ' 0601' <<< "$dump")"
[ ! -e "$rsp/P060100.WAV" ] || fail "the recording stayed at the old key"
cmp -s "$WORK/first.wav" "$rsp/P060112.WAV" || fail "the recording did not follow its key"
# The delete: AAA2 (page 71) and everything of it are gone, AAA1 stays.
grep -q 'pages deleted 71' "$WORK/trace.txt" || fail "no delete in the trace"
if echo "$dump" | grep -qE '^6 (400701|0701)'; then fail "records of page 71 remain"; fi
echo "$dump" | grep -q '^6 400601 ' || fail "page 70 went too"
[ -s "$WORK/list.png" ] || fail "no screenshot of the page list"

# 72 pages: Previous from the first screen shows the second; 37: More shows one page. The
# image's pages are taken away first.
for n in 37 72; do
  r=$(page_mode_root "$n") || exit 1
  rm -f "$r/Storage Card/VOC/PAGE.1"
  sed -i -e 's/^CrntPage=[0-9]*\r$/CrntPage=4\r/' "$r/Storage Card/VOC/SETTINGS.1"
  "$VOCDB" --root "$r" put page x:400400 --hex 01 --label Four > /dev/null || fail "vocdb: page 4"
  "$VOCDB" --root "$r" put page x:040002 --hex A43E --label Pages > /dev/null || fail "vocdb: key"
  for i in $(seq 5 $((4 + n - 1))); do
    "$VOCDB" --root "$r" put page "x:40$(printf '%02X%02X' $((i & 63)) $((i >> 6)))" --hex 01 --label "P$i" > /dev/null \
      || fail "vocdb: page $i"
  done
  if [ $n = 37 ]; then button="tap 662 554"; else button="tap 574 554"; fi
  printf 'idle\ntap 222 190\nidle\n%s\nidle\nquit\n' "$button" > "$WORK/p.txt"
  "$TOLVERN" --root "$r" --script "$WORK/p.txt" --trace "$WORK/t$n.txt" 2>/dev/null || fail "$n pages: exit status $?"
  grep -q "^pages list $n first 36$" "$WORK/t$n.txt" || fail "$n pages: $(grep '^pages' "$WORK/t$n.txt")"
done
echo "ok"
