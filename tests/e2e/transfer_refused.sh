#!/usr/bin/env bash
# Refused records and pictures are told as what they are:
# - "Load One User Area" of a file holding records the device cannot store (a dictionary key
#   of 40 bytes, a sequence record whose label is too long) loads the rest and says how many
#   records were refused, without an internal report;
# - icontool names the reason a picture was refused.
. "$(dirname "$0")/lib.bash"
ICONTOOL="$(dirname "$TOLVERN")/icontool"
[ -x "$ICONTOOL" ] || fail "no icontool beside $TOLVERN"
root=$(page4_root) || exit 1
"$VOCDB" --root "$root" put page x:040000 --hex A40E --label Xfer > /dev/null || fail "vocdb: the key"
mkdir -p "$root/USB Storage"

python3 - "$root/USB Storage/refused.mti" <<'PY' || fail "cannot write refused.mti"
import sys
def record(letter, fields):
    return letter + fields.hex().upper().encode() + b"%02X" % (255 - sum(fields) % 256) + b"\r\n"
def word(letter, key, message):
    return record(letter, bytes((len(key),)) + key + bytes((len(message),)) + message)
body = b"v360 1 TOLVERN\r\n"
body += record(b"a", bytes((26, 1)) + b"Refusals".ljust(25, b"\0"))
body += word(b"d", b"hello", b"hi there")                       # stored
body += word(b"d", b"x" * 40, b"too long a key")                # a key the store cannot hold
# A sequence record (icons 7, 12) whose structured message names a label of 40 bytes.
structured = bytes((0, 40)) + b"L" * 40 + bytes((0,)) + b"text"
body += record(b"m", bytes((0, 2, 7, 12, len(structured))) + structured)
body += word(b"P", b"0cat", b"cat")                             # stored
open(sys.argv[1], "wb").write(body + b"END\r\n")
PY

# The transfer menu's "Load One User Area" into area 2, "Yes" to erasing it, the file, OK; then
# the OK of the message.
load_area_script 'tap 400 280' idle
"$TOLVERN" --root "$root" --script "$WORK/load.txt" --trace "$WORK/load.trace" 2> "$WORK/load.err" ||
  fail "load: exit status $?"
grep -q '^mti load "\\\\USB Storage\\\\refused\.mti" kind 1 records 5 status -5$' "$WORK/load.trace" ||
  fail "the load: $(grep -E '^(mti|msgbox|browser) ' "$WORK/load.trace")"
grep -q '^msgbox "Memory Transfer finished, but 2 records could not be loaded\." ' "$WORK/load.trace" ||
  fail "the load's message: $(grep '^msgbox ' "$WORK/load.trace")"
if grep -qi 'assert' "$WORK/load.trace" "$WORK/load.err"; then
  fail "an internal report: $(grep -hi 'assert' "$WORK/load.trace" "$WORK/load.err")"
fi
"$VOCDB" dump "$root/Storage Card/VOC/SPELL.2" | grep -q '^[0-9]* 30636174 ' ||
  fail "the spelling record was not loaded: $("$VOCDB" dump "$root/Storage Card/VOC/SPELL.2")"

# ---- icontool: a picture that cannot be read is named with the reason, not an internal report.
echo "not a picture" > "$WORK/bad.png"
"$ICONTOOL" --root "$root" import "$WORK/bad.png" > "$WORK/icon.out" 2> "$WORK/icon.err" && fail "icontool imported bad.png"
grep -q '^icontool: The picture bad.png cannot be read\.$' "$WORK/icon.err" || fail "icontool's message: $(cat "$WORK/icon.err")"
grep -qi 'assert' "$WORK/icon.err" && fail "icontool printed an internal report: $(cat "$WORK/icon.err")"
"$ICONTOOL" --root "$root" import "$WORK/bad.png" --name 9lives 2> "$WORK/name.err" && fail "icontool took the name 9lives"
grep -q '^icontool: Icon names must begin with an alphabetic character\.$' "$WORK/name.err" ||
  fail "icontool's message for the name: $(cat "$WORK/name.err")"
echo "ok"
