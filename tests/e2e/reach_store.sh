#!/usr/bin/env bash
# Store mode's screens reached from the start screen by taps: the store menu, the tool picker
# and the pickers of ACTIVATE KEY, OUTPUT MACRO, ROLL DICE and SMART PUNCTUATION; the simple
# toolbox's short store screens; the activity row's tool editor and the simple-mode activity
# screens after keys stored with activity tools.
# Each screen is checked as reach.py says: its menu table runs and is on top, its texts read in a
# screenshot, no assertion on the way (the cases: reach_cases.py, group "store").
. "$(dirname "$0")/lib.bash"
python3 "$(dirname "$0")/reach.py" "$TOLVERN" "$IMAGE" "$WORK" store || fail "see above"
echo "ok"
