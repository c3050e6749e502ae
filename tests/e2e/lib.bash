# Shared helpers of the end-to-end scripts. $1 is the program, $2 the default device image.
set -u
# The system's programs come first on PATH: the scripts run the python3 that scripts/setup.sh
# installs, not one of a version manager earlier on PATH, whose wrapper scripts cost a tenth of a
# second or more at every call.
PATH=/usr/bin:/bin:$PATH
TOLVERN="$1"
IMAGE="$2"
WORK=$(mktemp -d)
[ -n "${KEEP_WORK:-}" ] || trap 'rm -rf "$WORK"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# toolbox_key NAME [FILE]: the key place "ROW COLUMN" of the toolbox key with function NAME,
# from the toolbox's table (its keys in "Toolbox.mti", marked T, or in the toolbox file of the
# letter FILE: S the simple toolbox); nothing when that toolbox has none.
toolbox_key() {
  awk -F'\t' -v f="$1" -v l="${2:-T}" '$1 !~ /^#/ && $3 == f && index($4, l) { print $1, $2 }' \
    "$(dirname "${BASH_SOURCE[0]}")/../../data/vocab/toolbox.tsv"
}

# tap ROW COLUMN: the script line that taps the centre of key place ROW COLUMN of the 5 x 9 grid
# of pages and menus. A script with another grid defines its own tap after sourcing this file.
tap() { echo "tap $((5 + $2 * 88 + 40)) $((146 + $1 * 91 + 41))"; }

# A fresh device root filled from the default image.
new_root() {
  local r="$WORK/root${1:-}"
  mkdir -p "$r"
  cp -r "$IMAGE/." "$r/"
  echo "$r"
}

# A fresh device root started once (which writes the settings of user area 1) and then set to
# page mode; prints the root. Call as root=$(page_mode_root) || exit 1.
page_mode_root() {
  local r settings
  r=$(new_root "${1:-}")
  printf 'idle\nquit\n' > "$WORK/first.txt"
  "$TOLVERN" --root "$r" --script "$WORK/first.txt" 2>/dev/null || fail "first start: status $?"
  settings="$r/Storage Card/VOC/SETTINGS.1"
  [ -f "$settings" ] || fail "no settings file after the first start"
  sed -i -e 's/^SpCom=[0-9]*\r$/SpCom=0\r/' "$settings"
  echo "$r"
}

# A page-mode root (see page_mode_root) showing page 4, whose header makes it a 5 x 9 grid;
# VOCDB is set to the vocabulary tool beside the program. Call as root=$(page4_root) || exit 1.
page4_root() {
  local r
  [ -x "$VOCDB" ] || fail "no vocdb beside $TOLVERN"
  r=$(page_mode_root "${1:-}") || exit 1
  sed -i -e 's/^CrntPage=[0-9]*\r$/CrntPage=4\r/' "$r/Storage Card/VOC/SETTINGS.1"
  "$VOCDB" --root "$r" put page x:400400 --hex 01 --label Four > /dev/null || fail "vocdb: the page header"
  echo "$r"
}
VOCDB="$(dirname "$TOLVERN")/vocdb"

# output_key_root NAME TEXT OutMethod=N [SETTING=VALUE...]: a page-4 root (see page4_root) whose
# key at the top left holds OUTPUT-MARKER and TEXT (the text goes to the computer in one piece),
# with output on, speech off, the output method given and the other settings set.
output_key_root() {
  local r name="$1" text="$2" method="$3" settings s
  shift 2
  r=$(page4_root "$name") || exit 1
  settings="$r/Storage Card/VOC/SETTINGS.1"
  for s in Output=1 SpeechOn=0 "$@"; do
    sed -i -e "s/^${s%%=*}=[0-9]*\r\$/$s\r/" "$settings"
  done
  grep -q "^$method"$'\r$' "$settings" || fail "no ${method%%=*} setting in $settings"
  "$VOCDB" --root "$r" put page x:040000 --hex "A478$(printf '%s' "$text" | od -An -tx1 | tr -d ' \n')" --label Text > /dev/null ||
    fail "vocdb: the page key"
  echo "$r"
}

# Turns the key click off in the settings of user area 1 of ROOT. A key press clicks into the
# WAV file the driver writes, and the file takes the format of its first sound: a script that
# measures the speech in that file starts without the click.
no_key_clicks() {
  local settings="$1/Storage Card/VOC/SETTINGS.1"
  grep -q $'^Beeps=1\r$' "$settings" || fail "no Beeps setting to change in $settings"
  sed -i -e 's/^Beeps=[0-9]*\r$/Beeps=0\r/' "$settings"
}

# Fails when the trace shows a tone sounded (a period and a duration written).
no_tones() {
  local tones
  tones=$(grep -E '^board tone [1-9][0-9]* [1-9]' "$1")
  [ -z "$tones" ] || fail "a tone reached the WAV file: $tones"
}

# The dark pixels (text ink) in the rectangle X0 Y0 X1 Y1 of a screenshot.
ink() {
  pngtopnm "$1" | python3 -c '
import re, sys
data = sys.stdin.buffer.read()
m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
w, pix = int(m.group(1)), data[m.end():]
x0, y0, x1, y1 = map(int, sys.argv[1:])
print(sum(max(pix[3 * (y * w + x):3 * (y * w + x) + 3]) < 64 for y in range(y0, y1) for x in range(x0, x1)))
' "$2" "$3" "$4" "$5"
}

# pixels FILE X0 Y0 X1 Y1: the rectangle's pixels (edges inclusive) as hex, one row a line.
pixels() {
  pngtopnm "$1" | python3 -c '
import re, sys
data = sys.stdin.buffer.read()
m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
w, pix = int(m.group(1)), data[m.end():]
x0, y0, x1, y1 = map(int, sys.argv[1:])
for y in range(y0, y1 + 1):
    print(pix[3 * (y * w + x0):3 * (y * w + x1 + 1)].hex())
' "$2" "$3" "$4" "$5"
}

# Removes the vocabulary the default image brings (user area 1's files and the default
# toolbox) from a root, and has the program fill roots from a copy of the image without it
# (TOLVERN_IMAGE), for scripts about a device that holds no vocabulary yet.
blank_vocabulary() {
  local blank="$WORK/blank-image" f
  if [ ! -d "$blank" ]; then
    mkdir -p "$blank"
    cp -r "$IMAGE/." "$blank/"
  fi
  for f in "$1" "$blank"; do
    rm -f "$f/Storage Card/VOC/"{SEQUICON,SPELL,PAGE,ACT,KEYS,SETTINGS,AREA}.1 "$f/Storage Card/VOC/DEFAULT/"*.mti
  done
  export TOLVERN_IMAGE="$blank"
}

# start_serial_peer ROOT OUT [options of serial_peer.py]: starts the serial peer in the
# background and waits until it is ready; SERIAL_PEER is its process id. The bytes it got are
# in OUT once it ended (wait "$SERIAL_PEER").
start_serial_peer() {
  local out="$2" i
  python3 "$(dirname "${BASH_SOURCE[0]}")/serial_peer.py" "$@" &
  SERIAL_PEER=$!
  for i in $(seq 1 600); do
    [ -f "$out.ready" ] && return 0
    sleep 0.05
  done
  fail "the serial peer did not start"
}

# start_peer READY ERR PEER [ARGS...]: starts the Python peer PEER (a script beside this file)
# with ARGS in the background, its standard error in ERR, and waits until it has made the file
# READY (a peer makes it once its port is mapped); PEER_PID is its process id. Fails with the
# peer's errors when it ends or does not get ready.
start_peer() {
  local ready="$1" err="$2" peer="$3" i
  shift 3
  python3 "$(dirname "${BASH_SOURCE[0]}")/$peer" "$@" 2>"$err" &
  PEER_PID=$!
  for i in $(seq 1 600); do
    [ -f "$ready" ] && return 0
    kill -0 "$PEER_PID" 2>/dev/null || fail "$peer ended before it was ready: $(cat "$err")"
    sleep 0.05
  done
  kill "$PEER_PID" 2>/dev/null
  fail "$peer did not get ready: $(cat "$err")"
}

# For scripts that measure the speech engine's sound with a tool: sets TTSDRV to the driver
# beside the program, and skips the script when the tool ($1, Debian package $2) is missing.
ttsdrv_with_tool() {
  TTSDRV="$(dirname "$TOLVERN")/ttsdrv"
  if ! command -v "$1" >/dev/null 2>&1; then
    echo "skipped: $1 is not installed (Debian package $2)"
    exit 0
  fi
  [ -x "$TTSDRV" ] || fail "no ttsdrv beside $TOLVERN"
}

# The transfer menu's scripts, for TRANSFER-MEMORY-MENU on the key at row 0, column 0 of the
# page shown. Key places: the page key; the menu's "Save One User Area" (column 0, row 4) and
# "Load One User Area" (column 0, row 3); the area chooser's first area (left, row 1) and Area
# 2 (left, row 2); the name keyboard's OK; the browser's OK.
# save_area_script NAME: $WORK/save.txt saves the first area as NAME.
save_area_script() {
  printf 'idle\ntap 50 200\nidle\ntap 45 460\nidle\ntap 130 190\nidle\ntype %s\nidle\ntap 757 562\nidle\nquit\n' \
    "$1" > "$WORK/save.txt"
}
# load_area_script [LINE...]: $WORK/load.txt loads the medium's first file into area 2, "Yes" to
# erasing the area first; the LINEs (taps on what the load shows) come before the end.
load_area_script() {
  {
    printf 'idle\ntap 50 200\nidle\ntap 45 370\nidle\nanswer 6\ntap 130 280\nidle\ntap 130 190\nidle\ntap 750 552\nidle\n'
    [ $# -eq 0 ] || printf '%s\n' "$@"
    printf 'quit\n'
  } > "$WORK/load.txt"
}

# activity_root NAME: a fresh root whose first key row hosts the activity row (the element
# A4 2A on each of its nine keys) without any activity, the row showing the (empty) choice with
# the program's own activity settings; user key 1 holds CREATE-ACTIVITY, user key 2
# MODIFY-ACTIVITY.
activity_root() {
  local r
  r=$(new_root "$1")
  python3 - "$r" <<'PY' || exit 1
import re, sys
root = sys.argv[1] + "/Storage Card/VOC/"
# The first vocabulary's activities go: an empty activity area.
open(root + "ACT.1", "wb").write(b"DB1")
keys = open(root + "KEYS.1", "rb").read().decode("latin-1")
for c in range(1, 10):
    keys, n = re.subn(r"(\[Row1,Col%d\]\r\n[^\[]*?)Contents=[0-9A-F]*\r\n" % c,
                      lambda m: m.group(1) + "Contents=A42A\r\n", keys, count=1)
    if n != 1:
        sys.exit("no key Row1,Col%d" % c)
open(root + "KEYS.1", "wb").write(keys.encode("latin-1"))
settings = open(root + "SETTINGS.1", "rb").read().decode("latin-1")
if "Udk1=A42B\r" not in settings or "Udk2=A465\r" not in settings:
    sys.exit("no user key settings")
settings = settings.replace("Udk1=A42B\r", "Udk1=A442\r").replace("Udk2=A465\r", "Udk2=A43C\r")
for name, value in (("CrntActivity", 0), ("GetActivity", 1), ("StaticActivity", -1), ("PictPred", 0)):
    settings, n = re.subn(r"^%s=-?[0-9]*\r$" % name, "%s=%d\r" % (name, value), settings, flags=re.M)
    if n < 1:
        sys.exit("no setting " + name)
open(root + "SETTINGS.1", "wb").write(settings.encode("latin-1"))
PY
  echo "$r"
}

# deliver NUMBER STAMP TEXT: an SMS-DELIVER PDU (7-bit text, international sender), hexadecimal.
deliver() {
  python3 - "$@" <<'PY'
import sys
number, stamp, text = sys.argv[1:4]
digits = number + ("F" if len(number) % 2 else "")
oa = "%02X91" % len(number) + "".join(digits[i + 1] + digits[i] for i in range(0, len(digits), 2))
scts = "".join(stamp[i + 1] + stamp[i] for i in range(0, 12, 2)) + "00"
bits, n, out = 0, 0, []
for c in text.encode("ascii"):
    bits |= c << n
    n += 7
    while n >= 8:
        out.append(bits & 0xFF)
        bits >>= 8
        n -= 8
if n:
    out.append(bits)
print("0004" + oa + "0000" + scts + "%02X" % len(text) + "".join("%02X" % b for b in out))
PY
}

# scan_frame FILE X Y W H: prints "ok" when the 8-pixel bars of the scan highlight's frame at
# that rectangle are (255, 51, 0) within RGB565 rounding, the bottom bar ending on y + h + 1,
# and the pixel just inside them is not.
scan_frame() {
  pngtopnm "$1" | python3 -c '
import re, sys
x, y, w, h = map(int, sys.argv[1:5])
data = sys.stdin.buffer.read()
m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
W = int(m.group(1)); pix = data[m.end():]
def px(a, b):
    i = (b * W + a) * 3
    return tuple(pix[i:i + 3])
def red(p): return abs(p[0] - 255) <= 8 and abs(p[1] - 51) <= 4 and p[2] <= 8
bars = [(x + d, y + h // 2) for d in range(8)] + [(x + w - d, y + h // 2) for d in range(8)] + \
       [(x + w // 2, y + d) for d in range(8)] + [(x + w // 2, y + h + 1 - d) for d in range(8)]
bad = [p for p in bars if not red(px(*p))]
print("ok" if not bad and not red(px(x + 20, y + 20)) else "bad %s" % bad[:3])
' "$2" "$3" "$4" "$5"
}

# run_bounded NAME ROOT HANG [OPTIONS...]: runs the script $WORK/NAME.txt on ROOT with the trace
# in $WORK/NAME.trace and standard error in $WORK/NAME.err, for at most 60 s of wall time, so
# that a program that stops answering fails the test with HANG (and the trace's last lines)
# instead of holding the run; any other exit status but 0 fails too.
run_bounded() {
  local name="$1" root="$2" hang="$3" status
  shift 3
  timeout 60 "$TOLVERN" --root "$root" --script "$WORK/$name.txt" --trace "$WORK/$name.trace" "$@" 2>"$WORK/$name.err"
  status=$?
  [ $status -ne 124 ] || fail "$name: $hang (trace ends: $(tail -3 "$WORK/$name.trace" | tr '\n' '|'))"
  [ $status -eq 0 ] || fail "$name: exit status $status: $(cat "$WORK/$name.err")"
}

# Starts a virtual X server for a window test: $xvfb is its process and DISPLAY points at it; a
# server that cannot start skips the test.
start_x() {
  rm -f "$WORK/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3> "$WORK/display" 2> "$WORK/xvfb.err" &
  xvfb=$!
  for _ in $(seq 1 200); do [ -s "$WORK/display" ] && break; sleep 0.05; done
  [ -s "$WORK/display" ] || { kill $xvfb 2>/dev/null; echo "skipped: no X server could start: $(head -c 300 "$WORK/xvfb.err")"; exit 0; }
  export DISPLAY=":$(cat "$WORK/display")"
}
