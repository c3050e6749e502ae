#!/usr/bin/env bash
# A tap, or a press of the one switch, stops a long message that waits with "Busy speaking!";
# a user key pressed meanwhile only buzzes (the cases: speech_stop.py).
. "$(dirname "$0")/lib.bash"
python3 "$(dirname "$0")/speech_stop.py" "$TOLVERN" "$IMAGE" "$WORK" || fail "see above"
echo ok
