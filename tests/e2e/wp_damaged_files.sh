#!/usr/bin/env bash
# A damaged word-prediction file on the device root. A damaged dictionary (WP_DICT.ENG) is kept
# whole as WP_DICT.ENG.bad, the person is told once in a message box on the start screen, and
# prediction goes on with the default dictionary, which the program saves in its place; the next
# start tells nothing. Damaged again, the new file is kept as WP_DICT.ENG.bad2 and the first
# .bad keeps its bytes (the recency files go aside with their dictionaries, under the same
# names). A damaged recency file (WP_REC.ENG) alone is kept under the next free name,
# WP_REC.ENG.bad3, and costs no learned word: a word the dictionary learned is still there after
# the next save.
. "$(dirname "$0")/lib.bash"
WPTOOL="$(dirname "$TOLVERN")/wptool"

root=$(new_root) || exit 1
voc="$root/Storage Card/VOC"
default="$voc/DEFAULT/WP_DICT.ENG"
printf 'idle\nquit\n' > "$WORK/first.txt"
"$TOLVERN" --root "$root" --script "$WORK/first.txt" 2>/dev/null || fail "first start: exit status $?"
cmp -s "$default" "$voc/WP_DICT.ENG" || fail "the first start did not save the default dictionary as the user's"

# start NAME: one start that takes a screenshot, answers a box with Return and ends; the trace's
# message boxes go to $WORK/NAME.boxes.
start() {
  printf 'idle\nscreenshot %s\nkey Return\nidle\nquit\n' "$WORK/$1.png" > "$WORK/$1.txt"
  "$TOLVERN" --root "$root" --script "$WORK/$1.txt" --trace "$WORK/$1.trace" 2>/dev/null || fail "$1: exit status $?"
  grep '^msgbox' "$WORK/$1.trace" > "$WORK/$1.boxes" || true
}
# damage FILE OFFSET: one byte of a file changed; the damaged file is kept in $WORK/damaged.
damage() {
  printf '\x07' | dd of="$1" bs=1 seek="$2" conv=notrunc 2>/dev/null
  cp "$1" "$WORK/damaged"
}
# The box's yellow panel, at three places around its text, is on the screenshot.
box_shown() {
  local at
  for at in "200 150" "205 300" "600 410"; do
    set -- "$1" $at
    [ "$(pixels "$1" "$2" "$3" "$2" "$3")" = ffff00 ] || return 1
  done
}
told() {
  local want="msgbox \"$2\" answer 1"
  [ "$(wc -l < "$WORK/$1.boxes")" = 1 ] && grep -qxF "$want" "$WORK/$1.boxes" ||
    fail "$1: the message boxes: $(cat "$WORK/$1.boxes"); want $want"
  box_shown "$WORK/$1.png" || fail "$1: no message box on the screen"
}

damage "$voc/WP_DICT.ENG" 2
start dict1
told dict1 "The learned words in WP_DICT.ENG could not be read. The file was kept as WP_DICT.ENG.bad, and word prediction goes on wi"
cmp -s "$WORK/damaged" "$voc/WP_DICT.ENG.bad" || fail "WP_DICT.ENG.bad does not hold the damaged file"
cp "$WORK/damaged" "$WORK/damaged1"
grep -q '^wp load "\\\\Storage Card\\\\VOC\\\\DEFAULT\\\\WP_DICT.ENG" ' "$WORK/dict1.trace" || fail "the default dictionary was not read"
cmp -s "$default" "$voc/WP_DICT.ENG" || fail "the default dictionary was not saved in the damaged one's place"

start again
[ ! -s "$WORK/again.boxes" ] || fail "told again at the next start: $(cat "$WORK/again.boxes")"
box_shown "$WORK/again.png" && fail "a box on the screen at the next start"

damage "$voc/WP_DICT.ENG" 4
start dict2
told dict2 "The learned words in WP_DICT.ENG could not be read. The file was kept as WP_DICT.ENG.bad2, and word prediction goes on w"
cmp -s "$WORK/damaged" "$voc/WP_DICT.ENG.bad2" || fail "WP_DICT.ENG.bad2 does not hold the second damaged file"
cmp -s "$WORK/damaged1" "$voc/WP_DICT.ENG.bad" || fail "the first damaged file kept as WP_DICT.ENG.bad was replaced"

# A learned word, then a recency file whose first slot names a word past the dictionary's end.
"$WPTOOL" edit "$voc/WP_DICT.ENG" --lang eng add zyzzyvas > /dev/null || fail "wptool could not add a word"
printf '\xff\xff' | dd of="$voc/WP_REC.ENG" bs=1 seek=0 conv=notrunc 2>/dev/null
cp "$voc/WP_REC.ENG" "$WORK/damaged"
start rec
told rec "The list of recent words in WP_REC.ENG could not be read. The file was kept as WP_REC.ENG.bad3. The learned words are ke"
cmp -s "$WORK/damaged" "$voc/WP_REC.ENG.bad3" || fail "WP_REC.ENG.bad3 does not hold the damaged recency file"
"$WPTOOL" dump "$voc/WP_DICT.ENG" | grep -q ' zyzzyvas ' || fail "the learned word is gone with the recency file"
"$WPTOOL" check "$voc/WP_DICT.ENG" --rec "$voc/WP_REC.ENG" > /dev/null || fail "the saved files do not fit each other"
echo ok
