#!/usr/bin/env python3
"""Reads the device image's help files as the viewer reads them and checks what they hold.

    check_help_files.py IMAGE_DIR SOURCE_DIR

A reader of the file format of its own: lines end in CR LF; a line holding both '{' and '}' is
a marker, and only its text from the first '{' to the last '}' counts; markers never show.
Checked:
- every line of the three files is at most 126 characters and ends in CR LF;
- "TOLVERN.HLP" has a begin and an end marker for each function code with an id line in
  data/functions.txt, and for each menu number the program's menu tables carry, with a
  heading after the begin marker and, for a menu, a sub-topic per item;
- "TOLVERN.MAN" and "LESSON.TXT" hold their topic ({Document, {Lesson) with a contents section
  whose every entry has its place in the body, where a heading of the entry's text follows;
  the manual covers the device's main subjects and the lesson plan has at least 12 lessons;
- hunspell (en_US) finds no word outside data/help/words.txt in any shown line.
"""
import os
import re
import subprocess
import sys

# The menus the help must cover even before their screens are in the program.
PART_MENUS = [1007, 1008, 1009, 1010, 1017, 1026, 1027, 1028, 1030, 1031, 1041, 1052, 1078,
              1091, 1092, 1093, 1094, 1100, 1101, 1107]
# The subjects of the manual's chapters, each found in some contents entry.
MANUAL_SUBJECTS = ["start", "keys", "pages", "icon sequence", "edit", "speech", "vocabulary",
                   "access", "phone", "bluetooth", "infrared", "notebook", "reminder",
                   "calculator", "log", "settings", "diagnostics"]

failures = []


def fail(message):
    failures.append(message)


def read_lines(path):
    data = open(path, "rb").read()
    name = os.path.basename(path)
    if not data.endswith(b"\r\n"):
        fail(f"{name}: does not end in CR LF")
    raw = data.split(b"\r\n")[:-1]
    lines = []
    for number, line in enumerate(raw, 1):
        if b"\r" in line or b"\n" in line:
            fail(f"{name}:{number}: a line break other than CR LF")
        if len(line) > 126:
            fail(f"{name}:{number}: {len(line)} characters, more than 126")
        lines.append(line.decode("latin-1"))
    return lines


def marker(line):
    """The counted text of a marker line, or None for a text line."""
    if "{" in line and "}" in line:
        return line[line.index("{"):line.rindex("}") + 1]
    return None


def holds_reference(text, ref):
    """Whether a marker holds the reference whole: not followed by more of a name or number."""
    for m in re.finditer(re.escape(ref), text):
        after = text[m.end():m.end() + 1]
        if not (after.isalnum() or after == ":" and not ref.endswith(":")):
            return True
    return False


def topic(lines, ref, letter, name):
    """(begin index, end index) of the topic with the reference, or None."""
    begin = end = None
    for i, line in enumerate(lines):
        m = marker(line)
        if m is None or not holds_reference(m, ref):
            continue
        if begin is None and "B" in m and letter in m:
            begin = i
        elif begin is not None and "E" in m and letter in m:
            end = i
            break
    if begin is None or end is None:
        fail(f"{name}: no {'begin' if begin is None else 'end'} marker for {ref}")
        return None
    return begin, end


def first_text_after(lines, i, end):
    for j in range(i + 1, end):
        if marker(lines[j]) is None:
            return j
    return None


def function_codes(path):
    codes = []
    code = None
    for line in open(path, encoding="utf-8"):
        line = line.strip()
        if re.fullmatch(r"\d+", line):
            code = int(line)
        elif line.startswith("id:"):
            codes.append(code)
    return codes


def program_menus(src):
    """The menu numbers of the program's menu tables: the numbers of MenuTab initialisers and
    of the named menu-number constants."""
    numbers = set()
    pattern = re.compile(r"MenuTab\s*\w*\s*(?:=\s*)?\{\s*(\d+)\s*,|k\w*MenuNumber\s*=\s*(\d+)")
    for root, _, files in os.walk(src):
        for f in files:
            if f.endswith((".cpp", ".h")):
                text = open(os.path.join(root, f), encoding="utf-8", errors="replace").read()
                for m in pattern.finditer(text):
                    n = int(m.group(1) or m.group(2))
                    if n:
                        numbers.add(n)
    return numbers


def check_hlp(lines, source):
    for code in function_codes(os.path.join(source, "data", "functions.txt")):
        found = topic(lines, "{T%03d" % code, "T", "TOLVERN.HLP")
        if found and first_text_after(lines, found[0], found[1]) is None:
            fail(f"TOLVERN.HLP: the topic of function {code} has no text")
    menus = set(PART_MENUS) | program_menus(os.path.join(source, "src"))
    for number in sorted(menus):
        found = topic(lines, "{M%d" % number, "M", "TOLVERN.HLP")
        if not found:
            continue
        items = [marker(l) for l in lines[found[0]:found[1]] if marker(l) and ":" in marker(l)]
        if not items:
            fail(f"TOLVERN.HLP: menu {number} has no sub-topic for its items")
        for sub in items:
            if not re.fullmatch(r"\{M%d:\d+\}" % number, sub):
                fail(f"TOLVERN.HLP: menu {number}: a sub-topic marker {sub} of another menu")


def contents(lines, ref, letter, name):
    """The contents entries (number, text) of a document topic, each checked against the body."""
    found = topic(lines, "{" + ref, ref[0], name)
    if not found:
        return []
    begin, end = found
    start = stop = None
    for i in range(begin, end):
        m = marker(lines[i])
        if m and letter in m and "B" in m and not holds_reference(m, "{" + ref):
            start = i
        elif m and letter in m and "E" in m and start is not None and not holds_reference(m, "{" + ref):
            stop = i
            break
    if start is None or stop is None:
        fail(f"{name}: no contents section")
        return []
    entries = []
    number = None
    for i in range(start + 1, stop):
        m = marker(lines[i])
        if m:
            number = int(re.match(r"\d+", m[2:]).group()) if re.match(r"\d+", m[2:]) else None
        else:
            if number is None:
                fail(f"{name}:{i + 1}: a contents entry without a number")
            entries.append((number, lines[i]))
            number = None
    body = {}
    for i in range(stop + 1, end):
        m = marker(lines[i])
        if m and letter in m and "B" not in m and "E" not in m:
            digits = re.search(r"\d+", m)
            if digits:
                body.setdefault(int(digits.group()), i)
    for number, text in entries:
        if number not in body:
            fail(f"{name}: contents entry {number} ({text}) has no place in the text")
            continue
        heading = first_text_after(lines, body[number], end)
        if heading is None or lines[heading] != text:
            fail(f"{name}: the text at entry {number} does not begin with the heading {text!r}")
    if not entries:
        fail(f"{name}: the contents are empty")
    return entries


def check_spelling(files, words_path):
    allowed = set()
    for line in open(words_path, encoding="utf-8"):
        line = line.strip()
        if line and not line.startswith("#"):
            allowed.add(line.lower())
    text = "\n".join(l for lines in files for l in lines if marker(l) is None)
    run = subprocess.run(["hunspell", "-d", "en_US", "-l", "-i", "utf-8"], input=text.encode("utf-8"),
                         capture_output=True)
    if run.returncode != 0:
        fail(f"hunspell failed: {run.stderr.decode(errors='replace')}")
        return
    unknown = sorted({w for w in run.stdout.decode("utf-8").split() if w.lower() not in allowed})
    if unknown:
        fail("hunspell does not know these words, and data/help/words.txt does not list them: "
             + " ".join(unknown))


def main():
    image, source = sys.argv[1], sys.argv[2]
    folder = os.path.join(image, "Storage Card", "HELP")
    hlp = read_lines(os.path.join(folder, "TOLVERN.HLP"))
    man = read_lines(os.path.join(folder, "TOLVERN.MAN"))
    lesson = read_lines(os.path.join(folder, "LESSON.TXT"))
    check_hlp(hlp, source)
    chapters = contents(man, "Document", "C", "TOLVERN.MAN")
    titles = " ".join(text.lower() for _, text in chapters)
    for subject in MANUAL_SUBJECTS:
        if subject not in titles:
            fail(f"TOLVERN.MAN: no chapter on {subject}")
    lessons = contents(lesson, "Lesson", "P", "LESSON.TXT")
    if len(lessons) < 12:
        fail(f"LESSON.TXT: {len(lessons)} lessons, at least 12 wanted")
    check_spelling([hlp, man, lesson], os.path.join(source, "data", "help", "words.txt"))
    for f in failures:
        print(f, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
