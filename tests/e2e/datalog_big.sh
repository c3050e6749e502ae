#!/usr/bin/env bash
# A usage log on the card that has grown beyond what the log holds (330 KB, 12,000 entries over
# twelve days): a start, a page key and a clean stop keep its newest entries whole. The saved
# DATA.LOG ends with the newest entry of before and the key's line, every line is whole, the
# oldest kept lines have their day header in front and nothing between them and the newest
# entry is missing. A start and stop without anything logged leaves the file as it was.
. "$(dirname "$0")/lib.bash"
root=$(page4_root) || exit 1
"$VOCDB" --root "$root" put page x:040000 "hello " --label Hi > /dev/null || fail "vocdb: the key"
ini="$root/Storage Card/VOC/TL.INI"
grep -q $'^DataLogging=0\r$' "$ini" || fail "no DataLogging in $ini"
sed -i -e 's/^DataLogging=0\r$/DataLogging=1\r/' "$ini"
log="$root/Storage Card/VOC/DATA.LOG"
header=$'        ### CAUTION ###\r\nThe following data represents personal communication.\r\nPlease respect privacy accordingly.\r\n\r\nUsage Data Log - Tolvern KXM-2\r\nVersion 2.01\r\nAshgrove Company\r\n\r\n'

# 1,000 entries a day from 1 February 2024.
{
  printf '%s' "$header"
  awk 'BEGIN { for (i = 0; i < 12000; i++) {
    if (i % 1000 == 0) printf "*[YY-MM-DD=24-02-%02d]*\r\n", 1 + i / 1000
    printf "%02d:%02d:%02d PAG \"entry %05d\"\r\n", 8 + int(i % 1000 / 3600), int(i % 1000 / 60), i % 60, i
  } }'
} > "$log"
size=$(stat -c %s "$log")
[ "$size" -gt 330000 ] || fail "the log made holds $size bytes"
cp "$log" "$WORK/before.log"

# Nothing logged: the file stays as it was.
printf 'clock 2024-03-01 10:15\nidle\nquit\n' > "$WORK/idle.txt"
run_bounded idle "$root" "the start with a big log hangs"
grep -q '^datalog load dropped the oldest [0-9]* bytes$' "$WORK/idle.trace" ||
  fail "idle: $(grep '^datalog' "$WORK/idle.trace")"
cmp -s "$log" "$WORK/before.log" || fail "idle: DATA.LOG changed without anything logged"

# The top left key of the 5 x 9 grid, then the stop.
printf 'clock 2024-03-01 10:15\nidle\ntap 48 190\nidle\nquit\n' > "$WORK/key.txt"
run_bounded key "$root" "the start with a big log hangs"
grep -q '^datalog add PAG "hello "$' "$WORK/key.trace" || fail "key: $(grep '^datalog' "$WORK/key.trace")"
grep -q '^datalog save card wrote [0-9]* bytes$' "$WORK/key.trace" || fail "key: $(grep '^datalog' "$WORK/key.trace")"
cmp -s <(head -c ${#header} "$log") <(printf "%s" "$header") || fail "the saved file does not begin with the header"
tail -c +$(( ${#header} + 1 )) "$log" > "$WORK/text"
text_size=$(stat -c %s "$WORK/text")
[ "$text_size" -le 250000 ] || fail "the saved text holds $text_size bytes, more than the log holds"
[ "$text_size" -gt 240000 ] || fail "the saved text holds only $text_size bytes"
python3 - "$WORK/text" <<'EOF' || fail "the saved DATA.LOG: see above"
import re, sys
data = open(sys.argv[1], "rb").read()
assert data.endswith(b"\r\n"), "the file does not end with a line end"
lines = data[:-2].split(b"\r\n")
entry = re.compile(rb'^\d\d:\d\d:\d\d PAG "entry (\d{5})"$')
day = re.compile(rb"^\*\[YY-MM-DD=\d\d-\d\d-\d\d\]\*$")
bad = [l for l in lines if not (entry.match(l) or day.match(l) or l == b'10:15:00 PAG "hello "')]
if bad:
    sys.exit("cut or glued lines: %r" % [l[:60] for l in bad[:3]])
if not day.match(lines[0]):
    sys.exit("the oldest kept lines have no day header in front: %r" % lines[:2])
if not lines[-3].endswith(b' PAG "entry 11999"') or lines[-2:] != [b"*[YY-MM-DD=24-03-01]*", b'10:15:00 PAG "hello "']:
    sys.exit("the file ends with %r" % lines[-3:])
numbers = [int(entry.match(l).group(1)) for l in lines if entry.match(l)]
if numbers != list(range(numbers[0], 12000)):
    sys.exit("entries missing between %d and 11999" % numbers[0])
# The day of the oldest kept entry: 1,000 a day from 1 February.
if lines[0] != b"*[YY-MM-DD=24-02-%02d]*" % (1 + numbers[0] // 1000):
    sys.exit("the oldest kept entry %d is under %r" % (numbers[0], lines[0]))
EOF
echo "ok"
