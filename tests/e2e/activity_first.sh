#!/usr/bin/env bash
# The activities of a fresh device, from the start screen: the first key row is the activity
# row and shows the tool keys (activity 0, "Tools"); user key 1 (F1, CHOOSE-ACTIVITY) puts the
# choice of the authored activities in the row (Tools, Mealtime, Play, Feelings, the rest of the
# row empty); choosing Mealtime fills the row with its keys, and its first key ("hungry") says
# "I am hungry." Its last key brings the choice back, and Tools the tool keys.
. "$(dirname "$0")/lib.bash"
[ -x "$VOCDB" ] || fail "no vocdb beside $TOLVERN"
root=$(new_root)

# The authored activities, in the order of the choice.
list=$("$VOCDB" --root "$root" act list)
expected='0 0 "Tools" shown=1 frames=1
1 1 "Mealtime" shown=1 frames=1
2 2 "Play" shown=1 frames=1
3 3 "Feelings" shown=1 frames=1'
[ "$list" = "$expected" ] || fail "the activities of a fresh device:
$list"

printf 'idle\nquit\n' > "$WORK/first.txt"
"$TOLVERN" --root "$root" --script "$WORK/first.txt" 2>/dev/null || fail "first start: status $?"
settings="$root/Storage Card/VOC/SETTINGS.1"
grep -q $'^Udk1=A42B\r$' "$settings" || fail "user key 1 is not CHOOSE-ACTIVITY: $(grep '^Udk1=' "$settings")"
sed -i -e 's/^Synth=[0-9]*\r$/Synth=1\r/' "$settings"
no_key_clicks "$root"

# Row position C (0 to 8) of the 5 x 9 grid: its centre, and its key face for the ink count.
at() { echo "$((5 + 88 * $1 + 43)) 190"; }
face() { echo "$((5 + 88 * $1 + 6)) 150 $((5 + 88 * $1 + 80)) 228"; }

cat > "$WORK/s.txt" <<EOF
idle
screenshot $WORK/start.png
key F1
idle
screenshot $WORK/choice.png
tap $(at 1)
idle
screenshot $WORK/meal.png
tap $(at 0)
idle
wait 6000
idle
tap $(at 8)
idle
screenshot $WORK/again.png
tap $(at 0)
idle
screenshot $WORK/tools.png
quit
EOF
"$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/trace.txt" 2>/dev/null || fail "exit status $?"

# The trace: the choice, Mealtime opened, its key's message shown and spoken, the choice again
# and Tools opened.
got=$(grep -E '^activity (choice from|[0-9]+ opened)' "$WORK/trace.txt" | tr '\n' '|')
[ "$got" = 'activity choice from 0|activity 1 opened|activity choice from 0|activity 0 opened|' ] ||
  fail "the activity row's steps: $got"
grep -q '^output display "I am hungry. "$' "$WORK/trace.txt" ||
  fail "the Mealtime key was not output: $(grep '^output' "$WORK/trace.txt")"
grep -q '^speech pump 1 "I am hungry.' "$WORK/trace.txt" ||
  fail "the Mealtime key was not spoken: $(grep -E '^(speech|sapi)' "$WORK/trace.txt")"

# The pictures: every key of the tool row drawn at start; the choice shows four activities and
# leaves the other five places empty; Mealtime's row differs from the tool row; the tool row
# is back at the end, as it was at start.
for c in 0 1 2 3 4 5 6 7 8; do
  [ "$(ink "$WORK/start.png" $(face $c))" -gt 15 ] || fail "the start screen's tool key $c is empty"
done
for c in 0 1 2 3; do
  [ "$(ink "$WORK/choice.png" $(face $c))" -gt 15 ] || fail "the choice shows no activity at $c"
done
for c in 4 5 6 7 8; do
  [ "$(ink "$WORK/choice.png" $(face $c))" -lt 5 ] || fail "the choice shows something at $c"
done
row() { pixels "$1" 5 146 796 233 | md5sum; }
[ "$(row "$WORK/meal.png")" != "$(row "$WORK/start.png")" ] || fail "Mealtime did not fill the row"
[ "$(row "$WORK/meal.png")" != "$(row "$WORK/choice.png")" ] || fail "Mealtime left the choice in the row"
[ "$(row "$WORK/again.png")" = "$(row "$WORK/choice.png")" ] || fail "Mealtime's last key did not bring back the choice"
[ "$(row "$WORK/tools.png")" = "$(row "$WORK/start.png")" ] || fail "Tools did not bring back the tool keys"
echo "ok"
