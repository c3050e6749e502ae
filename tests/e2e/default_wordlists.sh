#!/usr/bin/env bash
# The default Word Lists the image ships: each file is sorted without regard to case, holds
# every word once and ends every line with CR LF, as the importer writes lists; applying each
# to the default vocabulary rejects no word (every word is one the vocabulary says).
. "$(dirname "$0")/lib.bash"
RZTOOL="$(dirname "$TOLVERN")/rztool"
[ -x "$RZTOOL" ] || fail "no rztool beside $TOLVERN"
lists="$IMAGE/Storage Card/VOC/DEFAULT/WordLists"
[ -d "$lists" ] || fail "no default word lists in the image"
n=0
for f in "$lists"/*.txt; do
  n=$((n + 1))
  python3 - "$f" <<'PY' || fail "$(basename "$f") is not a sorted, unique CR LF list"
import sys
data = open(sys.argv[1], "rb").read()
assert data and data.endswith(b"\r\n"), "no closing CR LF"
lines = data[:-2].split(b"\r\n")
assert all(l and b"\r" not in l and b"\n" not in l for l in lines), "an empty line or a lone CR or LF"
keys = [l.decode("latin-1").lower() for l in lines]
assert keys == sorted(keys), "not in order"
assert len(set(keys)) == len(keys), "a word twice"
PY
  root=$(new_root "$n")
  out=$("$RZTOOL" --root "$root" apply "$f" 2>/dev/null) || fail "rztool apply $(basename "$f")"
  [ "$(head -1 <<< "$out" | sed 's/^unmasked [0-9]* //')" = "rejected 0" ] ||
    fail "$(basename "$f"): $(tr '\n' ' ' <<< "$out")"
  rm -rf "$root"
done
[ "$n" -ge 6 ] || fail "only $n default word lists"
echo ok
