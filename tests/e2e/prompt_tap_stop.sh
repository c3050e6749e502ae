#!/usr/bin/env bash
# A tap on the screen while an auditory prompt is spoken (one-switch Auto Row/Column scanning):
# the tap stops the scan and the prompt, the key tapped is taken, and the program answers what
# comes next: a switch press starts the scan again and its prompt is spoken to its end. Run on
# the stepped clock and with the clock following the wall clock; each run has a wall-clock
# limit, so a program that stops answering fails here instead of holding the run up.
. "$(dirname "$0")/lib.bash"

root=$(new_root) || exit 1
printf 'idle\nquit\n' > "$WORK/first.txt"
"$TOLVERN" --root "$root" --script "$WORK/first.txt" 2>/dev/null || fail "first start: status $?"
settings="$root/Storage Card/VOC/SETTINGS.1"
for s in SelTech=1 AutoRestart=0 AudPrompts=1; do
  grep -q "^${s%%=*}=[0-9]*"$'\r$' "$settings" || fail "no ${s%%=*} setting in $settings"
  sed -i -e "0,/^${s%%=*}=[0-9]*\r\$/s//$s\r/" "$settings"
done

run() {
  local name="$1" clock="$2" trace="$WORK/$1.trace"
  # The tap falls on a key of the grid while the first prompt plays; "idle" then needs the
  # program to come to rest with the stop carried out. The switch is pressed once the tap has
  # been taken whole (the key's release is in the input).
  printf '%s\n' "realtime $clock" idle 'switch 0 down' 'wait 100' 'switch 0 up' \
    'until 5000 speech notify 3' 'wait 200' 'tap 400 300' idle 'until 5000 input 0x8014' \
    'switch 0 down' 'wait 100' 'switch 0 up' 'until 5000 prompt done' idle quit > "$WORK/$name.txt"
  run_bounded "$name" "$root" "the program stopped answering after the tap"

  # From the tap on: the prompt is stopped and the engine reset; the cut prompt never reports
  # its end; the next press gets a prompt of its own, spoken to its end.
  local after order
  after=$(sed -n '/^touch 400 300 1$/,$p' "$trace")
  order=$(grep -E '^(speech (stop|engine reset|notify [34])|prompt|switch event 0x8010)' <<<"$after" | tr '\n' '|')
  [ "$order" = 'speech stop|speech engine reset|switch event 0x8010|prompt "Activity Tools"|speech notify 3|speech notify 4|prompt done|' ] ||
    fail "$name: after the tap: $order"
  # The tapped key (row 1, column 4) was taken before the next press.
  sed '/^switch event 0x8010$/,$d' <<<"$after" | grep -qx 'input 0x0014' || fail "$name: the tapped key was not taken"
}

run stepped off
run wallclock on
echo "prompt_tap_stop: ok"
