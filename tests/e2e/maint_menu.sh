#!/usr/bin/env bash
# The maintenance menu and the hidden debugging menu, opened by user keys holding their
# function codes (F1 MAINT-MENU; F2 SHIFT, CTRL, TRANSFER-MEMORY-MENU; F3 TRANSFER-MEMORY-MENU
# alone). Under the system lock Erase All Vocabulary shows the lock notice, asks nothing and
# erases nothing; with the override file on the USB disk it asks, No keeps the vocabulary and
# Yes erases it and puts the default Word Lists back. The lock menu's OFF and OK write
# SystemLock=0 to TL.INI; Create System Lock Override writes the file onto the USB disk, and
# without the disk one key ends its wait. The debugging menu's exit word ends the program.
. "$(dirname "$0")/lib.bash"
[ -x "$VOCDB" ] || fail "no vocdb beside $TOLVERN"

base=$(new_root base) || exit 1
printf 'idle\nquit\n' > "$WORK/first.txt"
"$TOLVERN" --root "$base" --script "$WORK/first.txt" 2>/dev/null || fail "first start: status $?"
voc="$base/Storage Card/VOC"
sed -i -e 's/^Udk1=[0-9A-F]*\r$/Udk1=A415\r/' -e 's/^Udk2=[0-9A-F]*\r$/Udk2=A482A483A40E\r/' \
  -e 's/^Udk3=[0-9A-F]*\r$/Udk3=A40E\r/' "$voc/SETTINGS.1"
# No key is locked by the system lock, so the user keys open the menus under it too.
sed -i -e 's/^LockedKeys=[0-9]*\r$/LockedKeys=0\r/' "$voc/TL.INI"
"$VOCDB" --root "$base" put seq 7,12 "hello maintenance" > /dev/null || fail "vocdb put"

# The centre of the menu key at ROW COLUMN.
tap() { echo "tap $((88 * $2 + 49)) $((91 * $1 + 191))"; }
# run NAME [PREPARE]: a copy of the base root (made ready by PREPARE when given) runs the script
# $WORK/NAME.txt; its trace is $WORK/NAME.trace and the root $WORK/NAME.
run() {
  local name=$1
  rm -rf "$WORK/$name"
  cp -r "$base" "$WORK/$name"
  [ -n "${2:-}" ] && "$2" "$WORK/$name"
  timeout 60 "$TOLVERN" --root "$WORK/$name" --script "$WORK/$name.txt" --trace "$WORK/$name.trace" 2>/dev/null ||
    fail "$name: exit status $?"
  ! grep -aq '^assert ' "$WORK/$name.trace" || fail "$name: $(grep -a '^assert ' "$WORK/$name.trace")"
}
# TL.INI's member of a root, read as an INI file.
global() {
  python3 - "$1/Storage Card/VOC/TL.INI" "$2" <<'PY'
import configparser, sys
ini = configparser.ConfigParser(interpolation=None)
ini.optionxform = str
ini.read(sys.argv[1], encoding="latin-1")
print(ini.get("Globals", sys.argv[2], fallback="missing"))
PY
}
locked() { sed -i -e 's/^SystemLock=[0-9]*\r$/SystemLock=1\r/' "$1/Storage Card/VOC/TL.INI"; }
override() {
  locked "$1"
  mkdir -p "$1/USB Storage"
  : > "$1/USB Storage/SystemLockOverride.txt"
}
has_record() { "$VOCDB" --root "$1" get seq 7,12 2>/dev/null | grep -q 'message=68656C6C6F206D61696E74656E616E6365$'; }
opened() { grep -aq "^menu open $2 \"$3\"" "$WORK/$1.trace" || fail "$1: \"$3\" did not open: $(grep -a '^menu open' "$WORK/$1.trace")"; }

# ---- locked: the notice, nothing asked, nothing erased.
{ echo idle; echo key F1; echo idle; tap 4 0; echo "wait 5000"; echo idle; tap 4 7; echo idle; echo quit; } > "$WORK/locked.txt"
run locked locked
opened locked 1041 "MAINTENANCE MENU"
grep -aq '^lock notice$' "$WORK/locked.trace" || fail "locked: no lock notice"
grep -aq '^menu progress open "System lock is turned on!' "$WORK/locked.trace" || fail "locked: the notice's panel"
grep -aq '^msgbox ' "$WORK/locked.trace" && fail "locked: a box asked: $(grep -a '^msgbox ' "$WORK/locked.trace")"
grep -aq '^maint erase' "$WORK/locked.trace" && fail "locked: erased"
has_record "$WORK/locked" || fail "locked: the vocabulary is gone"

# ---- the override file: the question; No keeps everything.
{ echo idle; echo key F1; echo idle; echo "answer 0"; tap 4 0; echo idle; tap 4 7; echo idle; echo quit; } > "$WORK/asked.txt"
run asked override
grep -aq '^msgbox "Are you sure you want to erase everything?" answer 0$' "$WORK/asked.trace" ||
  fail "asked: $(grep -aE '^(msgbox|lock) ' "$WORK/asked.trace")"
grep -aq '^lock notice$' "$WORK/asked.trace" && fail "asked: locked with the override file"
has_record "$WORK/asked" || fail "asked: No erased the vocabulary"

# ---- Yes: the vocabulary goes, the teacher's list goes and the default lists come back.
with_lists() {
  override "$1"
  sed -i -e 's/^DataLogging=[0-9]*\r$/DataLogging=1\r/' "$1/Storage Card/VOC/TL.INI"
  mkdir -p "$1/Storage Card/WordLists"
  printf 'dog\r\n' > "$1/Storage Card/WordLists/Teacher.txt"
  printf 'mine\r\n' > "$1/Storage Card/WordLists/core.txt"
}
{ echo idle; echo key F1; echo idle; echo "answer 6"; tap 4 0; echo idle; tap 4 8; echo idle; echo quit; } > "$WORK/erased.txt"
run erased with_lists
grep -aq '^maint erase all vocabulary$' "$WORK/erased.trace" || fail "erased: no erase"
has_record "$WORK/erased" && fail "erased: the record is still there"
lists="$WORK/erased/Storage Card/WordLists"
[ ! -e "$lists/Teacher.txt" ] || fail "erased: the teacher's list is left"
cmp -s "$lists/core.txt" "$WORK/erased/Storage Card/VOC/DEFAULT/WordLists/core.txt" || fail "erased: core.txt is not the default"
[ "$(global "$WORK/erased" DataLogging)" = 0 ] || fail "erased: data logging is on"

# ---- Reset to Factory Defaults: the device-wide settings back to their defaults, the vocabulary
# erased, the maintenance menu ended; one "Please Wait..." panel the whole time, and a second
# press of the key resets nothing more.
changed() {
  override "$1"
  sed -i -e 's/^MicGain=[0-9]*\r$/MicGain=3\r/' "$1/Storage Card/VOC/TL.INI"
}
{ echo idle; echo key F1; echo idle; echo "answer 6"; tap 3 3; tap 3 3; echo idle; echo quit; } > "$WORK/reset.txt"
run reset changed
grep -aq '^msgbox "Are you sure you want to erase everything?" answer 6$' "$WORK/reset.trace" || fail "reset: not asked"
[ "$(grep -ac '^maint reset to factory defaults$' "$WORK/reset.trace")" = 1 ] || fail "reset: not reset once"
[ "$(grep -ac '^menu progress open ' "$WORK/reset.trace")" = 1 ] ||
  fail "reset: panels: $(grep -a '^menu progress open ' "$WORK/reset.trace" | tr '\n' ' ')"
grep -aq '^menu progress open "Please Wait..." cancel 0 mode 0$' "$WORK/reset.trace" || fail "reset: no Please Wait panel"
grep -aq '^menu close 1041 ' "$WORK/reset.trace" || fail "reset: the maintenance menu did not end"
has_record "$WORK/reset" && fail "reset: the record is still there"
for kv in MicGain=10 SystemLock=0 LockedKeys=704; do
  [ "$(global "$WORK/reset" "${kv%%=*}")" = "${kv#*=}" ] || fail "reset: ${kv%%=*} is $(global "$WORK/reset" "${kv%%=*}")"
done

# ---- the lock menu: OFF and OK write SystemLock=0.
{ echo idle; echo key F1; echo idle; tap 0 0; echo idle; tap 0 0; echo idle; tap 4 8; echo idle; tap 4 8; echo idle
  echo quit; } > "$WORK/unlock.txt"
run unlock locked
opened unlock 0 "SYSTEM LOCK MENU"
grep -aq '^menu open 0 "SYSTEM LOCK MENU" items 11$' "$WORK/unlock.trace" || fail "unlock: not 11 items"
[ "$(global "$WORK/unlock" SystemLock)" = 0 ] || fail "unlock: SystemLock is $(global "$WORK/unlock" SystemLock)"

# ---- Create System Lock Override: the file onto the USB disk, and its confirmation.
usb() { mkdir -p "$1/USB Storage"; }
{ echo idle; echo key F1; echo idle; tap 0 0; echo idle; echo "answer 1"; tap 3 0; echo idle; tap 4 7; echo idle
  tap 4 7; echo idle; echo quit; } > "$WORK/create.txt"
run create usb
[ -f "$WORK/create/USB Storage/SystemLockOverride.txt" ] || fail "create: no override file"
grep -aq '^msgbox "System Lock Override successfully created on USB Disk." answer 1$' "$WORK/create.trace" ||
  fail "create: $(grep -a '^msgbox' "$WORK/create.trace")"

# ---- without the USB disk the panel waits until a key; then the menus go on as before.
{ echo idle; echo key F1; echo idle; tap 0 0; echo idle; tap 3 0; echo "wait 3000"; echo key Escape
  echo idle; tap 4 7; echo idle; tap 4 7; echo idle; echo quit; } > "$WORK/nodisk.txt"
run nodisk
grep -aq '^menu progress open "Please insert the USB Disk' "$WORK/nodisk.trace" || fail "nodisk: no panel"
grep -aq '^lock override wait ended$' "$WORK/nodisk.trace" || fail "nodisk: the wait did not end"
[ ! -e "$WORK/nodisk/USB Storage" ] || fail "nodisk: a USB disk appeared"
grep -aq '^menu close 1041 result 2$' "$WORK/nodisk.trace" || fail "nodisk: the maintenance menu did not close by Cancel"

# ---- without Shift and Ctrl the transfer menu opens; with them the debugging menu, whose
# exit word ends the program with status 0 (the script's quit is never reached).
{ echo idle; echo key F3; echo idle; echo key Escape; echo idle; echo key F2; echo idle; tap 0 6; echo idle
  echo "type kvoj"; echo key Return; echo idle; echo "wait 1000"; echo idle; echo quit; } > "$WORK/debug.txt"
run debug
opened debug 0 "TRANSFER MEMORY MENU"
opened debug 0 "DEBUGGING MENU"
grep -aq '^entry prompt "Password?"$' "$WORK/debug.trace" || fail "debug: no password entry"
grep -aq '^power off exit=1 ' "$WORK/debug.trace" || fail "debug: the exit word did not end the program"
[ "$(grep -ac '^menu open 0 "DEBUGGING MENU"' "$WORK/debug.trace")" = 1 ] || fail "debug: opened twice"
# ---- SHIFT, CTRL, MAINT-MENU: the SQP menu; Resize Pages shrinks every page from 4 on to 15
# locations (3 x 5, Locations 3) after asking with 15; the toolbox page (3) stays as it is.
sqp_key() { sed -i -e 's/^Udk3=[0-9A-F]*\r$/Udk3=A482A483A415\r/' "$1/Storage Card/VOC/SETTINGS.1"; }
{ echo idle; echo key F3; echo idle; tap 0 3; echo idle; tap 0 6; echo idle; tap 1 0; echo idle
  tap 1 3; echo idle; echo "answer 6"; tap 4 8; echo idle; tap 4 8; echo idle; tap 4 8; echo idle; echo quit
} > "$WORK/shrink.txt"
run shrink sqp_key
opened shrink 0 "SQPs Menu"
grep -aq '^msgbox "Do you want to shrink ALL pages to 15 locations?" answer 6$' "$WORK/shrink.trace" ||
  fail "shrink: $(grep -a '^msgbox' "$WORK/shrink.trace")"
grep -aq '^overlay page 4 from 1 to 3$' "$WORK/shrink.trace" || fail "shrink: page 4 was not shrunk"
grep -aq '^overlay page 3 ' "$WORK/shrink.trace" && fail "shrink: the toolbox page was resized"
"$VOCDB" --root "$WORK/shrink" get page x:400400 | grep -q 'message=03$' || fail "shrink: page 4's header"
echo "maint_menu: ok"
