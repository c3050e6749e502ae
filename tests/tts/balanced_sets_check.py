#!/usr/bin/env python3
"""The speech engine's balanced sentence sets (data/tts/balanced_{train,heldout,test}.txt) are
what their headers say: the three parts share no sentence and no pair of content words, every
word is in the recogniser's dictionary, and over the whole set every onset cluster the headers
name begins a word.

    balanced_sets_check.py SOURCE_DIR

The sentences are read, and the recogniser's dictionary, as bench/tts/intelligibility.py reads
them.
"""
import itertools
import os
import sys

PARTS = ("train", "heldout", "test")
FUNCTION_WORDS = set("""a an the of in on at to into onto over from by with and or but his her my
their its our your is are was were be beside behind across through toward towards up down away
out past near under for off""".split())
# The onset clusters the headers name, with the recogniser's phones of each.
CLUSTER_PHONES = {"pl": "P L", "bl": "B L", "br": "B R", "pr": "P R", "fr": "F R", "kl": "K L",
                  "gl": "G L", "gr": "G R", "tr": "T R", "dr": "D R", "kr": "K R", "fl": "F L",
                  "sl": "S L", "sp": "S P", "st": "S T", "sk": "S K", "sm": "S M", "sn": "S N",
                  "sw": "S W", "tw": "T W", "kw": "K W", "spl": "S P L", "spr": "S P R",
                  "skr": "S K R", "str": "S T R", "thr": "TH R", "shr": "SH R"}


def main():
    source = sys.argv[1]
    sys.path.insert(0, os.path.join(source, "bench", "tts"))
    from intelligibility import load_sentences, pronunciations, words_of
    parts = {p: [text for text, _ in load_sentences(os.path.join(source, f"data/tts/balanced_{p}.txt"))]
             for p in PARTS}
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
    pron = pronunciations()
    onsets = set()
    for texts in parts.values():
        for text in texts:
            for word in words_of(text):
                if word not in pron:
                    faults.append(f"\"{word}\" (\"{text}\") is not in the recogniser's dictionary")
                    continue
                phones = [p.rstrip("012") for p in pron[word]]
                for n in (2, 3):
                    onsets.add(" ".join(phones[:n]))
    for cluster, phones in CLUSTER_PHONES.items():
        if phones not in onsets:
            faults.append(f"no word begins with the cluster {cluster}")
    for fault in faults:
        print(fault)
    print(f"{sum(len(t) for t in parts.values())} sentences, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
