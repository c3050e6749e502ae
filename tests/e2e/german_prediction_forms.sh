#!/usr/bin/env bash
# German word prediction on the default image: "bau" lists "baum", a noun of the German default
# dictionary, and "bau" only once; choosing it (shown as "Baum") lists its forms from the dictionary's noun fields: the umlaut plural
# "Bäume", the dative plural "Bäumen" and the genitive "Baumes".
. "$(dirname "$0")/lib.bash"

# The centre of the cell of WORD in a traced `wp list` line (no output when it is not there).
cell_x() {
  python3 - "$1" "$2" <<'PY'
import shlex, sys
words = shlex.split(sys.argv[1])[2:]
x = 13
for w in words:
    n = max(len(w), 5)
    if w == sys.argv[2]:
        print(x + 15 * n // 2)
        break
    x += 15 * n + 15
PY
}

root=$(new_root de) || exit 1
printf 'idle\nquit\n' > "$WORK/first.txt"
"$TOLVERN" --root "$root" --script "$WORK/first.txt" 2>/dev/null || fail "first start: status $?"
settings="$root/Storage Card/VOC/SETTINGS.1"
sed -i -e 's/^Language=0\r$/Language=1\r/' -e 's/^WpActive=[0-9]*\r$/WpActive=1\r/' \
  -e 's/^SequiconPred=[0-9]*\r$/SequiconPred=1\r/' "$settings"
grep -q $'^Language=1\r$' "$settings" || fail "no German device"
cp -r "$root" "$WORK/prepared"
printf 'idle\ntype bau\nidle\nquit\n' > "$WORK/bau.txt"
"$TOLVERN" --root "$root" --script "$WORK/bau.txt" --trace "$WORK/bau.trace" 2>/dev/null || fail "bau: exit status $?"
list=$(grep -a '^wp list ' "$WORK/bau.trace" | tail -1)
x=$(cell_x "$list" baum)
[ -n "$x" ] || fail "\"bau\" does not list \"baum\": $list"
# The noun Bau and the stem of bauen read the same: the strip shows the word once.
python3 - "$list" <<'PY' || fail "\"bau\" lists a word twice: $list"
import shlex, sys
words = [w.lower() for w in shlex.split(sys.argv[1])[2:]]
sys.exit(len(words) != len(set(words)))
PY

rm -rf "$root" && cp -r "$WORK/prepared" "$root"
printf 'idle\ntype bau\nidle\ntap %d 100\nidle\nquit\n' "$x" > "$WORK/tap.txt"
"$TOLVERN" --root "$root" --script "$WORK/tap.txt" --trace "$WORK/tap.trace" 2>/dev/null || fail "tap: exit status $?"
grep -a -q '^wp select [0-9]* "Baum "$' "$WORK/tap.trace" || fail "the tap chose no \"Baum\": $(grep -a '^wp select' "$WORK/tap.trace")"
forms=$(sed -n '/^wp select [0-9]* "Baum "$/,$p' "$WORK/tap.trace" | grep -a '^wp list ' | tail -1)
for want in Bäume Bäumen Baumes; do
  [[ " $forms " == *" \"$want\" "* ]] || fail "choosing baum does not list $want: $forms"
done
echo "ok"
