#!/usr/bin/env bash
# Forms that show only after a mode or a value has changed, reached from the start screen by taps:
# the debugging menus behind Shift and Ctrl latched by a user key, a contact's form, the simple
# mode's forms, the activity rows of the 60- and 84-key overlays, the device without icon sequences.
# Each screen is checked as reach.py says: its menu table runs and is on top, its texts read in a
# screenshot, no assertion on the way (the cases: reach_cases.py, group "modes").
. "$(dirname "$0")/lib.bash"
python3 "$(dirname "$0")/reach.py" "$TOLVERN" "$IMAGE" "$WORK" modes || fail "see above"
echo "ok"
