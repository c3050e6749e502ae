#!/usr/bin/env bash
# A switch user back in a menu after a text entry: the Word Prediction menu's Computer command
# for "Delete" opens the text entry on the on-screen keyboard, where a switch press is the
# keyboard's GOTO HOME key. Once the entry ends (Cancel, or OK with a text) the menu is scanned
# again with the access method's own strategy: a press starts the scan over the menu's rows and
# is never taken as a key of the keyboard (whose place in the keyboard's table the menu would
# read as an item number past its items).
. "$(dirname "$0")/lib.bash"

wp_key=$(toolbox_key WORD-PREDICT-MENU)
[ -n "$wp_key" ] || fail "no WORD-PREDICT-MENU key in the toolbox"

# name|SelTech|strategy traced|the script lines that end the entry (";" between them; 760 567
# is the on-screen keyboard's OK key)|the entry's last trace line|the highlight a press gives
# (one switch: the first row; two switches, directed: the key at the grid's centre)
cases=(
  "one switch, Cancel|1|one-switch|key Escape|entry cancel|led 1 0 0 1 9"
  "one switch, OK|1|one-switch|type x;tap 760 567|entry ok|led 1 0 0 1 9"
  "two switches, Cancel|2|directed|key Escape|entry cancel|led 8 2 4 1 1"
)

n=0
for c in "${cases[@]}"; do
  IFS='|' read -r name seltech strategy ending ended highlight <<< "$c"
  n=$((n + 1))
  root=$(new_root "$n")
  printf 'idle\nquit\n' > "$WORK/first$n.txt"
  "$TOLVERN" --root "$root" --script "$WORK/first$n.txt" 2>/dev/null || fail "$name: first start: status $?"
  settings="$root/Storage Card/VOC/SETTINGS.1"
  sed -i -e "0,/^SelTech=0\r\$/s//SelTech=$seltech\r/" -e '0,/^AutoRestart=1\r$/s//AutoRestart=0\r/' "$settings"
  grep -q "^SelTech=$seltech"$'\r$' "$settings" || fail "$name: no SelTech setting to change"
  {
    echo idle; echo key F9; echo idle; echo key F9; echo idle
    tap $wp_key; echo idle
    tap 3 0; echo idle            # Computer command for "Delete": the text entry
    IFS=';' read -ra lines <<< "$ending"
    printf '%s\nidle\n' "${lines[@]}"
    echo "switch 0 down"; echo "wait 100"; echo "switch 0 up"; echo "wait 500"; echo idle
    echo "switch 0 down"; echo "wait 100"; echo "switch 0 up"; echo "wait 500"; echo idle
    echo quit
  } > "$WORK/case$n.txt"
  trace="$WORK/case$n.trace"
  timeout 120 "$TOLVERN" --root "$root" --script "$WORK/case$n.txt" --trace "$trace" > "$WORK/out$n.txt" 2>&1 ||
    fail "$name: status $? ($(tail -3 "$WORK/out$n.txt" | tr '\n' ' '))"
  grep -E '^(assert|report) ' "$trace" && fail "$name: $(grep -m1 -E '^(assert|report) ' "$trace")"
  grep -qx 'entry prompt "Enter the computer command for \\"Delete\\"."' "$trace" || fail "$name: the text entry did not open"
  sed -n "/^$ended\$/,\$p" "$trace" > "$WORK/after$n.trace"
  [ -s "$WORK/after$n.trace" ] || fail "$name: no '$ended' in the trace"
  # The strategy in force when the first press after the entry comes (the restart may be traced
  # before or after the entry's own last line).
  last=$(sed -n '/^entry prompt/,$p' "$trace" | sed -n "/^$ended\$/,\$p" | sed '/^switch event 0x0010$/q' |
    grep '^scan start' | tail -1)
  [ -n "$last" ] || last=$(sed -n '/^entry prompt/,$p' "$trace" | sed "/^$ended\$/q" | grep '^scan start' | tail -1)
  [ "$last" = "scan start $strategy" ] ||
    fail "$name: the menu is not scanned $strategy after the entry: $(sed -n '/^entry prompt/,$p' "$trace" | grep '^scan start' | tr '\n' '|')"
  sed -n '/^switch event 0x0010$/,$p' "$WORK/after$n.trace" | grep -qx "$highlight" ||
    fail "$name: a press did not scan the menu: $(grep -E '^(switch event|led [0-9])' "$WORK/after$n.trace" | tr '\n' ' ')"
  grep -m1 '^menu item ' "$WORK/after$n.trace" && fail "$name: a press was taken as an item of the menu"
  # The menu still runs when the script ends: it closes only after the close request.
  closed=$(grep -n -m1 '^menu close ' "$WORK/after$n.trace" | cut -d: -f1)
  quit=$(grep -n -m1 '^window close request$' "$WORK/after$n.trace" | cut -d: -f1)
  [ -n "$quit" ] && { [ -z "$closed" ] || [ "$closed" -gt "$quit" ]; } || fail "$name: the menu closed before the end"
done
echo ok
