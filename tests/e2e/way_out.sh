#!/usr/bin/env bash
# A way back from every text entry and chooser opened from a menu screen (way_out.py): the phone
# book the dial-number tool asks with (by touch and with one switch), the message view's Reply
# and Add Contact, the transfer menu's area and page choosers, the new page's Copy from Another
# Page, the feedback menu's text area function; each comes back with its items after Cancel,
# the same pixels, and takes the next press. No screen at rest may take no input.
. "$(dirname "$0")/lib.bash"
python3 "$(dirname "$0")/way_out.py" "$TOLVERN" "$IMAGE" "$WORK" || fail "a screen did not come back whole (above)"
echo "way_out: ok"
