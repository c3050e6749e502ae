#!/usr/bin/env bash
# Word prediction on the default image in communication mode (WpActive and SequiconPred on):
# "th" lists "the"; a tap on its cell, found from the list's layout (cells of max(length, 5)
# characters of 15 pixels from x 13, a gap of one character between them, words on the row at
# y 91), replaces the fragment with "the "; the next "t" lists "the" first, as the word just used.
# With prediction off nothing is listed and a tap on the strip inserts nothing.
. "$(dirname "$0")/lib.bash"

# The centre of the cell of WORD in a traced `wp list` line (no output when it is not there).
cell_x() {
  python3 - "$1" "$2" <<'PY'
import shlex, sys
words = shlex.split(sys.argv[1])[2:]
x = 13
for w in words:
    n = max(len(w), 5)
    if w == sys.argv[2]:
        print(x + 15 * n // 2)
        break
    x += 15 * n + 15
PY
}

root=$(new_root on) || exit 1
printf 'idle\nquit\n' > "$WORK/first.txt"
"$TOLVERN" --root "$root" --script "$WORK/first.txt" 2>/dev/null || fail "first start: status $?"
settings="$root/Storage Card/VOC/SETTINGS.1"
grep -q $'^WpActive=0\r$' "$settings" || fail "no WpActive setting in $settings"
sed -i -e 's/^WpActive=[0-9]*\r$/WpActive=1\r/' -e 's/^SequiconPred=[0-9]*\r$/SequiconPred=1\r/' "$settings"
cp -r "$root" "$WORK/off"
printf 'idle\ntype th\nidle\nquit\n' > "$WORK/th.txt"
"$TOLVERN" --root "$root" --script "$WORK/th.txt" --trace "$WORK/th.trace" 2>/dev/null || fail "th: exit status $?"
list=$(grep '^wp list ' "$WORK/th.trace" | tail -1)
[ -n "$list" ] || fail "\"th\" drew no list"
x=$(cell_x "$list" the)
[ -n "$x" ] || fail "\"th\" does not list \"the\": $list"

# Again from the prepared root: "th", a tap on the cell of "the", then "t".
rm -rf "$root" && cp -r "$WORK/off" "$root"
printf 'idle\ntype th\nidle\ntap %d 100\nidle\ntype t\nidle\nquit\n' "$x" > "$WORK/tap.txt"
"$TOLVERN" --root "$root" --script "$WORK/tap.txt" --trace "$WORK/tap.trace" 2>/dev/null || fail "tap: exit status $?"
grep -q '^wp select [0-9]* "the "$' "$WORK/tap.trace" || fail "the tap selected no \"the\": $(grep '^wp select' "$WORK/tap.trace")"
grep -q '^editor workspace caret 4 text "the "$' "$WORK/tap.trace" || fail "the editor text is not \"the \""
after=$(sed -n '/^editor workspace caret 5 text "the t"$/,$p' "$WORK/tap.trace" | grep '^wp list ' | head -1)
[[ "$after" == 'wp list "the" '* ]] || fail "\"t\" after using \"the\" does not list it first: $after"

# Prediction off: no list, and a tap on the strip inserts nothing.
sed -i -e 's/^WpActive=[0-9]*\r$/WpActive=0\r/' "$WORK/off/Storage Card/VOC/SETTINGS.1"
"$TOLVERN" --root "$WORK/off" --script "$WORK/tap.txt" --trace "$WORK/off.trace" 2>/dev/null || fail "off: exit status $?"
! grep -q '^wp \(list\|select\)' "$WORK/off.trace" || fail "prediction off listed or selected: $(grep '^wp ' "$WORK/off.trace")"
grep -q '^editor workspace caret 3 text "tht"$' "$WORK/off.trace" || fail "prediction off: the tap changed the text"
echo "ok"
