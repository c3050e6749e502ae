#!/usr/bin/env bash
# The logic loop classifies each input and hands it on: device buttons run their settings'
# texts or functions, keyboard characters go to the editor, editing keys become functions,
# grid keys go to the vocabulary logic (icon keys in the icon-sequence mode), and the speak
# key runs the text-area setting.
. "$(dirname "$0")/lib.bash"
root=$(new_root)
blank_vocabulary "$root"
# The default image has no toolbox page yet (its vocabulary is not built): the report of the
# missing page that GOTO-TOOLBOX meets is switched off.
: > "$root/Storage Card/VOC/REPORTING.OFF"
cat > "$WORK/s.txt" <<'S'
idle
key F1
# The Tools button opens the soft key pad (keys typed before it is up are the pad's);
# pressed again there, it chooses the Tools key.
key F9
idle
key F9
idle
type a
key BackSpace
key Left
tap 100 300
tap 20 20
idle
quit
S
"$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/trace.txt" 2>/dev/null || fail "exit status $?"
got=$(grep -E '^(input|mailbox|dispatch|editor|vocab) ' "$WORK/trace.txt")
want='input 0x00E8
dispatch message 2 bytes
dispatch function 43 "CHOOSE-ACTIVITY"
input 0x80E8
mailbox 0x3B00
input 0x00D0
dispatch function 149 "GOTO-TOOLBOX"
input 0x80D0
mailbox 0x0061
dispatch message 1 bytes
editor workspace caret 1 text "a"
mailbox 0x0008
dispatch function 55 "DELETE-CHARACTER"
editor workspace caret 0 text ""
mailbox 0x4B00
dispatch function 52 ""
input 0x0011
vocab icon 1
input 0x8011
input 0x007F
dispatch message 2 bytes
dispatch function 82 "SPEAK-DISPLAY"
input 0x807F'
[ "$got" = "$want" ] || fail "dispatch in the trace:
$got"
echo "ok"
