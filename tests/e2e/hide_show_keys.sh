#!/usr/bin/env bash
# Hide/Show Keys from the ASSIGN CORE KEY screen: a key holding ASSIGN-CORE-KEYS opens the
# screen, a key is picked, "Hide/Show Keys" with "Hide All", "Show All" and a touch hides the
# touched keys (one of them the key being defined), the text area ends the hiding, OK closes the
# screen, and the key file then holds Hidden=1 for those two keys only.
. "$(dirname "$0")/lib.bash"
root=$(new_root)
blank_vocabulary "$root"
voc="$root/Storage Card/VOC"
: > "$voc/REPORTING.OFF"
printf 'idle\nquit\n' > "$WORK/first.txt"
"$TOLVERN" --root "$root" --script "$WORK/first.txt" 2>/dev/null || fail "first start: status $?"
[ -f "$voc/KEYS.1" ] || fail "no KEYS.1 after the first start"
# Row 2, column 1 (location 0x10) becomes a tool key holding the function ASSIGN-CORE-KEYS (18).
python3 - "$voc/KEYS.1" <<'PY' || fail "cannot write the key"
import re, sys
path = sys.argv[1]
text = open(path, "rb").read().decode("latin-1")
def tool(m):
    return re.sub(r"\r\nContents=[^\r]*", "\r\nContents=A412", m.group(0), count=1)
text = re.sub(r"\[Row2,Col1\]\r\n(?:[^\[][^\r\n]*\r\n)*", tool, text, count=1)
open(path, "wb").write(text.encode("latin-1"))
PY
# Centres of grid keys and menu keys (row, column counted from 0).
key() { echo "tap $((5 + $2 * 88 + 44)) $((146 + $1 * 91 + 45))"; }
item() { echo "tap $((5 + $2 * 88 + 41)) $((146 + $1 * 91 + 44))"; }
# The two status keys of the strip: key i of 2 at x = 795 - (2 - i) * 88, y 73.
status() { echo "tap $((795 - (2 - $1) * 88 + 40)) 90"; }
{
  echo idle
  key 1 0            # ASSIGN-CORE-KEYS
  echo idle
  key 3 4            # the key to define
  echo idle
  item 2 6           # Hide/Show Keys (0x26)
  echo idle
  status 0           # Hide All
  echo idle
  status 1           # Show All
  echo idle
  key 4 6            # hides row 5, column 7
  echo idle
  key 3 4            # and the key being defined, which OK then keeps hidden
  echo idle
  echo "tap 20 20"   # the text area ends the hiding
  echo idle
  item 4 8           # OK
  echo idle
  echo quit
} > "$WORK/s.txt"
"$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/trace.txt" 2>/dev/null || fail "exit status $?"
grep -q '^keys hide/show closed' "$WORK/trace.txt" || fail "the hide/show screen did not run:
$(grep -E '^(dispatch|keys|input) ' "$WORK/trace.txt" | head -30)"
hidden=$(tr -d '\r' < "$voc/KEYS.1" | awk '/^\[/{s=$0} /^Hidden=1$/{print s}')
[ "$hidden" = "$(printf '[Row4,Col5]\n[Row5,Col7]')" ] || fail "hidden keys in KEYS.1: '$hidden'"
echo ok
