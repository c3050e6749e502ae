#!/usr/bin/env bash
# The text entry traces what is typed, as the message window's editor does: the system lock's
# password entry writes an "editor entry" line after each character and after a BackSpace.
. "$(dirname "$0")/lib.bash"
root=$(new_root)
tl="$root/Storage Card/VOC/TL.INI"
printf 'idle\nquit\n' > "$WORK/first.txt"
"$TOLVERN" --root "$root" --script "$WORK/first.txt" 2>/dev/null || fail "first start: exit status $?"
[ -f "$tl" ] || fail "no TL.INI after the first start"
sed -i -e 's/^SystemLock=[^\r]*\r$/SystemLock=1\r/' -e 's/^UseSysLockPW=[^\r]*\r$/UseSysLockPW=1\r/' \
  -e 's/^SysLockPassword=[^\r]*\r$/SysLockPassword=ok\r/' "$tl"
: > "$root/Storage Card/VOC/REPORTING.OFF"
# The Tools button held for 5 seconds asks the password: "oz", BackSpace, "k", OK.
cat > "$WORK/s.txt" <<'S'
idle
keydown F9
wait 5100
type oz
key BackSpace
type k
key Return
keyup F9
idle
quit
S
"$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/t.txt" 2>/dev/null || fail "exit status $?"
got=$(grep -E '^(entry|editor entry)' "$WORK/t.txt")
want='entry prompt "Enter System Lock Password, then select OK"
editor entry caret 1 text "o"
editor entry caret 2 text "oz"
editor entry caret 1 text "o"
editor entry caret 2 text "ok"
entry ok'
[ "$got" = "$want" ] || fail "the password entry in the trace:
$got"
echo "ok"
