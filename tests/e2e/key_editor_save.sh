#!/usr/bin/env bash
# Leaving the page key editor. OK with nothing changed writes nothing: the area file and the
# key's recording keep their contents and times, and nothing is saved at the end. In a full
# memory, a changed message that does not fit keeps the old record and its recording, shows
# "Not enough memory to store this item" and leaves the editor open.
. "$(dirname "$0")/lib.bash"
root=$(page4_root) || exit 1
voc="$root/Storage Card/VOC"
put() { "$VOCDB" --root "$root" put "$@" > /dev/null || fail "vocdb put $*"; }
# MODIFY-PAGE (59) on page 4; page 70 "AAA" (first in the page list) with a recorded key.
put page x:040000 --hex A43B --label Modify
put page x:400601 --hex 01 --label AAA
put page x:060100 soup --recorded --label Soup
rsp="$root/Storage Card/RSP/1"
mkdir -p "$rsp"
printf 'RIFF-soup' > "$rsp/P060100.WAV"
touch -d '2001-02-03 04:05:06' "$voc"/* "$rsp/P060100.WAV"
cp -p "$voc/PAGE.1" "$WORK/page.before"
times() { stat -c '%n %Y' "$voc/PAGE.1" "$voc/SEQUICON.1" "$rsp/P060100.WAV"; }
before=$(times)

# The page key opens the page list, whose first cell is AAA; the key at row 0, column 0 of
# AAA opens the editor; OK is the bottom right.
cat > "$WORK/ok.txt" <<'S'
idle
tap 46 190
idle
tap 46 190
idle
tap 46 190
idle
tap 750 553
idle
quit
S
"$TOLVERN" --root "$root" --script "$WORK/ok.txt" --trace "$WORK/ok.trace" 2>/dev/null || fail "ok: exit status $?"
! grep -q '^assert ' "$WORK/ok.trace" || fail "ok: assertions: $(grep '^assert ' "$WORK/ok.trace")"
grep -q '^pages edit screen 70 key 0$' "$WORK/ok.trace" || fail "ok: no editor on key 0 of page 70: $(grep '^pages' "$WORK/ok.trace")"
grep -q '^pages edit screen closed$' "$WORK/ok.trace" || fail "ok: the editor stayed open"
if grep -E '^pages key .* written|^dbase saved' "$WORK/ok.trace"; then fail "ok: something was written"; fi
cmp -s "$voc/PAGE.1" "$WORK/page.before" || fail "ok: PAGE.1 changed"
[ "$(times)" = "$before" ] || fail "ok: file times changed: $(times)"
cmp -s <(printf 'RIFF-soup') "$rsp/P060100.WAV" || fail "ok: the recording changed"

# A full memory: SEQUICON.1 grows by filler sequences (icon 143, then two more icons) until
# the memory left after the areas and the toolbox the program loads at start is 20 bytes,
# fewer than the new message needs. How much the toolbox takes is found by halving, in steps
# of 32 bytes: the smallest room in which the program starts without an assertion. The room
# left is then 20 to 51 bytes; the new message is 80 bytes longer.
loaded=$(sed -n 's/^dbase loaded .* \([0-9]*\) bytes$/\1/p' "$WORK/ok.trace" | paste -sd+ | bc)
[ -n "$loaded" ] || fail "no areas loaded in the trace"
put seq x:8F0000 "$(head -c 8000 /dev/zero | tr '\0' a)"
put seq x:8F0001 "$(head -c 8000 /dev/zero | tr '\0' a)"
cp "$voc/SEQUICON.1" "$WORK/seq.base"
cp -r "$voc" "$WORK/voc.base"
cat > "$WORK/fill.py" <<'PY'
import struct, sys
source, path, grow = sys.argv[1], sys.argv[2], int(sys.argv[3])
data = bytearray(open(source, "rb").read())
# Find the group of first key byte 0x8F: its head is 0x80, the key byte and the group length.
g = 3
while not (data[g] == 0x80 and data[g + 1] == 0x8F):
    g += struct.unpack_from("<I", data, g + 2)[0]
glen = struct.unpack_from("<I", data, g + 2)[0]
first = g + 6
size = struct.unpack_from("<H", data, first)[0] & 0x7FFF
rec = bytes(data[first:first + size])          # key 8F 00 00, not last in its group
last = bytes(data[first + size:g + glen])      # key 8F 00 01, last in its group
body = bytearray()
grow -= 6                                      # the group's head
key = 0

def shrunk(r, n, k, last_flag):
    # The record cut to n bytes (its message is the cut part), under key number k.
    r = bytearray(r[:n])
    struct.pack_into("<H", r, 0, n | (0x8000 if last_flag else 0))
    r[4:6] = divmod(k, 0x90)
    return r

while grow - len(body) >= 2 * len(rec):
    body += shrunk(rec, len(rec), key, False)
    key += 1
# The last two records share the rest.
need = grow - len(body)
assert key + 2 < 0x90 * 0x90 and len(rec) // 2 < need // 2 and need < 2 * len(rec)
body += shrunk(rec, need // 2, key, False)
body += shrunk(last, need - need // 2, key + 1, True)
data[g + 6:g + glen] = body
struct.pack_into("<I", data, g + 2, 6 + len(body))
open(path, "wb").write(data)
PY
printf 'idle\nquit\n' > "$WORK/start.txt"
# fill ROOM: the area files as they were, SEQUICON.1 leaving ROOM bytes beside the areas
# loaded (a start without room for the toolbox changes the settings).
fill() {
  rm -rf "$voc"
  cp -r "$WORK/voc.base" "$voc"
  python3 "$WORK/fill.py" "$WORK/seq.base" "$voc/SEQUICON.1" $((2000000 - loaded - $1)) || fail "could not fill SEQUICON.1"
}
starts_clean() {
  fill "$1"
  "$TOLVERN" --root "$root" --script "$WORK/start.txt" --trace "$WORK/start.trace" 2>/dev/null || fail "start: status $?"
  grep -q '^dbase loaded .*SEQUICON.1 ' "$WORK/start.trace" && ! grep -q '^assert ' "$WORK/start.trace"
}
lo=0 hi=4096
starts_clean $hi || fail "the program does not start with $hi bytes free: $(grep -E '^(assert|dbase)' "$WORK/start.trace" | head -3)"
starts_clean $lo && fail "the program starts in a memory without room for its toolbox"
while [ $((hi - lo)) -gt 32 ]; do
  mid=$(((lo + hi) / 2))
  if starts_clean $mid; then hi=$mid; else lo=$mid; fi
done
fill $((hi + 20))
"$VOCDB" check "$voc/SEQUICON.1" > /dev/null || fail "the filled SEQUICON.1 does not check"

# In the editor: "Spell Message" (row 1, left), a longer text, OK in the text entry; the
# editor's OK answers the box, Cancel leaves.
cat > "$WORK/full.txt" <<'S'
idle
tap 46 190
idle
tap 46 190
idle
tap 46 190
idle
tap 46 281
idle
type  with bread and butter, a cup of tea, an apple and a slice of lemon cake, please
key return
idle
answer 1
tap 750 553
idle
tap 662 553
idle
quit
S
cp "$voc/PAGE.1" "$WORK/page.before"
"$TOLVERN" --root "$root" --script "$WORK/full.txt" --trace "$WORK/full.trace" 2>/dev/null || fail "full: exit status $?"
! grep -q '^assert ' "$WORK/full.trace" || fail "full: assertions: $(grep '^assert ' "$WORK/full.trace")"
grep -q '^dbase loaded .*SEQUICON.1 ' "$WORK/full.trace" || fail "full: SEQUICON.1 not loaded: $(grep '^dbase' "$WORK/full.trace")"
grep -q '^entry ok$' "$WORK/full.trace" || fail "full: the text was not entered"
grep -q '^msgbox "Not enough memory to store this item" answer 1$' "$WORK/full.trace" ||
  fail "full: the boxes: $(grep '^msgbox' "$WORK/full.trace")"
if grep -E '^pages key .* written' "$WORK/full.trace"; then fail "full: a key was written"; fi
"$VOCDB" dump "$voc/PAGE.1" | grep -qE '^6 060100 flags=.2.. label="Soup" .* message=736F7570$' ||
  fail "full: the old record changed: $("$VOCDB" dump "$voc/PAGE.1" | grep '^6 0601')"
cmp -s "$voc/PAGE.1" "$WORK/page.before" || fail "full: PAGE.1 changed"
cmp -s <(printf 'RIFF-soup') "$rsp/P060100.WAV" || fail "full: the recording changed"
echo ok
