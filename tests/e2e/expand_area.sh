#!/usr/bin/env bash
# Expanding a 3 x 5 user area to 5 x 9 from the user area menu ("Expand User Area or Page",
# "Expand User Area", area 2, the size menu's first choice 45, OK, pages left as they are):
# KEYS.2 (read with configparser) holds the old rows as rows 2 to 4 with their keys, row 1 of
# activity-row keys (Contents=A42A), new keys named on across the new grid, and the "$" and ","
# category prompts of the spelling area moved with their rows.
. "$(dirname "$0")/lib.bash"
root=$(page4_root) || exit 1
voc="$root/Storage Card/VOC"
# USER-AREA-MENU is function 20.
"$VOCDB" --root "$root" put page x:040000 --hex A414 --label Areas > /dev/null || fail "vocdb: the key"
# Area 2: area 1's vocabulary on a 3 x 5 overlay (Locations 3) with keys of its own.
for f in SEQUICON SPELL PAGE ACT SETTINGS; do cp "$voc/$f.1" "$voc/$f.2"; done
printf 'Small' > "$voc/AREA.2"
sed -i -e '0,/^Locations=[0-9]*\r$/s//Locations=3\r/' "$voc/SETTINGS.2"
python3 - "$voc/KEYS.2" <<'PY' || fail "cannot write KEYS.2"
import sys
out = []
n = 0
for r in range(3):
    for c in range(5):
        n += 1
        out.append(f"[Row{r + 1},Col{c + 1}]")
        for k, v in (("Icon", r * 16 + c), ("Color", 16777215), ("Transparent", 1), ("IsDependent", 0),
                     ("DependsOn", 0), ("Hidden", 0), ("bMasked", 0), ("Label", f"K{r}{c}"), ("IconFile", ""),
                     ("IconName", f"ICON_{n}"), ("Contents", ""), ("Font", 0), ("FontSize", 0), ("Bold", 0),
                     ("Italic", 0), ("TextColor", 0)):
            out.append(f"{k}={v}")
open(sys.argv[1], "w", newline="").write("\r\n".join(out) + "\r\n")
PY
# Category prompts: "$" at row 1 column 0 (place 0x10), "," at row 2 column 1 (place 0x21).
"$VOCDB" --root "$root" --slot 2 put spell 36,16 "row two" > /dev/null || fail "vocdb: the $ prompt"
"$VOCDB" --root "$root" --slot 2 put spell 44,33 "row three" > /dev/null || fail "vocdb: the , prompt"

# Key places: the page key; the user area menu's "Expand User Area or Page" (row 5, fourth
# column); "Expand User Area" (row 1, left); area 2 (row 2, left); the size menu's OK. The
# question about the pages is answered No.
cat > "$WORK/s.txt" <<'S'
idle
tap 50 200
idle
tap 398 552
idle
tap 130 190
idle
tap 130 280
idle
answer 0
tap 750 552
idle
quit
S
"$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/t.trace" 2>/dev/null || fail "exit status $?"
! grep -q '^assert ' "$WORK/t.trace" || fail "assertions: $(grep '^assert ' "$WORK/t.trace")"
grep -q '^overlay expanded area 2 from 3 to 1$' "$WORK/t.trace" ||
  fail "no expansion: $(grep -E '^(overlay|area|menu) ' "$WORK/t.trace")"
tr -d '\r' < "$voc/TL.INI" | grep -qx 'Area=1' || fail "area 1 is not current again"
[ "$(tr -d '\r' < "$voc/SETTINGS.2" | grep -m1 '^Locations=')" = "Locations=1" ] || fail "SETTINGS.2 is not 5 x 9"

python3 - "$voc/KEYS.2" <<'PY' || fail "KEYS.2 is not as expected"
import configparser, sys
keys = configparser.ConfigParser(interpolation=None)
keys.optionxform = str
keys.read(sys.argv[1], encoding="latin-1")
problems = []
def want(section, name, value):
    got = keys.get(section, name, fallback=None)
    if got != value:
        problems.append(f"[{section}] {name}={got!r}, expected {value!r}")
for c in range(9):
    want(f"Row1,Col{c + 1}", "Contents", "A42A")
n = 0
for r in range(3):
    for c in range(5):
        n += 1
        section = f"Row{r + 2},Col{c + 1}"
        want(section, "Label", f"K{r}{c}")
        want(section, "IconName", f"ICON_{n}")
        want(section, "Icon", str(r * 16 + c))
for r in range(1, 5):
    for c in range(9):
        if r <= 3 and c < 5:
            continue
        section = f"Row{r + 1},Col{c + 1}"
        want(section, "IconName", f"ICON_{c + (r - 1) * 9 + 1}")
        want(section, "Icon", str(r * 16 + c - 16))
        want(section, "Contents", "")
if problems:
    print("\n".join(problems[:8]), file=sys.stderr)
    sys.exit(1)
PY
"$VOCDB" --root "$root" --slot 2 get spell 36,32 | grep -q 'message=726F772074776F$' || fail "the $ prompt did not move"
"$VOCDB" --root "$root" --slot 2 get spell 44,49 | grep -q 'message=726F77207468726565$' || fail "the , prompt did not move"
"$VOCDB" --root "$root" --slot 2 get spell 36,16 > /dev/null 2>&1 && fail "the $ prompt stayed in place"
"$VOCDB" --root "$root" --slot 2 get spell 44,33 > /dev/null 2>&1 && fail "the , prompt stayed in place"
echo ok
