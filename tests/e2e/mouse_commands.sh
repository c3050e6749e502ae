#!/usr/bin/env bash
# Mouse emulation from keys on the default image, on the serial route (OutMethod 0, Output on):
# user key 1 holds MOUSE-MOVE row 6 ("Rt Dn Rt"), user key 2 MOUSE-MOVE with a stored argument
# past the table, user key 3 MOUSE-SET "MENU 3". The move goes out as ESC ",move,+74,+31."; the
# bad argument gives the error buzz and sends nothing; MENU 3 needs the computer's screen size:
# without it the buzz and the calibration notice, with OutInternal on the PC menu-bar macro; a pty
# peer on "COM3:" reads exactly the move, a right click (user key 2 then holds MOUSE-BUTTON 7)
# and the macro.
# On USB, continuous movement becomes repeated HID mouse reports until a move stops it.
. "$(dirname "$0")/lib.bash"

root=$(new_root) || exit 1
printf 'idle\nquit\n' > "$WORK/first.txt"
"$TOLVERN" --root "$root" --script "$WORK/first.txt" 2>/dev/null || fail "first start: status $?"
settings="$root/Storage Card/VOC/SETTINGS.1"
sed -i -e '0,/^Udk1=[0-9A-F]*\r$/s//Udk1=A5AA06\r/' -e '0,/^Udk2=[0-9A-F]*\r$/s//Udk2=A5AA40\r/' \
  -e '0,/^Udk3=[0-9A-F]*\r$/s//Udk3=A5AB11\r/' -e '0,/^OutMethod=[0-9]*\r$/s//OutMethod=0\r/' \
  -e '0,/^Output=0\r$/s//Output=1\r/' "$settings"
grep -q $'^Udk3=A5AB11\r$' "$settings" || fail "no user key settings to change"
press() { printf 'switch %s down\nwait 100\nswitch %s up\nwait 200\nidle\n' "$1" "$1"; }
{ echo idle; press 7; press 8; press 9; echo quit; } > "$WORK/keys.txt"
"$TOLVERN" --root "$root" --script "$WORK/keys.txt" --trace "$WORK/keys.trace" 2>/dev/null || fail "keys: status $?"
# What each user key did: the strings sent, the buzz, the notice.
did() {
  sed -n "/^input 0x00$1\$/,/^input 0x80$1\$/p" "$WORK/$2.trace" |
    grep -a -E '^(mouse send|serial send|tone rasp|menu open 1049)' | tr '\n' '|'
}
got=$(did E8 keys)
[ "$got" = 'mouse send "\x1B,move,+74,+31."|serial send 15 bytes result 1|' ] || fail "MOUSE-MOVE 6: $got"
got=$(did E9 keys)
[ "$got" = 'tone rasp|' ] || fail "MOUSE-MOVE past the table: $got"
got=$(sed -n '/^input 0x00EA$/,$p' "$WORK/keys.trace" | grep -a -E '^(mouse send|tone rasp|menu open 1049)' | tr '\n' '|')
[ "$got" = 'tone rasp|menu open 1049 "" items 1|' ] || fail "MENU 3 without a screen size: $got"

sed -i -e '0,/^OutInternal=0\r$/s//OutInternal=1\r/' "$settings"
{ echo idle; press 9; echo quit; } > "$WORK/menu.txt"
"$TOLVERN" --root "$root" --script "$WORK/menu.txt" --trace "$WORK/menu.trace" 2>/dev/null || fail "menu: status $?"
got=$(did EA menu)
[ "$got" = 'mouse send "\x1Besc.\x1Besc.\x1Balt.\x1Bup.\x1Bright.\x1Bright."|serial send 33 bytes result 1|' ] ||
  fail "MENU 3 with OutInternal: $got"
# What the computer on "COM3:" reads (a pty peer), with user keys holding MOUSE-MOVE row 6,
# MOUSE-BUTTON 7 (right click) and MENU 3 (OutInternal on): exactly the three strings.
sed -i -e '0,/^Udk2=[0-9A-F]*\r$/s//Udk2=A5AC07\r/' "$settings"
grep -q $'^Udk2=A5AC07\r$' "$settings" || fail "user key 2 not set"
{ echo idle; press 7; press 8; press 9; echo quit; } > "$WORK/peer.txt"
start_serial_peer "$root" "$WORK/peer.got"
"$TOLVERN" --root "$root" --script "$WORK/peer.txt" --trace "$WORK/peer.trace" 2>/dev/null || fail "peer: status $?"
wait "$SERIAL_PEER" || fail "the serial peer failed"
want=$(printf '\033,move,+74,+31.\033,click,right.\033esc.\033esc.\033alt.\033up.\033right.\033right.' | od -An -c)
[ "$(od -An -c "$WORK/peer.got")" = "$want" ] || fail "the computer on COM3 read:
$(od -An -c "$WORK/peer.got")"

# USB (OutMethod 1): MOUSE-GO "Dn Rt" at speed 4 repeats (4, 4) mouse reports until MOUSE-MOVE
# stops it and moves (74, 31); no step follows the stop. The report file ends with that move.
root=$(new_root usb) || exit 1
"$TOLVERN" --root "$root" --script "$WORK/first.txt" 2>/dev/null || fail "first start: status $?"
settings="$root/Storage Card/VOC/SETTINGS.1"
sed -i -e '0,/^Udk1=[0-9A-F]*\r$/s//Udk1=A6BD0404\r/' -e '0,/^Udk2=[0-9A-F]*\r$/s//Udk2=A5AA06\r/' \
  -e '0,/^OutMethod=[0-9]*\r$/s//OutMethod=1\r/' -e '0,/^Output=0\r$/s//Output=1\r/' "$settings"
{ echo idle; press 7; echo 'wait 300'; press 8; echo 'wait 500'; echo quit; } > "$WORK/usb.txt"
"$TOLVERN" --root "$root" --script "$WORK/usb.txt" --trace "$WORK/usb.trace" 2>/dev/null || fail "usb: status $?"
reports=$(grep -a '^hid mouse ' "$WORK/usb.trace" | sed 's/^hid mouse //' | uniq | tr '\n' '|')
steps=$(grep -a -c '^hid mouse 0x00 4 4 0$' "$WORK/usb.trace")
[ "$steps" -ge 3 ] && [ "$reports" = '0x00 4 4 0|0x00 74 31 0|' ] ||
  fail "USB continuous movement then a move: $reports ($steps steps)"
tail3=$(tail -c 3 "$root/hidmouse.bin" | od -An -tx1 | tr -d ' \n')
[ "$tail3" = 004a1f ] || fail "the last mouse report: $tail3"
echo "mouse_commands: ok"
