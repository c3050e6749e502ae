#!/usr/bin/env bash
# Keyboard input reaches the logic thread as the key codes and mailbox words of the
# keyboard table, in order.
. "$(dirname "$0")/lib.bash"
root=$(new_root)
blank_vocabulary "$root"
# User key 2 (F7) types a letter here: its default, SETUP-KEY, would wait for a key to set up.
printf '[Settings]\r\nUdk2=61\r\n' > "$root/Storage Card/VOC/SETTINGS.1"
# The default image has no toolbox page yet (its vocabulary is not built): the report of the
# missing page that GOTO-TOOLBOX meets is switched off.
: > "$root/Storage Card/VOC/REPORTING.OFF"
cat > "$WORK/s.txt" <<'S'
idle
key F1
key F7
# The Tools button opens the soft key pad (keys typed before it is up are the pad's);
# pressed again there, it chooses the Tools key.
key F9
idle
key F9
idle
key Up
key Down
key Left
key Right
type ab
idle
quit
S
"$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/trace.txt" || fail "exit status $?"
got=$(grep -E '^(input|mailbox) ' "$WORK/trace.txt")
want="input 0x00E8
input 0x80E8
mailbox 0x3B00
input 0x00E9
input 0x80E9
input 0x00D0
input 0x80D0
mailbox 0x4800
mailbox 0x5000
mailbox 0x4B00
mailbox 0x4D00
mailbox 0x0061
mailbox 0x0062"
[ "$got" = "$want" ] || fail "input in the trace:
$got"
grep -q '^shutdown done' "$WORK/trace.txt" || fail "no orderly shutdown"
echo "ok"
