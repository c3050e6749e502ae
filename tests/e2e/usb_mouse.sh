#!/usr/bin/env bash
# The host's USB mouse (ROOT/host.ini USBMOUSE=), played by a Python peer through a FIFO of input
# event records. With the pointer access method the program takes the mouse's movements itself:
# a move of +284, +212 (x 1.4) puts the cursor at (397, 296) on key 0x14, which dwell selects
# (the input 0x0014, then its release 0x8014). With touch the mouse is the system's: it moves the
# cursor and a click at (397, 297) is a tap on the key; the registry lists the driver while the
# mouse is there, and the USB-mouse check finds it. A missing device and paths that are no input
# device are refused (traced), and the program runs on.
. "$(dirname "$0")/lib.bash"

# mouse_root NAME SELTECH: a fresh root with the access method.
mouse_root() {
  local r settings
  r=$(new_root "$1")
  settings="$r/Storage Card/VOC/SETTINGS.1"
  grep -q $'^SelTech=0\r$' "$settings" || fail "no SelTech setting in $settings"
  sed -i -e "s/^SelTech=0\r\$/SelTech=$2\r/" -e 's/^Tracker=[0-9]*\r$/Tracker=0\r/' -e 's/^SpeechOn=1\r$/SpeechOn=0\r/' "$settings"
  echo "$r"
}

PEER=
start_peer() {   # start_peer ROOT NAME WAIT RECORDS...
  local root="$1" name="$2" wait="$3" i
  shift 3
  python3 "$(dirname "$0")/usb_mouse_peer.py" "$root" "$WORK/$name.peer" --trace "$WORK/$name.trace" --wait "$wait" "$@" &
  PEER=$!
  for i in $(seq 1 600); do
    [ -f "$WORK/$name.peer.ready" ] && return 0
    sleep 0.05
  done
  fail "the mouse peer did not start"
}

run() {   # run NAME ROOT SCRIPT
  printf '%s' "$3" > "$WORK/$1.txt"
  "$TOLVERN" --root "$2" --script "$WORK/$1.txt" --trace "$WORK/$1.trace" 2>"$WORK/$1.err"
  local rc=$?
  [ -n "$PEER" ] && kill "$PEER" 2>/dev/null
  PEER=
  [ $rc = 0 ] || fail "$1: exit status $rc: $(cat "$WORK/$1.err")"
}

# The pointer access method: the movements go to the program, which moves its own cursor.
root=$(mouse_root pointer 3) || exit 1
start_peer "$root" pointer "pointer open mouse" x:284 y:212 syn
run pointer "$root" $'idle\nrx USBMOUSE 72\nwait 1500\nidle\nquit\n'
t="$WORK/pointer.trace"
grep -q "^usbmouse open $root/usbmouse.fifo\$" "$t" || fail "the mouse was not opened: $(grep usbmouse "$t")"
grep -q '^registry set HKLM\\Drivers\\Active\\UsbMouse Name string "HID1:"$' "$t" || fail "the driver was not listed"
grep -q '^pointer 397 296 key 20$' "$t" || fail "the cursor is not at (397, 296) on 0x14: $(grep '^pointer' "$t" | head)"
grep -q '^pointer select 20$' "$t" || fail "dwell did not select 0x14"
[ "$(grep -E '^input 0x(0014|8014)$' "$t" | head -2 | tr '\n' ' ')" = "input 0x0014 input 0x8014 " ] ||
  fail "not 0x14, then its release: $(grep '^input' "$t" | head)"
grep -q '^touch ' "$t" && fail "the movement reached the window as a pen"
# After the program ended nothing is listed any more.
grep -qi 'Drivers\\Active\\UsbMouse' "$root/registry.txt" && fail "the driver is still listed after the exit"

# Touch: the mouse is the system's; its click is a tap on the key under the cursor.
root=$(mouse_root touch 0) || exit 1
start_peer "$root" touch "script line 2" x:397 y:297 syn left:1 syn left:0 syn
run touch "$root" $'idle\nrx USBMOUSE 168\nidle\nwait 1500\nidle\nquit\n'
t="$WORK/touch.trace"
grep -q '^touch 397 297 1$' "$t" || fail "no press at (397, 297): $(grep '^touch' "$t" | head)"
grep -q '^input 0x0014$' "$t" || fail "the click did not press key 0x14: $(grep -E "^(input|touch)" "$t" | head)"
grep -q '^pointer usb mouse present$' "$t" || fail "the USB-mouse check did not find the mouse"

# Paths that are no mouse: refused with the reason, and the program runs as without one.
for case in "missing:/dev/input/event-missing:no such device" "folder:$WORK:not a device" "null:/dev/null:not an input device"; do
  name=${case%%:*}; rest=${case#*:}; path=${rest%:*}; reason=${rest##*:}
  root=$(mouse_root "$name" 0) || exit 1
  echo "USBMOUSE=$path" > "$root/host.ini"
  run "$name" "$root" $'idle\nwait 1500\ntap 397 297\nidle\nquit\n'
  grep -q "^usbmouse open $path failed: $reason\$" "$WORK/$name.trace" || fail "$name: $(grep usbmouse "$WORK/$name.trace")"
  grep -q '^input 0x0014$' "$WORK/$name.trace" || fail "$name: the program did not run on"
  grep -q '^pointer usb mouse present$' "$WORK/$name.trace" && fail "$name: a mouse was found"
done
echo "ok"
