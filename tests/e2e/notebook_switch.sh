#!/usr/bin/env bash
# One notebook after another through the toolbox's NOTEBOOK-MENU key, reached from the start
# screen with the Tools button: each notebook opened or made while another is open shows and
# keeps its own text byte for byte, in either order, twice, after New Notebook and after a
# notebook too long to be shown whole; the one left before keeps its file as it was.
. "$(dirname "$0")/lib.bash"

nb_key=$(toolbox_key NOTEBOOK-MENU)
[ -n "$nb_key" ] || fail "no NOTEBOOK-MENU key in the toolbox"
# From the start screen the Tools button opens the soft key pad, whose Tools key goes to the
# toolbox; the notebook menu ends on an open notebook with the toolbox still shown.
toolbox() { echo idle; echo key F9; echo idle; echo key F9; echo idle; }
menu() { tap $nb_key; echo idle; }
# Open Notebook, then the chooser's name N (0 the first in order): A, B, L.
open_nb() { menu; tap 1 0; echo idle; tap 0 $(($1 * 3)); echo idle; }
# New Notebook NAME.
new_nb() { menu; tap 0 0; echo idle; echo "type $1"; echo key Return; echo idle; }
typed() { echo "type $1"; echo idle; }
folder() { echo "$1/Storage Card/Notebooks/1"; }
# The message window the notebook editor shows in, without the caret's column at its left.
editor_pixels() { pixels "$1" 8 2 770 64 | md5sum; }

# A root with A.txt, B.txt and L.txt, one byte longer than the editor holds (it opens locked).
notebook_root() {
  local r
  r=$(new_root "$1")
  mkdir -p "$(folder "$r")"
  printf 'alpha text' > "$(folder "$r")/A.txt"
  printf 'beta text' > "$(folder "$r")/B.txt"
  python3 -c 'import sys; sys.stdout.write(("long line " * 100000) + "L")' > "$(folder "$r")/L.txt"
  echo "$r"
}
long_sum=$(python3 -c 'import sys; sys.stdout.write(("long line " * 100000) + "L")' | md5sum)

# The screen of B opened first, for comparison with B opened after another notebook.
root=$(notebook_root alone)
{ toolbox; open_nb 1; echo "screenshot $WORK/b_alone.png"; echo quit; } > "$WORK/alone.txt"
run_bounded alone "$root" "the program stopped answering"
grep -qxF 'notebook open "B" 9' "$WORK/alone.trace" || fail "alone: B not opened: $(grep '^notebook' "$WORK/alone.trace")"
[ "$(pixels "$WORK/b_alone.png" 400 50 400 50)" = ffff9c ] || fail "alone: the notebook editor is not shown"
[ "$(ink "$WORK/b_alone.png" 0 0 300 30)" -gt 50 ] || fail "alone: no text in the editor"

# name|steps|the notebook whose text then shows (B: the screen compared with B alone)|files after
# name|steps (the helpers above)|the notebook whose text then shows (B: the screen compared with
# B alone)|files after the typed X and the quit
cases=(
  "A then B|open_nb 0; open_nb 1|B|A.txt=alpha text;B.txt=Xbeta text"
  "B then A|open_nb 1; open_nb 0|A|A.txt=Xalpha text;B.txt=beta text"
  "A, B, A, B|open_nb 0; open_nb 1; open_nb 0; open_nb 1|B|A.txt=alpha text;B.txt=Xbeta text"
  "too long, then B|open_nb 2; open_nb 1|B|A.txt=alpha text;B.txt=Xbeta text"
  "B then New C|open_nb 1; new_nb C|C|B.txt=beta text;C.txt=X"
  "New C, New D|new_nb C; typed one; echo 'answer 6'; new_nb D|D|C.txt=one;D.txt=X"
  "New C, then A|new_nb C; typed one; echo 'answer 6'; open_nb 0|A|A.txt=Xalpha text;C.txt=one"
)
n=0
for c in "${cases[@]}"; do
  IFS='|' read -r name steps shown files <<< "$c"
  n=$((n + 1))
  root=$(notebook_root "case$n")
  {
    toolbox
    eval "$steps"
    echo "screenshot $WORK/case$n.png"
    echo "type X"; echo idle
    echo quit
  } > "$WORK/case$n.txt"
  run_bounded "case$n" "$root" "the program stopped answering ($name)"
  trace="$WORK/case$n.trace"
  grep -E '^(assert|report) ' "$trace" && fail "$name: $(grep -m1 -E '^(assert|report) ' "$trace")"
  # The editor's last text before the typed key is the whole text of the notebook shown.
  want=""
  case $shown in
    A) want="alpha text" ;;
    B) want="beta text" ;;
  esac
  last=$(grep '^editor notebook ' "$trace" | grep -v 'text "X' | tail -n 1)
  [ "$last" = "editor notebook caret 0 text \"$want\"" ] || fail "$name: the editor shows $last"
  [ "$(pixels "$WORK/case$n.png" 400 50 400 50)" = ffff9c ] || fail "$name: the notebook editor is not shown"
  case $shown in
    B) [ "$(editor_pixels "$WORK/case$n.png")" = "$(editor_pixels "$WORK/b_alone.png")" ] ||
      fail "$name: B does not look as it does opened alone" ;;
    C | D) [ "$(ink "$WORK/case$n.png" 8 2 770 64)" = 0 ] || fail "$name: text shows in the new notebook" ;;
  esac
  IFS=';' read -r -a expect <<< "$files"
  for e in "${expect[@]}"; do
    f=${e%%=*}
    [ "$(cat "$(folder "$root")/$f")" = "${e#*=}" ] || fail "$name: $f holds '$(head -c 80 "$(folder "$root")/$f")'"
  done
  [ "$(md5sum < "$(folder "$root")/L.txt")" = "$long_sum" ] || fail "$name: L.txt changed"
  ls "$(folder "$root")" | grep -q '\.tmp$' && fail "$name: a backup was left: $(ls "$(folder "$root")")"
done
echo ok
