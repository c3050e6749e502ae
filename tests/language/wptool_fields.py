#!/usr/bin/env python3
"""`wptool dump` shows each language's own fields of a word header, and `wptool forms` on a
device root takes the language from the root's settings.

Fields: a dictionary made with `wptool edit` gets headers written here bit by bit (the suffix
length and the recency flag kept), then the dump must show every field as it was set.
Forms: a root whose only dictionary is the default French one and whose user area speaks
French lists "parlons" among the forms of "parler" without --lang.

    wptool_fields.py WPTOOL IMAGE_DIR
"""
import shutil
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

# language, word, fields (name: (value, lowest bit, width)), the dump's text for them.
FR = lambda cls, plural, adj: {"class": (cls, 25, 4), "plural": (plural, 29, 3), "adj": (adj, 5, 4)}
DE = lambda cls, plural, umlaut, genitive, subj: {
    "class": (cls, 25, 4), "plural": (plural, 9, 4), "umlaut": (umlaut, 5, 4), "genitive": (genitive, 13, 3),
    "subj": (subj, 5, 1),
}
EN = lambda rule, mode, cap: {"rule": (rule, 0, 12), "mode": (mode, 12, 3), "cap": (cap, 15, 1)}
CASES = [
    ("fre", "parler", FR(4, 0, 0), "class=4 plural=0 adj=0"),
    ("fre", "cheval", FR(1, 5, 0), "class=1 plural=5 adj=0"),
    ("fre", "beau", FR(7, 7, 13), "class=7 plural=7 adj=13"),
    ("fre", "xyz", FR(15, 0, 15), "class=15 plural=0 adj=15"),
    # German nouns: plural index 15 is "no plural"; a verb's subjunctive bit is bit 5, which a
    # noun uses as the umlaut position's lowest bit.
    ("ger", "haus", DE(1, 3, 2, 1, 0), "class=1 plural=3 umlaut=2 genitive=1 subj=0"),
    ("ger", "milch", DE(1, 15, 0, 7, 0), "class=1 plural=15 umlaut=0 genitive=7 subj=0"),
    ("ger", "sein", DE(5, 0, 1, 0, 1), "class=5 plural=0 umlaut=1 genitive=0 subj=1"),
    ("ger", "schnell", DE(13, 0, 0, 0, 0), "class=13 plural=0 umlaut=0 genitive=0 subj=0"),
    ("eng", "walk", EN(17, 0, 0), "rule=17 mode=0 cap=0"),
    ("eng", "london", EN(4095, 7, 1), "rule=4095 mode=7 cap=1"),
]
EXTENSIONS = {"fre": "FRE", "ger": "GER", "eng": "ENG"}


def fail(msg):
    print("wptool_fields:", msg)
    sys.exit(1)


def run(args):
    return subprocess.run(args, capture_output=True, text=True)


def records(data, language):
    """Byte offsets of the word headers in block order (the layout's three letter levels)."""
    gf = language in ("fre", "ger")
    at, found = 0, []
    while data[at] != ord("{"):
        _, n2, _, s1 = struct.unpack_from("<BBHH", data, at)
        p = at + 6
        for _ in range(n2):
            _, n3, _, _ = struct.unpack_from("<BBHH", data, p)
            q = p + 6
            for _ in range(n3):
                (h3,) = struct.unpack_from("<I", data, q)
                r = q + 4
                for _ in range((h3 >> 8) & (0x3FF if gf else 0x1FF)):
                    (h,) = struct.unpack_from("<I", data, r)
                    found.append(r)
                    r += 4 + ((h & 0x1F) if gf else (h >> 24) & 0x1F)
                q = r
            p = q
        at += s1
    return found


def main():
    wptool, image = sys.argv[1], Path(sys.argv[2]) / "Storage Card" / "VOC" / "DEFAULT"
    with tempfile.TemporaryDirectory() as tmp:
        for language, ext in EXTENSIONS.items():
            cases = [c for c in CASES if c[0] == language]
            path = Path(tmp) / f"WP_DICT.{ext}"
            ops = [x for _, word, _, _ in cases for x in ("add", word)]
            if run([wptool, "edit", str(path), "--lang", language] + ops).returncode != 0:
                fail(f"{language}: wptool edit failed")
            data = bytearray(path.read_bytes())
            # Words come in alphabetical order, which is the order of the block.
            ordered = sorted(cases, key=lambda c: c[1])
            offsets = records(bytes(data), language)
            if len(offsets) != len(ordered):
                fail(f"{language}: {len(offsets)} words in the file")
            for offset, (_, word, fields, _) in zip(offsets, ordered):
                (h,) = struct.unpack_from("<I", data, offset)
                for value, low, width in fields.values():
                    h = (h & ~(((1 << width) - 1) << low)) | (value << low)
                struct.pack_into("<I", data, offset, h)
            path.write_bytes(bytes(data))
            dump = run([wptool, "dump", str(path)])
            if dump.returncode != 0:
                fail(f"{language}: dump: {dump.stdout}")
            lines = dump.stdout.splitlines()
            for line, (_, word, _, shown) in zip(lines, ordered):
                parts = line.split(" ", 5)
                if parts[1] != word or not parts[4].startswith("hdr=") or parts[5] != shown:
                    fail(f"{language} {word}: \"{line}\", not \"... {shown}\"")
        print(f"fields of {len(CASES)} words shown")

        # The language of a device root: its current user area's Language setting.
        root = Path(tmp) / "root"
        default = root / "Storage Card" / "VOC" / "DEFAULT"
        default.mkdir(parents=True)
        for f in image.glob("WP_*.FRE"):
            shutil.copy(f, default)
        (root / "Storage Card" / "VOC" / "SETTINGS.1").write_bytes(b"[Settings]\r\nLanguage=2\r\n")
        forms = run([wptool, "forms", "--root", str(root), "parler"])
        if forms.returncode != 0 or "parlons" not in forms.stdout.split():
            fail(f"forms of parler on a French root: {forms.stdout.strip()}")
        english = run([wptool, "forms", "--root", str(root), "--lang", "eng", "parler"])
        if english.returncode == 0:
            fail("--lang eng on a root without English files found a dictionary")
        print("forms on a French root: " + " ".join(forms.stdout.split()[:4]) + " ...")


main()
