#!/usr/bin/env bash
# The calculator in each key layout, the hardware diagnostics' tests, the Bluetooth board's
# menus, the reminder screens (an alert after the clock moved on) and the mouse menus, reached
# from the start screen by taps.
# Each screen is checked as reach.py says: its menu table runs and is on top, its texts read in a
# screenshot, no assertion on the way (the cases: reach_cases.py, group "devices").
. "$(dirname "$0")/lib.bash"
python3 "$(dirname "$0")/reach.py" "$TOLVERN" "$IMAGE" "$WORK" devices || fail "see above"
echo "ok"
