#!/usr/bin/env bash
# The word index's search on records made with vocdb: "dog" on icons 17 18, icon 19 opening
# page 70 "Animals" whose key at row 2, column 3 says "dog", a word of 40 letters on icon 20 and
# "(hello" on icon 21, with RZNeedsBuilt set. A RAVU-ZERAV key rebuilds the index before it
# asks for the word; RAVU.1, read by a decoder of its own below, holds the paths;
# "dog" shows two rows of cells, "cat" none. A RAVU.1 of 3 MB and one whose group head points
# past its end are refused at the load (the program goes on) and rebuilt by the next search.
# rztool rebuild keeps the settings, and on an empty vocabulary writes a RAVU.1 of the one byte ff.
. "$(dirname "$0")/lib.bash"
RZTOOL="$(dirname "$TOLVERN")/rztool"
[ -x "$RZTOOL" ] || fail "no rztool beside $TOLVERN"
long=$(python3 -c 'print("abcdefghij" * 4)')

ravu_root() {
  local r
  r=$(page4_root "$1") || exit 1
  put() { "$VOCDB" --root "$r" put "$@" > /dev/null || fail "vocdb put $*"; }
  put page 4,0,0 --hex a45e --label Find
  put seq 17,18 dog
  put seq 19 --hex "a48c$(printf '(Animals)' | od -An -tx1 | tr -d ' \n')"
  put page x:400601 --hex 01 --label Animals
  put page 6,1,35 dog --label dog
  put seq 20 "$long"
  put seq 21 "(hello"
  # The index no longer agrees with the records: the settings say it is to be built.
  sed -i -e 's/^RZNeedsBuilt=0\r$/RZNeedsBuilt=1\r/' "$r/Storage Card/VOC/SETTINGS.1"
  echo "$r"
}

# The search of a word: the RAVU-ZERAV key (page 4, row 0, column 0), the word, OK; a
# screenshot of the result menu; its OK (row 4, column 8).
search() {
  printf 'tap 45 190\nidle\ntype %s\nkey Return\nidle\nscreenshot %s\ntap 749 550\nidle\n' "$1" "$2"
}

# decode FILE: every word of a RAVU file and its paths, "word: i17 i18 | i19 p70@2,3".
decode() {
  python3 - "$1" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
assert data[:1] == b"\xff", "first byte"
body, pos, out = data[1:], 0, []
while pos < len(body):
    assert body[pos] == 0x80, f"group head at {pos}"
    first = body[pos + 1]
    dist = struct.unpack_from("<I", body, pos + 2)[0]
    end, r = pos + dist, pos + 6
    assert end <= len(body), "distance past the end"
    while True:
        size_word = struct.unpack_from("<H", body, r)[0]
        size, last = size_word & 0x7FFF, size_word >> 15
        wlen = body[r + 3] & 31
        word = bytes([first]) + body[r + 4:r + 4 + wlen]
        lst = body[r + 4 + wlen:r + size]
        items = []
        for item in lst.split(b"\xff"):
            els, i = [], 0
            while i < len(item):
                b = item[i]
                if b < 144:
                    els.append(f"i{b - 1}"); i += 1
                elif b == 144:
                    loc = item[i + 3] - 1
                    els.append(f"p{(item[i + 1] - 1) | (item[i + 2] - 1) << 6}@{loc >> 4},{loc & 15}"); i += 4
                elif b < 240:
                    els.append(f"t{b - 208}"); i += 1
                else:
                    els.append(f"a{(item[i + 1] - 1) | (item[i + 2] - 1) << 6}f{b - 240}k{item[i + 3] - 1}"); i += 4
            items.append(" ".join(els))
        out.append(word.decode("latin-1") + ": " + " | ".join(items))
        r += size
        if last:
            break
    assert r == end, f"records of group {first} end at {r}, the head says {end}"
    pos = end
print("\n".join(out))
PY
}

root=$(ravu_root a) || exit 1
{ echo idle; search dog "$WORK/dog.png"; search cat "$WORK/cat.png"; echo quit; } > "$WORK/s.txt"
"$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/t.txt" 2>/dev/null || fail "exit status $?"
rebuild=$(grep -n '^ravu rebuild ' "$WORK/t.txt" | head -1 | cut -d: -f1)
entry=$(grep -n '^entry prompt "Enter word to find' "$WORK/t.txt" | head -1 | cut -d: -f1)
[ -n "$rebuild" ] && [ -n "$entry" ] && [ "$rebuild" -lt "$entry" ] || fail "no rebuild before the word was asked"
decode "$root/Storage Card/VOC/RAVU.1" > "$WORK/words.txt" || fail "RAVU.1 does not decode"
grep -qx 'dog: i17 i18 | i19 p70@2,3' "$WORK/words.txt" || fail "dog: $(grep '^dog' "$WORK/words.txt")"
grep -qx "${long:0:31}"$'\x85'": i20" <(iconv -f utf-8 -t latin1 "$WORK/words.txt") ||
  fail "the long word: $(grep '^abc' "$WORK/words.txt")"
grep -qx 'hello: i21' "$WORK/words.txt" || fail "hello: $(grep 'hello' "$WORK/words.txt")"
grep -q '^ravu search "dog" paths 2$' "$WORK/t.txt" || fail "the search for dog: $(grep '^ravu search' "$WORK/t.txt")"
rows=$(grep -c '^ravu match row [01] cells 2 ' "$WORK/t.txt")
[ "$rows" = 2 ] || fail "dog's rows: $(grep '^ravu match' "$WORK/t.txt")"
grep -q '^ravu search "cat" paths 0$' "$WORK/t.txt" || fail "the search for cat"
[ "$(grep -c '^ravu match' "$WORK/t.txt")" = 2 ] || fail "cat drew rows"
# Framed cells stand at (150 + 89c, 156 + 88r): the frame's dark outer ring at (146, 152) and
# (235, 240): 0x444444 as the RGB565 screen holds it.
for p in "146 152" "235 152" "146 240" "235 240"; do
  set -- $p
  [ "$(pixels "$WORK/dog.png" "$1" "$2" "$1" "$2")" = 424542 ] || fail "no cell frame at $p"
done
[ "$(pixels "$WORK/cat.png" 146 152 146 152)" != 424542 ] || fail "a cell frame for cat"

# Damaged index files: refused at the load, the program goes on, the search rebuilds.
for kind in big distance; do
  root=$(ravu_root "$kind") || exit 1
  printf 'idle\nquit\n' > "$WORK/first.txt"
  "$TOLVERN" --root "$root" --script "$WORK/first.txt" 2>/dev/null || fail "$kind: first save: exit status $?"
  file="$root/Storage Card/VOC/RAVU.1"
  case $kind in
    big) head -c 3000000 /dev/zero | tr '\0' '\377' > "$file" ;;
    distance) printf '\xff\x80d\xff\x00\x00\x00\x04\x80\x00\x02og\x11\x12' > "$file" ;;
  esac
  { echo idle; search dog "$WORK/$kind.png"; echo quit; } > "$WORK/s.txt"
  "$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/$kind.txt" 2>/dev/null || fail "$kind: exit status $?"
  grep -q '^ravu refused "' "$WORK/$kind.txt" || fail "$kind: not refused"
  grep -q '^ravu rebuild words ' "$WORK/$kind.txt" || fail "$kind: not rebuilt"
  grep -q '^ravu search "dog" paths 2$' "$WORK/$kind.txt" || fail "$kind: the search after the rebuild"
  decode "$file" | grep -x 'dog: i17 i18 | i19 p70@2,3' > /dev/null || fail "$kind: RAVU.1 after the rebuild"
done

# rztool's rebuild keeps the card's settings: automatic updates stay on.
root=$(new_root tool)
"$RZTOOL" --root "$root" rebuild > /dev/null || fail "rztool rebuild of the image: exit status $?"
grep -q $'^RZManualUpd=0\r$' "$root/Storage Card/VOC/SETTINGS.1" || fail "rztool rebuild changed RZManualUpd"

# An empty vocabulary: the index file is the one byte ff.
empty="$WORK/empty"
mkdir -p "$empty/Storage Card/VOC"
"$RZTOOL" --root "$empty" rebuild > /dev/null || fail "rztool rebuild: exit status $?"
[ "$(od -An -tx1 "$empty/Storage Card/VOC/RAVU.1" | tr -d ' \n')" = ff ] || fail "empty RAVU.1: $(od -An -tx1 "$empty/Storage Card/VOC/RAVU.1")"
echo "ok"
