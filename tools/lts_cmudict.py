"""Shared reading of the CMU pronouncing dictionary (festlex-cmu's cmudict-0.4.out) and of
Debian's wamerican word list for the letter-rule tools."""
import re
import zlib

CMUDICT = "/usr/share/festival/dicts/cmu/cmudict-0.4.out"
WORDS = "/usr/share/dict/american-english"

_ENTRY = re.compile(r'^\("([^"]*)" (\S+) \((.*)\)\)\s*$')
_SYL = re.compile(r'\(\(([^()]*)\) (\d)\)')


def read_cmudict(path=CMUDICT):
    """word -> list of pronunciations, each a list of (phone, stress) in order."""
    out = {}
    with open(path, encoding="latin-1") as f:
        for line in f:
            m = _ENTRY.match(line)
            if not m:
                continue
            phones = []
            for syl, stress in _SYL.findall(m.group(3)):
                for p in syl.split():
                    phones.append((p, int(stress)))
            prons = out.setdefault(m.group(1), [])
            if phones not in prons:
                prons.append(phones)
    return out


def scoring_words(cmu):
    """The lower-case alphabetic words of wamerican that the dictionary holds."""
    words = set()
    with open(WORDS, encoding="utf-8", errors="replace") as f:
        for line in f:
            w = line.strip()
            if re.fullmatch(r"[a-z]+", w) and w in cmu:
                words.add(w)
    return sorted(words)


def held_out(cmu, count=2000):
    """The words with the smallest CRC-32 of their bytes, ties by spelling."""
    words = scoring_words(cmu)
    words.sort(key=lambda w: (zlib.crc32(w.encode()), w))
    return sorted(words[:count])


# The engine's phoneme names for the letter rules, from CMUdict's phones: schwa and an
# unstressed ih read alike (ix: the engine turns a word-initial ax before n into a stressed
# ah, and ax before r into rr, which ix is spared), er is rr, and the consonants take the
# engine's names.
_NAMES = {"er": "rr", "y": "yx", "hh": "hx", "ng": "nx"}


def engine_phones(pron):
    out = []
    for p, s in pron:
        if p == "ax" or (p == "ih" and s == 0):
            out.append("ix")
        else:
            out.append(_NAMES.get(p, p))
    return out
