#!/usr/bin/env bash
# A notebook whose text cannot be written (its folder takes no files, as a full or write-protected
# card) is opened through the toolbox's NOTEBOOK-MENU from the start screen, typed in, and then
# each menu item that would close it is pressed with "save" answered Yes: Close, New Notebook,
# Open Notebook and Lock. The notebook stays open with the typed text, the person is told in the
# menu's message, and after OK the notebook editor shows the text; "don't save" still closes.
# Switching the user area and copying one (the toolbox's USER-AREA-MENU) are refused: the person
# stays in the area with the notebook open, and once the card takes files again the notebook's
# file gets the text as typed.
. "$(dirname "$0")/lib.bash"

tap_right() { echo "tap $((5 + $2 * 88 + 176 + 40)) $((146 + $1 * 91 + 41))"; }
nb_key=$(toolbox_key NOTEBOOK-MENU)
[ -n "$nb_key" ] || fail "no NOTEBOOK-MENU key in the toolbox"
toolbox() { echo idle; echo key F9; echo idle; echo key F9; echo idle; }
menu() { tap $nb_key; echo idle; }
folder() { echo "$1/Storage Card/Notebooks/1"; }
# The notebook editor is yellow, the workspace white.
editor_colour() { pixels "$1" 400 50 400 50; }
# The notebook menu has no key at row 0, column 1: the grid's grey shows there while it is drawn.
menu_shown() { [ "$(pixels "$1" 133 187 133 187)" = dedfde ]; }
crnt_notebook() { grep -a '^CrntNotebook=' "$1/Storage Card/VOC/SETTINGS.1" | head -n 1 | tr -d '\r'; }

if ! chattr +i "$WORK" 2> /dev/null || ! chattr -i "$WORK"; then
  [ "$(id -u)" = 0 ] && { echo "ok (skipped: no way to make a folder refuse root's files)"; exit 0; }
fi
locked_folders=()
lock() {
  if chattr +i "$1" 2> /dev/null; then :; else chmod a-w "$1"; fi
  locked_folders+=("$1")
}
unlock_all() {
  local f
  for f in "${locked_folders[@]}"; do chattr -i "$f" 2> /dev/null; chmod u+w "$f"; done
  locked_folders=()
}
trap 'unlock_all; rm -rf "$WORK"' EXIT

# name|steps inside the menu after the typing|the notebook open at the end
cases=(
  "close|answer 6; $(tap 2 0); idle|A"
  "new|answer 6; $(tap 0 0); idle|A"
  "open|answer 6; $(tap 1 0); idle|A"
  "lock|$(tap_right 4 3); idle|A"
  "close, do not save|answer 0; $(tap 2 0); idle|"
)
n=0
for c in "${cases[@]}"; do
  IFS='|' read -r name steps open <<< "$c"
  n=$((n + 1))
  root=$(new_root "case$n")
  mkdir -p "$(folder "$root")/Info"
  printf 'text of A' > "$(folder "$root")/A.txt"
  printf 'text of B' > "$(folder "$root")/B.txt"
  lock "$(folder "$root")"
  {
    toolbox; menu
    tap 1 0; echo idle; tap 0 0; echo idle                            # Open Notebook: A
    echo "type typed "; echo idle
    echo "screenshot $WORK/case${n}_typed.png"
    menu
    echo "screenshot $WORK/case${n}_menu.png"
    tr ';' '\n' <<< "$steps" | sed -e 's/^ *//'
    echo "screenshot $WORK/case$n.png"
    tap 4 8; echo idle                                                # OK
    echo "screenshot $WORK/case${n}_end.png"
    echo quit
  } > "$WORK/s.txt"
  "$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/t$n.txt" 2> /dev/null
  status=$?
  unlock_all
  [ $status = 0 ] || fail "$name: status $status"
  t="$WORK/t$n.txt"
  grep -E '^(assert|report) ' "$t" && fail "$name: a failed check was reported"
  grep -qxF 'notebook open "A" 9' "$t" || fail "$name: A not opened: $(grep '^notebook' "$t")"
  grep -q '^notebook save "A"' "$t" && fail "$name: reported as saved"
  menu_shown "$WORK/case$n.png" || fail "$name: the menu is not shown after the item"
  [ "$(crnt_notebook "$root")" = "CrntNotebook=$open" ] || fail "$name: $(crnt_notebook "$root")"
  if [ -n "$open" ]; then
    grep -q '^notebook save failed "A"' "$t" || fail "$name: no failed save: $(grep '^notebook' "$t")"
    grep -q '^tone rasp' "$t" || fail "$name: no error buzz"
    # Told in the menu's message: it is no longer the "A is open" of the menu as first drawn.
    [ "$(pixels "$WORK/case$n.png" 0 0 799 140 | md5sum)" != "$(pixels "$WORK/case${n}_menu.png" 0 0 799 140 | md5sum)" ] ||
      fail "$name: nothing told"
    [ "$(editor_colour "$WORK/case${n}_end.png")" = ffff9c ] ||
      fail "$name: the notebook editor is not shown at the end: $(editor_colour "$WORK/case${n}_end.png")"
    # The editor shows the text as typed.
    [ "$(pixels "$WORK/case${n}_end.png" 8 2 770 64 | md5sum)" = "$(pixels "$WORK/case${n}_typed.png" 8 2 770 64 | md5sum)" ] ||
      fail "$name: the editor does not show the typed text"
    grep -q '^notebook open "B"' "$t" && fail "$name: B replaced the unsaved text"
  else
    [ "$(editor_colour "$WORK/case${n}_end.png")" = ffffff ] || fail "$name: the workspace is not shown at the end"
  fi
  [ "$(cat "$(folder "$root")/A.txt")" = "text of A" ] || fail "$name: A.txt holds '$(cat "$(folder "$root")/A.txt")'"
  # Locked with its text unsaved, the notebook could never be saved again.
  [ "$(stat -c %A "$(folder "$root")/A.txt" | cut -c 3)" = w ] || fail "$name: A.txt was locked"
done

# Leaving the area through the toolbox's USER-AREA-MENU: "Switch User Area" (row 1, left) to area 2
# (row 2, left), and "Copy a User Area" (row 4, left) from area 1 (row 1, left) to area 5 (row 2,
# second column), Yes to erasing it. Either is refused while the notebook cannot be written: the
# person stays in area 1 with the notebook open and its text; area 5 is not touched. The card then
# takes files again (the folder unlocked while the program runs, its commands streamed), and the
# power-off writes the notebook: its file reads back as the person typed it.
area_cases=(
  "switch|tap 130 190; idle; tap 130 280; idle"
  "copy|tap 130 460; idle; tap 130 190; idle; answer 6; tap 398 280; idle"
)
for c in "${area_cases[@]}"; do
  IFS='|' read -r name steps <<< "$c"
  root=$(new_root "area-$name")
  mkdir -p "$(folder "$root")/Info"
  printf 'text of A' > "$(folder "$root")/A.txt"
  lock "$(folder "$root")"
  t="$WORK/area-$name.trace"
  mkfifo "$WORK/area-$name.in"
  TOLVERN_TRACE_TEXT=1 timeout 60 "$TOLVERN" --root "$root" --script - --trace "$t" < "$WORK/area-$name.in" 2> /dev/null &
  pid=$!
  exec 3> "$WORK/area-$name.in"
  lines=0
  {
    toolbox; menu
    tap 1 0; echo idle; tap 0 0; echo idle                              # Open Notebook: A
    echo "type typed "; echo idle
    tap $(toolbox_key USER-AREA-MENU); echo idle
    tr ';' '\n' <<< "$steps" | sed -e 's/^ *//'
    echo "screenshot $WORK/area-$name.png"
  } > "$WORK/area-$name.txt"
  cat "$WORK/area-$name.txt" >&3
  lines=$(wc -l < "$WORK/area-$name.txt")
  for _ in $(seq 600); do
    grep -qx "script done $lines" "$t" 2> /dev/null && break
    sleep 0.1
  done
  grep -qx "script done $lines" "$t" || { kill $pid; fail "$name: the steps did not run: $(tail -3 "$t")"; }
  unlock_all
  echo quit >&3
  exec 3>&-
  wait $pid
  status=$?
  rm -f "$WORK/area-$name.in"
  [ $status = 0 ] || fail "$name: status $status"
  grep -E '^(assert|report) ' "$t" && fail "$name: a failed check was reported"
  grep -q '^notebook save failed "A"' "$t" || fail "$name: no failed save: $(grep '^notebook' "$t")"
  grep -q '^area switch ' "$t" && fail "$name: left the area with the notebook unsaved: $(grep '^area ' "$t")"
  grep -q 'The notebook could not be written' "$t" || fail "$name: the person was not told"
  tr -d '\r' < "$root/Storage Card/VOC/TL.INI" | grep -qx 'Area=1' || fail "$name: area 1 is not current"
  [ ! -e "$root/Storage Card/VOC/AREA.5" ] || fail "$name: area 5 was written: $(cat "$root/Storage Card/VOC/AREA.5")"
  [ "$(crnt_notebook "$root")" = "CrntNotebook=A" ] || fail "$name: $(crnt_notebook "$root")"
  [ "$(cat "$(folder "$root")/A.txt")" = "typedtext of A" ] ||
    fail "$name: A.txt holds '$(cat "$(folder "$root")/A.txt")', not the text typed"
done
echo ok
