#!/usr/bin/env python3
"""Draws the letter rules' held-out words: the 2,000 lower-case alphabetic words of
wamerican that CMUdict holds with the smallest CRC-32 (zlib's, of the word's bytes; ties by
spelling). Writes them one a line, sorted, to the file named (default data/tts/lts_heldout.txt)."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lts_cmudict import held_out, read_cmudict  # noqa: E402

out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "data", "tts", "lts_heldout.txt")
words = held_out(read_cmudict())
tmp = out + ".tmp"
with open(tmp, "w") as f:
    f.write("".join(w + "\n" for w in words))
os.replace(tmp, out)
print(f"{len(words)} held-out words in {out}")
