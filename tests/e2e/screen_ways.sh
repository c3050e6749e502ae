#!/usr/bin/env bash
# The deeper screens a person reaches from the start screen of a fresh device by taps, keys and
# the key context menu alone, with what they make on the way (a key stored with a tool in Store
# mode, the user area expanded, a reminder added and its time waited for): the activity row's
# tool editor and the simple-mode activity screens, the calculator in every key layout, the
# hardware diagnostics' tests, the reminder screens, the mouse menus, and the Bluetooth menus
# of the Bluetooth board. Each case checks that its screen runs ("menu run FILE NAME") and that
# every text on it can be read in the screenshot (readable.py).
. "$(dirname "$0")/lib.bash"

# The steps of a case, separated by blanks:
#   tools      the soft key pad and the toolbox (F9 F9)
#   @F[:T]     the toolbox key of function F (of toolbox file T, "S" the simple one)
#   R,C        a tap on key place R C of the 5 x 9 grid
#   xX,Y       a tap at pixel X Y
#   ctx:R,C    the key context menu of key place R C, its Setup chosen
#   key:NAME   a host key; type:TEXT text typed; wait:MS the clock moved on
# Store mode on the sequence "family" + the key of column C of row 2 (the key context menu's
# Setup on its last key), the message's text entry, INSERT TOOL, the tool picker's page P.
store_tools() { echo "2,4 ctx:2,$1 x133,280 x181,562 $(for ((i = 1; i < $2; i++)); do echo -n "4,7 "; done)"; }
# The text entry's OK and the Store menu's OK: the key is stored.
stored="x757,562 x750,552"
# The user area menu's Expand User Area or Page, area 1 expanded to the next size, not its
# pages; the user area menu closed on the toolbox.
expand="@USER-AREA-MENU x397,553 0,0 x130,190 4,8 x485,280 key:Return 4,8 4,8"
# The reminder list's New Reminder "Tea" on 5 January (the device's date) at 9:01 (the clock
# shows 9:00), its repeat and sound pickers left as they are.
new_reminder="tools @REMINDERS-MENU 4,2 type:Tea key:Return 1,3 1,5 4,3 4,4 3,3 4,8"

# The cases, one a line: the run | the steps from where the case before in that run ended | the
# table the last step shows (source file and name); "#" lines are comments. Each run starts a
# fresh device; "btboard" is the Bluetooth board (its display's registry key), without a
# Bluetooth module answering.
cases=$(cat <<EOF
# The activity row: "family man" stored with ASSIGN-ACTIVITY-KEYS (the tool picker's first page)
# and pressed, the row's second key picked: it is an activity place; Assign Key As stepped makes
# it a tool. "family woman" stored with MODIFY-ACTIVITY (third page); the simple toolbox (which
# keeps the store's simple mode) and Home; "family woman" opens the short activity manager. Its
# Cancel, then the key context menu's Setup on the row's first key: the simple editor's type of
# message (OK), its message (Return), Choose Next Key.
activity|$(store_tools 5 1) 0,7 $stored 2,4 2,5 0,1|activity_tools.cpp kPlaceMenuTab
activity|0,5|activity_tools.cpp kToolMenuTab
activity|4,7 $(store_tools 6 3) 0,5 $stored tools @SIMPLE-TOOLBOX @GOTO-HOME:S 2,4 2,6|activity_manager.cpp kMgrShortMenu9
activity|4,7 ctx:0,0 4,8 key:Return 1,0|activity_edit.cpp kChoiceMenu9
# The calculator's Scientific Calculator key in the 5 x 9 layout; the user area expanded to
# 6 x 10 and then to 7 x 12 (the calculator keeps the last of the two calculators used).
calculator|tools @CALCULATOR x354,553|calculator.cpp kCalcScientific1Menu
calculator|key:Escape $expand @CALCULATOR|calculator.cpp kCalcScientific7Menu
calculator|x354,553|calculator.cpp kCalcBasic7Menu
calculator|key:Escape $expand @CALCULATOR|calculator.cpp kCalcBasic5Menu
calculator|x354,553|calculator.cpp kCalcScientific5Menu
# MAINT-MENU's Hardware Diagnostics and each test, left by its Cancel (the touch test's at row
# 2, column 4; the speech test's OK; any key ends the tracker test).
diagnostics|tools @MAINT-MENU 3,0 0,0|diag_tests.cpp kTouchMenu
diagnostics|2,4 1,0|diag_tests.cpp kSwitchMenu
diagnostics|4,7 2,0|diag_tests.cpp kSerialMenu
diagnostics|4,7 3,0|diag_speech.cpp kSpeechMenu
diagnostics|4,8 4,0|diag_tests.cpp kLcdMenu
diagnostics|4,7 2,3|diag.cpp kPhoneMenu
diagnostics|4,7 1,3|diag_tests.cpp kTrackerMenu
# On the Bluetooth board the diagnostics offer the Bluetooth Menu and the Bluetooth Test Menu.
btboard|tools @MAINT-MENU 3,0|diag.cpp kDiagBtMenu
btboard|4,3|bt_menus.cpp kBtMenu
btboard|4,7 2,3|bt_menus.cpp kTestMenu
# REMINDERS-MENU's New Reminder and its pickers (the date is a tap on the day), Edit Reminder
# on it, the list's OK; the clock moves past 9:01 and the reminder's alert shows. Dismiss, then
# the access method 1 Switch Step Scan, Row/Column: the list in the scanning layout.
reminders|$new_reminder|reminders_pickers.cpp kReminderRepeatMenu
reminders|4,8|reminders_pickers.cpp kReminderSoundMenu
reminders|4,8 4,3|reminders_edit.cpp kReminderEditMenu
reminders|4,7 4,8 wait:90000|reminders_sched.cpp kReminderAlertMenu
reminders|x485,370 @ACCESS-METHOD-MENU 0,0 x309,280 x133,462 4,8 @REMINDERS-MENU|reminders_screens.cpp kReminderListForcedMenu
# Store mode's tool picker, third page: each mouse tool asks for its argument (Cancel at row 4,
# column 8 goes back to the text entry). The text entry's Escape and the Store menu's Cancel;
# OUTPUT-MENU's Calibrate Mouse.
mouse|$(store_tools 5 3) 1,1|mouse_menus.cpp kMouseMoveMenu
mouse|4,8 x181,562 4,7 4,7 1,2|mouse_menus.cpp kMouseSettingMenu
mouse|4,8 x181,562 4,7 4,7 0,8|mouse_menus.cpp kMouseButtonMenu
mouse|4,8 x181,562 4,7 4,7 1,0|mouse_menus.cpp kMouseGoMenu
mouse|4,8 key:Escape x662,552 tools @OUTPUT-MENU 2,6|mouse_menus.cpp kCalibrateMenu
EOF
)

# The function of a step "@F:T".
step_function() { local f=${1#@}; echo "${f%%:*}"; }

# write_run RUN: the script of the run's cases in $WORK/RUN.txt, each case ending in a screenshot
# $WORK/RUN-N.png; $WORK/RUN.lines holds the script line of each screenshot.
write_run() {
  local run="$1" n=0 i=0 name steps table step place
  : > "$WORK/$run.txt"
  : > "$WORK/$run.lines"
  emit() { echo "$1" >> "$WORK/$run.txt"; n=$((n + 1)); }
  emit idle
  while IFS='|' read -r name steps table; do
    [ "$name" = "$run" ] || continue
    for step in $steps; do
      case "$step" in
        tools) emit "key F9"; emit idle; emit "key F9" ;;
        @*:*) place=$(toolbox_key "$(step_function "$step")" "${step#*:}")
              [ -n "$place" ] || fail "$run: no toolbox key ${step:1}"
              emit "$(tap $place)" ;;
        @*) place=$(toolbox_key "${step:1}")
            [ -n "$place" ] || fail "$run: no toolbox key ${step:1}"
            emit "$(tap $place)" ;;
        x*) place=${step:1}; emit "tap ${place/,/ }" ;;
        ctx:*) IFS=, read -r r c <<< "${step#ctx:}"
               emit "popup 0x8019"; emit "rtap $((5 + c * 88 + 40)) $((146 + r * 91 + 41))" ;;
        key:*) emit "key ${step#key:}" ;;
        type:*) emit "type ${step#type:}" ;;
        wait:*) emit "wait ${step#wait:}" ;;
        *,*) emit "$(tap ${step%,*} ${step#*,})" ;;
        *) fail "$run: unknown step $step" ;;
      esac
      emit idle
    done
    i=$((i + 1))
    emit "screenshot $WORK/$run-$i.png"
    echo "$n" >> "$WORK/$run.lines"
  done <<< "$cases"
  emit quit
}

# check_run RUN: each case's table ran between the screenshot before and its own, and its
# screenshot shows text, each text still on the screen readable (readable.py).
check_run() {
  local run="$1"
  ! grep -aq '^assert' "$WORK/$run.trace" || fail "$run: $(grep -a '^assert' "$WORK/$run.trace" | head -1)"
  echo "$cases" > "$WORK/cases.txt"
  python3 - "$(dirname "$0")" "$WORK/$run" "$run" "$WORK/cases.txt" <<'PY' || fail "$run: the screens above"
import sys
sys.path.insert(0, sys.argv[1])
import readable
base, run = sys.argv[2], sys.argv[3]
with open(sys.argv[4]) as f:
    cases = [line.split("|") for line in f.read().splitlines() if line.startswith(run + "|")]
with open(base + ".lines") as f:
    shots = [int(n) for n in f.read().split()]
with open(base + ".trace", encoding="utf-8", errors="replace") as f:
    trace = f.read().splitlines()
bad, start = 0, 0
for i, ((_, steps, table), line) in enumerate(zip(cases, shots), 1):
    end = trace.index("script line %d" % line)
    seen = [ln for ln in trace[start:end] if ln.startswith(("menu run ", "menu open ", "msgbox "))]
    if "menu run " + table not in seen:
        print("%s: %s not reached (%s): %s" % (run, table, steps, " | ".join(seen[-4:])), file=sys.stderr)
        bad += 1
    shown = readable.shown_texts("%s-%d.png" % (base, i), trace[:end])
    faults = [f for _, f in shown if f]
    if not shown or faults:
        print("%s: %s: %s" % (run, table, "; ".join(map(str, faults)) or "no text on the screen"), file=sys.stderr)
        bad += 1
    start = end
sys.exit(1 if bad else 0)
PY
}

for run in activity calculator diagnostics btboard reminders mouse; do
  root=$(new_root "$run") || exit 1
  if [ "$run" = btboard ]; then
    printf '[HKEY_LOCAL_MACHINE\\Drivers]\n[HKEY_LOCAL_MACHINE\\Drivers\\Display]\n[HKEY_LOCAL_MACHINE\\Drivers\\Display\\SMIVGX]\n' \
      >> "$root/registry.txt"
  fi
  write_run "$run"
  TOLVERN_TRACE_TEXT=1 run_bounded "$run" "$root" "the program stopped answering"
  check_run "$run"
done
echo "screen_ways: ok"
