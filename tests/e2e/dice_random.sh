#!/usr/bin/env bash
# ROLL-DICE and RANDOM-CHOICE on the default image, from page keys. Three dice add three digits
# 1 to 6, each with a blank; a stored count over six rolls six. RANDOM-CHOICE says a usable key
# of the named page, keeps no prompt text, and on a page whose only keys hold a prompt or lie
# off the page's layout ends at once with nothing said (it used to draw for ever).
. "$(dirname "$0")/lib.bash"
root=$(page4_root) || exit 1
put() { "$VOCDB" --root "$root" put page "$@" > /dev/null || fail "vocdb put $*"; }
hex() { printf '%s' "$1" | od -An -tx1 | tr -d ' \n'; }
put x:040000 --hex A50803 --label Dice
put x:040001 --hex A508FF --label Many
put x:040002 --hex "A406$(hex '(Quiet Page)')" --label Five
put x:040003 --hex "A406$(hex '(Pick Page)')" --label Six
# Page 900: a key holding only a prompt, and one off the 5 x 9 layout.
put x:40040E --hex 01 --label 'Quiet Page'
put x:040E00 --hex "A47B$(hex 'a prompt')A47B" --label Prompt
put x:040E50 "off the layout" --label Off
# Page 901: one key to choose, with a prompt the choice leaves out.
put x:40050E --hex 01 --label 'Pick Page'
put x:050E07 --hex "A47B$(hex 'hush')A47B$(hex 'picked ')" --label Pick
pitch=88
x() { echo $(( 4 + pitch * $1 + pitch / 2 )); }
cat > "$WORK/s.txt" <<EOS
idle
tap $(x 0) 190
idle
wait 300
tap $(x 1) 190
idle
wait 300
tap $(x 2) 190
idle
wait 300
tap $(x 3) 190
idle
quit
EOS
"$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/t.txt" 2>/dev/null || fail "exit status $?"
[ "$(grep -c '^dice [1-6]$' "$WORK/t.txt")" = 9 ] || fail "dice: $(grep '^dice' "$WORK/t.txt" | tr '\n' ' ')"
grep -q '^random page 900: no key to choose$' "$WORK/t.txt" || fail "page 900: $(grep '^random' "$WORK/t.txt")"
grep -q '^random page 901 key 0x07$' "$WORK/t.txt" || fail "page 901: $(grep '^random' "$WORK/t.txt")"
last=$(grep '^editor workspace' "$WORK/t.txt" | tail -1)
echo "$last" | grep -Eq '^editor workspace caret [0-9]+ text "([1-6] ){9}picked "$' || fail "the text: $last"
grep -q 'a prompt\|hush\|off the layout' "$WORK/t.txt" && fail "a prompt or an off-layout key was said"
exit 0
