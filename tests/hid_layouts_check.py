#!/usr/bin/env python3
"""The program's USB keyboard tables, read back with build/hidtool, against their sources:
every letter and digit of the 12 layouts is the key xkbcomp resolves from Debian's xkb-data
(tools/gen_hid_layouts.py run afresh), and every entry of every layout is the row of
data/hid_layouts.tsv, or of data/hid_layout_overrides.tsv where that has one (the overrides win);
and the reports `hidtool send` makes of characters whose key the national keyboard decides.

Usage: hid_layouts_check.py BUILD_DIR
"""
import os
import string
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# (layout, text, the reports "key USAGE MODS" hidtool sends): the modifier goes down first, the
# key with it, then everything is lifted.
SENDS = [
    (0, "<", ["key 00 02", "key 36 02", "key 00 00"]),   # US: Shift + comma, no ISO key
    (0, ">", ["key 00 02", "key 37 02", "key 00 00"]),
    (1, r"\\", ["key 64 00", "key 00 00"]),              # UK: the ISO key (hidtool reads \\ as \)
    (4, "@", ["key 00 40", "key 27 40", "key 00 00"]),   # French: AltGr + à
    (4, "~", ["key 00 40", "key 1F 40", "key 00 00"]),   # French: AltGr + é
    (7, "@", ["key 00 40", "key 1F 40", "key 00 00"]),   # Spanish: AltGr + 2
    (7, "[", ["key 00 40", "key 2F 40", "key 00 00"]),   # Spanish: AltGr + the grave accent key
]


def read_rows(path):
    """{(layout, code): (usage, mods, dead, deadmods)} of a layout file; later rows win."""
    rows = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            data = line.split("#", 1)[0].split()
            if not data:
                continue
            layout = int(data[0])
            code, usage, mods, dead, deadmods = (int(x, 16) for x in data[1:6])
            rows[(layout, code)] = (usage, mods, dead, deadmods)
    return rows


def main():
    build = sys.argv[1]
    hidtool = os.path.join(build, "hidtool")
    with tempfile.TemporaryDirectory() as tmp:
        regenerated = os.path.join(tmp, "hid_layouts.tsv")
        subprocess.run([sys.executable, os.path.join(ROOT, "tools", "gen_hid_layouts.py"), regenerated], check=True)
        xkb = read_rows(regenerated)
    built = read_rows(os.path.join(ROOT, "data", "hid_layouts.tsv"))
    built.update(read_rows(os.path.join(ROOT, "data", "hid_layout_overrides.tsv")))
    letters_digits = [ord(c) for c in string.ascii_letters + string.digits]
    faults = []
    for layout in range(12):
        out = subprocess.run([hidtool, "layout", str(layout)], check=True, capture_output=True, text=True).stdout
        lines = out.splitlines()
        if len(lines) != 256:
            faults.append(f"layout {layout}: {len(lines)} rows, not 256")
            continue
        for code, line in enumerate(lines):
            fields = [int(x, 16) for x in line.split()]
            if len(fields) != 5 or fields[0] != code:
                faults.append(f"layout {layout}: bad row {line!r}")
                continue
            entry = tuple(fields[1:])
            want = built.get((layout, code), (0, 0, 0, 0))
            if entry != want:
                faults.append(f"layout {layout} code {code:02X}: program {entry}, data {want}")
            if code in letters_digits:
                resolved = xkb.get((layout, code))
                if resolved is None or entry != resolved:
                    faults.append(f"layout {layout} {chr(code)!r}: program {entry}, xkbcomp {resolved}")
    for layout, text, want in SENDS:
        out = subprocess.run([hidtool, "send", "--layout", str(layout), text], check=True, capture_output=True,
                             text=True).stdout.splitlines()
        if out != want:
            faults.append(f"layout {layout} send {text!r}: {out}, not {want}")
    for f in faults[:40]:
        print(f)
    if faults:
        print(f"{len(faults)} fault(s)")
        return 1
    print(f"12 layouts: {12 * 256} entries as the data, {12 * len(letters_digits)} letters and digits as xkbcomp, "
          f"{len(SENDS)} sends")
    return 0


if __name__ == "__main__":
    sys.exit(main())
