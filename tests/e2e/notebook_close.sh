#!/usr/bin/env bash
# Closing notebooks through the toolbox's NOTEBOOK-MENU key, reached from the start screen with
# the Tools button, raises no error report and leaves no red panel on the screen:
# 1. New Notebook, typing, Save, Close (the menu stays, "No notebook open"), Close again (the
#    error buzz), New Notebook from the same menu, typing, Close with the question answered Yes,
#    Open Notebook of the first one, Close, OK: the workspace editor is back;
# 2. with a notebook opened through the menu, each item that closes or changes it (Close, New
#    and Open given up at their choice, Delete of the open one, Rename of the open one, Lock,
#    Save and Close): the menu is drawn again over what the item opened, and after OK the
#    editor shown is the one the notebook state asks for.
. "$(dirname "$0")/lib.bash"

# The centre of the right cell of the two-cell item at key place ROW COLUMN.
tap_right() { echo "tap $((5 + $2 * 88 + 176 + 40)) $((146 + $1 * 91 + 41))"; }
nb_key=$(toolbox_key NOTEBOOK-MENU)
[ -n "$nb_key" ] || fail "no NOTEBOOK-MENU key in the toolbox"
# From the start screen the Tools button opens the soft key pad, whose Tools key goes to the
# toolbox; a menu the notebook menu ends leaves the toolbox shown.
toolbox() { echo idle; echo key F9; echo idle; echo key F9; echo idle; }
menu() { tap $nb_key; echo idle; }
# The file-name entry's Cancel key.
entry_cancel="tap 689 568"
folder() { echo "$1/Storage Card/Notebooks/1"; }

# The pixels of the error report's red panel (0x0033FF, 16-bit on the screen) in its rectangle.
panel_pixels() {
  pngtopnm "$1" | python3 -c '
import re, sys
data = sys.stdin.buffer.read()
m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
w, pix = int(m.group(1)), data[m.end():]
print(sum(pix[3 * (y * w + x):3 * (y * w + x) + 3] == b"\xff\x30\x00" for y in range(200, 370) for x in range(230, 570)))
'
}
# Fails when the run ($1 names it) reported a failed check or shows the panel in a screenshot.
no_reports() {
  local what="$1" trace="$2" shot
  shift 2
  grep -E '^(assert|report) ' "$trace" && fail "$what: $(grep -m1 '^assert ' "$trace")"
  for shot in "$@"; do
    [ "$(panel_pixels "$shot")" = 0 ] || fail "$what: the error panel is on the screen in $(basename "$shot")"
  done
  return 0
}
# The notebook editor is yellow, the workspace white.
editor_colour() { pixels "$1" 400 50 400 50; }
# The notebook menu has no key at row 0, column 1: the grid's grey shows there while the menu
# is drawn, and a key of the page or of the name entry while what an item opened still covers it.
menu_shown() { [ "$(pixels "$1" 133 187 133 187)" = dedfde ]; }
crnt_notebook() { grep -a '^CrntNotebook=' "$1/Storage Card/VOC/SETTINGS.1" | head -n 1 | tr -d '\r'; }

# ---- 1. New, type, Save, Close, Close again, New, type, Close (Yes), Open the first, Close, OK
root=$(new_root one)
{
  toolbox; menu
  tap 0 0; echo idle; echo "type FIRST"; echo key Return; echo idle    # New Notebook
  echo "type Dear diary"; echo idle
  menu; tap 0 3; echo idle                                            # Save Notebook
  tap 2 0; echo idle                                                  # Close Notebook
  echo "screenshot $WORK/closed.png"
  tap 2 0; echo idle                                                  # Close: none open
  echo "screenshot $WORK/closed_again.png"
  tap 0 0; echo idle; echo "type SECOND"; echo key Return; echo idle  # New Notebook
  echo "type more"; echo idle
  menu; echo "answer 6"; tap 2 0; echo idle                           # Close, Yes to saving
  echo "screenshot $WORK/second_closed.png"
  tap 1 0; echo idle; tap 0 0; echo idle                              # Open Notebook: FIRST
  echo "screenshot $WORK/reopened.png"
  menu; tap 2 0; echo idle                                            # Close Notebook
  tap 4 8; echo idle                                                  # OK
  echo "screenshot $WORK/done.png"
  echo quit
} > "$WORK/s1.txt"
"$TOLVERN" --root "$root" --script "$WORK/s1.txt" --trace "$WORK/t1.txt" 2> "$WORK/e1.txt" || fail "1: status $?"
no_reports 1 "$WORK/t1.txt" "$WORK"/{closed,closed_again,second_closed,reopened,done}.png
for line in 'notebook open "FIRST" 0' 'notebook save "FIRST" 10' 'notebook open "SECOND" 0' \
  'msgbox "The notebook has changed. Do you want to save changes?" answer 6' 'notebook open "FIRST" 10'; do
  grep -qxF "$line" "$WORK/t1.txt" || fail "1: no trace line $line: $(grep -E '^(notebook|msgbox)' "$WORK/t1.txt")"
done
grep -q '^notebook save "SECOND" ' "$WORK/t1.txt" || fail "1: SECOND not saved at its close"
grep -q '^tone rasp' "$WORK/t1.txt" || fail "1: no error buzz for Close with no notebook open"
[ "$(cat "$(folder "$root")/FIRST.txt")" = "Dear diary" ] || fail "1: FIRST.txt holds '$(cat "$(folder "$root")/FIRST.txt")'"
[ -f "$(folder "$root")/SECOND.txt" ] || fail "1: no SECOND.txt"
# The menu stays after Close and says so; at the end the workspace editor (white) is shown.
grep -q '^menu draw 12 .*No notebook open"$' "$WORK/t1.txt" || fail "1: the menu does not say no notebook is open"
for shot in closed closed_again second_closed; do
  menu_shown "$WORK/$shot.png" || fail "1: the menu is not shown in $shot.png"
done
[ "$(editor_colour "$WORK/reopened.png")" = ffff9c ] || fail "1: FIRST opened but the notebook editor is not shown"
[ "$(editor_colour "$WORK/done.png")" = ffffff ] || fail "1: the workspace editor is not shown at the end"
[ "$(crnt_notebook "$root")" = "CrntNotebook=" ] || fail "1: $(crnt_notebook "$root") kept after the close"

# ---- 2. each item that closes or changes the open notebook, then OK
# name|steps inside the menu|the notebook open at the end|files left (ls of the folder)
cases=(
  "close|$(tap 2 0); idle||A.txt B.txt"
  "new given up|$(tap 0 0); idle; $entry_cancel; idle||A.txt B.txt"
  "open given up|$(tap 1 0); idle; $(tap 4 8); idle||A.txt B.txt"
  "delete the open one|$(tap 4 0); idle; answer 6; $(tap 0 0); idle||B.txt"
  "rename the open one|$(tap 3 0); idle; $(tap 0 0); idle; type 2; key Return; idle|A2|A2.txt B.txt"
  "lock, save, close|$(tap_right 4 3); idle; $(tap 0 3); idle; $(tap 2 0); idle||A.txt B.txt"
)
n=0
for c in "${cases[@]}"; do
  IFS='|' read -r name steps open files <<< "$c"
  n=$((n + 1))
  root=$(new_root "case$n")
  mkdir -p "$(folder "$root")"
  printf 'text of A' > "$(folder "$root")/A.txt"
  printf 'text of B' > "$(folder "$root")/B.txt"
  {
    toolbox; menu
    tap 1 0; echo idle; tap 0 0; echo idle                            # Open Notebook: A
    menu
    tr ';' '\n' <<< "$steps" | sed -e 's/^ *//'
    echo "screenshot $WORK/case$n.png"
    tap 4 8; echo idle                                                # OK
    echo "screenshot $WORK/case${n}_end.png"
    echo quit
  } > "$WORK/s2.txt"
  "$TOLVERN" --root "$root" --script "$WORK/s2.txt" --trace "$WORK/t2.txt" 2> /dev/null || fail "2 ($name): status $?"
  grep -qxF 'notebook open "A" 9' "$WORK/t2.txt" || fail "2 ($name): A not opened: $(grep '^notebook' "$WORK/t2.txt")"
  no_reports "2 ($name)" "$WORK/t2.txt" "$WORK/case$n.png" "$WORK/case${n}_end.png"
  menu_shown "$WORK/case$n.png" || fail "2 ($name): the menu is not drawn again after the item"
  want=ffffff
  [ -n "$open" ] && want=ffff9c
  [ "$(editor_colour "$WORK/case${n}_end.png")" = $want ] || fail "2 ($name): the editor shown is $(editor_colour "$WORK/case${n}_end.png")"
  [ "$(crnt_notebook "$root")" = "CrntNotebook=$open" ] || fail "2 ($name): $(crnt_notebook "$root")"
  [ "$(ls "$(folder "$root")" | grep -v -x Info | tr '\n' ' ')" = "$files " ] ||
    fail "2 ($name): the folder holds $(ls "$(folder "$root")" | tr '\n' ' ')"
done
echo ok
