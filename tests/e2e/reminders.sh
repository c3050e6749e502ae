#!/usr/bin/env bash
# Reminders end to end: a daily reminder at 08:00 fires in its minute with the yellow panel,
# Dismiss writes State=2, at 02:01 the next day it has moved to 08:00 pending again; a daily
# reminder at 01:00 dismissed the day before fires again at 01:00; a reminder 5 s ahead arms
# the wake alarm 12 s ahead when the device goes off on battery, and the alarm wakes it; a
# reminder added through the list's New Reminder key and its screens reaches "Reminders.ini",
# and the edit screen changes its time, refusing 13:00 in the 12-hour format. After Dismiss or
# Snooze the page under the panel is as it was (no pressed look of the panel's key is left on
# it), and a screen that a sub-screen ran over shows its own title line again.
. "$(dirname "$0")/lib.bash"

ini() {   # ini ROOT DAY HOUR STATE TYPE
  printf '[Reminder 1]\r\nId=7\r\nMonth=3\r\nDay=%s\r\nYear=2024\r\nHour=%s\r\nMinute=0\r\nRepeatType=%s\r\nRepeatInterval=1\r\nSound=1\r\nState=%s\r\nText=Take the tablets\r\n' \
    "$2" "$3" "$5" "$4" > "$1/Storage Card/VOC/Reminders.ini"
}
key() { tr -d '\r' < "$1/Storage Card/VOC/Reminders.ini" | grep -E "^$2=" | head -1; }

# 1. Fires at 08:00, not at 07:59; the panel; Dismiss.
root=$(new_root 1) || exit 1
ini "$root" 1 8 0 2
cat > "$WORK/s1.txt" <<EOS
idle
clock 2024-03-01 07:59
wait 30000
idle
screenshot $WORK/before.png
wait 31000
idle
screenshot $WORK/alert.png
tap 485 370
idle
screenshot $WORK/after.png
quit
EOS
"$TOLVERN" --root "$root" --script "$WORK/s1.txt" --trace "$WORK/t1.txt" 2>/dev/null || fail "1: status $?"
[ "$(grep -c '^reminder fire 7$' "$WORK/t1.txt")" = 1 ] || fail "1: fired $(grep -c '^reminder fire' "$WORK/t1.txt") times"
grep -qx 'reminder dismiss 7' "$WORK/t1.txt" || fail "1: not dismissed"
# The panel's corners are yellow, the text inside it is black.
[ "$(pixels "$WORK/alert.png" 195 145 195 145)" = ffff00 ] || fail "1: panel corner $(pixels "$WORK/alert.png" 195 145 195 145)"
[ "$(pixels "$WORK/alert.png" 604 434 604 434)" = ffff00 ] || fail "1: panel corner $(pixels "$WORK/alert.png" 604 434 604 434)"
[ "$(ink "$WORK/alert.png" 210 150 590 300)" -gt 200 ] || fail "1: no text on the panel"
[ "$(key "$root" State)" = State=2 ] || fail "1: $(key "$root" State)"
# The page under the panel comes back whole: the Dismiss key's pressed look, still shown
# while the pen is on it, leaves no dots or bars on the key under it.
[ "$(pixels "$WORK/after.png" 190 140 609 439)" = "$(pixels "$WORK/before.png" 190 140 609 439)" ] ||
  fail "1: the page under the panel differs after Dismiss"

# 1b. Snooze: the same, ten minutes later the reminder is due again.
root1b=$(new_root 1b) || exit 1
ini "$root1b" 1 8 0 0
cat > "$WORK/s1b.txt" <<EOS
idle
clock 2024-03-01 07:59
wait 30000
idle
screenshot $WORK/before.png
wait 31000
idle
tap 309 370
idle
screenshot $WORK/after.png
quit
EOS
"$TOLVERN" --root "$root1b" --script "$WORK/s1b.txt" --trace "$WORK/t1b.txt" 2>/dev/null || fail "1b: status $?"
grep -qx 'reminder snooze 7' "$WORK/t1b.txt" || fail "1b: not snoozed"
[ "$(key "$root1b" State)" = State=1 ] || fail "1b: $(key "$root1b" State)"
[ "$(pixels "$WORK/after.png" 190 140 609 439)" = "$(pixels "$WORK/before.png" 190 140 609 439)" ] ||
  fail "1b: the page under the panel differs after Snooze"

# 2. 02:01 the next day: moved to 08:00 of that day, pending.
cat > "$WORK/s2.txt" <<EOS
idle
clock 2024-03-02 02:01
wait 2000
idle
quit
EOS
"$TOLVERN" --root "$root" --script "$WORK/s2.txt" --trace "$WORK/t2.txt" 2>/dev/null || fail "2: status $?"
grep -qx 'reminder advance 7' "$WORK/t2.txt" || fail "2: not advanced"
[ "$(key "$root" Day) $(key "$root" Hour) $(key "$root" State)" = "Day=2 Hour=8 State=0" ] ||
  fail "2: $(key "$root" Day) $(key "$root" Hour) $(key "$root" State)"

# 3. A daily reminder at 01:00 dismissed on 1 March fires again at 01:00 on 2 March.
root=$(new_root 3) || exit 1
ini "$root" 1 1 2 2
cat > "$WORK/s3.txt" <<EOS
idle
clock 2024-03-02 00:59
wait 61000
idle
tap 485 370
idle
quit
EOS
"$TOLVERN" --root "$root" --script "$WORK/s3.txt" --trace "$WORK/t3.txt" 2>/dev/null || fail "3: status $?"
grep -qx 'reminder advance 7' "$WORK/t3.txt" || fail "3: not advanced"
grep -qx 'reminder fire 7' "$WORK/t3.txt" || fail "3: did not fire at 01:00"

# 4. Off on battery with the reminder 5 s ahead: the alarm 12 s ahead wakes the device.
root=$(new_root 4) || exit 1
ini "$root" 1 9 0 0
cat > "$WORK/s4.txt" <<EOS
idle
clock 2024-03-01 08:59
wait 55000
charger off
keydown F10
wait 100
keyup F10
wait 20000
idle
tap 485 370
idle
quit
EOS
"$TOLVERN" --root "$root" --script "$WORK/s4.txt" --trace "$WORK/t4.txt" 2>/dev/null || fail "4: status $?"
grep -qx 'reminder alarm 12' "$WORK/t4.txt" || fail "4: alarm: $(grep '^reminder' "$WORK/t4.txt")"
grep -qx 'power wake wake alarm' "$WORK/t4.txt" || fail "4: wake: $(grep '^power wake' "$WORK/t4.txt")"
grep -qx 'reminder fire 7' "$WORK/t4.txt" || fail "4: not fired after the wake"
# 5. New Reminder from the toolbox's reminder list: the title, 15 March (a Friday: row 2,
# column 7), 9:30 typed as 930, Daily every 3 days, the sound Glow; the list's OK saves.
root=$(new_root 5) || exit 1
{
  echo idle; echo "clock 2024-03-01 07:59"; echo idle
  echo key F9; echo idle; echo key F9; echo idle
  tap 3 3; echo idle
  echo "screenshot $WORK/list5a.png"
  tap 4 2; echo idle
  echo "type Call Mum"; echo "key Return"; echo idle
  tap 2 7; echo idle
  tap 1 5; tap 3 5; tap 4 4; tap 4 8; echo idle
  tap 1 3; tap 3 5; tap 3 5; tap 4 8; echo idle
  tap 2 3; tap 4 8; echo idle
  echo "screenshot $WORK/list5b.png"
  tap 4 8; echo idle
  echo quit
} > "$WORK/s5.txt"
"$TOLVERN" --root "$root" --script "$WORK/s5.txt" --trace "$WORK/t5.txt" 2>/dev/null || fail "5: status $?"
got=$(for k in Text Month Day Year Hour Minute RepeatType RepeatInterval Sound State; do key "$root" $k; done | tr '\n' ' ')
[ "$got" = "Text=Call Mum Month=3 Day=15 Year=2024 Hour=9 Minute=30 RepeatType=2 RepeatInterval=3 Sound=6 State=0 " ] ||
  fail "5: $got"
# Back on the list after the four sub-screens, its title line is its own again.
[ "$(pixels "$WORK/list5b.png" 0 0 799 68)" = "$(pixels "$WORK/list5a.png" 0 0 799 68)" ] ||
  fail "5: the list's title line after New Reminder is not the list's"

# 6. Edit Reminder, Change Time: 13:00 is refused (the message box closed with its OK), then
# PM and 2:15 give 14:15; the edit screen's OK and the list's OK save it. A fresh root with
# the file of step 5 (the first run left the toolbox as the start page).
root6=$(new_root 6) || exit 1
cp "$root/Storage Card/VOC/Reminders.ini" "$root6/Storage Card/VOC/" || fail "6: no file"
root=$root6
{
  echo idle; echo "clock 2024-03-01 08:10"; echo idle
  echo key F9; echo idle; echo key F9; echo idle
  tap 3 3; echo idle
  echo "screenshot $WORK/list6a.png"
  tap 4 3; echo idle
  echo "screenshot $WORK/edit6a.png"
  tap 2 1; echo idle
  tap 3 3; tap 3 5; tap 4 3; tap 4 4; tap 4 4; tap 4 8; echo idle
  echo key Return; echo idle
  tap 0 6; tap 3 4; tap 4 3; tap 3 3; tap 2 4; tap 4 8; echo idle
  echo "screenshot $WORK/edit6b.png"
  tap 4 8; echo idle
  echo "screenshot $WORK/list6b.png"
  tap 4 8; echo idle
  echo quit
} > "$WORK/s6.txt"
"$TOLVERN" --root "$root" --script "$WORK/s6.txt" --trace "$WORK/t6.txt" 2>/dev/null || fail "6: status $?"
[ "$(key "$root" Hour) $(key "$root" Minute) $(key "$root" Text)" = "Hour=14 Minute=15 Text=Call Mum" ] ||
  fail "6: $(key "$root" Hour) $(key "$root" Minute) $(key "$root" Text)"
grep -q 'Please enter a valid time!' "$WORK/t6.txt" || fail "6: 13:00 was not refused"
# The edit screen after the time pad, and the list after the edit screen, show their own titles.
[ "$(pixels "$WORK/edit6b.png" 0 0 799 68)" = "$(pixels "$WORK/edit6a.png" 0 0 799 68)" ] ||
  fail "6: the edit screen's title line after Change Time is not its own"
[ "$(pixels "$WORK/list6b.png" 0 0 799 68)" = "$(pixels "$WORK/list6a.png" 0 0 799 68)" ] ||
  fail "6: the list's title line after Edit Reminder is not the list's"
echo ok
