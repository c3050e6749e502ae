#!/usr/bin/env bash
# Create System Lock Override without a USB disk, reached from the start screen (F9 F9, the
# toolbox's MAINT-MENU key, System Lock Settings, Create System Lock Override): the yellow
# panel asking for the disk waits for input as a menu does. The program comes to rest under it;
# a tap on its Cancel button, a switch of a switch user (one-switch scanning) and the window's
# close request each end the wait; a disk inserted during the wait takes the file and the
# confirmation follows.
. "$(dirname "$0")/lib.bash"

maint=$(toolbox_key MAINT-MENU)
[ -n "$maint" ] || fail "no toolbox key MAINT-MENU"
base=$(new_root base) || exit 1
printf 'idle\nquit\n' > "$WORK/first.txt"
"$TOLVERN" --root "$base" --script "$WORK/first.txt" 2>/dev/null || fail "first start: status $?"

# The presses from the start screen to the panel.
to_panel() {
  echo idle; echo key F9; echo idle; echo key F9; echo idle
  tap $maint; echo idle
  tap 0 0; echo idle
  tap 3 0
}
# fresh NAME: a copy of the base root as $WORK/NAME.
fresh() { rm -rf "$WORK/$1"; cp -r "$base" "$WORK/$1"; }
# The panel's colour at a point inside it, away from its text and button.
panel_pixel() { pixels "$1" 240 300 240 300; }
ended() { grep -aq '^lock override wait ended$' "$WORK/$1.trace" || fail "$1: the wait did not end"; }
no_disk() {
  [ ! -e "$WORK/$1/USB Storage" ] || fail "$1: a USB disk appeared"
  ! grep -aq '^assert ' "$WORK/$1.trace" || fail "$1: $(grep -a '^assert ' "$WORK/$1.trace")"
}

# ---- at rest under the panel; its Cancel button ends the wait and the menus go on.
fresh cancel
{ to_panel; echo "idle 20000"; echo "screenshot $WORK/panel.png"; echo "tap 397 280"; echo "idle 20000"
  echo "screenshot $WORK/cancelled.png"; tap 4 7; echo idle; tap 4 7; echo idle; echo quit; } > "$WORK/cancel.txt"
run_bounded cancel "$WORK/cancel" "the program stopped answering under the panel"
grep -aq '^menu progress open "Please insert the USB Disk' "$WORK/cancel.trace" || fail "cancel: no panel"
[ "$(panel_pixel "$WORK/panel.png")" = ffff00 ] || fail "cancel: the panel is not shown: $(panel_pixel "$WORK/panel.png")"
ended cancel
[ "$(panel_pixel "$WORK/cancelled.png")" != ffff00 ] || fail "cancel: the panel stayed"
grep -aq '^menu close 1041 result 2$' "$WORK/cancel.trace" || fail "cancel: the maintenance menu did not close by Cancel"
no_disk cancel

# ---- the window's close request during the wait: the program saves and ends.
fresh close
{ to_panel; echo "wait 3000"; echo quit; } > "$WORK/close.txt"
run_bounded close "$WORK/close" "the close request was not answered"
grep -aq '^power off exit=1 ' "$WORK/close.trace" || fail "close: the program did not power off in order"
no_disk close

# ---- a switch user: one-switch auto scanning over the screen; the first press starts the
# scan, the second takes row 1 when it is highlighted, the third its key in column 4, the
# place of the panel's Cancel button, whose press ends the wait.
fresh switch
settings="$WORK/switch/Storage Card/VOC/SETTINGS.1"
sed -i -e '0,/^SelTech=0\r$/s//SelTech=1\r/' -e '0,/^AutoRestart=1\r$/s//AutoRestart=0\r/' "$settings"
grep -q $'^SelTech=1\r$' "$settings" || fail "switch: no SelTech setting to change"
press() { echo "switch 0 down"; echo "wait 200"; echo "switch 0 up"; echo "wait 100"; }
{ to_panel; echo "wait 3000"; press; echo "until 20000 led frame 1 232 794 93"; press
  echo "until 20000 led frame 353 232 90 93"; press; echo "wait 1000"; echo quit; } > "$WORK/switch.txt"
run_bounded switch "$WORK/switch" "the switch did not reach the panel"
grep -aq '^scan start one-switch$' "$WORK/switch.trace" || fail "switch: no one-switch scan"
ended switch
no_disk switch

# ---- the disk inserted during the wait: the file is written and confirmed. The program is
# driven line by line so that the disk appears while the panel waits.
fresh insert
exec 3> >(timeout 60 "$TOLVERN" --root "$WORK/insert" --script - --trace "$WORK/insert.trace" 2>"$WORK/insert.err"
          echo $? > "$WORK/insert.status")
lines=0
send() {
  echo "$1" >&3
  lines=$((lines + 1))
  for _ in $(seq 600); do
    grep -aq "^script done $lines$" "$WORK/insert.trace" 2>/dev/null && return
    sleep 0.1
  done
  fail "insert: line $lines ($1) did not finish: $(tail -3 "$WORK/insert.trace" | tr '\n' '|')"
}
while read -r line; do send "$line"; done < <(to_panel; echo "idle 20000")
mkdir -p "$WORK/insert/USB Storage"
send "answer 1"
send "wait 1000"
send "idle 20000"
send quit
exec 3>&-
for _ in $(seq 600); do [ -s "$WORK/insert.status" ] && break; sleep 0.1; done
[ "$(cat "$WORK/insert.status")" = 0 ] || fail "insert: exit status $(cat "$WORK/insert.status"): $(cat "$WORK/insert.err")"
[ -f "$WORK/insert/USB Storage/SystemLockOverride.txt" ] || fail "insert: no override file"
grep -aq '^msgbox "System Lock Override successfully created on USB Disk." answer 1$' "$WORK/insert.trace" ||
  fail "insert: $(grep -a '^msgbox' "$WORK/insert.trace")"
grep -aq '^lock override wait ended$' "$WORK/insert.trace" && fail "insert: the wait was taken as ended by input"
echo "lock_override_wait: ok"
