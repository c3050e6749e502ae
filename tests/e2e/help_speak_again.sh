#!/usr/bin/env bash
# Speak Page pressed again while the help viewer still reads a page starts the page over: the
# reading before it stops, so the second press never waits behind it with "Busy speaking!" (a
# page of the manual takes more than a minute to read). From the start screen: the toolbox's
# ONLINE-MANUAL key, Speak Page, Speak Page again; the program must come to rest at once, and
# the page is read once more from its start.
. "$(dirname "$0")/lib.bash"
manual=$(toolbox_key ONLINE-MANUAL)
[ -n "$manual" ] || fail "no ONLINE-MANUAL key on the toolbox"
root=$(new_root)
{
  echo idle; echo "key F9"; echo idle; echo "key F9"; echo idle
  tap $manual; echo idle
  tap 4 5; echo idle        # Speak Page
  tap 4 5; echo "idle 5000" # Speak Page again: no wait behind the first reading
  echo "screenshot $WORK/again.png"
  tap 4 8; echo idle        # Cancel
  echo quit
} > "$WORK/again.txt"
run_bounded again "$root" "the program stopped answering"
grep -q '^help open D ' "$WORK/again.trace" || fail "the manual did not open"
first=$(grep -m1 '^speech put ' "$WORK/again.trace" | cut -d' ' -f4-)
[ -n "$first" ] || fail "nothing was read"
[ "$(grep '^speech put ' "$WORK/again.trace" | grep -cF "$first")" -ge 2 ] || fail "the second press did not read the page from its start"
echo ok
