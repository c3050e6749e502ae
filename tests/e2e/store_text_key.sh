#!/usr/bin/env bash
# STORE-TEXT-AREA and SETUP-KEY on the default image, in page mode on page 4. A text of 60
# characters is named in the message line by its first 47 and "...", and stored whole on an
# empty key; a key with a message of its own keeps it when the user answers NO and gets the
# text after YES. SETUP-KEY opens the page editing screen on the key pointed at; its status
# keys offer Zirerururi Divevav, Hide/Show Keys and Cancel, and Cancel sets up nothing.
. "$(dirname "$0")/lib.bash"
root=$(page4_root) || exit 1
put() { "$VOCDB" --root "$root" put page "$@" > /dev/null || fail "vocdb put $*"; }
message() { "$VOCDB" --root "$root" get page "$1" 2>/dev/null | sed -n 's/.* message=\([0-9A-F]*\)$/\1/p' | xxd -r -p; }
put x:040000 --hex A4F6 --label Store
put x:040001 "old words" --label Old
put x:040002 --hex A465 --label Setup
"$VOCDB" --root "$root" del page x:040003 > /dev/null 2>&1
[ -z "$(message x:040003)" ] || fail "key 3 of page 4 is not empty"
text="The quick brown fox jumps over the lazy dog and keeps on run"
[ "${#text}" = 60 ] || fail "the text is ${#text} characters"
x() { echo $(( 4 + 88 * $1 + 44 )); }
cat > "$WORK/s.txt" <<EOS
idle
type $text
idle
tap $(x 0) 190
idle
tap $(x 3) 190
idle
tap $(x 0) 190
idle
answer 0
tap $(x 1) 190
idle
tap $(x 0) 190
idle
answer 6
tap $(x 1) 190
idle
quit
EOS
"$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/t.txt" 2>/dev/null || fail "exit status $?"
ask="keys store ask \"Select the key where you wish to store \\\"${text:0:47}...\\\" or select the Text Area to cancel.\""
grep -qxF "$ask" "$WORK/t.txt" || fail "the message line: $(grep '^keys store ask' "$WORK/t.txt" | head -1)"
[ "$(message x:040003)" = "$text" ] || fail "key 3 holds \"$(message x:040003)\""
grep -qx 'keys stored 60 bytes on page 4 key 0x03' "$WORK/t.txt" || fail "no store of 60 bytes on key 3"
[ "$(grep -c '^msgbox "Do you want to replace the existing message?"' "$WORK/t.txt")" = 2 ] ||
  fail "no question before each replace: $(grep '^msgbox' "$WORK/t.txt")"
[ "$(grep -c '^keys stored 60 bytes on page 4 key 0x01$' "$WORK/t.txt")" = 1 ] || fail "NO replaced, or YES did not"
[ "$(message x:040001)" = "$text" ] || fail "key 1 holds \"$(message x:040001)\" after YES"

# SETUP-KEY: Cancel (the third status key), then the key at row 0 column 3.
cat > "$WORK/k.txt" <<EOS
idle
tap $(x 2) 190
idle
screenshot $WORK/choose.png
tap $((795 - 88 + 44)) 100
idle
tap $(x 2) 190
idle
tap $(x 3) 190
idle
quit
EOS
"$TOLVERN" --root "$root" --script "$WORK/k.txt" --trace "$WORK/k.trace" 2>/dev/null || fail "setup: exit status $?"
grep -q '^keys setup 218$' "$WORK/k.trace" || fail "Cancel: $(grep '^keys setup' "$WORK/k.trace")"
grep -q '^keys setup 3$' "$WORK/k.trace" || fail "no set-up of key 3: $(grep '^keys setup' "$WORK/k.trace")"
grep -q '^pages edit screen 4 key 3$' "$WORK/k.trace" || fail "no page editing screen on key 3"
[ "$(grep -c '^pages edit screen' "$WORK/k.trace")" = 1 ] || fail "Cancel opened a screen"
echo ok
