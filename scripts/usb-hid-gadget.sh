#!/usr/bin/env bash
# Makes this Linux machine a USB keyboard and mouse of the computer its USB device port is
# plugged into, for the device's USB route (OutMethod 1): a configfs gadget with two HID
# functions, a boot keyboard and a boot mouse, whose report descriptors (below) describe
# exactly the reports the program writes: the 8-byte boot keyboard report and the 3-byte boot
# mouse report of HID 1.11, appendix B. It then names the two device files in ROOT/host.ini
# (HIDKBD=, HIDMOUSE=), replacing those lines and keeping the others.
#
# Run by hand, as root, on a machine with a USB device controller (/sys/class/udc):
#   scripts/usb-hid-gadget.sh --root DIR [--udc NAME]
#   scripts/usb-hid-gadget.sh --root DIR --dry-run     what it would do, as root or not
# The gadget stays until it is taken down (echo "" > .../tolvern/UDC, then the links, the
# folders in reverse order) or the machine restarts.
set -euo pipefail

usage() {
  echo "usage: $0 --root DIR [--udc NAME] [--dry-run]" >&2
  exit 2
}

ROOT=""
UDC=""
DRY=0
while [ $# -gt 0 ]; do
  case "$1" in
    --root) [ $# -ge 2 ] || usage; ROOT=$2; shift 2 ;;
    --udc) [ $# -ge 2 ] || usage; UDC=$2; shift 2 ;;
    --dry-run) DRY=1; shift ;;
    *) usage ;;
  esac
done
[ -n "$ROOT" ] || usage
[ -d "$ROOT" ] || { echo "$0: $ROOT is no folder" >&2; exit 1; }

GADGET=/sys/kernel/config/usb_gadget/tolvern

# Boot keyboard (HID 1.11, appendix B.1): input report of the modifier bits (usages 0xE0 to
# 0xE7 of the keyboard page, one bit each), a reserved byte, six key-code bytes (usages 0 to
# 0x65); output report of five LED bits and three bits of padding.
KEYBOARD_DESC=(
  05 01       # Usage Page (Generic Desktop)
  09 06       # Usage (Keyboard)
  a1 01       # Collection (Application)
  05 07       #   Usage Page (Keyboard/Keypad)
  19 e0       #   Usage Minimum (Left Control)
  29 e7       #   Usage Maximum (Right GUI)
  15 00       #   Logical Minimum (0)
  25 01       #   Logical Maximum (1)
  75 01       #   Report Size (1)
  95 08       #   Report Count (8)
  81 02       #   Input (Data, Variable, Absolute): the modifier byte
  95 01       #   Report Count (1)
  75 08       #   Report Size (8)
  81 01       #   Input (Constant): the reserved byte
  95 05       #   Report Count (5)
  75 01       #   Report Size (1)
  05 08       #   Usage Page (LEDs)
  19 01       #   Usage Minimum (Num Lock)
  29 05       #   Usage Maximum (Kana)
  91 02       #   Output (Data, Variable, Absolute): the LEDs
  95 01       #   Report Count (1)
  75 03       #   Report Size (3)
  91 01       #   Output (Constant): padding
  95 06       #   Report Count (6)
  75 08       #   Report Size (8)
  15 00       #   Logical Minimum (0)
  25 65       #   Logical Maximum (101)
  05 07       #   Usage Page (Keyboard/Keypad)
  19 00       #   Usage Minimum (0)
  29 65       #   Usage Maximum (101)
  81 00       #   Input (Data, Array): the key codes
  c0          # End Collection
)

# Boot mouse (HID 1.11, appendix B.2): three button bits and five bits of padding, then X and
# Y as signed bytes (-127 to 127), relative.
MOUSE_DESC=(
  05 01       # Usage Page (Generic Desktop)
  09 02       # Usage (Mouse)
  a1 01       # Collection (Application)
  09 01       #   Usage (Pointer)
  a1 00       #   Collection (Physical)
  05 09       #     Usage Page (Button)
  19 01       #     Usage Minimum (1)
  29 03       #     Usage Maximum (3)
  15 00       #     Logical Minimum (0)
  25 01       #     Logical Maximum (1)
  95 03       #     Report Count (3)
  75 01       #     Report Size (1)
  81 02       #     Input (Data, Variable, Absolute): the buttons
  95 01       #     Report Count (1)
  75 05       #     Report Size (5)
  81 01       #     Input (Constant): padding
  05 01       #     Usage Page (Generic Desktop)
  09 30       #     Usage (X)
  09 31       #     Usage (Y)
  15 81       #     Logical Minimum (-127)
  25 7f       #     Logical Maximum (127)
  75 08       #     Report Size (8)
  95 02       #     Report Count (2)
  81 06       #     Input (Data, Variable, Relative): X, Y
  c0          #   End Collection
  c0          # End Collection
)

# The bytes of a descriptor as printf escapes.
escapes() {
  local b out=""
  for b in "$@"; do out+="\\x$b"; done
  printf '%s' "$out"
}

# Each step done, or shown with --dry-run.
put() {   # put FILE VALUE
  if [ "$DRY" = 1 ]; then echo "write $1 $2"; else printf '%s\n' "$2" > "$1"; fi
}
put_bytes() {   # put_bytes FILE BYTE...
  local file=$1
  shift
  if [ "$DRY" = 1 ]; then echo "write $file bytes $*"; else printf "$(escapes "$@")" > "$file"; fi
}
make_dir() {
  if [ "$DRY" = 1 ]; then echo "mkdir $1"; else mkdir -p "$1"; fi
}
link() {
  if [ "$DRY" = 1 ]; then echo "link $1 $2"; else ln -s "$1" "$2"; fi
}

if [ "$DRY" = 0 ]; then
  [ "$(id -u)" = 0 ] || { echo "$0: run as root (or with --dry-run)" >&2; exit 1; }
  modprobe libcomposite 2>/dev/null || true
  [ -d /sys/kernel/config/usb_gadget ] || { echo "$0: no configfs USB gadget support (libcomposite)" >&2; exit 1; }
  [ ! -e "$GADGET" ] || { echo "$0: $GADGET exists already" >&2; exit 1; }
  if [ -z "$UDC" ]; then
    UDC=$(ls /sys/class/udc 2>/dev/null | head -n 1)
    [ -n "$UDC" ] || { echo "$0: no USB device controller in /sys/class/udc" >&2; exit 1; }
  fi
fi
[ -n "$UDC" ] || UDC="(the first of /sys/class/udc)"

make_dir "$GADGET"
put "$GADGET/idVendor" 0x1d6b     # Linux Foundation
put "$GADGET/idProduct" 0x0104    # Multifunction Composite Gadget
put "$GADGET/bcdDevice" 0x0100
put "$GADGET/bcdUSB" 0x0200
make_dir "$GADGET/strings/0x409"
put "$GADGET/strings/0x409/manufacturer" "Tolvern"
put "$GADGET/strings/0x409/product" "Tolvern keyboard and mouse"
put "$GADGET/strings/0x409/serialnumber" "0001"
make_dir "$GADGET/configs/c.1/strings/0x409"
put "$GADGET/configs/c.1/strings/0x409/configuration" "Keyboard and mouse"
put "$GADGET/configs/c.1/MaxPower" 100

# Interface subclass 1 (boot), protocol 1 keyboard and 2 mouse.
make_dir "$GADGET/functions/hid.keyboard"
put "$GADGET/functions/hid.keyboard/subclass" 1
put "$GADGET/functions/hid.keyboard/protocol" 1
put "$GADGET/functions/hid.keyboard/report_length" 8
put_bytes "$GADGET/functions/hid.keyboard/report_desc" "${KEYBOARD_DESC[@]}"
make_dir "$GADGET/functions/hid.mouse"
put "$GADGET/functions/hid.mouse/subclass" 1
put "$GADGET/functions/hid.mouse/protocol" 2
put "$GADGET/functions/hid.mouse/report_length" 3
put_bytes "$GADGET/functions/hid.mouse/report_desc" "${MOUSE_DESC[@]}"
link "$GADGET/functions/hid.keyboard" "$GADGET/configs/c.1/"
link "$GADGET/functions/hid.mouse" "$GADGET/configs/c.1/"
put "$GADGET/UDC" "$UDC"

# The device files of the two functions: their numbers from the functions' "dev" files.
device_file() {   # device_file FUNCTION FALLBACK
  local dev name
  if [ "$DRY" = 1 ] || ! dev=$(cat "$GADGET/functions/$1/dev" 2>/dev/null); then
    echo "$2"
    return
  fi
  name=$(sed -n 's/^DEVNAME=//p' "/sys/dev/char/$dev/uevent" 2>/dev/null)
  echo "/dev/${name:-${2#/dev/}}"
}
KBD=$(device_file hid.keyboard /dev/hidg0)
MOUSE=$(device_file hid.mouse /dev/hidg1)

INI="$ROOT/host.ini"
if [ "$DRY" = 1 ]; then
  echo "host.ini $INI HIDKBD=$KBD"
  echo "host.ini $INI HIDMOUSE=$MOUSE"
else
  tmp="$INI.tmp.$$"
  { [ -f "$INI" ] && grep -v -i -E '^[[:space:]]*(HIDKBD|HIDMOUSE)[[:space:]]*=' "$INI" || true
    echo "HIDKBD=$KBD"
    echo "HIDMOUSE=$MOUSE"; } > "$tmp"
  mv "$tmp" "$INI"
  echo "gadget on $UDC: keyboard $KBD, mouse $MOUSE; written to $INI"
fi
