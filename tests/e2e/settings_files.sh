#!/usr/bin/env bash
# On an empty card the program writes TL.INI ("[Globals]", 47 lines) and the settings file
# of the current user area (four sections of 177 lines), in member order, readable by a plain
# INI reader with every value within the documented bounds (tests/frame/settings_members.txt,
# not the code's own table). A hand-edited settings file with bad values loads without
# stopping the program or raising an assertion report.
. "$(dirname "$0")/lib.bash"
SRC="$(cd "$(dirname "$0")/../.." && pwd)"
command -v python3 >/dev/null || { echo "skipped: python3 is not installed"; exit 0; }
root=$(new_root)
printf 'idle\nquit\n' > "$WORK/s.txt"
"$TOLVERN" --root "$root" --script "$WORK/s.txt" 2>/dev/null || fail "exit status $?"
python3 - "$SRC/tests/frame/settings_members.txt" "$root/Storage Card/VOC" <<'PY' || fail "settings files"
import configparser, re, sys
table, voc = sys.argv[1], sys.argv[2]
# The documented members (not the code's own table): name, kind, and the widest bounds.
rows = {"STATUS": [], "GLOBAL": []}
for line in open(table, encoding="latin-1"):
    w = line.split()
    if not w or w[0] not in ("status", "global"):
        continue
    kind = w[0].upper()
    name, rest = w[2], w[3:] if kind == "STATUS" else w[4:]
    if rest[0] in ("str", "hex"):
        rows[kind].append((name, rest[0].upper(), int(rest[1], 0), None))
        continue
    los, his = [int(rest[0], 0)], [int(rest[1], 0)]
    if kind == "STATUS" and len(rest) > 3 and rest[3] == "vgx":
        los.append(int(rest[4], 0)); his.append(int(rest[5], 0))
    rows[kind].append((name, "INT", min(los), max(his)))
assert len(rows["STATUS"]) == 177, len(rows["STATUS"])
assert len(rows["GLOBAL"]) == 47, len(rows["GLOBAL"])

def check(path, sections, members):
    raw = open(path, "rb").read()
    assert b"\r\n" in raw and raw.count(b"\n") == raw.count(b"\r\n"), "lines end in CR LF"
    text = raw.decode("latin-1")
    cp = configparser.ConfigParser(interpolation=None, strict=True)
    cp.optionxform = str
    cp.read_string(text)
    assert cp.sections() == sections, cp.sections()
    for s in sections:
        names = list(cp[s].keys())
        assert names == [m[0] for m in members], (s, names[:5])
        for name, typ, a, b in members:
            v = cp[s][name]
            if typ == "STR":
                assert len(v) <= a, (s, name, v)
            elif typ == "HEX":
                assert len(v) <= 2 * a and re.fullmatch(r"[0-9A-F]*", v), (s, name, v)
            else:
                n = int(v)
                assert a <= n <= b, (s, name, n, a, b)

check(voc + "/TL.INI", ["Globals"], rows["GLOBAL"])
check(voc + "/SETTINGS.1", ["Settings", "Settings1", "Settings2", "Settings3"], rows["STATUS"])
print("settings files ok")
PY

# Hand edits: a number out of range, an over-long text, a missing line. The program loads,
# refuses the over-long text with a trace line (a file is no programming error: no assertion
# report), goes on, and writes the values back within bounds.
settings="$root/Storage Card/VOC/SETTINGS.1"
python3 - "$settings" <<'PY'
import sys
p = sys.argv[1]
t = open(p, "rb").read().decode("latin-1")
head, rest = t.split("[Settings1]", 1)
head = head.replace("\r\nAutoRepeat=0\r\n", "\r\nAutoRepeat=99\r\n")
head = head.replace("\r\nBeeps=1\r\n", "\r\n")
import re
head = re.sub(r"\r\nCrntNotebook=[^\r]*\r\n", "\r\nCrntNotebook=" + "x" * 400 + "\r\n", head)
open(p, "wb").write((head + "[Settings1]" + rest).encode("latin-1"))
PY
printf 'idle\nkey F1\nidle\nquit\n' > "$WORK/s2.txt"
"$TOLVERN" --root "$root" --script "$WORK/s2.txt" --trace "$WORK/t2.txt" 2> "$WORK/err2.txt" || fail "status $? after hand edits"
grep -q '^input 0x00E8' "$WORK/t2.txt" || fail "the program did not go on after loading bad values"
! grep -q '^assert' "$WORK/t2.txt" || fail "a hand-edited file raised an assertion: $(grep '^assert' "$WORK/t2.txt")"
grep -q '^settings refused CrntNotebook: ' "$WORK/t2.txt" || fail "the over-long text was not refused: $(grep '^settings' "$WORK/t2.txt")"
python3 - "$settings" <<'PY' || fail "values after the hand edits"
import sys, configparser
cp = configparser.ConfigParser(interpolation=None); cp.optionxform = str
cp.read_string(open(sys.argv[1], "rb").read().decode("latin-1"))
s = cp["Settings"]
assert s["AutoRepeat"] == "21", s["AutoRepeat"]
assert s["Beeps"] == "1", s["Beeps"]
assert len(s["CrntNotebook"]) <= 30, s["CrntNotebook"]
PY
# Files too large to be settings files: the program starts without an assertion report, with
# the defaults, and keeps both files as they were (as NAME.bad) before it writes its own.
root=$(new_root)
voc="$root/Storage Card/VOC"
head -c 1100000 /dev/zero | tr '\0' ';' >> "$voc/TL.INI"
head -c 1100000 /dev/zero | tr '\0' ';' >> "$voc/SETTINGS.1"
cp "$voc/TL.INI" "$WORK/tl.before"
cp "$voc/SETTINGS.1" "$WORK/settings.before"
"$TOLVERN" --root "$root" --script "$WORK/s2.txt" --trace "$WORK/t3.txt" 2>/dev/null || fail "status $? with oversized files"
grep -q '^input 0x00E8' "$WORK/t3.txt" || fail "the program did not go on after refusing the files"
! grep -q '^assert' "$WORK/t3.txt" || fail "an oversized file raised an assertion: $(grep '^assert' "$WORK/t3.txt")"
for f in TL.INI SETTINGS.1; do
  grep -q "^settings read failed .*$f (size " "$WORK/t3.txt" || fail "no trace of the refused $f"
done
cmp -s "$voc/TL.INI.bad" "$WORK/tl.before" || fail "TL.INI was not kept as TL.INI.bad"
cmp -s "$voc/SETTINGS.1.bad" "$WORK/settings.before" || fail "SETTINGS.1 was not kept as SETTINGS.1.bad"
[ "$(stat -c %s "$voc/SETTINGS.1")" -lt 100000 ] || fail "SETTINGS.1 was not written anew"
[ "$(stat -c %s "$voc/TL.INI")" -lt 100000 ] || fail "TL.INI was not written anew"
echo "ok"
