#!/usr/bin/env bash
# Notebooks end to end, through the toolbox's NOTEBOOK-MENU key:
# 1. New Notebook "TEST" shows the notebook editor, typed text goes into it, ten minutes later
#    the autosave writes the backup with the text's length, and quitting saves TEST.txt;
# 2. a start with a newer backup of the open notebook restores it (no box can show yet);
# 3. opening a notebook whose backup exists asks "Newer backup..."; Yes puts the backup's text
#    in TEST.txt, No deletes the backup and keeps the text;
# 4. a read-only notebook takes no text and is never rewritten, not by autosave, save or quit;
# 5. a save into a folder that takes no files reports it, the text stays unsaved (saved again at
#    quit) and the file on the card keeps its old text.
. "$(dirname "$0")/lib.bash"

nb_key=$(toolbox_key NOTEBOOK-MENU)
[ -n "$nb_key" ] || fail "no NOTEBOOK-MENU key in the toolbox"
menu() { echo idle; echo key F9; echo idle; echo key F9; echo idle; tap $nb_key; echo idle; }
folder() { echo "$1/Storage Card/Notebooks/1"; }
# The settings of a first start (the home page shown), with NAME the open notebook and its editor
# current: set_open ROOT NAME.
base=$(new_root base)
printf 'idle\nquit\n' > "$WORK/first.txt"
"$TOLVERN" --root "$base" --script "$WORK/first.txt" 2> /dev/null || fail "first start: status $?"
set_open() {
  local which=0
  [ -n "$2" ] && which=1
  sed -e "0,/^CrntNotebook=.*\r\$/s//CrntNotebook=$2\r/" -e "0,/^WhichEdit=.*\r\$/s//WhichEdit=$which\r/" \
    "$base/Storage Card/VOC/SETTINGS.1" > "$1/Storage Card/VOC/SETTINGS.1"
}

# ---- 1. New Notebook, typing, autosave, save at quit
root=$(new_root new)
{
  menu
  tap 0 0; echo idle                       # New Notebook
  echo "type TEST"; echo key Return; echo idle
  echo "type Dear diary, today"; echo idle
  echo "screenshot $WORK/typed.png"
  echo "wait 601000"; echo idle
  echo quit
} > "$WORK/s1.txt"
"$TOLVERN" --root "$root" --script "$WORK/s1.txt" --trace "$WORK/t1.txt" 2> "$WORK/e1.txt" || fail "1: status $?"
grep -qx 'notebook open "TEST" 0' "$WORK/t1.txt" || fail "1: not opened: $(grep '^notebook' "$WORK/t1.txt")"
grep -qx 'notebook autosave "TEST" 17' "$WORK/t1.txt" || fail "1: autosave: $(grep '^notebook' "$WORK/t1.txt")"
grep -qx 'notebook save "TEST" 17' "$WORK/t1.txt" || fail "1: not saved at quit"
[ "$(cat "$(folder "$root")/TEST.txt")" = "Dear diary, today" ] || fail "1: TEST.txt holds '$(cat "$(folder "$root")/TEST.txt")'"
[ -e "$(folder "$root")/TEST.tmp" ] && fail "1: the backup outlived the save"
# The notebook editor (yellow) took the text, not the workspace.
[ "$(pixels "$WORK/typed.png" 400 50 400 50)" = ffff9c ] || fail "1: the notebook editor is not shown"
[ "$(ink "$WORK/typed.png" 0 0 300 30)" -gt 100 ] || fail "1: no text in the editor"
grep -q '^CrntNotebook=TEST'$'\r' "$root/Storage Card/VOC/SETTINGS.1" || fail "1: CrntNotebook not kept"

# ---- 2. a start with a backup of the open notebook restores it
set_open "$root" TEST
printf 'newer text' > "$(folder "$root")/TEST.tmp"
printf 'idle\nquit\n' > "$WORK/s2.txt"
"$TOLVERN" --root "$root" --script "$WORK/s2.txt" --trace "$WORK/t2.txt" 2> /dev/null || fail "2: status $?"
grep -qx 'notebook restore "TEST" 10' "$WORK/t2.txt" || fail "2: not restored: $(grep '^notebook' "$WORK/t2.txt")"
[ "$(cat "$(folder "$root")/TEST.txt")" = "newer text" ] || fail "2: TEST.txt holds '$(cat "$(folder "$root")/TEST.txt")'"
[ -e "$(folder "$root")/TEST.tmp" ] && fail "2: the backup stayed"

# ---- 3. Open Notebook with a backup present asks; Yes restores, No deletes the backup
set_open "$root" ""
for answer in 6 0; do
  printf 'backup %s' "$answer" > "$(folder "$root")/TEST.tmp"
  printf 'text before %s' "$answer" > "$(folder "$root")/TEST.txt"
  { menu; tap 1 0; echo idle; echo "answer $answer"; tap 0 0; echo idle; echo quit; } > "$WORK/s3.txt"
  "$TOLVERN" --root "$root" --script "$WORK/s3.txt" --trace "$WORK/t3.txt" 2> /dev/null || fail "3/$answer: status $?"
  grep -q '^msgbox .*Newer backup for notebook TEST exists\.  Restore backup?.* answer '"$answer"'$' "$WORK/t3.txt" ||
    fail "3/$answer: not asked: $(grep '^msgbox' "$WORK/t3.txt")"
  want="text before $answer"
  [ "$answer" = 6 ] && want="backup 6"
  [ "$(cat "$(folder "$root")/TEST.txt")" = "$want" ] || fail "3/$answer: TEST.txt holds '$(cat "$(folder "$root")/TEST.txt")'"
  [ -e "$(folder "$root")/TEST.tmp" ] && fail "3/$answer: the backup stayed"
  set_open "$root" ""
done

# ---- 4. a read-only notebook is never rewritten
root=$(new_root locked)
mkdir -p "$(folder "$root")"
printf 'do not touch' > "$(folder "$root")/RO.txt"
chmod a-w "$(folder "$root")/RO.txt"
before=$(stat -c %Y.%i "$(folder "$root")/RO.txt")
set_open "$root" RO
{
  echo idle; echo "type more words"; echo idle
  echo "wait 601000"; echo idle
  menu; tap 0 3; echo idle                 # Save Notebook
  echo quit
} > "$WORK/s4.txt"
"$TOLVERN" --root "$root" --script "$WORK/s4.txt" --trace "$WORK/t4.txt" 2> /dev/null || fail "4: status $?"
grep -qx 'notebook open "RO" 12' "$WORK/t4.txt" || fail "4: not opened: $(grep '^notebook' "$WORK/t4.txt")"
grep -E '^notebook (save|autosave)' "$WORK/t4.txt" && fail "4: a locked notebook was written"
[ "$(cat "$(folder "$root")/RO.txt")" = "do not touch" ] || fail "4: RO.txt holds '$(cat "$(folder "$root")/RO.txt")'"
[ "$(stat -c %Y.%i "$(folder "$root")/RO.txt")" = "$before" ] || fail "4: RO.txt was replaced"
ls "$(folder "$root")" | grep -q 'RO.tmp' && fail "4: a backup of a locked notebook"

# ---- 5. a save into a folder that takes no files reports it and loses nothing
root=$(new_root full)
mkdir -p "$(folder "$root")/Info"
printf 'old text' > "$(folder "$root")/W.txt"
set_open "$root" W
# The folder takes no new files: immutable for root, else without write permission.
if chattr +i "$(folder "$root")" 2> /dev/null; then
  trap 'chattr -i "$(folder "$root")" 2> /dev/null; rm -rf "$WORK"' EXIT
  unlock() { chattr -i "$(folder "$root")"; }
elif [ "$(id -u)" != 0 ]; then
  chmod a-w "$(folder "$root")"
  unlock() { chmod u+w "$(folder "$root")"; }
else
  echo "ok (5 skipped: no way to make a folder refuse root's files)"
  exit 0
fi
{
  echo idle; echo "type new "; echo idle
  menu; tap 0 3; echo idle                 # Save Notebook
  echo "screenshot $WORK/failed.png"
  echo quit
} > "$WORK/s5.txt"
"$TOLVERN" --root "$root" --script "$WORK/s5.txt" --trace "$WORK/t5.txt" 2> /dev/null
status=$?
unlock
[ $status = 0 ] || fail "5: status $status"
[ "$(grep -c '^notebook save failed "W" ' "$WORK/t5.txt")" -ge 2 ] ||
  fail "5: the failed save was not reported, or the text counted as saved: $(grep '^notebook' "$WORK/t5.txt")"
grep -q '^notebook save "W"' "$WORK/t5.txt" && fail "5: reported as saved"
grep -q '^tone rasp' "$WORK/t5.txt" || fail "5: no error buzz"
[ "$(cat "$(folder "$root")/W.txt")" = "old text" ] || fail "5: W.txt holds '$(cat "$(folder "$root")/W.txt")'"
[ "$(ls "$(folder "$root")" | grep -v -x -e W.txt -e Info)" = "" ] || fail "5: left over: $(ls "$(folder "$root")")"
echo ok
