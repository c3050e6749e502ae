#!/usr/bin/env python3
"""Every English word of the default dictionary stored with a replacement ending ("city{i") is
found as it is typed ("city"), wherever it sorts among the longer words that begin the same way
("cityscape" comes before it): through `wptool edit` on a copy, a use of each raises its use
count and lists it as recent, adding each again is refused as already there and leaves the file
as it was, and deleting each takes exactly that word.

    check_ending_words.py WPTOOL IMAGE_DIR
"""
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path


def fail(msg):
    print("check_ending_words:", msg)
    sys.exit(1)


def dump(wptool, path):
    out = subprocess.run([wptool, "dump", str(path)], capture_output=True, text=True, check=True).stdout
    words = {}
    for line in out.splitlines():
        fields = line.split()
        words[int(fields[0])] = (fields[1], int(fields[2][4:]), int(fields[3][4:]))
    return words


def edit(wptool, path, ops):
    args = [wptool, "edit", str(path), "--lang", "eng"]
    for op, word in ops:
        args += [op, word]
    out = subprocess.run(args, capture_output=True, text=True, check=True).stdout.splitlines()
    if len(out) != len(ops):
        fail(f"wptool edit printed {len(out)} lines for {len(ops)} operations")
    return [(int(line.split()[2]), int(line.split()[3])) for line in out]


def main():
    wptool, image = sys.argv[1], Path(sys.argv[2])
    source = image / "Storage Card" / "VOC" / "DEFAULT" / "WP_DICT.ENG"
    before = dump(wptool, source)
    ending = {n: w for n, w in before.items() if "{" in w[0]}
    # The dictionary holds well over a thousand of them; a few stand behind a longer word.
    if len(ending) < 1000:
        fail(f"only {len(ending)} words with a replacement ending")
    shown = {n: w[0].split("{")[0] for n, w in ending.items()}
    if not any(before[n - 1][0].startswith(shown[n]) and before[n - 1][0] != before[n][0] for n in ending if n > 1):
        fail("no word with an ending follows a longer word beginning the same way")
    size = source.stat().st_size
    with tempfile.TemporaryDirectory() as tmp:
        copy = Path(tmp) / "WP_DICT.ENG"
        shutil.copyfile(source, copy)
        results = edit(wptool, copy, [("use", shown[n]) for n in ending] + [("add", shown[n]) for n in ending])
        uses, adds = results[: len(ending)], results[len(ending):]
        missed = [shown[n] for n, (got, _) in zip(ending, uses) if got != n]
        if missed:
            fail(f"{len(missed)} words not found where they are: {' '.join(missed[:10])}")
        again = [shown[n] for n, (got, _) in zip(ending, adds) if got != -1]
        if again:
            fail(f"{len(again)} words added a second time: {' '.join(again[:10])}")
        if copy.stat().st_size != size:
            fail(f"the dictionary grew from {size} to {copy.stat().st_size} bytes")
        after = dump(wptool, copy)
        for n, (text, use, _) in ending.items():
            want = use + 1 if use < 255 else 136
            if after[n] != (text, want, 1):
                fail(f"{text} after one use: {after[n]}, want use={want} rec=1")

        shutil.copyfile(source, copy)
        results = edit(wptool, copy, [("del", shown[n]) for n in ending])
        kept = [shown[n] for n, (got, _) in zip(ending, results) if got != 1]
        if kept:
            fail(f"{len(kept)} words not deleted: {' '.join(kept[:10])}")
        left = sorted(w[0] for w in dump(wptool, copy).values())
        want = sorted(w[0] for n, w in before.items() if n not in ending)
        if left != want:
            fail(f"deleting them left {len(left)} words, want the other {len(want)}")
    print(f"ok {len(ending)} words")


main()
