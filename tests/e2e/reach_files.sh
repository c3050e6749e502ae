#!/usr/bin/env bash
# The screens of scenes, scene pictures, files and notebooks reached from the start screen by
# taps: a page's scene settings and pictures, importing scenes from a USB disk, the simple
# editor's scene forms, the file organizer's advanced options, the notebook chooser.
# Each screen is checked as reach.py says: its menu table runs and is on top, its texts read in a
# screenshot, no assertion on the way (the cases: reach_cases.py, group "files").
. "$(dirname "$0")/lib.bash"
python3 "$(dirname "$0")/reach.py" "$TOLVERN" "$IMAGE" "$WORK" files || fail "see above"
echo "ok"
