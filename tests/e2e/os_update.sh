#!/usr/bin/env bash
# The OS image update at start-up: an image made with Python's gzip, version "0A3" on a
# platform at 162, lands record by record in the flash at its addresses, the version is
# recorded and the device restarts (exit status 75); the next start does not update again. An
# image with a bad checksum shows "ERROR: OS not loaded." and leaves the flash as it was. A
# missing bitstream shows its file name and the unconfigured FPGA sounds no tone.
. "$(dirname "$0")/lib.bash"
BOARDTOOL="$(dirname "$TOLVERN")/boardtool"
[ -x "$BOARDTOOL" ] || fail "no boardtool beside $TOLVERN"

# make_image OUT [CHECKSUM_DELTA]: three records, the last in the image's third block.
make_image() {
  python3 - "$1" "${2:-0}" <<'PY'
import gzip, struct, sys
recs = [(0x90040000, bytes((i * 7 + 1) & 0xFF for i in range(4096))),
        (0x90050000, b"tolvern os image " * 60),
        (0x900C0000, bytes((i * 13 + 5) & 0xFF for i in range(5000)))]
start, end = 0x90040000, 0x900C0000 + 5000
out = b"B000FF\n" + struct.pack("<II", start, end - start)
for n, (addr, data) in enumerate(recs):
    delta = int(sys.argv[2]) if n == 1 else 0
    out += struct.pack("<III", addr, len(data), (sum(data) + delta) & 0xFFFFFFFF) + data
out += struct.pack("<III", 0, 0x80001000, 0)
with open(sys.argv[1], "wb") as f:
    f.write(gzip.compress(out))
PY
}

# flash_holds ROOT: every record of the image is in ROOT/flash.img at its address.
flash_holds() {
  python3 - "$1/flash.img" <<'PY'
import sys
recs = [(0x90040000, bytes((i * 7 + 1) & 0xFF for i in range(4096))),
        (0x90050000, b"tolvern os image " * 60),
        (0x900C0000, bytes((i * 13 + 5) & 0xFF for i in range(5000)))]
flash = open(sys.argv[1], "rb").read()
assert len(flash) == 32 << 20, len(flash)
for addr, data in recs:
    off = addr - 0x90000000
    assert flash[off:off + len(data)] == data, hex(addr)
assert flash[0x40000 + 4096:0x40000 + 8192] == bytes(4096), "a gap is not 0"
assert flash[0x100000:0x100100] == b"\xff" * 256, "a block after the image was written"
PY
}

root=$(new_root 1) || exit 1
mkdir -p "$root/Storage Card/UPDATE"
make_image "$root/Storage Card/UPDATE/NK-TL2.GZ"
printf '0A3\r\n' > "$root/Storage Card/UPDATE/version"
"$BOARDTOOL" osimage "$root/Storage Card/UPDATE/NK-TL2.GZ" > "$WORK/osimage.txt" || fail "boardtool osimage: $(cat "$WORK/osimage.txt")"
grep -qx 'record 0x900C0000 5000 bytes checksum 0x[0-9A-F]*' "$WORK/osimage.txt" || fail "boardtool osimage: $(cat "$WORK/osimage.txt")"

printf 'idle\nquit\n' > "$WORK/s.txt"
"$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/t1.txt" 2>/dev/null
status=$?
[ $status = 75 ] || fail "the update ended with status $status, not 75: $(grep '^update' "$WORK/t1.txt")"
grep -qx 'update image version 0xA3 platform version 0xA2' "$WORK/t1.txt" || fail "versions: $(grep '^update' "$WORK/t1.txt")"
grep -qx 'update programmed 3 blocks' "$WORK/t1.txt" || fail "blocks: $(grep '^update' "$WORK/t1.txt")"
grep -qx 'power restart' "$WORK/t1.txt" || fail "no restart"
flash_holds "$root" || fail "the flash does not hold the image"
[ "$("$BOARDTOOL" flash "$root" 0x90050000 16)" = "90050000: 74 6f 6c 76 65 72 6e 20 6f 73 20 69 6d 61 67 65" ] ||
  fail "boardtool flash: $("$BOARDTOOL" flash "$root" 0x90050000 16)"
[ "$("$BOARDTOOL" update "$root" | tail -1)" = "no update: the platform is not older" ] ||
  fail "boardtool update after the update: $("$BOARDTOOL" update "$root")"

# The restarted device has the new version: no second update.
"$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/t2.txt" 2>/dev/null || fail "the second start: status $?"
grep -q '^update image \\' "$WORK/t2.txt" && fail "a second update"
grep -qx 'update image version 0xA3 platform version 0xA3' "$WORK/t2.txt" || fail "second start: $(grep '^update' "$WORK/t2.txt")"

# A bad checksum: the message, the flash untouched (a flash file that holds a pattern).
root=$(new_root 2) || exit 1
mkdir -p "$root/Storage Card/UPDATE"
make_image "$root/Storage Card/UPDATE/NK-TL2.GZ" 1
printf '0A3' > "$root/Storage Card/UPDATE/version"
python3 -c "import sys; open(sys.argv[1], 'wb').write(bytes([0xA5]) * (32 << 20))" "$root/flash.img"
before=$(sha256sum < "$root/flash.img")
[ "$("$BOARDTOOL" update "$root" | tail -1)" = "no update: the image is refused: a record's checksum does not match" ] ||
  fail "boardtool update: $("$BOARDTOOL" update "$root")"
"$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/t3.txt" 2>/dev/null || fail "bad image: status $?"
grep -qx 'update panel "ERROR: OS not loaded." ""' "$WORK/t3.txt" || fail "no error shown: $(grep '^update' "$WORK/t3.txt")"
[ "$(sha256sum < "$root/flash.img")" = "$before" ] || fail "the flash changed"

# No bitstream (in the root, nor in the image that fills it): its name in a message box, and
# no tone.
root=$(new_root 3) || exit 1
mkdir -p "$WORK/image-without-bitstream"
cp -r "$IMAGE/." "$WORK/image-without-bitstream/"
rm "$root/Storage Card/SB2.BIT" "$WORK/image-without-bitstream/Storage Card/SB2.BIT"
export TOLVERN_IMAGE="$WORK/image-without-bitstream"
printf 'idle\ntap 100 300\nidle\nquit\n' > "$WORK/s4.txt"
"$TOLVERN" --root "$root" --script "$WORK/s4.txt" --trace "$WORK/t4.txt" 2>/dev/null || fail "no bitstream: status $?"
grep -qF 'msgbox "" "\Storage Card\SB2.BIT"' "$WORK/t4.txt" || fail "the missing bitstream was not named: $(grep '^msgbox' "$WORK/t4.txt")"
grep -q '^board fpga' "$WORK/t4.txt" && fail "the FPGA took a configuration"
no_tones "$WORK/t4.txt"
echo "ok"
