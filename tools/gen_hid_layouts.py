#!/usr/bin/env python3
"""Writes data/hid_layouts.tsv: for each of the device's 12 USB keyboard layouts, the key that
types each 8-bit character (the device's code page: Latin-1, with 0x80..0x9F as in Windows-1252,
0x80 the euro sign).

The layouts are resolved from Debian's xkb-data with xkbcomp (x11-xkb-utils). Key names map to
HID keyboard usages through data/hid_usages.tsv; shift levels 1 to 4 are no modifier, Shift,
right Alt (AltGr) and Shift + right Alt. A character with no key of its own is typed with a
dead key (dead_acute, dead_grave ...) before its base letter. A direct key is preferred to a
dead key, then fewer modifiers, then the lower usage.

Run by hand when the layouts change:  python3 tools/gen_hid_layouts.py [OUT]
The result is committed for review; data/hid_layout_overrides.tsv wins over it in the build.
"""
import os
import re
import subprocess
import sys
import tempfile
import unicodedata

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
XKB = "/usr/share/X11/xkb"
KEYSYMDEF = "/usr/include/X11/keysymdef.h"

# Layout index: (label, xkb symbols). Index order is the KbdLayout setting's.
LAYOUTS = [
    ("US", "us"), ("UK", "gb"), ("German", "de"), ("Swiss", "ch"), ("French", "fr"),
    ("French Canadian", "ca"), ("Danish", "dk"), ("Spanish", "es"), ("Dutch", "nl"),
    ("Italian", "it"), ("Swedish", "se"), ("Slovenian", "si"),
]

SHIFT, RALT = 0x02, 0x40
LEVEL_MODS = [0, SHIFT, RALT, SHIFT | RALT]

# The combining mark of a decomposed letter and the dead key that adds it.
DEAD_FOR_MARK = {
    "\u0300": "dead_grave", "\u0301": "dead_acute", "\u0302": "dead_circumflex",
    "\u0303": "dead_tilde", "\u0308": "dead_diaeresis", "\u030a": "dead_abovering",
    "\u0327": "dead_cedilla",
}
# Spacing accents typed as their dead key followed by the space bar.
DEAD_SPACING = {
    "^": "dead_circumflex", "`": "dead_grave", "~": "dead_tilde", "\u00b4": "dead_acute",
    "\u00a8": "dead_diaeresis", "\u00b8": "dead_cedilla",
}
CONTROL_KEYSYMS = {"BackSpace": 8, "Tab": 9, "Return": 13, "Escape": 27}


def keysym_table():
    """keysym name -> Unicode character, from X11's keysymdef.h."""
    table = {}
    pattern = re.compile(r"#define XK_(\w+)\s+0x([0-9a-fA-F]+)\s*(?:/\*\s*U\+([0-9A-Fa-f]+))?")
    with open(KEYSYMDEF, encoding="latin-1") as f:
        for line in f:
            m = pattern.match(line)
            if not m:
                continue
            name, value, uni = m.group(1), int(m.group(2), 16), m.group(3)
            if uni:
                table[name] = chr(int(uni, 16))
            elif 0x20 <= value <= 0xFF:
                table[name] = chr(value)
    return table


def device_char(code):
    """The Unicode character of a device code (None for codes without one)."""
    if code in (8, 9, 13, 27):
        return chr(code)
    if 0x80 <= code <= 0x9F:
        try:
            return bytes([code]).decode("cp1252")
        except UnicodeDecodeError:
            return None
    if code < 0x20 or code == 0x7F:
        return None
    return chr(code)


def load_usages():
    usages = {}
    with open(os.path.join(ROOT, "data", "hid_usages.tsv"), encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            fields = line.split()
            ansi = int(fields[1], 16)
            iso = int(fields[2], 16) if len(fields) > 2 else ansi
            usages[fields[0]] = (ansi, iso)
    return usages


def resolve(symbols):
    """{xkb key name: [keysym per level]} of group 1 of the layout, through xkbcomp."""
    source = ('xkb_keymap {\n xkb_keycodes { include "evdev+aliases(qwerty)" };\n'
              ' xkb_types { include "complete" };\n xkb_compat { include "complete" };\n'
              ' xkb_symbols { include "pc+%s" };\n};\n' % symbols)
    with tempfile.TemporaryDirectory() as tmp:
        src, out = os.path.join(tmp, "in.xkb"), os.path.join(tmp, "out.xkb")
        with open(src, "w") as f:
            f.write(source)
        subprocess.run(["xkbcomp", "-w", "0", "-I" + XKB, "-xkb", src, out], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(out, encoding="latin-1") as f:
            text = f.read()
    keys = {}
    for m in re.finditer(r"key\s+<(\w+)>\s*\{(.*?)\};", text, re.S):
        body = m.group(2)
        s = re.search(r"symbols\[Group1\]\s*=\s*\[([^\]]*)\]", body) or re.search(r"\[([^\]]*)\]", body)
        if s:
            keys[m.group(1)] = [x.strip() for x in s.group(1).split(",")]
    return keys


def build_layout(symbols, usages, keysyms):
    iso = symbols != "us"
    direct = {}   # char -> (usage, mods)
    dead = {}     # dead keysym -> (usage, mods)

    def better(old, new):
        return old is None or (bin(new[1]).count("1"), new[1], new[0]) < (bin(old[1]).count("1"), old[1], old[0])

    for key, levels in resolve(symbols).items():
        if key not in usages:
            continue
        usage = usages[key][1 if iso else 0]
        for level, sym in enumerate(levels[:4]):
            entry = (usage, LEVEL_MODS[level])
            if sym.startswith("dead_"):
                if better(dead.get(sym), entry):
                    dead[sym] = entry
                continue
            ch = chr(CONTROL_KEYSYMS[sym]) if sym in CONTROL_KEYSYMS else keysyms.get(sym)
            if ch is None and re.fullmatch(r"U[0-9A-Fa-f]{4,6}", sym):
                ch = chr(int(sym[1:], 16))
            if ch is not None and better(direct.get(ch), entry):
                direct[ch] = entry
    rows = []
    for code in range(256):
        ch = device_char(code)
        if ch is None or (symbols == "us" and code > 127):
            continue   # the US layout types everything above 127 with Alt codes
        if ch in direct:
            rows.append((code, direct[ch][0], direct[ch][1], 0, 0))
            continue
        best = None
        if ch in DEAD_SPACING and DEAD_SPACING[ch] in dead and " " in direct:
            best = (direct[" "], dead[DEAD_SPACING[ch]])
        else:
            parts = unicodedata.normalize("NFD", ch)
            if len(parts) == 2 and parts[0] in direct and DEAD_FOR_MARK.get(parts[1]) in dead:
                best = (direct[parts[0]], dead[DEAD_FOR_MARK[parts[1]]])
        if best:
            rows.append((code, best[0][0], best[0][1], best[1][0], best[1][1]))
    return rows


def main():
    out_path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "data", "hid_layouts.tsv")
    usages, keysyms = load_usages(), keysym_table()
    lines = [
        "# The USB keyboard layouts: the key that types each character code of the device.",
        "# Written by tools/gen_hid_layouts.py from Debian xkb-data (xkbcomp); do not edit by hand:",
        "# corrections go to data/hid_layout_overrides.tsv.",
        "# layout\tcode\tusage\tmods\tdead\tdeadmods\t# character",
    ]
    for index, (label, symbols) in enumerate(LAYOUTS):
        lines.append("# %d %s (xkb %s)" % (index, label, symbols))
        for code, usage, mods, dk, dmods in build_layout(symbols, usages, keysyms):
            ch = device_char(code)
            shown = {8: "BackSpace", 9: "Tab", 13: "Return", 27: "Escape", 32: "space"}.get(code, ch)
            lines.append("%d\t%02X\t%02X\t%02X\t%02X\t%02X\t# %s" % (index, code, usage, mods, dk, dmods, shown))
    with open(out_path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
