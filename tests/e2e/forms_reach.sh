#!/usr/bin/env bash
# Forms that show only after a mode or a value has changed, reached from the start screen by
# taps and keys as a person reaches them (forms_reach.py holds the cases): the output menu of
# each output method, the debugging menus behind Shift and Ctrl latched by a user key, the
# contact form of a contact added on the dial pad, the simple mode's forms, the activity rows of
# the 60- and 84-key overlays, and the forms of the device without icon sequences. Each form's
# screenshot shows its texts readable.
. "$(dirname "$0")/lib.bash"
python3 "$(dirname "$0")/forms_reach.py" "$TOLVERN" "$IMAGE" "$WORK/cases" || fail "see above"
echo "ok"
