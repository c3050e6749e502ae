#!/usr/bin/env bash
# The open notebook outlives a killed program. Through the toolbox's NOTEBOOK-MENU key, reached
# from the start screen with the Tools button:
# 1. New Notebook "K", typing, the caret moved back, the autosave, kill -9: the next start
#    restores K's backup and shows it with the caret where it stood at the autosave, on the
#    page stored before (not the name entry's);
# 2. the same with a clean quit after the autosave: the next start shows K with that caret;
# 3. A open at a clean quit, then Open Notebook of B in the next run (the toolbox is still the
#    page shown), typing, the autosave, kill -9: the start after restores B, not A, with its
#    caret; A keeps its text;
# 4. A open at a clean quit, then Close Notebook in the next run and kill -9: the start after
#    opens no notebook.
. "$(dirname "$0")/lib.bash"

nb_key=$(toolbox_key NOTEBOOK-MENU)
[ -n "$nb_key" ] || fail "no NOTEBOOK-MENU key in the toolbox"
toolbox() { echo idle; echo key F9; echo idle; echo key F9; echo idle; }
menu() { tap $nb_key; echo idle; }
# Open Notebook, then the chooser's name N (0 the first in order).
open_nb() { menu; tap 1 0; echo idle; tap 0 $(($1 * 3)); echo idle; }
new_nb() { menu; tap 0 0; echo idle; echo "type $1"; echo key Return; echo idle; }
# Types TEXT, moves the caret back BACK characters and lets the autosave of NAME come (its
# trace line has the whole text's length, LENGTH).
type_and_autosave() {
  echo "type $1"; echo idle
  for _ in $(seq 1 "$2"); do echo key Left; done
  echo idle
  echo "until 700000 notebook autosave \"$3\" $4"
}
folder() { echo "$1/Storage Card/Notebooks/1"; }
# setting ROOT NAME: the stored value of a setting of user area 1.
setting() { grep -a "^$2=" "$1/Storage Card/VOC/SETTINGS.1" | head -n 1 | tr -d '\r' | cut -d= -f2-; }

# A root started once (its settings written) with A.txt and B.txt.
notebook_root() {
  local r
  r=$(new_root "$1")
  printf 'idle\nquit\n' > "$WORK/first.txt"
  "$TOLVERN" --root "$r" --script "$WORK/first.txt" 2> /dev/null || fail "first start: status $?"
  mkdir -p "$(folder "$r")"
  printf 'alpha text' > "$(folder "$r")/A.txt"
  printf 'beta text' > "$(folder "$r")/B.txt"
  echo "$r"
}

# killed NAME ROOT: runs $WORK/NAME.txt on ROOT line by line and, once its last line has run,
# kills the program with SIGKILL: nothing of the program's own shutdown runs.
killed() {
  local name="$1" root="$2" fifo="$WORK/$1.fifo" lines pid i
  lines=$(wc -l < "$WORK/$name.txt")
  mkfifo "$fifo"
  "$TOLVERN" --root "$root" --script - --trace "$WORK/$name.trace" < "$fifo" 2> "$WORK/$name.err" &
  pid=$!
  exec 3> "$fifo"
  cat "$WORK/$name.txt" >&3
  for i in $(seq 1 1200); do
    grep -qx "script done $lines" "$WORK/$name.trace" 2> /dev/null && break
    kill -0 $pid 2> /dev/null || break
    sleep 0.05
  done
  if ! grep -qx "script done $lines" "$WORK/$name.trace" 2> /dev/null; then
    kill -9 $pid 2> /dev/null
    exec 3>&-
    fail "$name: the script did not run to its end (trace ends: $(tail -3 "$WORK/$name.trace" | tr '\n' '|'))"
  fi
  kill -9 $pid
  wait $pid 2> /dev/null
  exec 3>&-
}

# started NAME ROOT: a start that shows the screen and quits; the screenshot is $WORK/NAME.png.
started() {
  printf 'idle\nscreenshot %s\nquit\n' "$WORK/$1.png" > "$WORK/$1.txt"
  run_bounded "$1" "$2" "the program stopped answering"
  grep -E '^(assert|report) ' "$WORK/$1.trace" && fail "$1: $(grep -m1 -E '^(assert|report) ' "$WORK/$1.trace")"
  return 0
}

# shown NAME TEXT CARET: the start NAME showed the notebook editor (yellow, with text) holding
# TEXT with the caret at CARET.
shown() {
  local last
  last=$(grep '^editor notebook ' "$WORK/$1.trace" | tail -n 1)
  [ "$last" = "editor notebook caret $3 text \"$2\"" ] || fail "$1: the notebook editor shows $last"
  [ "$(pixels "$WORK/$1.png" 400 50 400 50)" = ffff9c ] || fail "$1: the notebook editor is not shown"
  [ "$(ink "$WORK/$1.png" 0 0 300 30)" -gt 50 ] || fail "$1: no text in the editor"
}

text="written before the crash"

# ---- 1. New Notebook, typing, autosave, kill -9: the next start restores it with its caret
root=$(notebook_root one)
page=$(setting "$root" CrntPage)
{ toolbox; new_nb K; type_and_autosave "$text" 6 K ${#text}; } > "$WORK/kill1.txt"
killed kill1 "$root"
# The page the name entry showed while K was made is not what the next start shows.
[ "$(setting "$root" CrntPage)" = "$page" ] || fail "1: the stored page became $(setting "$root" CrntPage)"
[ "$(cat "$(folder "$root")/K.tmp")" = "$text" ] || fail "1: the backup holds '$(cat "$(folder "$root")/K.tmp")'"
started start1 "$root"
grep -qxF "notebook restore \"K\" ${#text}" "$WORK/start1.trace" || fail "1: not restored: $(grep '^notebook' "$WORK/start1.trace")"
shown start1 "$text" 18
[ "$(cat "$(folder "$root")/K.txt")" = "$text" ] || fail "1: K.txt holds '$(cat "$(folder "$root")/K.txt")'"
ls "$(folder "$root")" "$(folder "$root")/Info" | grep -q '\.tmp$' && fail "1: a backup outlived the restore"

# ---- 2. the same with a clean quit after the autosave: the caret of that moment stays
root=$(notebook_root two)
{ toolbox; new_nb K; type_and_autosave "$text" 6 K ${#text}; echo quit; } > "$WORK/quit2.txt"
run_bounded quit2 "$root" "the program stopped answering"
started start2 "$root"
grep -q '^notebook restore' "$WORK/start2.trace" && fail "2: a restore after a clean quit"
grep -qxF "notebook open \"K\" ${#text}" "$WORK/start2.trace" || fail "2: K not opened: $(grep '^notebook' "$WORK/start2.trace")"
shown start2 "$text" 18

# ---- 3. A open at a quit, B opened in the next run, autosave, kill -9: B comes back
root=$(notebook_root three)
{ toolbox; open_nb 0; echo quit; } > "$WORK/quit3.txt"
run_bounded quit3 "$root" "the program stopped answering"
{ echo idle; menu; tap 1 0; echo idle; tap 0 3; echo idle; type_and_autosave "more:" 2 B 14; } > "$WORK/kill3.txt"
killed kill3 "$root"
started start3 "$root"
grep -qxF 'notebook restore "B" 14' "$WORK/start3.trace" || fail "3: B not restored: $(grep '^notebook' "$WORK/start3.trace")"
shown start3 "more:beta text" 3
[ "$(cat "$(folder "$root")/A.txt")" = "alpha text" ] || fail "3: A.txt holds '$(cat "$(folder "$root")/A.txt")'"

# ---- 4. A open at a quit, closed in the next run, kill -9: no notebook comes back
root=$(notebook_root four)
{ toolbox; open_nb 0; echo quit; } > "$WORK/quit4.txt"
run_bounded quit4 "$root" "the program stopped answering"
{ echo idle; menu; tap 2 0; echo idle; tap 4 8; echo idle; } > "$WORK/kill4.txt"
killed kill4 "$root"
started start4 "$root"
grep -q '^notebook open' "$WORK/start4.trace" && fail "4: a closed notebook was opened: $(grep '^notebook' "$WORK/start4.trace")"
[ "$(pixels "$WORK/start4.png" 400 50 400 50)" = ffffff ] || fail "4: the workspace editor is not shown"
echo ok
