#!/usr/bin/env bash
# A device whose TL.INI has SystemLock=1 and an unlock password: the Tools button (F9) gives
# nothing when tapped or held too briefly; held for 5 seconds it asks the password, and only
# the right one opens the toolbox. The override file on a USB disk lifts the lock. A device
# that went down while the password was asked (the flag file is left) starts unlocked, with
# the lock settings cleared in TL.INI.
. "$(dirname "$0")/lib.bash"
root=$(new_root)
tl="$root/Storage Card/VOC/TL.INI"
printf 'idle\nquit\n' > "$WORK/first.txt"
"$TOLVERN" --root "$root" --script "$WORK/first.txt" 2>/dev/null || fail "first start: exit status $?"
[ -f "$tl" ] || fail "no TL.INI after the first start"
# Sets members of TL.INI: NAME=VALUE ...
set_globals() {
  local sed_args=()
  for kv in "$@"; do sed_args+=(-e "s/^${kv%%=*}=[^\r]*\r\$/${kv}\r/"); done
  sed -i "${sed_args[@]}" "$tl"
}
set_globals SystemLock=1 UseSysLockPW=1 SysLockPassword=open5
# The default image has no toolbox page yet (its vocabulary is not built): the report of the
# missing page that GOTO-TOOLBOX meets is switched off.
: > "$root/Storage Card/VOC/REPORTING.OFF"

# Tap, a hold of 2 s, a hold of 5 s with a wrong password (its notice closed with Return),
# then a hold with the right one.
cat > "$WORK/s.txt" <<'S'
idle
key F9
idle
keydown F9
wait 2000
keyup F9
idle
keydown F9
wait 5100
keyup F9
idle
type wrong
key Return
idle
key Return
idle
keydown F9
wait 5100
type open5
key Return
keyup F9
idle
quit
S
"$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/t.txt" 2>/dev/null || fail "exit status $?"
got=$(grep -E '^(input 0x00D0|dispatch|lock|entry|msgbox)' "$WORK/t.txt")
want='lock hold
lock released
lock hold
lock released
lock hold
entry prompt "Enter System Lock Password, then select OK"
entry ok
lock wrong password
msgbox "Wrong password!" answer 1
lock hold
entry prompt "Enter System Lock Password, then select OK"
entry ok
lock open
input 0x00D0
dispatch function 149 "GOTO-TOOLBOX"'
[ "$got" = "$want" ] || fail "locked Tools button in the trace:
$got"
[ ! -e "$root/Storage Card/slp.flg" ] || fail "the flag file outlived the password entry"

# The override file lifts the lock: a tap opens the soft key pad, a second one chooses its
# Tools key, and the toolbox opens.
mkdir -p "$root/USB Storage"
: > "$root/USB Storage/SystemLockOverride.txt"
printf 'idle\nkey F9\nidle\nkey F9\nidle\nquit\n' > "$WORK/tap.txt"
"$TOLVERN" --root "$root" --script "$WORK/tap.txt" --trace "$WORK/t2.txt" 2>/dev/null || fail "exit status $?"
grep -q '^dispatch function 149' "$WORK/t2.txt" || fail "the override file did not lift the lock"
grep -q '^lock ' "$WORK/t2.txt" && fail "locked with the override file present"
rm -r "$root/USB Storage"

# The flag file left by a device that went down during the entry: the lock is cleared.
: > "$root/Storage Card/slp.flg"
"$TOLVERN" --root "$root" --script "$WORK/tap.txt" --trace "$WORK/t3.txt" 2>/dev/null || fail "exit status $?"
[ ! -e "$root/Storage Card/slp.flg" ] || fail "the flag file was not deleted at start-up"
for kv in SystemLock=0 UseSysLockPW=0 SysLockPassword=; do
  grep -q "^${kv}"$'\r'"\$" "$tl" || fail "TL.INI after the recovery lacks $kv"
done
grep -q '^dispatch function 149' "$WORK/t3.txt" || fail "still locked after the recovery"
echo "ok"
