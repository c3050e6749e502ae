#!/usr/bin/env python3
"""Derives the letter-pair table for words in capitals from Debian's wamerican list: a pair of
letters that no common word of the list begins with is marked "begin", a pair no such word ends
with "end" (the pair as it stands in the word). Only the words the list writes in small letters
count, and only those with a vowel letter: the list also holds names (Mbabane, Nkrumah),
acronyms (FBI, NBC) and abbreviations (ml, kg), which would let exactly the pairs that mark an
acronym pass as word beginnings. The pairs AG, AH, BB, BC and DG
are always marked "begin". Writes data/tts/lts_letter_pairs.txt (or the file named)."""
import collections
import os
import re
import sys

WORDS = "/usr/share/dict/american-english"
ALWAYS_BEGIN = ["ag", "ah", "bb", "bc", "dg"]

out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "tts", "lts_letter_pairs.txt")
words = set()
with open(WORDS, encoding="utf-8", errors="replace") as f:
    for line in f:
        w = line.strip()
        if re.fullmatch(r"[a-z]{2,}", w) and re.search(r"[aeiouy]", w):
            words.add(w)
begins = collections.Counter(w[:2] for w in words)
ends = collections.Counter(w[-2:] for w in words)
letters = "abcdefghijklmnopqrstuvwxyz"
pairs = [a + b for a in letters for b in letters]
begin = sorted(set(p for p in pairs if not begins[p]) | set(ALWAYS_BEGIN))
end = sorted(p for p in pairs if not ends[p])
lines = ["# Letter pairs that begin (\"begin\") or end (\"end\") no word of Debian's wamerican list",
         "# written in small letters with a vowel letter (its names, acronyms and abbreviations do",
         "# not count), derived by tools/lts_letter_pairs.py; a word of two to four capitals with",
         "# such a first or last pair is spelled. AG, AH, BB, BC and DG are always \"begin\" pairs.",
         f"# {len(begin)} begin pairs, {len(end)} end pairs."]
lines += [f"begin {p.upper()}" for p in begin] + [f"end {p.upper()}" for p in end]
tmp = out + ".tmp"
with open(tmp, "w") as f:
    f.write("\n".join(lines) + "\n")
os.replace(tmp, out)
print(f"{len(begin)} begin pairs, {len(end)} end pairs in {out}")
