#!/usr/bin/env bash
# Word echo: with SpeechOn a word typed letter by letter is spoken when a blank ends it, in
# lower case, except the word after a short form such as "Mr.", which keeps its capital (the
# short form itself ends with punctuation and is not echoed); a word longer than 62 letters is
# echoed by its first 62. With SpeechOn off nothing is echoed.
. "$(dirname "$0")/lib.bash"
long=$(python3 -c 'print("abcdefghij" * 7)')
printf 'idle\ntype Hello\nkey Space\nidle\nwait 3000\ntype Mr.\nkey Space\ntype Smith\nkey Space\nidle\nwait 3000\ntype %s\nkey Space\nidle\nwait 9000\nquit\n' "$long" > "$WORK/s.txt"

root=$(new_root on) || exit 1
"$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/on.txt" 2>/dev/null || fail "exit status $?"
grep '^echo word ' "$WORK/on.txt" > "$WORK/echoes.txt"
printf 'echo word "Hello"\necho word "Smith"\necho word "%s"\n' "${long:0:62}" | cmp -s - "$WORK/echoes.txt" ||
  fail "the echoed words: $(cat "$WORK/echoes.txt")"
for spoken in 'hello ' 'Smith '; do
  grep -q "^speech put 0x[0-9A-F]* \"$spoken\"$" "$WORK/on.txt" || fail "\"$spoken\" was not spoken"
done
grep -q "^speech put 0x[0-9A-F]* \"${long:0:62}" "$WORK/on.txt" || fail "the long word was not spoken"

root=$(new_root off) || exit 1
sed -i -e 's/^SpeechOn=1\r$/SpeechOn=0\r/' "$root/Storage Card/VOC/SETTINGS.1"
"$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/off.txt" 2>/dev/null || fail "SpeechOn 0: exit status $?"
! grep -q '^echo word' "$WORK/off.txt" || fail "echoed with SpeechOn 0: $(grep '^echo word' "$WORK/off.txt")"
echo "ok"
