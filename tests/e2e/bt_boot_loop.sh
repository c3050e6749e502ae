#!/usr/bin/env bash
# A Bluetooth module caught in a boot loop (bt_boot_loop.py on COM5 of the Bluetooth board: its
# banner and "READY." every 50 ms, no answer to any command) does not hold the device's start-up:
# in real time the start screen comes within 35 s of the wall clock after the module's port opens
# (its reset and one unanswered settings dump take about 6 s; four rounds of rewriting a module
# that takes no command took most of a minute), the module is reported as not working and its
# port closed, and the screen's keys are those of a start without any module.
. "$(dirname "$0")/lib.bash"

board_root() {
  local r
  r=$(new_root "$1")
  cat > "$r/registry.txt" <<'REG'
[HKEY_LOCAL_MACHINE\Drivers]
[HKEY_LOCAL_MACHINE\Drivers\Display]
[HKEY_LOCAL_MACHINE\Drivers\Display\SMIVGX]
REG
  echo "$r"
}

# The start screen with no module on the port, for the comparison.
root=$(board_root plain)
printf 'idle\nscreenshot %s\nquit\n' "$WORK/plain.png" > "$WORK/plain.txt"
"$TOLVERN" --root "$root" --script "$WORK/plain.txt" --trace "$WORK/plain.trace" --realtime 2>"$WORK/plain.err" ||
  fail "plain: exit status $?: $(cat "$WORK/plain.err")"
grep -qx 'bt module A: COM5: cannot be opened' "$WORK/plain.trace" || fail "plain: $(grep '^bt' "$WORK/plain.trace")"

root=$(board_root loop)
start_peer "$WORK/loop.ready" "$WORK/loop.err" bt_boot_loop.py "$root" COM5 "$WORK/loop"
peer=$PEER_PID
printf 'idle\nscreenshot %s\nquit\n' "$WORK/loop.png" > "$WORK/loop.txt"
t="$WORK/loop.trace"
timeout 120 "$TOLVERN" --root "$root" --script "$WORK/loop.txt" --trace "$t" --realtime 2>"$WORK/loop.perr" &
prog=$!
# The time from the module's port opening to the start screen (the script's first "idle" ends),
# on the wall clock: the program's own start before the port, slow in a sanitizer build on a
# busy machine, does not count.
opened="" shown=""
while kill -0 "$prog" 2>/dev/null; do
  [ -z "$opened" ] && grep -q '^serial COM5: baud 115200 ' "$t" 2>/dev/null && opened=$EPOCHREALTIME
  [ -n "$opened" ] && [ -z "$shown" ] && grep -qx 'script line 2' "$t" && shown=$EPOCHREALTIME
  sleep 0.1
done
wait "$prog"
status=$?
kill "$peer" 2>/dev/null
wait "$peer" 2>/dev/null
[ "$status" = 124 ] && fail "the program did not end within 120 s: $(grep -E '^(bt|script)' "$t" | tail -20)"
[ "$status" = 0 ] || fail "exit status $status: $(cat "$WORK/loop.perr")"
[ -n "$opened" ] && [ -n "$shown" ] || fail "no port opening or start screen seen: $(grep -E '^(bt|script|serial COM5)' "$t" | head)"
took=$(python3 -c 'import sys; print(round(float(sys.argv[2]) - float(sys.argv[1]), 1))' "$opened" "$shown")
python3 -c 'import sys; sys.exit(float(sys.argv[1]) >= 35)' "$took" ||
  fail "the start screen came $took s after the module's port opened: $(grep -E '^(bt|script)' "$t" | head -30)"
grep -q '^cmd SET$' "$WORK/loop" || fail "the module was never asked for its settings: $(tail -5 "$WORK/loop")"

# Ready after its reset (the banner says so), silent to the dump: not working, and closed.
for l in 'bt module A reset: ready' 'bt module A: no answer to SET' 'bt module A does not work: it answers no command'; do
  grep -qxF "$l" "$t" || fail "no \"$l\" ($took s): $(grep -E '^(bt|script)' "$t" | head -30)"
done
grep -q '^bt module A configuration round' "$t" && fail "a module that answers nothing was rewritten: $(grep '^bt' "$t")"
grep -qx 'serial COM5: board power off: the port is not open' "$t" || fail "COM5 was left open: $(grep 'COM5' "$t" | tail -5)"

# The start screen: the key grid as without a module.
[ "$(pixels "$WORK/loop.png" 0 140 799 599 | md5sum)" = "$(pixels "$WORK/plain.png" 0 140 799 599 | md5sum)" ] ||
  fail "the start screen's keys differ from a start without a module"
echo "bt_boot_loop: ok ($took s)"
