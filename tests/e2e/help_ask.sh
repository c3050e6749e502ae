#!/usr/bin/env bash
# The toolbox's HELP key asks for the key to explain on the message line at the top of the
# screen ("Select the key you want HELP for." over "Select the Help key again if you don't want
# HELP.", black on the line's grey), where the message window stands aside while it asks. HELP
# again ends the question and brings the message window back with its text.
. "$(dirname "$0")/lib.bash"

help_key=$(toolbox_key HELP)
[ -n "$help_key" ] || fail "no HELP key in the toolbox"

root=$(new_root)
{
  echo idle
  echo "type Hello"; echo idle
  echo key F9; echo idle; echo key F9; echo idle
  echo "screenshot $WORK/before.png"
  tap $help_key; echo idle
  echo "screenshot $WORK/asking.png"
  tap $help_key; echo idle
  echo "screenshot $WORK/after.png"
  echo quit
} > "$WORK/help.txt"
run_bounded help "$root" "the program stopped answering"
! grep -q '^assert ' "$WORK/help.trace" || fail "assertions: $(grep '^assert ' "$WORK/help.trace")"
grep -q '^help ask 1$' "$WORK/help.trace" || fail "HELP did not ask for a key: $(grep '^help' "$WORK/help.trace")"
grep -q '^help ask 0$' "$WORK/help.trace" || fail "the question did not end"

# While it asks: the message line's grey panel, its frame's light edge, and two lines of text.
grey=$(pixels "$WORK/asking.png" 2 2 2 2)
[ "$grey" = dedfde ] || fail "no message line panel at the top while HELP asks: pixel $grey"
first=$(ink "$WORK/asking.png" 40 9 760 34)
second=$(ink "$WORK/asking.png" 40 34 760 60)
[ "$first" -gt 300 ] && [ "$second" -gt 300 ] ||
  fail "the question is not on the message line: ink $first and $second in its two lines"

# Before and after: the message window, white, with the typed text in it, drawn alike.
for shot in before after; do
  white=$(pixels "$WORK/$shot.png" 400 50 400 50)
  [ "$white" = ffffff ] || fail "$shot: no message window at the top: pixel $white"
done
[ "$(pixels "$WORK/before.png" 0 0 799 68 | md5sum)" = "$(pixels "$WORK/after.png" 0 0 799 68 | md5sum)" ] ||
  fail "the message window did not come back as it was"
# The page's title below it stays as it was all along.
title=$(pixels "$WORK/before.png" 4 73 384 134 | md5sum)
[ "$(ink "$WORK/before.png" 4 73 384 134)" -gt 100 ] || fail "no page title before HELP"
for shot in asking after; do
  [ "$(pixels "$WORK/$shot.png" 4 73 384 134 | md5sum)" = "$title" ] || fail "$shot: the page title changed"
done
