#!/usr/bin/env bash
# A Bluetooth module caught in a boot loop (bt_boot_loop.py on COM5 of the Bluetooth board: its
# banner and "READY." every 50 ms, no answer to any command) does not hold the device's start-up:
# in real time the start screen comes within 40 s of the wall clock (the module's reset and one
# unanswered configuration dump take about 6 s; four rounds of rewriting a module that takes no
# command took most of a minute), the module is reported as not working and its port closed, and
# the screen's keys are those of a start without any module.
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
begin=$SECONDS
timeout 40 "$TOLVERN" --root "$root" --script "$WORK/loop.txt" --trace "$WORK/loop.trace" --realtime 2>"$WORK/loop.perr"
status=$?
took=$((SECONDS - begin))
kill "$peer" 2>/dev/null
wait "$peer" 2>/dev/null
t="$WORK/loop.trace"
[ "$status" = 124 ] && fail "the start-up did not end within 40 s: $(grep -E '^(bt|script)' "$t" | tail -20)"
[ "$status" = 0 ] || fail "exit status $status: $(cat "$WORK/loop.perr")"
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
