#!/usr/bin/env bash
# Auditory prompts with one-switch Auto Row/Column scanning on the default image: each row is
# announced ("row 2", "row 3" ...) and the scan steps only after the prompt's end; on a page,
# a key holding ";" says "semicolon " and a key of two function elements "macro ".
. "$(dirname "$0")/lib.bash"

prompts_on() {
  sed -i -e '0,/^SelTech=0\r$/s//SelTech=1\r/' -e '0,/^AutoRestart=1\r$/s//AutoRestart=0\r/' \
    -e '0,/^AudPrompts=0\r$/s//AudPrompts=1\r/' "$1/Storage Card/VOC/SETTINGS.1"
}

# Communication mode: the rows of the icon keyboard.
root=$(new_root 1) || exit 1
printf 'idle\nquit\n' > "$WORK/first.txt"
"$TOLVERN" --root "$root" --script "$WORK/first.txt" 2>/dev/null || fail "first start: status $?"
prompts_on "$root"
printf 'idle\nswitch 0 down\nwait 100\nswitch 0 up\nwait 12000\nidle\nquit\n' > "$WORK/rows.txt"
"$TOLVERN" --root "$root" --script "$WORK/rows.txt" --trace "$WORK/rows.trace" 2>/dev/null || fail "rows: status $?"
# Each highlight step comes after the previous prompt's end, and every prompt ends.
order=$(grep -E '^(prompt|led [0-9])' "$WORK/rows.trace" | sed -n '/^led 1 1 0 1 9$/,$p' | head -9 | tr '\n' '|')
[ "$order" = 'led 1 1 0 1 9|prompt "row 2"|prompt done|led 1 2 0 1 9|prompt "row 3"|prompt done|led 1 3 0 1 9|prompt "row 4"|prompt done|' ] ||
  fail "rows: $order"
grep -q '^speech put 0xAF "row 2"$' "$WORK/rows.trace" || fail "the row prompt did not reach the prompt voice"

# Page mode: page 4's first keys hold ";" and two function elements.
root=$(page4_root 2) || exit 1
prompts_on "$root"
"$VOCDB" --root "$root" put page 4,0,0 ';' > /dev/null || fail "vocdb: key 0"
"$VOCDB" --root "$root" put page 4,0,1 --hex A42BA465 > /dev/null || fail "vocdb: key 1"
printf 'idle\nswitch 0 down\nwait 100\nswitch 0 up\nwait 300\nswitch 0 down\nwait 100\nswitch 0 up\nwait 4000\nidle\nquit\n' > "$WORK/keys.txt"
"$TOLVERN" --root "$root" --script "$WORK/keys.txt" --trace "$WORK/keys.trace" 2>/dev/null || fail "keys: status $?"
prompts=$(grep '^prompt "' "$WORK/keys.trace" | head -3 | tr '\n' '|')
[ "$prompts" = 'prompt "row 1"|prompt "semicolon "|prompt "macro "|' ] || fail "keys: $prompts"
echo "scan_prompts: ok"
