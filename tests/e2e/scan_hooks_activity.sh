#!/usr/bin/env bash
# What scanning reads of the activity row, on the default image: a key of the row holding
# MORE-ITEMS keeps the scan on the row; the row's keys are spoken by message or, with
# KeyPrompts, by label. (The other hooks are in scan_hooks.sh.)
. "$(dirname "$0")/lib.bash"

# A fresh root started once; its first user area's settings get the sed expressions given.
root_with() {
  local r
  r=$(new_root "$1") || exit 1
  shift
  printf 'idle\nquit\n' > "$WORK/first.txt"
  "$TOLVERN" --root "$r" --script "$WORK/first.txt" 2>/dev/null || fail "first start: status $?"
  local expr
  for expr in "$@"; do sed -i -e "$expr" "$r/Storage Card/VOC/SETTINGS.1"; done
  echo "$r"
}
one_switch=('0,/^SelTech=0\r$/s//SelTech=1\r/' '0,/^AutoRestart=1\r$/s//AutoRestart=0\r/')
run() {   # run ROOT NAME SCRIPT-TEXT: the trace is $WORK/NAME.trace
  printf "$3" > "$WORK/$2.txt"
  "$TOLVERN" --root "$1" --script "$WORK/$2.txt" --trace "$WORK/$2.trace" 2>/dev/null || fail "$2: status $?"
}
lines() { grep -a -E "$1" "$WORK/$2.trace" | tr '\n' '|'; }

# The activity row: the first key row hosts it, activity 5 "Play" shows "Ball" (a message) and
# "MORE" (MORE-ITEMS, locked in its place as the program makes it, so that picture prediction
# leaves it there) on its first two places. Chosen by scanning (the switch held through the
# selection, Scan Auto Restart on), "MORE" keeps the scan on the row's keys; "Ball" sends it back
# to the rows.
activity_row_root() {
  local r
  r=$(root_with "$@") || exit 1
  python3 - "$r" <<'PY' || exit 1
import re, sys
path = sys.argv[1] + "/Storage Card/VOC/KEYS.1"
keys = open(path, "rb").read().decode("latin-1")
for c in range(1, 10):
    keys, n = re.subn(r"(\[Row1,Col%d\]\r\n[^\[]*?)Contents=[0-9A-F]*\r\n" % c,
                      lambda m: m.group(1) + "Contents=A42A\r\n", keys, count=1)
    if n != 1:
        sys.exit("no key Row1,Col%d" % c)
open(path, "wb").write(keys.encode("latin-1"))
PY
  "$VOCDB" --root "$r" put act x:44 --hex 0500 > /dev/null &&
    "$VOCDB" --root "$r" put act x:480500 --hex 0101 --label Play > /dev/null &&
    "$VOCDB" --root "$r" put act x:05000000 'I want the ball. ' --label Ball > /dev/null &&
    "$VOCDB" --root "$r" put act x:05000001 --hex A42C --label MORE --ppred 0001 > /dev/null || fail "vocdb: activity 5"
  echo "$r"
}
frame5=('0,/^GetActivity=[0-9]*\r$/s//GetActivity=0\r/' '0,/^CrntActivity=[0-9]*\r$/s//CrntActivity=5\r/')
[ -x "$VOCDB" ] || fail "no vocdb beside $TOLVERN"
root=$(activity_row_root act '0,/^SelTech=0\r$/s//SelTech=1\r/' "${frame5[@]}") || exit 1
for case in '1:led 8 0 0 1 1' '0:led 1 0 0 1 9'; do
  place=${case%%:*} want=${case#*:}
  run "$root" "keep$place" "idle\nswitch 0 down\nwait 100\nswitch 0 up\nwait 300\nswitch 0 down\nwait 100\nswitch 0 up\nwait $((300 + 1000 * place))\nswitch 0 down\nwait 1500\nswitch 0 up\nwait 500\nidle\nquit\n"
  got=$(lines '^(led [1-9]|input)' "keep$place")
  [ "$got" = "led 1 0 0 1 9|led 8 0 0 1 1|$(for ((i = 1; i <= place; ++i)); do echo -n "led 8 0 $i 1 1|"; done)input 0x000$place|input 0x800$place|$want|" ] ||
    fail "the activity key at $place chosen: $got"
done

# With AudPrompts the row is announced by its activity, then each key by its message, or by
# its label with KeyPrompts on (MORE-ITEMS alone: the function's name).
for kp in 0 1; do
  root=$(activity_row_root "actprompt$kp" "${one_switch[@]}" "${frame5[@]}" '0,/^AudPrompts=0\r$/s//AudPrompts=1\r/' \
    "0,/^KeyPrompts=0\r\$/s//KeyPrompts=$kp\r/") || exit 1
  run "$root" "actprompt$kp" 'idle\nswitch 0 down\nwait 100\nswitch 0 up\nwait 300\nswitch 0 down\nwait 100\nswitch 0 up\nwait 4000\nidle\nquit\n'
  got=$(lines '^prompt "' "actprompt$kp" | cut -d'|' -f1-3)
  want=('prompt "Activity Play"|prompt "I want the ball. "|prompt "MORE ITEMS"' 'prompt "Activity Play"|prompt "Ball"|prompt "MORE"')
  [ "$got" = "${want[$kp]}" ] || fail "activity row prompts with KeyPrompts=$kp: $got"
done
echo "scan_hooks_activity: ok"
