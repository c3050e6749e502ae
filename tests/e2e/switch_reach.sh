#!/usr/bin/env bash
# A person with one switch, then with two, on the first vocabulary (switch_reach.py): a helper
# sets 1 Switch Auto Scan, later 2 Switch Step Scan, by taps through the access-method menus;
# the switches alone then reach the toolbox through the Tools key's lamp, SPEECH MENU and its
# Cancel (the menu's empty cells passed over), GOTO-HOME, and speak "Please help me." Every
# highlight passed is shot as the window's picture, the lamps under the screen, and checked.
. "$(dirname "$0")/lib.bash"
python3 "$(dirname "$0")/switch_reach.py" "$TOLVERN" "$IMAGE" "$WORK" || fail "the switches did not reach the menus and speech (above)"
