#!/usr/bin/env python3
"""The device's own spoken texts through the speech engine: every message, key word and word
list of the first vocabulary, the English screen texts (which auditory prompts speak), the help
pages (which the help viewer reads aloud) and the numbers, dates and times the device says go
through the engine's normaliser and dictionaries (ttsdrv --rules-words). A word that reaches
the letter rules fails the test unless ALLOWED names it with the reason.
Usage: device_speech_words.py TTSDRV DICTIONARY SOURCE_DIR [--list]
With --list the words that reach the rules are printed, allowed or not, with where they come from."""
import glob
import os
import re
import subprocess
import sys
import tempfile

# Words the letter rules may read, and why.
ALLOWED = {
    "tolvern": "the device's own name, said as it is spelled",
    "sequicon": "the name of the device's icon-sequence method, said as it is spelled",
    "zirerururi": "part of the name of the sequence sets' maker, a name with no other reading",
    "divevav": "part of the name of the sequence sets' maker, a name with no other reading",
    "ravu": "part of a vocabulary's name, a name with no other reading",
    "zerav": "part of a vocabulary's name, a name with no other reading",
}

NUMBERS_DATES_TIMES = [
    "0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 30 40 50 60 70 80 90 99 100 101",
    "250 1000 1,000 2024 12,345 1,000,000 3.5 0.25 -7 1/2 3/4 50% $4.99 $1,250",
    "1st 2nd 3rd 4th 11th 12th 13th 21st 22nd 31st 100th.",
    "It is 12:30. It is 7:05 pm. At 9:00 am. At 10:45 AM. Wake me at 6:15 p.m.",
    "Monday Tuesday Wednesday Thursday Friday Saturday Sunday.",
    "January February March April May June July August September October November December.",
    "Monday, January 1, 2024. 12/25/2024. 3/4/2025. Dec. 25. Jan. 1st.",
    "Call 555-1234. Call 1-800-555-0199. Room 12B.",
]


def unescape(text):
    text = re.sub(r"\\x[0-9A-Fa-f]{2}", " ", text)
    text = text.replace("\\n", " ").replace("\\r", " ").replace("\\t", " ").replace('\\"', '"')
    text = text.replace("\\\\", "\\")
    # Printf placeholders are filled by the program: a number stands for them.
    return re.sub(r"%(?:%|[-+ 0#]*\d*(?:\.\d+)?(?:l|h)?[sdcfiuxX])", lambda m: "%" if m.group() == "%%" else "5", text)


def rows(path):
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line and not line.startswith("#"):
                yield line


def texts(src):
    """(where, text) for each spoken text."""
    data = os.path.join(src, "data")
    for line in rows(os.path.join(data, "vocab", "messages.tsv")):
        cols = line.split("\t")
        if len(cols) >= 3:
            yield "messages.tsv", cols[2]
    for line in rows(os.path.join(data, "vocab", "keyboard.tsv")):
        cols = line.split("\t")
        if len(cols) >= 4:
            yield "keyboard.tsv", cols[3]
    for line in rows(os.path.join(data, "vocab", "pages.txt")):
        if line.startswith("page "):
            continue
        for cell in line.split("\t"):
            cell = re.sub(r"\{[^}]*\}", "", cell)
            if cell.startswith("@"):
                yield "pages.txt", cell[1:]
            elif cell and cell[0] not in "!^":
                yield "pages.txt", cell
    for line in rows(os.path.join(data, "vocab", "activities.txt")):
        cols = line.split("\t")
        if len(cols) >= 3 and cols[0] != "activity":
            yield "activities.txt", cols[1]
            if cols[2] and cols[2][0] not in "!^":
                yield "activities.txt", cols[2]
    for path in sorted(glob.glob(os.path.join(data, "wordlists", "*.txt"))):
        for line in rows(path):
            yield "wordlists/" + os.path.basename(path), line
    for line in rows(os.path.join(data, "prompts.txt")):
        m = re.match(r'en:\s+"(.*)"\s*$', line)
        if m:
            yield "prompts.txt", unescape(m.group(1))
    for path in sorted(glob.glob(os.path.join(data, "help", "*.txt"))):
        if os.path.basename(path) == "words.txt":
            continue
        for line in rows(path):
            if line.startswith("@"):
                line = re.sub(r"^@\w+\s+(?:[-\d]+\s+)?", "", line)
            yield "help/" + os.path.basename(path), line
    for text in NUMBERS_DATES_TIMES:
        yield "numbers", text


def main():
    drv, dictionary, src = sys.argv[1:4]
    listing = "--list" in sys.argv[4:]
    seen, where = set(), {}
    lines = []
    for origin, text in texts(src):
        text = text.strip()
        if text and text not in seen:
            seen.add(text)
            # Each text its own sentence, as the device speaks it.
            lines.append(text if re.search(r"[.!?:]$", text) else text + ".")
            for token in re.findall(r"[A-Za-z][A-Za-z'-]*", text):
                where.setdefault(token.lower(), origin)
    # The engine takes at most 16,384 characters a call: one run per chunk of whole texts.
    chunks, cur = [], ""
    for line in lines:
        if cur and len(cur) + len(line) > 15000:
            chunks.append(cur)
            cur = ""
        cur += line + "\n"
    chunks.append(cur)
    found = set()
    with tempfile.TemporaryDirectory() as root:   # the engine's logs go there
        path = os.path.join(root, "texts.txt")
        for chunk in chunks:
            with open(path, "w", encoding="latin-1", errors="replace") as f:
                f.write(chunk)
            run = subprocess.run([drv, "--root", root, "--dict", dictionary, "--rules-words", "--norm", path],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, encoding="latin-1", check=False)
            if run.returncode != 0:
                sys.exit(f"ttsdrv failed ({run.returncode}): {run.stderr[-2000:]}")
            found |= {line[len("rules: "):].lower() for line in run.stderr.splitlines() if line.startswith("rules: ")}
    words = sorted(found)
    if listing:
        for w in words:
            print(f"{w}\t{where.get(w, '?')}\t{ALLOWED.get(w, '')}")
        return
    bad = [w for w in words if w not in ALLOWED]
    stale = sorted(set(ALLOWED) - set(words))
    print(f"{len(lines)} texts, {len(where)} distinct words, {len(words)} read by the letter rules "
          f"({len(words) - len(bad)} allowed)")
    if bad:
        sys.exit("words of the device's texts that reach the letter rules:\n" +
                 "\n".join(f"  {w}  (from {where.get(w, '?')})" for w in bad))
    if stale:
        sys.exit("allowed words that no longer reach the letter rules: " + " ".join(stale))


if __name__ == "__main__":
    main()
