#!/usr/bin/env bash
# A key's stored message plays element by element: DELETE-LAST-SELECTION on a key of its own
# (user key 1 from the keyboard and from the soft key pad) takes away the text the key before
# it wrote; a menu opened by a message takes the message's next elements as its presses
# (ACTIVATE-KEY on the menu's Cancel closes it, and no page key is pressed after it); and
# WAIT-ANY-KEY holds the rest of the message until a key is pressed.
. "$(dirname "$0")/lib.bash"

# The last text of the message window in a trace.
last_text() {
  grep '^editor workspace ' "$1" | tail -1 | sed -e 's/^editor workspace caret [0-9]* text //'
}

# DELETE-LAST-SELECTION (0xA4 0x39) on user key 1, on the icon keyboard of the default image:
# after typed text, and after the "Yes" tool key (row 0, column 0), whose message is "Yes.".
# The user key is pressed with F1, or chosen on the soft key pad (F9, then its left key).
root=$(new_root)
settings="$root/Storage Card/VOC/SETTINGS.1"
grep -q $'^Udk1=A42B\r$' "$settings" || fail "no Udk1 setting in $settings"
sed -i -e $'s/^Udk1=A42B\r$/Udk1=A439\r/' "$settings"
pad_key=$'key F9\nwait 500\nidle\ntap 40 250'
# name|input before|the user key|the text left
while IFS='|' read -r name before press want; do
  printf 'idle\n%s\nidle\n%s\nidle\nquit\n' "${before//;/$'\n'}" "${press//;/$'\n'}" > "$WORK/$name.txt"
  [ "$press" = pad ] && printf 'idle\n%s\nidle\n%s\nidle\nquit\n' "${before//;/$'\n'}" "$pad_key" > "$WORK/$name.txt"
  "$TOLVERN" --root "$root" --script "$WORK/$name.txt" --trace "$WORK/$name.trace" 2>/dev/null || fail "$name: exit status $?"
  grep -q '^dispatch function 57 "DELETE-LAST-SELECTION"$' "$WORK/$name.trace" || fail "$name: the user key ran no DELETE-LAST-SELECTION"
  got=$(last_text "$WORK/$name.trace")
  [ "$got" = "$want" ] || fail "$name: the message window holds $got, not $want"
done <<'TABLE'
typed|type ab;type c|key F1|"ab"
tool key|type ab;tap 50 190|key F1|"ab"
pad|type xyz|pad|"xy"
TABLE

# A page key (page 4, row 0, column 0) holding TRANSFER-MEMORY-MENU and ACTIVATE-KEY of key
# 0x47, where the menu shows its Cancel: the menu closes without another input, and page key
# 0x47 is not pressed.
root=$(page4_root m) || exit 1
"$VOCDB" --root "$root" put page x:040000 --hex A40EA55848 --label Xfer > /dev/null || fail "vocdb: the menu key"
"$VOCDB" --root "$root" put page x:040047 stray > /dev/null || fail "vocdb: key 0x47"
printf 'idle\ntap 50 200\nidle\nquit\n' > "$WORK/menu.txt"
"$TOLVERN" --root "$root" --script "$WORK/menu.txt" --trace "$WORK/menu.trace" 2>/dev/null || fail "menu: exit status $?"
got=$(grep -E '^(mti menu|vocab key|input|shutdown) ' "$WORK/menu.trace" | grep -v '^input 0x8')
want='input 0x0000
vocab key 0x00 page 4 length 5
mti menu open
mti menu closed'
[ "$(printf '%s\n' "$got" | head -4)" = "$want" ] || fail "the menu did not take the stored press:
$got"
! grep -q '^vocab key 0x47 ' "$WORK/menu.trace" || fail "page key 0x47 was pressed after the menu"
! grep -q 'stray' "$WORK/menu.trace" || fail "the text of page key 0x47 was output"

# A page key holding "one", WAIT-ANY-KEY (0xA4 0x1C) and "two": "two" follows only after the
# next key (script line 6), which itself is taken by the wait.
"$VOCDB" --root "$root" put page x:040001 --hex 6F6E65A41C74776F --label Wait > /dev/null || fail "vocdb: the wait key"
printf 'idle\ntap 130 200\nidle\nwait 2000\nidle\nkey Right\nidle\nquit\n' > "$WORK/wait.txt"
"$TOLVERN" --root "$root" --script "$WORK/wait.txt" --trace "$WORK/wait.trace" 2>/dev/null || fail "wait: exit status $?"
got=$(grep -E '^(script line [2-7]$|editor workspace |dispatch function )' "$WORK/wait.trace")
want='script line 2
editor workspace caret 3 text "one"
dispatch function 28 "WAIT-ANY-KEY"
script line 3
script line 4
script line 5
script line 6
editor workspace caret 6 text "onetwo"
script line 7'
[ "$got" = "$want" ] || fail "WAIT-ANY-KEY:
$got"
echo "ok"
