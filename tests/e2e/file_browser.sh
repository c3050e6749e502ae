# The file browser's list through edtool: a folder of 9000 files lists 8065 entries, folders
# first and then in case-insensitive order; patterns match the extension in any case; the root
# list holds the removable media that exist.
. "$(dirname "$0")/lib.bash"
EDTOOL="$(dirname "$TOLVERN")/edtool"
[ -x "$EDTOOL" ] || fail "no edtool beside $TOLVERN"

root="$WORK/root"
mkdir -p "$root/USB Storage/Big" "$root/SD Card" "$root/Storage Card"
python3 - "$root/USB Storage/Big" <<'PY' || fail "making the files"
import os, sys
base = sys.argv[1]
stems = ["alpha", "Beta", "_under", "\u00c9t\u00e9", "\u00e9clair", "zulu", "Zebra", "b", "B1"]
for i in range(9000):
    name = "%s%05d%s" % (stems[i % len(stems)], i, [".mp3", ".MP3", ".txt", ""][i % 4])
    open(os.path.join(base, name), "w").close()
for i in range(30):
    os.mkdir(os.path.join(base, "%sdir%02d" % (stems[i % len(stems)], i)))
PY

"$EDTOOL" list "$root" '\USB Storage\Big' > "$WORK/big.txt" || fail "edtool list: status $?"
python3 - "$WORK/big.txt" <<'PY' || fail "the list of 9000 files"
import sys
lines = open(sys.argv[1], encoding="utf-8").read().splitlines()
if len(lines) != 8065:
    sys.exit("%d entries, not 8065" % len(lines))
entries = [(l[0], l[2:]) for l in lines]
if any(k not in "df" for k, _ in entries):
    sys.exit("an entry is neither d nor f")
key = lambda e: (e[0] != "d", e[1].lower(), e[1])
if entries != sorted(entries, key=key):
    bad = next(i for i in range(len(entries) - 1) if key(entries[i]) > key(entries[i + 1]))
    sys.exit("out of order at %d: %r before %r" % (bad, entries[bad], entries[bad + 1]))
if not any(k == "d" for k, _ in entries):
    sys.exit("no folder listed")
PY

mkdir -p "$root/USB Storage/Music"
touch "$root/USB Storage/Music/B.MP3" "$root/USB Storage/Music/a.mp3" "$root/USB Storage/Music/c.mp4"
out=$("$EDTOOL" list "$root" '\usb storage\music' '*.mp3') || fail "edtool list with a pattern"
[ "$out" = "$(printf 'f a.mp3\nf B.MP3')" ] || fail "*.mp3 lists: $out"

out=$("$EDTOOL" list "$root" "") || fail "edtool list of the root"
[ "$out" = "$(printf 'd SD Card\nd USB Storage')" ] || fail "root list: $out"
rmdir "$root/SD Card"
out=$("$EDTOOL" list "$root" "") || fail "edtool list of the root"
[ "$out" = "d USB Storage" ] || fail "root list without the SD card: $out"
"$EDTOOL" list "$root" '\USB Storage\Nowhere' 2>/dev/null && fail "a missing folder listed"
echo ok
