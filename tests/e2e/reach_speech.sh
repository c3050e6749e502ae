#!/usr/bin/env bash
# Speech, output, prediction and masking screens reached from the start screen by taps: each
# synthesizer's menu, each output method's menu and the infrared settings, the prediction
# dictionary's review, masking on the fly, a sequence set's details, the word index's results.
# Each screen is checked as reach.py says: its menu table runs and is on top, its texts read in a
# screenshot, no assertion on the way (the cases: reach_cases.py, group "speech").
. "$(dirname "$0")/lib.bash"
python3 "$(dirname "$0")/reach.py" "$TOLVERN" "$IMAGE" "$WORK" speech || fail "see above"
echo "ok"
