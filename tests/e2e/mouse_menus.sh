#!/usr/bin/env bash
# The mouse-action menus, opened from Store mode's tool picker on the default image (user key 1
# holds STORE-CORE; the message's text entry, INSERT TOOL, the picker's third page): each
# returns the table row of the key chosen ("Ndg Left" movement 30, "MENU 1" setting 14, the
# seventh button key "Right Click" 6), Cancel -1; continuous movement keeps its speed within 1
# to 10 and returns the direction with it.
. "$(dirname "$0")/lib.bash"

base=$(new_root) || exit 1
printf 'idle\nquit\n' > "$WORK/first.txt"
"$TOLVERN" --root "$base" --script "$WORK/first.txt" 2>/dev/null || fail "first start: status $?"
sed -i -e 's/^Udk1=[0-9A-F]*\r$/Udk1=A472\r/' "$base/Storage Card/VOC/SETTINGS.1"
# open ROW COLUMN: the picker's tool at that key, from the Store menu of "talk" "hello".
open() {
  echo idle; echo key F9; echo idle
  tap 1 0; echo idle; tap 1 1; echo idle; tap 1 2; echo idle
  echo "tap 660 100"; echo idle; echo "tap 133 280"; echo idle; echo "tap 181 562"; echo idle
  tap 4 7; echo idle; tap 4 7; echo idle
  tap "$1" "$2"; echo idle
}
# case NAME TOOL-ROW TOOL-COLUMN then the menu's presses (row column pairs); the trace line wanted.
check() {
  local name=$1 row=$2 column=$3 want=$4
  shift 4
  rm -rf "$WORK/r"; cp -r "$base" "$WORK/r"
  { open "$row" "$column"; while [ $# -gt 0 ]; do tap "$1" "$2"; echo idle; shift 2; done; echo quit; } > "$WORK/$name.txt"
  "$TOLVERN" --root "$WORK/r" --script "$WORK/$name.txt" --trace "$WORK/$name.trace" 2>/dev/null || fail "$name: status $?"
  got=$(grep -a '^mouse menu ' "$WORK/$name.trace" | tr '\n' '|')
  [ "$got" = "$want|" ] || fail "$name: $got"
}
check move 1 1 'mouse menu choice 30' 2 6
check set 1 2 'mouse menu choice 14' 0 4
check button 0 8 'mouse menu choice 6' 0 6
check cancel 1 1 'mouse menu choice -1' 4 8
# The speed: lowered at 1 it stays 1; raised twelve times it stops at 10; then "Dn Rt".
check go 1 0 'mouse menu direction 3 speed 10' 0 3 $(for i in $(seq 12); do echo 0 5; done) 4 5
check gocancel 1 0 'mouse menu direction -1 speed 1' 0 3 4 8
echo "mouse_menus: ok"
