#!/usr/bin/env bash
# Pointer devices on the pointer port "COM1:", each a Python peer on a pseudo-terminal: the head
# pointer gets its field-of-view letter "L" at once and "LA" after its 6 s start-up pause; its
# centre-of-view packet A2 60 00 34 00 puts the pointer at (397, 297) on key 0x14, which dwell
# selects while packets keep coming; 30 polls without packets park the cursor at (-32, -32).
# Gesture samples give one 3000 Hz tone. Serial-mouse packets move the cursor onto key (1,4) and
# dwell selects 0x14, then its release.
# Unmapped, or mapped to a path that is no device, the port fails to open.
. "$(dirname "$0")/lib.bash"

# pointer_root NAME TRACKER: a fresh root with the pointer access method.
pointer_root() {
  local r settings
  r=$(new_root "$1")
  settings="$r/Storage Card/VOC/SETTINGS.1"
  grep -q $'^SelTech=0\r$' "$settings" || fail "no SelTech setting in $settings"
  sed -i -e 's/^SelTech=0\r$/SelTech=3\r/' -e "s/^Tracker=[0-9]*\r\$/Tracker=$2\r/" -e 's/^SpeechOn=1\r$/SpeechOn=0\r/' "$settings"
  echo "$r"
}

# start_pointer_peer KIND ROOT OUT ARGS...: the peer, ready when it has mapped COM1.
start_pointer_peer() {
  local out="$3" i
  python3 "$(dirname "${BASH_SOURCE[0]}")/pointer_peer.py" "$@" &
  POINTER_PEER=$!
  for i in $(seq 1 600); do
    [ -f "$out.ready" ] && return 0
    sleep 0.05
  done
  fail "the pointer peer did not start"
}

run() {   # run NAME ROOT SCRIPT
  printf '%s' "$3" > "$WORK/$1.txt"
  "$TOLVERN" --root "$2" --script "$WORK/$1.txt" --trace "$WORK/$1.trace" 2>"$WORK/$1.err"
  local rc=$?
  [ -n "${POINTER_PEER:-}" ] && kill "$POINTER_PEER" 2>/dev/null
  [ $rc = 0 ] || fail "$1: exit status $rc: $(cat "$WORK/$1.err")"
}

# The start command comes 6 s after the port opened at start-up, on the program's clock: after
# the script's 5.8 s and before 6.2 s.
root=$(pointer_root early 1) || exit 1
start_pointer_peer headpointer "$root" "$WORK/early.got" --count 0
run early "$root" $'idle\nwait 5800\nidle\nwait 400\nidle\nquit\n'
[ "$(grep -E '^(script line [45]|pointer start command LA)$' "$WORK/early.trace" | tr '\n' '|')" = \
  "script line 4|pointer start command LA|script line 5|" ] ||
  fail "the start command did not come at 6 s: $(grep -E '^(script line|pointer)' "$WORK/early.trace")"

# The head pointer: 40 centre packets, one every 20 ms; the script takes one a poll for 20 polls.
root=$(pointer_root head 1) || exit 1
start_pointer_peer headpointer "$root" "$WORK/head.got" --packet A260003400 --count 40
script=$'idle\nwait 6500\n'
for i in $(seq 1 20); do script+=$'rx COM1 5\nwait 50\n'; done
script+=$'screenshot '"$WORK/head.png"$'\nrx COM1 100\nwait 50\nwait 3200\nscreenshot '"$WORK/parked.png"$'\nquit\n'
run head "$root" "$script"
# The peer writes each read on a line; one write can arrive in pieces on a loaded machine, so
# the bytes are compared as one stream: "L", then "LA".
[ "$(tr -d '\n' < "$WORK/head.got")" = LLA ] || fail "the head pointer read $(od -c "$WORK/head.got" | head -3)"
grep -q '^pointer open headpointer COM1$' "$WORK/head.trace" || fail "the head pointer was not opened"
grep -q '^pointer 397 297 key 20$' "$WORK/head.trace" || fail "the pointer is not at (397, 297) on 0x14: $(grep '^pointer' "$WORK/head.trace" | head)"
grep -q '^pointer select 20$' "$WORK/head.trace" || fail "dwell did not select 0x14"
grep -q '^pointer -32 -32 parked$' "$WORK/parked.trace" 2>/dev/null || grep -q '^pointer -32 -32 parked$' "$WORK/head.trace" ||
  fail "the cursor was not parked"
grep -q '^cursor show 1$' "$WORK/head.trace" || fail "the cursor was not shown"

# Gestures (the Gesturing setting on): raw y 5000, 4000, 6000, 4500, 6000 within the period are
# two swings of at least 1000, one nod: exactly one 3000 Hz tone (period 100000 / 3000, 500 ms).
root=$(pointer_root gesture 1) || exit 1
sed -i -e 's/^Gesturing=0\r$/Gesturing=1\r/' "$root/Storage Card/VOC/SETTINGS.1"
grep -q $'^Gesturing=1\r$' "$root/Storage Card/VOC/SETTINGS.1" || fail "no Gesturing setting"
start_pointer_peer headpointer "$root" "$WORK/gesture.got" --count 5 \
  --packet 8260004E08,8260003E20,8260005D30,8260004614,8260005D30
run gesture "$root" $'idle\nwait 6500\nrx COM1 25\nidle\nwait 1000\nidle\nquit\n'
[ "$(grep -c '^gesture recognised$' "$WORK/gesture.trace")" = 1 ] || fail "not one gesture: $(grep -c '^gesture' "$WORK/gesture.trace")"
[ "$(grep -c '^board tone 33 5000 ' "$WORK/gesture.trace")" = 1 ] ||
  fail "not one 3000 Hz tone: $(grep '^board tone' "$WORK/gesture.trace")"

# The serial mouse: three moves of +94 across and two of +99 down reach (393, 276).
root=$(pointer_root mouse 0) || exit 1
start_pointer_peer mouse "$root" "$WORK/mouse.got" --trace "$WORK/mouse.trace" \
  --packet 411E00411E00411E00440023440023
run mouse "$root" $'idle\nrx COM1 15\nwait 1500\nidle\nquit\n'
grep -q '^serial COM1: baud 1200 ' "$WORK/mouse.trace" || fail "the mouse port's line: $(grep '^serial COM1' "$WORK/mouse.trace")"
grep -q '^pointer 393 276 key 20$' "$WORK/mouse.trace" || fail "the mouse did not reach key 0x14: $(grep '^pointer' "$WORK/mouse.trace" | head)"
grep -q '^pointer select 20$' "$WORK/mouse.trace" || fail "dwell did not select 0x14"
[ "$(grep -E '^input 0x(0014|8014)$' "$WORK/mouse.trace" | head -2 | tr '\n' ' ')" = "input 0x0014 input 0x8014 " ] ||
  fail "the logic did not take 0x14, then its release: $(grep '^input' "$WORK/mouse.trace" | head)"

# Unmapped, the port fails to open and nothing else happens.
root=$(pointer_root none 1) || exit 1
POINTER_PEER=
run none "$root" $'idle\nwait 1000\nquit\n'
grep -q '^pointer open headpointer COM1 failed$' "$WORK/none.trace" || fail "no failed open in the trace"

# Mapped to paths that are no device (a file of packets, a folder), the port fails to open too,
# and the program comes to rest instead of reading the file's end over and over.
printf '\xa2\x60\x00\x34\x00' > "$WORK/packets.bin"
for path in "$WORK/packets.bin" "$WORK"; do
  root=$(pointer_root nodevice 1) || exit 1
  echo "COM1=$path" > "$root/host.ini"
  run nodevice "$root" $'idle\nwait 1000\nidle\nquit\n'
  grep -q '^pointer open headpointer COM1 failed$' "$WORK/nodevice.trace" || fail "$path: $(grep '^pointer' "$WORK/nodevice.trace")"
  rm -rf "$root"
done
echo "ok"
