#!/usr/bin/env bash
# The activity manager in communication mode (Locations 1, the first key row hosting the
# activity row, MODIFY-ACTIVITY on user key 2), on "Meal" (5) and "Play" (6):
# - Renaming "Meal" to "PLAY" says "That name is already used!" and asks again; "Lunch" is
#   taken; Cancel leaves the header as it was: no pending field is written.
# - The same rename and a prompt ended with OK are written to the header.
# - Delete Activity, answered Yes, removes every record of "Meal" (header, keys of both frames,
#   hidden keys) and its recording, and takes it out of the directory; "Play" stays whole.
. "$(dirname "$0")/lib.bash"
[ -x "$VOCDB" ] || fail "no vocdb beside $TOLVERN"

# manager_root NAME: the activity root with "Meal" (two frames, a hidden key, a recorded key)
# and "Play" in the directory, in that order.
manager_root() {
  local r
  r=$(activity_root "$1") || exit 1
  put() { "$VOCDB" --root "$r" put act "$@" > /dev/null || fail "vocdb put $*"; }
  put x:44 --hex 05000600
  put x:480500 --hex 010200 --label Meal
  put x:480600 --hex 010100 --label Play
  put x:05000000 Soup
  put x:05000001 Bread --recorded
  put x:05000100 Milk
  put x:0500C0 --hex 0200000000000000000000000000000000000000000000000000000000000000
  put x:06000000 Ball
  mkdir -p "$r/Storage Card/RSP/1"
  printf 'RIFF' > "$r/Storage Card/RSP/1/A05000001.WAV"
  echo "$r"
}
# run ROOT NAME: the script $WORK/NAME.txt on ROOT, traced to $WORK/NAME.trace.
run() {
  "$TOLVERN" --root "$1" --script "$WORK/$2.txt" --trace "$WORK/$2.trace" 2>/dev/null || fail "$2: exit status $?"
}
header() { "$VOCDB" --root "$1" get act "x:48$2"; }

# Key places: user key 2 (F2) opens the manager; its Change Label (row 4, column 2), Store
# Category Prompt (row 2, column 0), Delete Activity (row 2, column 3), Cancel and OK (row 4,
# columns 7 and 8); the name keyboard's OK.
rename_to() {
  printf 'tap 221 551\nidle\nkey BackSpace\nkey BackSpace\nkey BackSpace\nkey BackSpace\nidle\ntype %s\nidle\ntap 757 562\nidle\n' "$1"
}

# ---------------------------------------------------------------- a clash, then Cancel
root=$(manager_root cancel) || exit 1
before=$(header "$root" 0500)
{
  printf 'idle\nkey F2\nidle\n'
  printf 'answer 1\n'
  rename_to PLAY
  printf 'key BackSpace\nkey BackSpace\nkey BackSpace\nkey BackSpace\nidle\ntype Lunch\nidle\ntap 757 562\nidle\n'
  printf 'tap 661 551\nidle\nquit\n'
} > "$WORK/cancel.txt"
run "$root" cancel
grep -q '^msgbox "That name is already used!" answer 1$' "$WORK/cancel.trace" || fail "the clash was not refused"
[ "$(grep -c '^entry prompt "Spell text for label, then select OK"$' "$WORK/cancel.trace")" = 2 ] ||
  fail "the name was not asked again: $(grep '^entry' "$WORK/cancel.trace")"
grep -q '^activity manager closed cancel$' "$WORK/cancel.trace" || fail "the manager did not close with Cancel"
[ "$(header "$root" 0500)" = "$before" ] || fail "Cancel wrote the header: $(header "$root" 0500)"
! grep -q 'fields written' "$WORK/cancel.trace" || fail "Cancel wrote a pending field"

# ---------------------------------------------------------------- renamed with OK
root=$(manager_root ok) || exit 1
{
  printf 'idle\nkey F2\nidle\n'
  rename_to Lunch
  printf 'tap 45 369\nidle\ntype Time to eat\nidle\ntap 757 562\nidle\n'
  printf 'tap 749 551\nidle\nquit\n'
} > "$WORK/ok.txt"
run "$root" ok
list=$("$VOCDB" --root "$root" act list)
[ "$list" = '0 5 "Lunch" shown=1 frames=2
1 6 "Play" shown=1 frames=1' ] || fail "after OK: $list"
header "$root" 0500 | grep -q ' message=010254696D6520746F20656174' || fail "the prompt was not written: $(header "$root" 0500)"

# ---------------------------------------------------------------- Delete Activity
root=$(manager_root delete) || exit 1
printf 'idle\nkey F2\nidle\nanswer 6\ntap 309 369\nidle\ntap 749 551\nidle\nquit\n' > "$WORK/delete.txt"
run "$root" delete
grep -q '^msgbox "Do you really want to delete the Meal activity?" answer 6$' "$WORK/delete.trace" ||
  fail "no question before deleting"
dump=$("$VOCDB" dump "$root/Storage Card/VOC/ACT.1")
grep -q '^7 ' <<< "$dump" || fail "no records in the dump:
$dump"
grep -qE '^7 (0500|480500)' <<< "$dump" && fail "records of the deleted activity stayed:
$dump"
[ "$("$VOCDB" --root "$root" act list)" = '0 6 "Play" shown=1 frames=1' ] || fail "the directory: $("$VOCDB" --root "$root" act list)"
"$VOCDB" --root "$root" act show 6 | grep -q '^0 0 .*message=42616C6C$' || fail "Play lost its key"
[ ! -e "$root/Storage Card/RSP/1/A05000001.WAV" ] || fail "the recording of the deleted activity stayed"
echo "ok"
