#!/usr/bin/env python3
"""Scores the letter rules on the held-out words: each word of data/tts/lts_heldout.txt goes
through `ttsdrv --rules` (the rules alone, no dictionary), and its reading counts when it
matches one of CMUdict's pronunciations of the word, stress ignored, after mapping the
engine's names to CMUdict's phones (ax and ix match ax or an unstressed ih; rr is er; yu is
y uw; el ax l; en ax n; ir ih r or iy r; er eh r; ar aa r; or ao r; ur uh r; rx r; lx l; hx hh;
yx y; nx ng; dz dh; dx d; df and tx t; q nothing).
Usage: lts_score.py [TTSDRV] [--misses]"""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from lts_cmudict import read_cmudict  # noqa: E402

AX = "AX"   # ax, or ih unstressed
MAP = {
    "ax": [AX], "ix": [AX], "rr": ["er"], "yu": ["y", "uw"], "el": [AX, "l"], "en": [AX, "n"],
    "ir": [("ih", "iy"), "r"], "er": ["eh", "r"], "ar": ["aa", "r"], "or": ["ao", "r"], "ur": ["uh", "r"],
    "rx": ["r"], "lx": ["l"], "hx": ["hh"], "yx": ["y"], "nx": ["ng"], "dz": ["dh"], "dx": ["d"],
    "df": ["t"], "tx": ["t"], "q": [],
}


def slots(reading):
    out = []
    for name in reading.split():
        name = name.lstrip("'`")
        if name in ("-", "*", "#", ""):
            continue
        out += MAP.get(name, [name])
    return out


def accepts(slot, phone, stress):
    if slot == AX:
        return phone == "ax" or (phone == "ih" and stress == 0)
    if isinstance(slot, tuple):
        return phone in slot
    return phone == slot


def matches(reading, prons):
    s = slots(reading)
    for pron in prons:
        if len(pron) == len(s) and all(accepts(a, p, st) for a, (p, st) in zip(s, pron)):
            return True
    return False


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    drv = args[0] if args else os.path.join(HERE, "..", "build", "ttsdrv")
    held = os.path.join(HERE, "..", "data", "tts", "lts_heldout.txt")
    cmu = read_cmudict()
    out = subprocess.run([drv, "--rules", held], check=True, capture_output=True, text=True, encoding="latin-1").stdout
    total = good = 0
    for line in out.splitlines():
        word, _, reading = line.partition("\t")
        total += 1
        if matches(reading, cmu[word]):
            good += 1
        elif "--misses" in sys.argv:
            print(f"{word}\t{reading}\t|\t" + " / ".join(" ".join(p for p, _ in pr) for pr in cmu[word]))
    print(f"{good} of {total} held-out words match: {100.0 * good / max(total, 1):.1f} %")


if __name__ == "__main__":
    main()
