#!/usr/bin/env bash
# The speech menu's Synthesizer item, from the toolbox: stepped to 1 it names the espeak-ng
# voices and the Voice field at once names the voice they will speak with (or says there are
# none); stepped to 2 on a device with no speech server the Voice field says so. Cancel keeps
# the synthesizer that runs. A device set to 1 opens the menu naming its voice.
. "$(dirname "$0")/lib.bash"
root=$(new_root)

# Key places: the toolbox's SPEECH-MENU (row 0, column 1); the menu's Synthesizer item (row 1,
# columns 4 to 6, its up arrow in column 6) and Cancel (row 4, column 7).
cell() { echo "tap $((5 + $2 * 88 + 40)) $((146 + $1 * 91 + 41))"; }
open_menu() { printf 'idle\nkey F9\nidle\nkey F9\nidle\n%s\nidle\n' "$(cell 0 1)"; }

# The value a two-cell item of the menu shows (its caption without the name and the arrows),
# by its key code, as the last drawing of it in the trace left it.
drawn() {
  sed -n "s/^menu draw [0-9]* $2 .* \"[^\"]*\\\\x0A\\\\x19\\\\x0A\\\\x18\\\\x0A\\(.*\\)\" \"[^\"]*\"\$/\\1/p" "$1" | tail -1
}

{ open_menu; cell 1 6; echo idle; cell 1 6; echo idle; cell 4 7; echo idle; echo quit; } > "$WORK/step.txt"
"$TOLVERN" --root "$root" --script "$WORK/step.txt" --trace "$WORK/step.trace" 2>/dev/null || fail "exit status $?"
grep -q '^voice menu synth 0$' "$WORK/step.trace" || fail "the speech menu did not open: $(grep '^menu open' "$WORK/step.trace")"

# The trace up to the second step (item 8 stepped up twice) and after it.
first=$(grep -n '^menu item 8 action' "$WORK/step.trace" | sed -n 1p | cut -d: -f1)
second=$(grep -n '^menu item 8 action' "$WORK/step.trace" | sed -n 2p | cut -d: -f1)
[ -n "$first" ] && [ -n "$second" ] || fail "the Synthesizer item was not stepped twice"
sed -n "${first},${second}p" "$WORK/step.trace" > "$WORK/sapi.trace"
sed -n "${second},\$p" "$WORK/step.trace" > "$WORK/server.trace"

synth=$(drawn "$WORK/sapi.trace" 0x14)
[ "$synth" = 'espeak-ng' ] || fail "the Synthesizer item at 1 shows \"$synth\""
voice=$(drawn "$WORK/sapi.trace" 0x10)
case "$voice" in
  'English\x0A(America)' | 'No voices available.') ;;
  *) fail "the Voice field at synthesizer 1 shows \"$voice\"" ;;
esac
voice=$(drawn "$WORK/server.trace" 0x10)
[ "$voice" = 'No speech server' ] || fail "the Voice field at synthesizer 2 without a server shows \"$voice\""
grep -q '^voice menu cancel$' "$WORK/step.trace" || fail "Cancel did not end the menu"
grep -q '^speech switch' "$WORK/step.trace" && fail "Cancel switched the synthesizer"

# A device set to the espeak-ng voices names its voice when the menu opens. A first start
# writes the settings of user area 1.
root=$(new_root 2)
printf 'idle\nquit\n' > "$WORK/first.txt"
"$TOLVERN" --root "$root" --script "$WORK/first.txt" 2>/dev/null || fail "first start: status $?"
settings="$root/Storage Card/VOC/SETTINGS.1"
sed -i -e 's/^Synth=[0-9]*\r$/Synth=1\r/' "$settings"
grep -q $'^Synth=1\r$' "$settings" || fail "no Synth setting to change"
{ open_menu; cell 4 7; echo idle; echo quit; } > "$WORK/open.txt"
"$TOLVERN" --root "$root" --script "$WORK/open.txt" --trace "$WORK/open.trace" 2>/dev/null || fail "exit status $?"
grep -q '^voice menu synth 1$' "$WORK/open.trace" || fail "the speech menu did not open at synthesizer 1"
voice=$(drawn "$WORK/open.trace" 0x00)
case "$voice" in
  'English\x0A(America)' | 'No voices available.') ;;
  *) fail "the Voice field of the SAPI menu shows \"$voice\"" ;;
esac
echo "ok"
