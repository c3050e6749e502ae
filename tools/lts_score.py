#!/usr/bin/env python3
"""Scores the letter rules on the held-out words: each word of data/tts/lts_heldout.txt goes
through `ttsdrv --rules` (the rules alone, no dictionary), and its reading counts when it
matches one of CMUdict's pronunciations of the word, stress ignored, after mapping the
engine's names to CMUdict's phones (ax and ix match ax or an unstressed ih; rr is er; yu is
y uw; el ax l; en ax n; ir ih r or iy r; er eh r; ar aa r; or ao r; ur uh r; rx r; lx l; hx hh;
yx y; nx ng; dz dh; dx d; df and tx t; q nothing). With stress: the main stress on the right
syllable (the number of vowels before the one marked primary, against CMUdict's syllable of
stress 1), over all words and over the words of two or more syllables, and both together.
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


ENGINE_VOWELS = {"iy", "ih", "ey", "eh", "ae", "aa", "ay", "aw", "ah", "ao", "ow", "oy", "uh", "uw", "rr", "yu",
                 "ax", "ix", "ir", "er", "ar", "or", "ur", "el", "en"}


def main_stress(reading):
    """The number of vowels before the one the reading marks primary, or None."""
    n = 0
    for name in reading.split():
        if name.lstrip("'`") in ENGINE_VOWELS:
            if name.startswith("'"):
                return n
            n += 1
    return None


def cmu_stress(pron):
    """The syllable (vowel number) of CMUdict's primary stress, and the syllable count."""
    n, at = 0, None
    for p, st in pron:
        if p in ("iy", "ih", "ey", "eh", "ae", "aa", "ay", "aw", "ah", "ao", "ow", "oy", "uh", "uw", "er", "ax"):
            if st == 1 and at is None:
                at = n
            n += 1
    return at, n


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    drv = args[0] if args else os.path.join(HERE, "..", "build", "ttsdrv")
    held = os.path.join(HERE, "..", "data", "tts", "lts_heldout.txt")
    cmu = read_cmudict()
    out = subprocess.run([drv, "--rules", held], check=True, capture_output=True, text=True, encoding="latin-1").stdout
    total = good = stressed = both = multi = multi_stressed = 0
    for line in out.splitlines():
        word, _, reading = line.partition("\t")
        total += 1
        right = matches(reading, cmu[word])
        at = main_stress(reading)
        stress_right = any(cmu_stress(p)[0] == at for p in cmu[word])
        good += right
        stressed += stress_right
        both += right and stress_right
        if max(cmu_stress(p)[1] for p in cmu[word]) >= 2:
            multi += 1
            multi_stressed += stress_right
        if not right and "--misses" in sys.argv:
            print(f"{word}\t{reading}\t|\t" + " / ".join(" ".join(p for p, _ in pr) for pr in cmu[word]))
    pct = lambda a, b: 100.0 * a / max(b, 1)   # noqa: E731
    print(f"{good} of {total} held-out words match: {pct(good, total):.1f} %")
    print(f"main stress on the right syllable: {stressed} of {total} ({pct(stressed, total):.1f} %); "
          f"of the {multi} words of two or more syllables {multi_stressed} ({pct(multi_stressed, multi):.1f} %)")
    print(f"phonemes and main stress both right: {both} of {total} ({pct(both, total):.1f} %)")


if __name__ == "__main__":
    main()
