#!/usr/bin/env python3
"""The speech engine's balanced sentence sets (data/tts/balanced_{train,heldout,test}.txt) are
what their headers say: the three parts share no sentence and no pair of content words, every
word is in the recogniser's dictionary, and over the whole set every onset cluster the headers
name begins a word.

    balanced_sets_check.py SOURCE_DIR [RECOGNISER_DICT]
"""
import itertools
import os
import re
import sys

PARTS = ("train", "heldout", "test")
FUNCTION_WORDS = set("""a an the of in on at to into onto over from by with and or but his her my
their its our your is are was were be beside behind across through toward towards up down away
out past near under for off""".split())
CLUSTERS = """pl bl br pr fr kl gl gr tr dr kr fl sl sp st sk sm sn sw tw kw spl spr skr str thr
shr""".split()
# The recogniser's phones of each cluster's letters.
CLUSTER_PHONES = {"pl": "P L", "bl": "B L", "br": "B R", "pr": "P R", "fr": "F R", "kl": "K L",
                  "gl": "G L", "gr": "G R", "tr": "T R", "dr": "D R", "kr": "K R", "fl": "F L",
                  "sl": "S L", "sp": "S P", "st": "S T", "sk": "S K", "sm": "S M", "sn": "S N",
                  "sw": "S W", "tw": "T W", "kw": "K W", "spl": "S P L", "spr": "S P R",
                  "skr": "S K R", "str": "S T R", "thr": "TH R", "shr": "SH R"}


def words_of(text):
    return [w.strip("'") for w in re.sub(r"[^a-z' ]", " ", text.lower()).split() if w.strip("'")]


def sentences(path):
    out = []
    for line in open(path, encoding="utf-8"):
        line = line.strip()
        if line.startswith("say "):
            out.append(line[4:])
        elif line and not line.startswith("#"):
            raise SystemExit(f"{path}: a line that is neither a comment nor \"say TEXT\": {line}")
    return out


def pronunciations(path):
    pron = {}
    for line in open(path, encoding="utf-8", errors="replace"):
        word, _, phones = line.strip().partition(" ")
        word = re.sub(r"\(\d+\)$", "", word)
        pron.setdefault(word, []).append(re.sub(r"\d", "", phones).split())
    return pron


def main():
    source = sys.argv[1]
    cmu = sys.argv[2] if len(sys.argv) > 2 else "/usr/share/pocketsphinx/model/en-us/cmudict-en-us.dict"
    parts = {p: sentences(os.path.join(source, f"data/tts/balanced_{p}.txt")) for p in PARTS}
    faults = []
    seen = {}
    pair_part = {}
    for part, texts in parts.items():
        for text in texts:
            key = " ".join(words_of(text))
            if key in seen:
                faults.append(f"\"{text}\" stands in {seen[key]} and in {part}")
            seen[key] = part
            content = sorted(set(words_of(text)) - FUNCTION_WORDS)
            for pair in itertools.combinations(content, 2):
                other = pair_part.setdefault(pair, part)
                if other != part:
                    faults.append(f"the pair {pair[0]} + {pair[1]} stands in {other} and in {part} (\"{text}\")")
    pron = pronunciations(cmu)
    onsets = set()
    for texts in parts.values():
        for text in texts:
            for word in words_of(text):
                if word not in pron:
                    faults.append(f"\"{word}\" (\"{text}\") is not in the recogniser's dictionary")
                    continue
                for phones in pron[word]:
                    for n in (2, 3):
                        onsets.add(" ".join(phones[:n]))
    for cluster in CLUSTERS:
        if CLUSTER_PHONES[cluster] not in onsets:
            faults.append(f"no word begins with the cluster {cluster}")
    for fault in faults:
        print(fault)
    print(f"{sum(len(t) for t in parts.values())} sentences, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
