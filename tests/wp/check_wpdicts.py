#!/usr/bin/env python3
"""Reads the default word-prediction dictionaries of the device image with a reader of its own,
written from the file layout, and holds them to it: every first-letter group in alphabet order,
every size and count adding up, the words in byte order, each group within the limits of its
packed header, at most 65,535 words and 614,400 bytes, an empty recency file beside each. The
words it reads must be `wptool dump`'s. Then the English forms that `wptool forms` makes for
the 150 most used words with a form rule must all be words `hunspell -d en_US` knows, and
common words must not offer the false forms hunspell's affix flags would give them.

    check_wpdicts.py WPTOOL IMAGE_DIR
"""
import struct
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

ALPHABETS = {
    "ENG": b"'-abcdefghijklmnopqrstuvwxyz",
    "GER": b"'-abcdefghijklmnopqrstuvwxyz~\xdf\xe4\xf6\xfc",
    "FRE": b"'-_abcdefghijklmnopqrstuvwxyz~\xe0\xe2\xe7\xe8\xe9\xea\xeb\xee\xef\xf4\xf9\xfb\xfc",
    "ASP": b"'-abcdefghijklmnopqrstuvwxyz\xe0\xe1\xe7\xe8\xe9\xed\xf1\xf2\xf3\xfa\xfc",
    "SPA": b"'-abcdefghijklmnopqrstuvwxyz\xe0\xe1\xe7\xe8\xe9\xed\xf1\xf2\xf3\xfa\xfc",
}
# Forms hunspell's own affix data derives but that read oddly, with the reason they stay.
FORM_EXCEPTIONS = {}
# Words hunspell knows that are no forms of the word before them: a flag of a rare homograph
# ("the", "she"), another word's undoubled forms ("car": "care"; "win": "wine"), or a word
# that merely begins with it ("let": "letter").
FALSE_FORMS = {
    "the": {"thing", "things"}, "she": {"shed"}, "are": {"ares"}, "car": {"cared", "caring"},
    "win": {"wining", "wined"}, "can": {"caned", "caning"}, "sit": {"sited", "siting"}, "let": {"letter"},
    "but": {"butter", "butted"}, "bet": {"better"}, "see": {"seed"}, "off": {"offer"},
}


def fail(msg):
    print("check_wpdicts:", msg)
    sys.exit(1)


def read_dict(data, ext):
    """The words (Latin-1 bytes) and headers of a WP_DICT image, checking the layout."""
    alphabet = ALPHABETS[ext]
    gf = ext in ("GER", "FRE")
    g3_words, g3_bytes = (1023, 16383) if gf else (511, 4095)
    if len(data) > 614400:
        fail(f"{ext}: {len(data)} bytes")
    words, at = [], 0
    for letter in alphabet:
        l1, n2, w1, s1 = struct.unpack_from("<BBHH", data, at)
        if l1 != letter or s1 < 6:
            fail(f"{ext}: group at {at}")
        p, count1 = at + 6, 0
        for _ in range(n2):
            l2, n3, w2, s2 = struct.unpack_from("<BBHH", data, p)
            q, count2 = p + 6, 0
            for _ in range(n3):
                (h3,) = struct.unpack_from("<I", data, q)
                l3, n = h3 & 0xFF, (h3 >> 8) & (0x3FF if gf else 0x1FF)
                size = (h3 >> 18) if gf else (h3 >> 17) & 0xFFF
                if n > g3_words or size > g3_bytes or n == 0:
                    fail(f"{ext}: third-letter group at {q} holds {n} words in {size} bytes")
                r = q + 4
                for _ in range(n):
                    (h,) = struct.unpack_from("<I", data, r)
                    sl = (h & 0x1F) if gf else (h >> 24) & 0x1F
                    words.append((bytes([l1, l2, l3]) + data[r + 4:r + 4 + sl], h))
                    r += 4 + sl
                if r != q + size:
                    fail(f"{ext}: third-letter group at {q} size")
                count2 += n
                q = r
            if q != p + s2 or count2 != w2:
                fail(f"{ext}: second-letter group at {p}")
            count1 += count2
            p = q
        if p != at + s1 or count1 != w1:
            fail(f"{ext}: first-letter group at {at}")
        at = p
    if data[at:] != b"{\0\0\0\0\0":
        fail(f"{ext}: terminator")
    texts = [w for w, _ in words]
    if texts != sorted(texts) or len(set(texts)) != len(texts):
        fail(f"{ext}: words out of order")
    if len(words) > 65535:
        fail(f"{ext}: {len(words)} words")
    return words


def english_forms(wptool, image, words):
    """The forms `wptool forms` offers for each word, on a copy of the English files."""
    with tempfile.TemporaryDirectory() as tmp:
        target = Path(tmp) / "Storage Card" / "VOC" / "DEFAULT"
        target.mkdir(parents=True)
        for f in image.glob("WP_*.ENG"):
            shutil.copy(f, target)
        return {w: set(subprocess.run([wptool, "forms", "--root", tmp, w], capture_output=True, text=True).stdout.split())
                for w in words}


def main():
    wptool, image = sys.argv[1], Path(sys.argv[2]) / "Storage Card" / "VOC" / "DEFAULT"
    for ext in ALPHABETS:
        data = (image / f"WP_DICT.{ext}").read_bytes()
        if (image / f"WP_REC.{ext}").read_bytes() != b"":
            fail(f"{ext}: the recency file is not empty")
        words = read_dict(data, ext)
        dump = subprocess.run([wptool, "dump", str(image / f"WP_DICT.{ext}")], check=True, capture_output=True,
                              text=True).stdout.splitlines()
        dumped = [line.split(" ")[1] for line in dump]
        mine = [w.decode("latin-1").split("{")[0] if ext == "ENG" else w.decode("latin-1") for w, _ in words]
        dumped = [w.split("{")[0] for w in dumped]
        if dumped != mine:
            fail(f"{ext}: wptool dump reads other words")
        print(f"{ext}: {len(words)} words, {len(data)} bytes")
    # English forms of the 150 most used words with a form rule, through the program.
    words = read_dict((image / "WP_DICT.ENG").read_bytes(), "ENG")
    ruled = sorted(((h >> 16) & 0xFF, w.decode()) for w, h in words if h & 0xFFF)
    forms = set().union(*english_forms(wptool, image, [w.split("{")[0] for _, w in ruled[-150:]]).values())
    unknown = subprocess.run(["hunspell", "-d", "en_US", "-l"], input="\n".join(sorted(forms)), capture_output=True,
                             text=True, check=True).stdout.split()
    unknown = [u for u in unknown if u not in FORM_EXCEPTIONS]
    if unknown:
        fail(f"forms hunspell does not know: {' '.join(unknown[:20])}")
    print(f"ENG: {len(forms)} forms of 150 words, all known to hunspell")
    for word, offered in english_forms(wptool, image, FALSE_FORMS).items():
        if offered & FALSE_FORMS[word]:
            fail(f"\"{word}\" offers {' '.join(sorted(offered & FALSE_FORMS[word]))}")
    print(f"ENG: no false forms of {len(FALSE_FORMS)} common words")


main()
