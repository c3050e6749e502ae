#!/usr/bin/env bash
# The keys of the shipped vocabulary show something: on a fresh device, walked as a person does
# (the start screen's icon keyboard, the toolbox, and every page of the first vocabulary reached
# through its page keys from the home page), every key that data/vocab defines shows its picture
# or label (pixels other than its background inside its face) and every other key place of the
# 5 x 9 grid shows none. The trace confirms that each screenshot shows the page it is meant to.
. "$(dirname "$0")/lib.bash"
command -v pngtopnm >/dev/null || { echo "skip: no pngtopnm (Debian package netpbm)"; exit 0; }
SCREENS="$(dirname "$0")/screens/screens.py"
DATA="$(dirname "$0")/../../data"
root=$(new_root)
mkdir -p "$WORK/shots"
python3 "$SCREENS" tour "$DATA" "$WORK/shots" "$WORK/tour.txt" "$WORK/manifest.txt" || fail "the tour"
"$TOLVERN" --root "$root" --script "$WORK/tour.txt" --trace "$WORK/trace.txt" 2>/dev/null || fail "exit status $?"
python3 "$SCREENS" faces "$DATA" "$WORK/shots" "$WORK/tour.txt" "$WORK/manifest.txt" "$WORK/trace.txt" ||
  fail "key faces"
echo "ok"
