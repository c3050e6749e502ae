#!/usr/bin/env python3
"""Reads a running text through the whole speech engine (ttsdrv --dump lts, the image's main
dictionary) and holds each word's reading against CMUdict, stress included: the phonemes and,
for every vowel, primary, secondary or no stress must be those of one of CMUdict's readings
(festlex-cmu's CMUdict 0.4 or the npm CMUdict 0.7b, which also holds the contractions that
0.4 keeps without their apostrophe).
"and", "for" and "to" are left out: the engine never looks them up but writes their weak forms
(eh n d, f rr, t uh) itself. A function word the main dictionary marks weak
(data/tts/dict_function_words.txt) must have CMUdict's phonemes with no stress at all, one
marked secondary ("I") CMUdict's with its primary stress made secondary. Fails below the share asked for, or with fewer than 2,000 words
judged, printing the words read otherwise.
Usage: running_text.py TTSDRV DICTIONARY TEXT FESTIVAL_CMUDICT NPM_CMUDICT [MIN_PERCENT]"""
import os
import re
import subprocess
import sys
import tempfile

# The engine's names that differ from CMUdict's, and the CMUdict phones each may stand for.
SCHWA = ("ax", "ah", "ih")   # ax and ix: a schwa (ah is CMUdict 0.4's stressed one), or unstressed ih
SLOTS = {
    "ax": [SCHWA], "ix": [SCHWA], "rr": [("er",)], "yu": [("y",), ("uw",)], "el": [SCHWA, ("l",)],
    "en": [SCHWA, ("n",)], "ir": [("ih", "iy"), ("r",)], "er": [("eh",), ("r",)], "ar": [("aa",), ("r",)],
    "or": [("ao",), ("r",)], "ur": [("uh",), ("r",)], "rx": [("r",)], "lx": [("l",)], "hx": [("hh",)],
    "yx": [("y",)], "nx": [("ng",)], "dz": [("dh",)], "dx": [("d",)], "df": [("t",)], "tx": [("t",)], "q": [],
}
VOWELS = {"iy", "ih", "ey", "eh", "ae", "aa", "ay", "aw", "ah", "ao", "ow", "oy", "uh", "uw", "er", "ax"}
ENGINE_VOWELS = {"iy", "ih", "ey", "eh", "ae", "aa", "ay", "aw", "ah", "ao", "ow", "oy", "uh", "uw", "rr", "yu",
                 "ax", "ix", "ir", "er", "ar", "or", "ur", "el", "en"}
PUNCT = "\"'.,;:!?()"
WEAK_FORMS = {"and", "for", "to"}
FUNCTION_WORDS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../data/tts/dict_function_words.txt")


def function_word_stress(path):
    """The function words written with less than CMUdict's stress: word -> "weak" (none) or
    "secondary"."""
    out = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.split()
            if line.startswith("#") or not fields:
                continue
            for mark in ("weak", "secondary"):
                if mark in fields[1:]:
                    out[fields[0]] = mark
    return out


def festival(path):
    entry = re.compile(r'^\("([^"]*)" \S+ \((.*)\)\)\s*$')
    syl = re.compile(r'\(\(([^()]*)\) (\d)\)')
    out = {}
    with open(path, encoding="latin-1") as f:
        for line in f:
            m = entry.match(line)
            if m:
                out.setdefault(m.group(1), []).append(
                    [(p, int(s)) for ph, s in syl.findall(m.group(2)) for p in ph.split()])
    return out


def npm_readings(path):
    out = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = re.match(r'\s*"([a-z]+(?:\'[a-z]+)?)(?:\(\d\))?": "([^"]*)"', line)
            if m:
                pron = []
                for p in m.group(2).lower().split():
                    stress = int(p[-1]) if p[-1].isdigit() else 0
                    pron.append((p.rstrip("012"), stress))
                out.setdefault(m.group(1), []).append(pron)
    return out


def readings(dump):
    """The words the LTS task wrote, each a list of (name, stress), split at word boundaries."""
    words, cur, stress, skip = [], [], 0, 0
    for line in dump.splitlines():
        parts = line.split()
        if skip:
            skip -= 1
            continue
        if len(parts) < 2:
            continue
        name = parts[1]
        if name == "form_class":
            skip = 2
        elif name == "word_boundary":
            words.append(cur)
            cur = []
        elif name == "'":
            stress = 1
        elif name == "`":
            stress = 2
        elif name in ENGINE_VOWELS or name in SLOTS or re.fullmatch(r"[a-z]{1,2}", name):
            cur.append((name, stress if name in ENGINE_VOWELS else None))
            if name in ENGINE_VOWELS:
                stress = 0
    return words


def matches(reading, prons):
    slots = []   # (accepted phones, stress or None)
    for name, stress in reading:
        for k, accepted in enumerate(SLOTS.get(name, [(name,)])):
            # The vowel of a two-phone name carries its stress; its consonant none.
            slots.append((accepted, stress if k == 0 else None))
    for pron in prons:
        if len(pron) != len(slots):
            continue
        ok = True
        for (accepted, stress), (phone, cmu_stress) in zip(slots, pron):
            if phone not in accepted:
                ok = False
            elif phone in VOWELS and stress is not None and stress != cmu_stress:
                ok = False
            elif accepted is SCHWA and phone == "ih" and cmu_stress != 0:
                ok = False
            if not ok:
                break
        if ok:
            return True
    return False


def main():
    drv, dictionary, text_path, fest_path, npm_path = sys.argv[1:6]
    minimum = float(sys.argv[6]) if len(sys.argv) > 6 else 99.0
    with open(text_path, encoding="utf-8") as f:
        text = f.read()
    tokens = text.split()
    with tempfile.TemporaryDirectory() as root:   # the engine's log goes there
        dump = subprocess.run([drv, "--no-audio", "--root", root, "--dict", dictionary, "--dump", "lts", "--text",
                               " ".join(tokens)], check=True, capture_output=True, text=True,
                              encoding="latin-1").stdout
    got = readings(dump)
    if len(got) != len(tokens):
        sys.exit(f"{len(tokens)} words in the text but {len(got)} read")
    cmu = festival(fest_path)
    for word, prons in npm_readings(npm_path).items():
        cmu.setdefault(word, []).extend(prons)
    lighter = function_word_stress(FUNCTION_WORDS)
    judged = good = weak = 0
    distinct, distinct_good, wrong = {}, set(), []
    for token, reading in zip(tokens, got):
        word = token.strip(PUNCT).lower()
        if word in WEAK_FORMS:
            weak += 1
            continue
        prons = cmu.get(word)
        if not prons:
            prons = cmu.get(word.removesuffix("'s"))
            if prons:   # a possessive: the stem and its ending
                last = prons[0][-1][0]
                ending = [("ih", 0), ("z", 0)] if last in ("s", "z", "sh", "zh", "ch", "jh") else \
                    [("s", 0)] if last in ("p", "t", "k", "f", "th") else [("z", 0)]
                prons = [p + ending for p in prons]
        if not prons:
            print(f"not in CMUdict: {word}")
            continue
        if lighter.get(word) == "weak":
            prons = [[(p, 0) for p, _ in pron] for pron in prons]
        elif lighter.get(word) == "secondary":
            prons = [[(p, 2 if s == 1 else s) for p, s in pron] for pron in prons]
        judged += 1
        ok = matches(reading, prons)
        good += ok
        distinct.setdefault(word, ok)
        if ok:
            distinct_good.add(word)
        else:
            shown = " ".join(("'" if s == 1 else "`" if s == 2 else "") + n for n, s in reading)
            cmu_shown = " / ".join(" ".join(p + ("1" if s == 1 else "2" if s == 2 else "") for p, s in pr)
                                   for pr in prons)
            wrong.append(f"{word}: {shown} | {cmu_shown}")
    for w in sorted(set(wrong)):
        print(w)
    share = 100.0 * good / max(judged, 1)
    dshare = 100.0 * sum(distinct.values()) / max(len(distinct), 1)
    print(f"{good} of {judged} words of running text read as CMUdict reads them: {share:.2f} % "
          f"({weak} weak forms of and, for, to left out, {len(tokens) - judged - weak} not in CMUdict); "
          f"{sum(distinct.values())} of {len(distinct)} "
          f"distinct words: {dshare:.2f} %")
    if share < minimum or judged < 2000:
        sys.exit(f"below {minimum} % or fewer than 2,000 words judged")


if __name__ == "__main__":
    main()
