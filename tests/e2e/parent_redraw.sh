#!/usr/bin/env bash
# A screen comes back whole after what it opened: a person who opens a sub-menu, a chooser, a
# file browser or a notice from a menu of the toolbox (touch) and cancels it sees the menu as
# it was, pixel for pixel: its message line, the strip below it, its items and their values,
# not the keys or title of the screen that ran over it (a tap would land on an item no one
# sees). The toolbox likewise keeps its title line after a menu or a reminder panel over it.
# Each case: the start screen, F9 F9 (the toolbox), the taps to the screen, a shot; the taps
# into the sub-screen and the way out; a second shot. The clock's field and the caret are left
# out.
. "$(dirname "$0")/lib.bash"

# name|toolbox function|taps on the screen before the first shot|taps that open the sub-screen
# and leave it (a tap is "ROW COLUMN" of the 5 x 9 grid, anything else a script line)|a shot
# while the sub-screen shows, compared with the first in the rectangle X0 Y0 X1 Y1 (empty:
# none). 4 7 is the Cancel key of the menus and choosers; "tap 488 281" answers No in a
# question's box, "tap 398 280" is Cancel of the panel that waits for a drive.
cases=(
  "word prediction set-up|WORD-PREDICT-MENU||3 1;4 7|"
  "WordQ set-up|WORD-PREDICT-MENU||3 2;4 7|"
  "abbreviation set-up|WORD-PREDICT-MENU||3 3;4 7|"
  "save pages and activities|TRANSFER-MEMORY-MENU||3 2;4 7|"
  "the area to load|TRANSFER-MEMORY-MENU||2 0;4 7|"
  "the area to save|TRANSFER-MEMORY-MENU||3 0;4 7|"
  "delete MTI file with no files|TRANSFER-MEMORY-MENU||2 7;shot;key Return|0 0 799 139"
  "modify selected device|IR-SETUP-MENU||2 0;4 7|"
  "the toolbox after the maintenance menu|-||$(toolbox_key MAINT-MENU);4 7|"
  "the toolbox under a reminder|-|$(toolbox_key REMINDERS-MENU);4 7|wait 61000;idle;shot;tap 485 370|0 0 799 139"
  "the log's size after logging is switched on|REVIEW-VOCAB-MENU|0 8|3 6;tap 488 281|"
  "the activity manager after the activity editor|MODIFY-ACTIVITY||1 3;4 7|"
  "the masking menu after the set's name|ZIRERURURI-DIVEVAV-MENU|2 4|4 3;key Escape|"
  "the masking options after a word list import|ZIRERURURI-DIVEVAV-MENU|4 2|2 0;tap 398 280|"
  "the scan patterns after the home page's pattern|ACCESS-METHOD-MENU|0 0;1 3;0 0;1 6|0 2;4 7|"
)

# A daily reminder due at 08:00, the device's clock at 07:59 (the panel fires a minute on).
reminder='[Reminder 1]\r\nId=7\r\nMonth=3\r\nDay=1\r\nYear=2024\r\nHour=8\r\nMinute=0\r\nRepeatType=2\r\nRepeatInterval=1\r\nSound=0\r\nState=0\r\nText=Take the tablets\r\n'

# Prints the script lines of the steps STEPS (";" between them) on $WORK/NAME-*.png shots.
steps() {
  local name="$1" step
  IFS=';' read -ra list <<< "$2"
  for step in "${list[@]}"; do
    [ -n "$step" ] || continue
    if [[ "$step" =~ ^[0-9]\ [0-9]$ ]]; then
      tap $step
    elif [ "$step" = shot ]; then
      echo "screenshot $WORK/$name-during.png"
      continue
    else
      echo "$step"
    fi
    echo idle
  done
}

# same A B X0 Y0 X1 Y1: prints the first pixel that differs inside the rectangle (the clock's
# field and the empty message window's caret, which blinks, left out), nothing when the two
# shots are the same there.
same() {
  python3 - "$@" <<'PY'
import re, subprocess, sys
def load(f):
    d = subprocess.run(["pngtopnm", f], capture_output=True, check=True).stdout
    m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", d)
    return int(m.group(1)), d[m.end():]
w, a = load(sys.argv[1])
_, b = load(sys.argv[2])
x0, y0, x1, y1 = map(int, sys.argv[3:7])
for y in range(y0, y1 + 1):
    if a[3 * (y * w + x0):3 * (y * w + x1 + 1)] == b[3 * (y * w + x0):3 * (y * w + x1 + 1)]:
        continue
    for x in range(x0, x1 + 1):
        if 537 <= x <= 672 and 74 <= y <= 91 or x < 20 and y < 69:
            continue
        i = 3 * (y * w + x)
        if a[i:i + 3] != b[i:i + 3]:
            print("%d %d is %s, was %s" % (x, y, b[i:i + 3].hex(), a[i:i + 3].hex()))
            sys.exit()
PY
}

n=0
pids=()
for c in "${cases[@]}"; do
  IFS='|' read -r name function before open during <<< "$c"
  n=$((n + 1))
  root=$(new_root "$n")
  [[ "$name" != *reminder* ]] || printf "$reminder" > "$root/Storage Card/VOC/Reminders.ini"
  {
    echo idle; echo "clock 2024-03-01 07:59"; echo key F9; echo idle; echo key F9; echo idle
    [ "$function" = - ] || { tap $(toolbox_key "$function"); echo idle; }
    steps "$n" "$before"
    echo "screenshot $WORK/$n-before.png"
    steps "$n" "$open"
    echo "screenshot $WORK/$n-after.png"
    echo quit
  } > "$WORK/case$n.txt"
  timeout 120 "$TOLVERN" --root "$root" --script "$WORK/case$n.txt" --trace "$WORK/case$n.trace" > "$WORK/out$n.txt" 2>&1 &
  pids+=($!)
done

# Every case is checked; the ones that fail are named together.
n=0
failed=0
for c in "${cases[@]}"; do
  IFS='|' read -r name function before open during <<< "$c"
  n=$((n + 1))
  problem=
  if ! wait "${pids[$((n - 1))]}"; then
    problem="status $? ($(tail -3 "$WORK/out$n.txt" | tr '\n' ' '))"
  elif grep -q -E '^(assert|report) ' "$WORK/case$n.trace"; then
    problem="$(grep -m1 -E '^(assert|report) ' "$WORK/case$n.trace")"
  elif [ ! -f "$WORK/$n-after.png" ]; then
    problem="no shot after the sub-screen"
  else
    diff=$(same "$WORK/$n-before.png" "$WORK/$n-after.png" 0 0 799 599)
    [ -z "$diff" ] || problem="the screen is not as it was: $diff"
    if [ -z "$problem" ] && [ -n "$during" ]; then
      diff=$(same "$WORK/$n-before.png" "$WORK/$n-during.png" $during)
      [ -z "$diff" ] || problem="the screen under the sub-screen changed: $diff"
    fi
  fi
  if [ -n "$problem" ]; then
    echo "FAIL: $name: $problem" >&2
    failed=$((failed + 1))
  fi
done
[ $failed -eq 0 ] || fail "$failed of $n cases"
echo ok
