#!/usr/bin/env bash
# The help viewer on a small help fixture written here (the card's real help files come from
# the image). A key holding ONLINE-MANUAL shows the manual's first page in the text area above
# the two rows of keys; Page Down, Large Font, Table of Contents with Line Down and View
# Selection act on it; Speak Page on the second page speaks it ending with "Page 2"; Find
# "switch" and Find Next move through the matches and wrap to the first; HELP and then a key
# holding CALCU-LATOR opens the tool topic {T151. Without the files the viewer says "No Help
# available"; the image's own help files pass helptool check. The card version: "4.2.1" and
# "ger" give language id 1031; no file gives 1033.
. "$(dirname "$0")/lib.bash"
HELPTOOL="$(dirname "$TOLVERN")/helptool"
[ -x "$HELPTOOL" ] || fail "no helptool beside $TOLVERN"

root=$(page4_root) || exit 1
"$VOCDB" --root "$root" put page x:040000 --hex A41E --label Manual > /dev/null || fail "vocdb: the manual key"
"$VOCDB" --root "$root" put page x:040001 --hex A416 --label Help > /dev/null || fail "vocdb: the help key"
"$VOCDB" --root "$root" put page x:040002 --hex A497 --label Calc > /dev/null || fail "vocdb: the calculator key"
help="$root/Storage Card/HELP"
# The image's own help files: every topic and page of them reads without a problem.
"$HELPTOOL" check "$help" > "$WORK/image_check.out" ||
  fail "helptool check on the image's help files: $(tail -5 "$WORK/image_check.out")"
# The fixture takes their place.
crlf() { sed 's/$/\r/'; }
{
  echo '{Document B}'
  echo '{C B}'
  for i in 1 2 3 4; do echo "{C$i}"; echo "Chapter $i"; done
  echo '{C E}'
  echo '{C1}'; echo 'Starting the device'
  echo 'Press the power button; a switch may be used as well.'
  for i in $(seq 1 24); do echo "Line $i of the first chapter, which tells how to begin with the device."; done
  echo '{C2}'; echo 'Keys and pages'
  for i in $(seq 1 20); do echo "Key line $i"; done
  echo '{C3}'; echo 'Speech'
  echo 'The switch key speaks.'
  echo '{C4}'; echo 'Calculator'
  echo 'Adds numbers.'
  echo '{Document E}'
} | crlf > "$help/TOLVERN.MAN"
{
  echo '{T022 B}'; echo 'HELP'; echo 'Explains the next key.'; echo '{T022 E}'
  echo '{T151 B}'; echo '{T151 keys}'; echo 'CALCU-LATOR'; echo 'Opens the calculator.'; echo '{T151 E}'
} | crlf > "$help/TOLVERN.HLP"

key() { echo $(( 5 + 88 * $2 + 43 )) $(( 146 + 91 * $1 + 44 )); }
cat > "$WORK/manual.txt" <<EOS
idle
tap 48 190
idle
screenshot $WORK/first.png
tap $(key 4 7)
idle
tap $(key 4 5)
idle
tap $(key 4 2)
idle
screenshot $WORK/large.png
tap $(key 4 2)
idle
tap $(key 4 0)
idle
screenshot $WORK/contents.png
tap $(key 3 6)
idle
tap $(key 3 7)
idle
tap $(key 4 3)
idle
type switch
key Return
idle
tap $(key 4 4)
idle
tap $(key 4 4)
idle
tap $(key 3 8)
type 999
key Return
idle
tap $(key 3 8)
type 0
key Return
idle
tap $(key 3 8)
type 1
key Return
idle
tap $(key 3 8)
type x
key Return
idle
type 2
key Return
idle
tap $(key 4 8)
idle
quit
EOS
"$TOLVERN" --root "$root" --script "$WORK/manual.txt" --trace "$WORK/manual.trace" 2>/dev/null || fail "manual: exit status $?"
t="$WORK/manual.trace"
grep -q '^help open D "{Document" pages 3$' "$t" || fail "manual: $(grep '^help' "$t" | head -3)"
grep -q '^menu drawall 1052 items 13 ' "$t" || fail "manual: the document viewer: $(grep '^menu drawall' "$t")"
# The first page's text lies in the text area above the keys, none below it.
[ "$(ink "$WORK/first.png" 9 150 791 412)" -gt 2000 ] || fail "manual: no text on the first page"
[ "$(ink "$WORK/first.png" 11 164 400 176)" -gt 50 ] || fail "manual: no second line"
pages=$(grep -E '^help (page|contents|match)' "$t" | tr '\n' '|')
# Opened: page 1; Page Down: 2; Large Font: the page holding page 2's first line (5 of the
# large font's 9-line pages); Small Font: the page holding that page's first line (1); Table of
# Contents; Line Down moves from the third row (chapter 3) to chapter 4; View Selection: its
# page 3, drawn again when the find text has been entered. Find "switch" from page 3: its match
# there; Find Next wraps past the end to page 1; Find Next again: page 3.
want='help page 1|help page 2|help page 5|help page 1|help contents 1|help page 3|help page 3|help page 3|help match 3 8 4|help page 1|help match 1 1 26|help page 3|help match 3 8 4|'
# Go To Page: 999 shows the last page; 0 keeps the page asked for before (the last); 1 the
# first; a letter is asked again, and 2 then shows page 2.
want="${want}help page 3|help page 3|help page 1|help page 2|"
[ "$pages" = "$want" ] || fail "manual: the pages shown: $pages"
grep -q '^help open D "{Document" pages 9$' "$t" || fail "manual: the large font: $(grep '^help open' "$t")"
# Speak Page on page 2: its text, then "Page 2".
spoken=$(grep '^speech put' "$t" | sed 's/^speech put 0x.. "\(.*\)"$/\1/' | tr -d '\n')
[ "${spoken:0:40}" = 'Line 19 of the first chapter, which tell' ] || fail "manual: Speak Page: $spoken"
case "$spoken" in *'Keys and pages. Key line 1 Key line 2 '*'Key line 13 Page 2') ;; *) fail "manual: Speak Page: $spoken" ;; esac

# HELP, then the calculator key: its tool topic; Cancel ends the viewer.
cat > "$WORK/tool.txt" <<EOS
idle
tap 136 190
idle
tap 224 190
idle
screenshot $WORK/tool.png
tap $(key 4 8)
idle
quit
EOS
"$TOLVERN" --root "$root" --script "$WORK/tool.txt" --trace "$WORK/tool.trace" 2>/dev/null || fail "tool: exit status $?"
grep -q '^help open T "{T151" pages 1$' "$WORK/tool.trace" || fail "tool: $(grep '^help' "$WORK/tool.trace")"
grep -q '^menu drawall 1017 items 8 ' "$WORK/tool.trace" || fail "tool: the topic viewer: $(grep '^menu drawall' "$WORK/tool.trace")"
grep -q '^calc show' "$WORK/tool.trace" && fail "tool: the calculator opened instead of its help"

# helptool agrees with the viewer.
"$HELPTOOL" find "$help/TOLVERN.MAN" '{Document' switch > "$WORK/find.out" || fail "helptool find: $(cat "$WORK/find.out")"
[ "$(tr '\n' '|' < "$WORK/find.out")" = 'match 1 1 26|match 3 8 4|' ] || fail "helptool find: $(cat "$WORK/find.out")"
"$HELPTOOL" speak "$help/TOLVERN.MAN" '{Document' 2 | tail -1 | grep -qx 'Page 2' || fail "helptool speak"
# Without a lesson plan (the image's, which the program puts on the card at start): a problem.
rm -f "$help/LESSON.TXT"
"$HELPTOOL" check "$help" > "$WORK/check.out" && fail "helptool check: no lesson plan, yet no problem"
grep -q '^problem LESSON.TXT: no such file$' "$WORK/check.out" || fail "helptool check: $(cat "$WORK/check.out")"
grep -q '^TOLVERN.MAN {Document pages 3 large 9 contents 4$' "$WORK/check.out" || fail "helptool check: $(cat "$WORK/check.out")"

# No help files: "No Help available" and nothing opens.
# The program fills a root from the image at start, so this start is given an image without them.
rm -r "$help"
mkdir -p "$WORK/no_help_image"
printf 'idle\nanswer 1\ntap 48 190\nidle\nquit\n' > "$WORK/none.txt"
TOLVERN_IMAGE="$WORK/no_help_image" "$TOLVERN" --root "$root" --script "$WORK/none.txt" --trace "$WORK/none.trace" 2>/dev/null || fail "no file: exit status $?"
grep -q '^help open D "{Document" no file$' "$WORK/none.trace" || fail "no file: $(grep '^help' "$WORK/none.trace")"
grep -q '^msgbox.*No Help available' "$WORK/none.trace" || fail "no file: $(grep '^msgbox' "$WORK/none.trace")"

# The card version.
printf 'idle\nquit\n' > "$WORK/idle.txt"
printf '4.2.1\r\nger\r\n' > "$root/Storage Card/cardversion"
"$TOLVERN" --root "$root" --script "$WORK/idle.txt" --trace "$WORK/cv.trace" 2>/dev/null || fail "cardversion: exit status $?"
grep -q '^cardversion "4.2.1" langid 1031$' "$WORK/cv.trace" || fail "cardversion: $(grep '^cardversion' "$WORK/cv.trace")"
rm "$root/Storage Card/cardversion"
"$TOLVERN" --root "$root" --script "$WORK/idle.txt" --trace "$WORK/cv0.trace" 2>/dev/null || fail "no cardversion: exit status $?"
grep -q '^cardversion "" langid 1033$' "$WORK/cv0.trace" || fail "no cardversion: $(grep '^cardversion' "$WORK/cv0.trace")"
echo "ok"
