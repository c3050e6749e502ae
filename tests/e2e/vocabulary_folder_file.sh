#!/usr/bin/env bash
# A device root whose "Storage Card/VOC" is a file: nothing of the vocabulary can be read or
# saved. The close request still ends the program in order (status 0, the shutdown done) after
# saying once that changes could not be saved, and the file stays as it was.
. "$(dirname "$0")/lib.bash"
root=$(new_root)
rm -rf "$root/Storage Card/VOC"
printf 'not a folder\n' > "$root/Storage Card/VOC"
# A key of the icon keyboard and a wait, so that the program runs a while before the close.
printf 'idle\ntap 398 278\nidle\nwait 2000\nquit\n' > "$WORK/s.txt"
timeout 60 "$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/t.txt" 2>/dev/null
status=$?
[ $status -eq 0 ] || fail "exit status $status; $(grep -cE '^window close request' "$WORK/t.txt") close requests"
[ "$(grep -c '^shutdown done$' "$WORK/t.txt")" = 1 ] || fail "no orderly shutdown"
[ "$(grep -c '^dbase message Some changes could not be saved' "$WORK/t.txt")" = 1 ] ||
  fail "the failed save: $(grep '^dbase message' "$WORK/t.txt")"
[ "$(cat "$root/Storage Card/VOC")" = "not a folder" ] || fail "the file VOC changed"
echo ok
