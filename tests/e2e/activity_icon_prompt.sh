#!/usr/bin/env bash
# The toolbox's CREATE-ACTIVITY, after the name: the icon chooser's message line says both
# "Choose an icon for the new activity." and, on its second line, "If no icon desired, select
# Cancel."; Cancel then makes the activity without an icon.
. "$(dirname "$0")/lib.bash"

create=$(toolbox_key CREATE-ACTIVITY)
[ -n "$create" ] || fail "no CREATE-ACTIVITY key in the toolbox"

root=$(new_root)
{
  echo idle; echo key F9; echo idle; echo key F9; echo idle
  tap $create; echo idle
  echo "type Park"; echo key Return; echo idle
  echo "screenshot $WORK/chooser.png"
  tap 4 8; echo idle   # Cancel: no icon
  echo quit
} > "$WORK/act.txt"
run_bounded act "$root" "the program stopped answering"
! grep -q '^assert ' "$WORK/act.trace" || fail "assertions: $(grep '^assert ' "$WORK/act.trace")"
grep -q '^menu open 0 "Choose an icon for the new activity\. / If no icon desired, select Cancel\." items ' "$WORK/act.trace" ||
  fail "the chooser's message: $(grep '^menu open' "$WORK/act.trace")"
# Both lines of the message line hold text.
first=$(ink "$WORK/chooser.png" 40 9 760 34)
second=$(ink "$WORK/chooser.png" 40 34 760 60)
[ "$first" -gt 300 ] && [ "$second" -gt 300 ] || fail "the message line's two lines: ink $first and $second"
grep -q '^icons chooser cancelled$' "$WORK/act.trace" || fail "Cancel did not end the chooser"
grep -Eq '^activity [0-9]+ created$' "$WORK/act.trace" || fail "no activity made: $(grep '^activity' "$WORK/act.trace")"
