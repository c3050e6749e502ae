#!/usr/bin/env bash
# What scanning reads of the rest of the device, on the default image: the user keys' own
# definitions (an empty user key is passed over; a user key chosen posts its code and lights
# its lamp), the system lock's locked buttons, icon prediction's marks (Predictive Selection
# offers only keys that continue the sequence), the switch jacks' board line, the on-screen
# keyboard (its keys spoken with AudPrompts; a switch presses its GOTO HOME key), the
# prompts of icon keys without contents (the message the sequence would give, else the
# category stored for it). The activity row's hooks are in scan_hooks_activity.sh.
. "$(dirname "$0")/lib.bash"

# A fresh root started once; its first user area's settings get the sed expressions given.
root_with() {
  local r
  r=$(new_root "$1") || exit 1
  shift
  printf 'idle\nquit\n' > "$WORK/first.txt"
  "$TOLVERN" --root "$r" --script "$WORK/first.txt" 2>/dev/null || fail "first start: status $?"
  local expr
  for expr in "$@"; do sed -i -e "$expr" "$r/Storage Card/VOC/SETTINGS.1"; done
  echo "$r"
}
# User key 2 types a letter: its default, SETUP-KEY, waits for a key to set up.
udk2_letter='0,/^Udk2=A465\r$/s//Udk2=61\r/'
one_switch=('0,/^SelTech=0\r$/s//SelTech=1\r/' '0,/^AutoRestart=1\r$/s//AutoRestart=0\r/')
run() {   # run ROOT NAME SCRIPT-TEXT: the trace is $WORK/NAME.trace
  printf "$3" > "$WORK/$2.txt"
  "$TOLVERN" --root "$1" --script "$WORK/$2.txt" --trace "$WORK/$2.trace" 2>/dev/null || fail "$2: status $?"
}
lines() { grep -a -E "$1" "$WORK/$2.trace" | tr '\n' '|'; }
# Prints "lit" when a "board latch A" line read on stdin has both bits 0xC0 (user key 2's lamps).
lamps_lit() {
  local _ _ _ v
  while read -r _ _ _ v; do (( (v & 0xC0) == 0xC0 )) && { echo lit; return; }; done
}

# User keys first in the scan order, Predictive Selection on, user key 1 without a definition:
# the user keys' element, then (chosen) user key 2 at once, lamps 11 and 12 (latch A 0xC0) on;
# chosen, it posts 233 and its release.
root=$(root_with 1 "${one_switch[@]}" '0,/^ScanOrder=KWTL\r$/s//ScanOrder=LKWT\r/' \
  '0,/^PredSel=0\r$/s//PredSel=1\r/' '0,/^Udk1=[0-9A-F]*\r$/s//Udk1=\r/' "$udk2_letter") || exit 1
run "$root" udk 'idle\nswitch 0 down\nwait 100\nswitch 0 up\nwait 300\nswitch 0 down\nwait 100\nswitch 0 up\nwait 300\nswitch 0 down\nwait 100\nswitch 0 up\nwait 1500\nidle\nquit\n'
got=$(lines '^(led [0-9]|input)' udk)
[ "$got" = 'led 0 0 0 0 0|led 5 0 0 0 0|led 12 0 1 0 0|led 0 0 0 0 0|input 0x00E9|input 0x80E9|' ] || fail "user keys: $got"
lamp=$(sed -n '/^led 12 0 1 0 0$/,/^input 0x00E9$/p' "$WORK/udk.trace" | grep '^board latch A ' | lamps_lit)
[ "$lamp" = lit ] || fail "user key 2's lamps are not lit while it is offered"

# Under the system lock on the variant board, a button of LockedKeys posts nothing and lights
# nothing; the same button left out of LockedKeys is posted.
for locked in 704 576; do
  root=$(root_with "lock$locked" "$udk2_letter") || exit 1
  printf '\n[HKEY_LOCAL_MACHINE\\Drivers\\Display\\SMIVGX]\n' >> "$root/registry.txt"
  sed -i -e 's/^SystemLock=0\r$/SystemLock=1\r/' -e "s/^LockedKeys=704\r$/LockedKeys=$locked\r/" \
    "$root/Storage Card/VOC/TL.INI"
  run "$root" "lock$locked" 'idle\nswitch 8 down\nwait 300\nswitch 8 up\nwait 300\nidle\nquit\n'
  got=$(lines '^input' "lock$locked")
  lamps=$(grep -a '^board latch A ' "$WORK/lock$locked.trace" | lamps_lit)
  if [ "$locked" = 704 ]; then
    [ -z "$got$lamps" ] || fail "a locked user key 2: $got $lamps"
  else
    [ "$got" = 'input 0x00E9|input 0x80E9|' ] && [ "$lamps" = lit ] || fail "an unlocked user key 2: $got $lamps"
  fi
done

# Predictive Selection after the icon "talk": row 3 offers only its key that continues the
# sequence (3, 5), before and after the wrap.
root=$(root_with 2 "${one_switch[@]}" '0,/^PredSel=0\r$/s//PredSel=1\r/') || exit 1
run "$root" pred 'idle\ntap 130 280\nwait 500\nidle\nswitch 0 down\nwait 100\nswitch 0 up\nwait 3300\nswitch 0 down\nwait 100\nswitch 0 up\nwait 1500\nidle\nquit\n'
got=$(lines '^led [1-9]' pred)
[ "$got" = 'led 1 0 0 1 9|led 1 1 0 1 9|led 1 2 0 1 9|led 1 3 0 1 9|led 8 3 5 1 1|led 8 3 5 1 1|' ] || fail "prediction: $got"

# The switch jacks' board line (0x01): set for one-switch scanning, left clear for the joystick.
for tech in 1 4; do
  root=$(root_with "bus$tech" "0,/^SelTech=0\r$/s//SelTech=$tech\r/") || exit 1
  run "$root" "bus$tech" 'idle\nquit\n'
  last=$(sed -n '/^scan start /,$p' "$WORK/bus$tech.trace" | grep -a '^board lines ' | tail -1)
  last=${last##* }
  if [ "$tech" = 1 ]; then (( ${last:-0} & 1 )) || fail "one switch: the line is not set ($last)"
  else (( (${last:-0} & 1) == 0 )) || fail "joystick: the line is set ($last)"; fi
done

# The on-screen keyboard (page mode on the spelling page): with AudPrompts a first touch speaks
# the key (a letter, a named character, a function key's name); with one switch a press takes
# the keyboard's GOTO HOME key (index 72) as press and release.
root=$(root_with 3 's/^SpCom=[0-9]*\r$/SpCom=0\r/' '0,/^AudPrompts=0\r$/s//AudPrompts=1\r/') || exit 1
run "$root" osk 'idle\ntap 64 372\nwait 2000\ntap 736 437\nwait 2000\ntap 616 567\nwait 2000\nquit\n'
got=$(lines '^prompt "' osk)
[ "$got" = 'prompt "q"|prompt "semicolon "|prompt "GOTO HOME"|' ] || fail "keyboard prompts: $got"
root=$(root_with 4 's/^SpCom=[0-9]*\r$/SpCom=0\r/' "${one_switch[@]}") || exit 1
run "$root" oskswitch 'idle\nswitch 0 down\nwait 100\nswitch 0 up\nwait 300\nidle\nquit\n'
got=$(lines '^input' oskswitch)
[ "$got" = 'input 0x0048|input 0x8048|' ] || fail "a switch on the keyboard: $got"
grep -q '^stub QwertySwitchKey' "$WORK/oskswitch.trace" && fail "the keyboard's switch key is still a placeholder"

# Icon keys without contents, touched with AudPrompts: after "talk", the key "I" speaks the
# message of the sequence it would complete; after "I", the key "yes" speaks the category
# stored for the two icons (no message ends there).
for case in '130 280:40 280:I want to say something. ' '40 280:392 280:yes'; do
  IFS=: read -r first second want <<< "$case"
  root=$(root_with "seq${first%% *}" '0,/^AudPrompts=0\r$/s//AudPrompts=1\r/') || exit 1
  run "$root" seq "idle\ntap $first\nwait 2000\ntap $first\nwait 2000\ntap $second\nwait 3000\nquit\n"
  got=$(grep -a '^prompt "' "$WORK/seq.trace" | tail -1)
  [ "$got" = "prompt \"$want\"" ] || fail "after the key at $first, the key at $second: $got"
done
echo "scan_hooks: ok"
