#!/usr/bin/env bash
# Key and page editing screens reached from the start screen by taps: the page editor's category
# prompt, the simple key editor's three forms, the icon keyboard's key editor, Import Icons with a
# picture on a USB disk, the recording panel, and the user area menu's forms.
# Each screen is checked as reach.py says: its menu table runs and is on top, its texts read in a
# screenshot, no assertion on the way (the cases: reach_cases.py, group "editing").
. "$(dirname "$0")/lib.bash"
python3 "$(dirname "$0")/reach.py" "$TOLVERN" "$IMAGE" "$WORK" editing || fail "see above"
echo "ok"
