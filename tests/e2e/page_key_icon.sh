#!/usr/bin/env bash
# A page made with the toolbox's CREATE-PAGE, one key of its top row given an icon in the key
# editor ("Change Icon", a category, an icon): the page, reached through PAGE-MENU, shows on
# that key the icon chosen for it, not the icon the start screen's tool row has at that place;
# after a restart the page shows it as well, also when the start screen was shown on the way.
. "$(dirname "$0")/lib.bash"

# The icon of the key at ROW COLUMN in a screenshot (the icon's rectangle inside the face).
icon() { pixels "$1" $((5 + $3 * 88 + 6)) $((146 + $2 * 91 + 20)) $((5 + $3 * 88 + 76)) $((146 + $2 * 91 + 76)) | md5sum; }
for f in CREATE-PAGE PAGE-MENU GOTO-HOME; do
  [ -n "$(toolbox_key $f)" ] || fail "no $f key in the toolbox"
done
toolbox() { echo idle; echo key F9; echo idle; echo key F9; echo idle; }
# PAGE-MENU's list of pages: Zoo, the newest, is the eleventh (row 1, column 1).
to_zoo() { tap $(toolbox_key PAGE-MENU); echo idle; tap 1 1; echo idle; }

root=$(new_root)
{
  toolbox
  echo "screenshot $WORK/toolbox.png"
  tap $(toolbox_key CREATE-PAGE); echo idle
  echo "type Zoo"; echo key Return; echo idle
  tap 4 8; echo idle           # the size menu's OK: the page is made, its keys to define
  tap 0 4; echo idle           # the key at row 0, column 4
  tap 3 0; echo idle           # Change Icon
  tap 0 1; echo idle           # the second category
  echo "screenshot $WORK/chooser.png"
  tap 0 3; echo idle           # its fourth icon
  tap 4 8; echo idle           # the key editor's OK
  to_zoo
  echo "screenshot $WORK/page.png"
  echo quit
} > "$WORK/make.txt"
run_bounded make "$root" "the program stopped answering"
! grep -q '^assert ' "$WORK/make.trace" || fail "make: assertions: $(grep '^assert ' "$WORK/make.trace")"
grep -q '^pages key 4 of [0-9]* written$' "$WORK/make.trace" || fail "the key was not written: $(grep '^pages' "$WORK/make.trace")"
chosen=$(sed -n 's/^icons chooser \(.*\)$/\1/p' "$WORK/make.trace")
[ -n "$chosen" ] && [ "$chosen" != cancelled ] || fail "no icon chosen"
grep -q '^page go [0-9]* quiet 0$' "$WORK/make.trace" || fail "the page was not shown"

# The icon as the chooser showed it (its key at row 0, column 3) is the icon of the page's key.
want=$(icon "$WORK/chooser.png" 0 3)
[ "$(icon "$WORK/page.png" 0 4)" = "$want" ] || fail "the page's key does not show the icon $chosen chosen for it"

# Restarted: the page it opens on, then the start screen (through GOTO-HOME) and the page again.
{
  echo idle
  echo "screenshot $WORK/restart.png"
  toolbox
  tap $(toolbox_key GOTO-HOME); echo idle
  echo "screenshot $WORK/home.png"
  toolbox
  to_zoo
  echo "screenshot $WORK/again.png"
  echo quit
} > "$WORK/again.txt"
run_bounded again "$root" "the program stopped answering"
! grep -q '^assert ' "$WORK/again.trace" || fail "again: assertions: $(grep '^assert ' "$WORK/again.trace")"
[ "$(icon "$WORK/restart.png" 0 4)" = "$want" ] || fail "after the restart the page's key does not show its icon"
[ "$(icon "$WORK/home.png" 0 4)" != "$want" ] || fail "the start screen's tool key shows the page's icon"
[ "$(icon "$WORK/again.png" 0 4)" = "$want" ] || fail "after the start screen the page's key does not show its icon"
