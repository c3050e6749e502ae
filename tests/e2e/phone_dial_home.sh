#!/usr/bin/env bash
# The dial pad's "Go to Home" from the toolbox goes where GOTO-HOME goes: on a fresh device,
# whose vocabulary sets no home page, that is the icon keyboard of the start screen, not the
# toolbox again. The key grid after it is the start screen's, pixel for pixel.
. "$(dirname "$0")/lib.bash"
pad=$(toolbox_key PHONE-DIAL-PAD)
[ -n "$pad" ] || fail "no PHONE-DIAL-PAD key on the toolbox"
root=$(new_root)
{
  echo idle; echo "screenshot $WORK/start.png"
  echo "key F9"; echo idle; echo "key F9"; echo idle
  tap $pad; echo idle
  tap 0 1; echo idle        # Go to Home
  echo "screenshot $WORK/home.png"
  echo quit
} > "$WORK/home.txt"
run_bounded home "$root" "the program stopped answering"
grep -q '^menu open 0 "Phone Dial Pad / " items' "$WORK/home.trace" || fail "the dial pad did not open"
[ "$(pixels "$WORK/start.png" 0 146 799 599 | md5sum)" = "$(pixels "$WORK/home.png" 0 146 799 599 | md5sum)" ] ||
  fail "after Go to Home the key grid is not the start screen's"
echo ok
