#!/usr/bin/env python3
"""Writes the device's three help files from the authored help text of data/help.

    gen_help.py --functions data/functions.txt --help-dir data/help --out "<image>/Storage Card/HELP"

Sources (UTF-8, one paragraph or list item a line, "#" starts a comment line):
  tools.txt    "@tool CODE HEADING" begins the topic of a key function; the lines up to the
               next "@" line are its text.
  menus.txt    "@menu NUMBER HEADING" begins a menu's topic, "@item N HEADING" the sub-topic
               of its item N (the items counted from 1 in the order of the menu's table);
               "@item N-M HEADING" one text for the items N to M, keys that act alike.
  manual.txt   "@title TEXT" the manual's heading, then "@section HEADING" for each chapter.
  lessons.txt  "@title TEXT" the lesson plan's heading, then "@section HEADING" per lesson.
  menus_required.txt  the menu numbers that must have a topic, one or more a line.

Output (Latin-1, CR LF): "TOLVERN.HLP" (a topic per function code and per menu), "TOLVERN.MAN"
(the topic {Document with its contents) and "LESSON.TXT" (the topic {Lesson with its contents).
Text is wrapped at 84 columns, so that a line also reads on the large font's two lines.

Refused, failing the build with the file and line: a function code with an id line and no topic,
a required menu without a topic, a topic for a code or menu that is not known, a topic given twice,
a text line holding both braces (the viewer would take it for a marker), a word that leaves a line
longer than 126 characters, and a character outside Latin-1.

A tool topic answers three questions, and one that leaves one out is refused too: its first
sentence says what the tool does; another sentence says how it is used; and a sentence says when
it is refused (one that names a refusal: "refused", the error buzz or sound, "does nothing",
"nothing happens"), the system lock's note counting for the tools it refuses. A topic also has to
show whole on one page of the viewer in both of its fonts: 28 lines of the small font, and 13
screen lines of the large one, where a line of 46 characters or more is broken at its first blank
from column 35 and takes two; and no screen line may be wider than the text area (97 small
characters, 52 large ones), or the viewer cuts it.
"""
import argparse
import os
import re
import sys

WRAP = 84
MAX_LINE = 126
# Added to the topic of every function the system lock refuses on the toolbox page.
SYSTEM_LOCK_NOTE = ("While the system lock is on, this tool is refused on the toolbox page, "
                    "except in communication mode.")

# The help viewer's page of a tool topic: lines per page and characters a screen line holds in
# the small (8 x 12) and large (15 x 25) fonts, over the text area from x 11 to 790; in the large
# font a line of LARGE_BREAK_LENGTH characters or more is broken at its first blank at or after
# column LARGE_BREAK_FROM.
SMALL_LINES, SMALL_COLUMNS = 28, 97
LARGE_LINES, LARGE_COLUMNS = 13, 52
LARGE_BREAK_LENGTH, LARGE_BREAK_FROM = 46, 35
# A sentence that says when the tool is refused names the refusal in one of these ways.
REFUSAL_WORDS = ("refused", "refuses", "error buzz", "error sound", "does nothing", "do nothing",
                 "nothing happens")
# Short forms whose point does not end a sentence.
ABBREVIATIONS = ("e.g.", "i.e.", "etc.", "EXT.", "Ext.", "No.")


class Refused(Exception):
    pass


def refuse(where, message):
    raise Refused(f"{where}: {message}")


def function_codes(path):
    """The function codes that have an id line: {code: (id, attributes)}."""
    codes = {}
    code = None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if re.fullmatch(r"\d+", line):
                code = int(line)
            elif line.startswith("id:") and code is not None:
                codes[code] = (line.split()[1], set())
            elif line.startswith("attr:") and code in codes:
                codes[code][1].update(line[5:].split())
    return codes


def read_source(path):
    """(line number, text) of the non-comment lines; trailing blanks removed."""
    out = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\r\n").rstrip()
            if line.startswith("#"):
                continue
            out.append((number, line))
    return out


def check_text(where, text):
    if "{" in text and "}" in text:
        refuse(where, "a text line may not hold both '{' and '}'")
    for ch in text:
        if ord(ch) > 255:
            refuse(where, f"character U+{ord(ch):04X} is outside Latin-1")
        if ord(ch) < 32 or 127 <= ord(ch) < 160:
            refuse(where, f"control character 0x{ord(ch):02X}")


def wrap(where, text):
    """Breaks a paragraph into lines of at most WRAP columns at blanks; a list item ("- ")
    continues indented. A word that leaves a line over MAX_LINE characters is refused."""
    check_text(where, text)
    if len(text) <= WRAP:
        return [text]
    indent = "  " if text.startswith("- ") else ""
    words = text.split(" ")
    lines = []
    current = words[0]
    for word in words[1:]:
        if len(current) + 1 + len(word) > WRAP and current.strip():
            lines.append(current)
            current = indent + word
        else:
            current += " " + word
    lines.append(current)
    for line in lines:
        if len(line) > MAX_LINE:
            refuse(where, f"a line of {len(line)} characters, longer than {MAX_LINE}")
    return lines


def body(path, block):
    out = []
    for number, text in block:
        out.extend(wrap(f"{path}:{number}", text))
    # Blank lines at the end of a topic would only make empty screen lines.
    while out and not out[-1]:
        out.pop()
    return out


def split_blocks(path, lines, directives):
    """Groups the lines under their "@" directive: [(number, directive, args, [(n, text)])]."""
    blocks = []
    for number, text in lines:
        if text.startswith("@"):
            m = re.match(r"@(\w+)\s*(.*)$", text)
            if not m or m.group(1) not in directives:
                refuse(f"{path}:{number}", f"unknown directive: {text}")
            blocks.append((number, m.group(1), m.group(2).strip(), []))
        elif blocks:
            blocks[-1][3].append((number, text))
        elif text:
            refuse(f"{path}:{number}", "text before the first directive")
    return blocks


def heading(where, text):
    if not text:
        refuse(where, "a heading is missing")
    return wrap(where, text)


def sentences(paragraphs):
    """The sentences of the paragraphs: a paragraph ends one, and so does a '.', '?' or '!'
    followed by a blank, unless it ends one of the short forms."""
    out = []
    for text in paragraphs:
        current = ""
        for word in text.split():
            current = f"{current} {word}" if current else word
            if word[-1] in ".?!" and not word.endswith(ABBREVIATIONS):
                out.append(current)
                current = ""
        if current:
            out.append(current)
    return out


def is_refusal(sentence):
    low = sentence.lower()
    return any(word in low for word in REFUSAL_WORDS)


def check_tool_parts(where, code, paragraphs):
    """What the tool does (the first sentence), how it is used (another sentence that names no
    refusal) and when it is refused (a later sentence that does)."""
    said = sentences(paragraphs)
    if len(said) < 3:
        refuse(where, f"the topic of function code {code} has {len(said)} sentences: it says what the tool "
                      "does, how it is used and when it is refused")
    if is_refusal(said[0]):
        refuse(where, f"the topic of function code {code} begins with a refusal: its first sentence says "
                      "what the tool does")
    if not any(is_refusal(s) for s in said[1:]):
        refuse(where, f"the topic of function code {code} does not say when the tool is refused")
    if not any(not is_refusal(s) for s in said[1:]):
        refuse(where, f"the topic of function code {code} does not say how the tool is used")


def large_pieces(line):
    """A line as the large font shows it: one or two screen lines."""
    if len(line) >= LARGE_BREAK_LENGTH:
        blank = line.find(" ", LARGE_BREAK_FROM)
        if blank >= 0:
            return [line[:blank], line[blank + 1:]]
    return [line]


def check_page(where, code, lines):
    """The topic's lines (heading first) show whole on one page of either font. A line takes at
    least one screen line of the large font, so a topic that fits its page fits the small
    font's page of SMALL_LINES too."""
    large = [piece for line in lines for piece in large_pieces(line)]
    if len(large) > LARGE_LINES:
        refuse(where, f"the topic of function code {code} takes {len(large)} lines in the large font, more "
                      f"than the {LARGE_LINES} of a page")
    for line in lines:
        if len(line) > SMALL_COLUMNS:
            refuse(where, f"a line of {len(line)} characters is cut in the small font: {line}")
    for piece in large:
        if len(piece) > LARGE_COLUMNS:
            refuse(where, f"a line of {len(piece)} characters is cut in the large font: {piece}")


def tool_topics(path, codes):
    lines = []
    seen = set()
    short = []
    for number, _, args, block in split_blocks(path, read_source(path), {"tool"}):
        where = f"{path}:{number}"
        m = re.match(r"(\d+)\s+(.*)$", args)
        if not m:
            refuse(where, "expected @tool CODE HEADING")
        code = int(m.group(1))
        if code not in codes:
            refuse(where, f"function code {code} has no id line in the function list")
        if code in seen:
            refuse(where, f"function code {code} has a second topic")
        seen.add(code)
        text = body(path, block)
        if not text:
            refuse(where, f"the topic of function code {code} has no text")
        paragraphs = [t for _, t in block if t]
        if "system-locked" in codes[code][1]:
            text += wrap(where, SYSTEM_LOCK_NOTE)
            paragraphs.append(SYSTEM_LOCK_NOTE)
        head = heading(where, m.group(2))
        # Every topic is checked, so that one run names all that fall short.
        for check in (lambda: check_tool_parts(where, code, paragraphs), lambda: check_page(where, code, head + text)):
            try:
                check()
            except Refused as e:
                short.append(str(e))
        ref = "{T%03d" % code
        lines += [ref + " B}"] + head + text + [ref + " E}"]
    if short:
        raise Refused("\n".join(short))
    missing = sorted(set(codes) - seen)
    if missing:
        names = ", ".join(f"{c} ({codes[c][0]})" for c in missing)
        refuse(path, f"no topic for the function codes {names}")
    return lines


def required_menus(path):
    numbers = set()
    for number, text in read_source(path):
        for word in text.split():
            if not word.isdigit():
                refuse(f"{path}:{number}", f"not a menu number: {word}")
            numbers.add(int(word))
    return numbers


def menu_topics(path, required):
    lines = []
    seen = set()
    menu = None
    items = set()
    for number, directive, args, block in split_blocks(path, read_source(path), {"menu", "item"}):
        where = f"{path}:{number}"
        m = re.match(r"(\d+)(?:-(\d+))?\s+(.*)$", args)
        if not m or (directive == "menu" and m.group(2)):
            refuse(where, f"expected @{directive} NUMBER HEADING" + (" or @item FIRST-LAST HEADING" if directive == "item" else ""))
        value = int(m.group(1))
        last = int(m.group(2) or value)
        title = m.group(3)
        if directive == "menu":
            if menu is not None:
                lines.append("{M%d E}" % menu)
            if value not in required:
                refuse(where, f"menu {value} is not a listed menu number")
            if value in seen:
                refuse(where, f"menu {value} has a second topic")
            seen.add(value)
            menu, items = value, set()
            lines += ["{M%d B}" % value] + heading(where, title) + body(path, block)
        else:
            if menu is None:
                refuse(where, "an item outside a menu")
            if value < 1 or last < value:
                refuse(where, f"items {value} to {last} of menu {menu}: not a range from 1 up")
            for item in range(value, last + 1):
                if item in items:
                    refuse(where, f"item {item} of menu {menu} is given twice")
                items.add(item)
            text = body(path, block)
            if not text:
                refuse(where, f"item {value} of menu {menu} has no text")
            # Keys that act alike (the entries of a list) share one text: each item's marker
            # leads to it.
            lines += ["{M%d:%d}" % (menu, item) for item in range(value, last + 1)]
            lines += heading(where, title) + text
    if menu is not None:
        lines.append("{M%d E}" % menu)
    missing = sorted(required - seen)
    if missing:
        refuse(path, "no topic for the menus " + ", ".join(str(n) for n in missing))
    return lines


def document(path, reference, letter):
    """A topic with a table of contents: the heading, the contents section (a numbered marker
    before each entry) and the chapters, each behind the marker of its contents entry."""
    title = None
    sections = []
    for number, directive, args, block in split_blocks(path, read_source(path), {"title", "section"}):
        where = f"{path}:{number}"
        if directive == "title":
            if title is not None or sections:
                refuse(where, "the title comes once, first")
            title = heading(where, args)
            intro = body(path, block)
        else:
            text = body(path, block)
            if not text:
                refuse(where, f"the section {args} has no text")
            if len(args) > 90:
                refuse(where, "a contents entry longer than a screen line")
            sections.append((heading(where, args), text))
    if title is None or not sections:
        refuse(path, "a title and at least one section are needed")
    lines = ["{%s B}" % reference] + title + intro
    lines.append("{%sB}" % letter)
    for i, (head, _) in enumerate(sections, 1):
        lines += ["{%s%d}" % (letter, i), head[0]]
    lines.append("{%sE}" % letter)
    for i, (head, text) in enumerate(sections, 1):
        lines += ["{%s%d}" % (letter, i)] + head + text
    lines.append("{%s E}" % reference)
    return lines


def write(path, lines):
    data = "".join(line + "\r\n" for line in lines).encode("latin-1")
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--functions", required=True)
    ap.add_argument("--help-dir", required=True)
    ap.add_argument("--out", required=True)
    a = ap.parse_args()
    d = a.help_dir
    try:
        codes = function_codes(a.functions)
        hlp = tool_topics(os.path.join(d, "tools.txt"), codes)
        hlp += menu_topics(os.path.join(d, "menus.txt"), required_menus(os.path.join(d, "menus_required.txt")))
        man = document(os.path.join(d, "manual.txt"), "Document", "C")
        lesson = document(os.path.join(d, "lessons.txt"), "Lesson", "P")
    except (Refused, OSError, UnicodeDecodeError) as e:
        print(f"gen_help: {e}", file=sys.stderr)
        return 1
    os.makedirs(a.out, exist_ok=True)
    write(os.path.join(a.out, "TOLVERN.HLP"), hlp)
    write(os.path.join(a.out, "TOLVERN.MAN"), man)
    write(os.path.join(a.out, "LESSON.TXT"), lesson)
    return 0


if __name__ == "__main__":
    sys.exit(main())
