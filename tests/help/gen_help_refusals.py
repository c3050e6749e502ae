#!/usr/bin/env python3
"""The help generator on small fixtures: a sound set of sources gives the three files in the
card's format, and each fault is refused with a clear message and no file written.

    gen_help_refusals.py TOOLS/gen_help.py
"""
import atexit
import os
import shutil
import subprocess
import sys
import tempfile

FUNCTIONS = """\
4
id:  FN_QWERTY
en:  "QWERTY"

5
id:  FN_OUTPUT_MENU
attr: system-locked
en:  "OUTPUT-MENU"

7
en:  "UNKNOWN"
"""

# A tool topic says what the tool does, how it is used and when it is refused; for a tool the
# system lock refuses, its note says the last.
TOOLS = """\
# a comment line
@tool 4 QWERTY
Shows the letters in the order of a computer keyboard, for typing words like caf\u00e9. Select it again for the letters.
Only the tools lock refuses it.
@tool 5 OUTPUT MENU
Opens the Output Menu. This sentence is long enough that the generator has to wrap it onto a second line of the file.
"""

MENUS = """\
@menu 1031 HARDWARE DIAGNOSTICS
The service menu.
@item 1 Touchscreen Test
Draws where you touch.
@item 2 Cancel
Closes the menu.
@item 3-4 Entry keys
Select an entry.
"""

MANUAL = """\
@title On-Line Manual
How to use the device.
@section Starting the device
Press the power button.
@section Speech
- Select a key to speak its message; this list item is long enough to go onto a second line.
"""

LESSONS = """\
@title Lesson Plan
@section Lesson 1: The screen
Find the message window.
"""

BASE = {"tools.txt": TOOLS, "menus.txt": MENUS, "menus_required.txt": "1031\n",
        "manual.txt": MANUAL, "lessons.txt": LESSONS}

# (case, file, text to replace, replacement, part of the expected message); the message names
# the file changed, or menus.txt for a required menu that it lacks.
REFUSALS = [
    ("a function without a topic", "tools.txt", "@tool 5 OUTPUT MENU\nOpens the Output Menu.", "",
     "no topic for the function codes 5 (FN_OUTPUT_MENU)"),
    ("a topic of a code without an id", "tools.txt", "@tool 4 QWERTY", "@tool 7 QWERTY",
     "function code 7 has no id line"),
    ("a second topic of a code", "tools.txt", "@tool 5 OUTPUT MENU", "@tool 4 OUTPUT MENU",
     "function code 4 has a second topic"),
    ("a menu without a topic", "menus_required.txt", "1031", "1031 1041", "no topic for the menus 1041"),
    ("a menu item given twice", "menus.txt", "@item 2 Cancel", "@item 1 Cancel", "given twice"),
    ("a range over an item given before", "menus.txt", "@item 3-4", "@item 2-4", "item 2 of menu 1031 is given twice"),
    ("a range that runs backwards", "menus.txt", "@item 3-4", "@item 4-3", "not a range"),
    ("a line over 126 characters", "tools.txt", "a computer keyboard", "a " + "x" * 127,
     "longer than 126"),
    ("a character outside Latin-1", "manual.txt", "Press the power button.", "Press \u20ac.",
     "U+20AC is outside Latin-1"),
    ("a text line that reads as a marker", "lessons.txt", "Find the message window.",
     "Find {the} window.", "both '{' and '}'"),
    ("a section without text", "lessons.txt", "Find the message window.\n", "", "has no text"),
    ("an unknown directive", "menus.txt", "@item 2 Cancel", "@entry 2 Cancel", "unknown directive"),
    ("a tool topic of two sentences", "tools.txt", " Select it again for the letters.", "",
     "function code 4 has 2 sentences"),
    ("a short form taken for the end of a sentence", "tools.txt",
     "caf\u00e9. Select it again for the letters.", "caf\u00e9, e.g. in a name.", "function code 4 has 2 sentences"),
    ("a tool topic that does not say when it is refused", "tools.txt", "Only the tools lock refuses it.",
     "It is quick.", "function code 4 does not say when the tool is refused"),
    ("a tool topic that begins with its refusal", "tools.txt", "Shows the letters",
     "Refused at night; it shows the letters", "function code 4 begins with a refusal"),
    ("a tool topic that does not say how it is used", "tools.txt", "Select it again for the letters.",
     "At night it does nothing.", "function code 4 does not say how the tool is used"),
    ("a tool topic of more than a page in the large font", "tools.txt", "Only the tools lock refuses it.",
     "Only the tools lock refuses it." + "\nMore words to read on this page of the help viewer in its large font." * 5,
     "function code 4 takes 15 lines in the large font"),
    ("a word the large font cuts", "tools.txt", "computer keyboard", "computer " + "k" * 60,
     "61 characters is cut in the large font"),
    ("a line the small font cuts", "tools.txt", "Only the tools lock refuses it.",
     "Only the tools lock refuses it: " + "x" * 98, "a line of 98 characters is cut in the small font"),
]


def run(gen, files):
    tmp = tempfile.mkdtemp(prefix="gen_help_")
    atexit.register(shutil.rmtree, tmp, True)
    src = os.path.join(tmp, "help")
    os.mkdir(src)
    for name, text in files.items():
        with open(os.path.join(src, name), "w", encoding="utf-8") as f:
            f.write(text)
    functions = os.path.join(tmp, "functions.txt")
    with open(functions, "w", encoding="utf-8") as f:
        f.write(FUNCTIONS)
    out = os.path.join(tmp, "HELP")
    r = subprocess.run([sys.executable, gen, "--functions", functions, "--help-dir", src, "--out", out],
                       capture_output=True, text=True)
    return r, out


def main():
    gen = sys.argv[1]
    failures = []

    r, out = run(gen, BASE)
    if r.returncode != 0:
        print(f"the sound fixture was refused: {r.stderr}", file=sys.stderr)
        return 1
    hlp = open(os.path.join(out, "TOLVERN.HLP"), "rb").read()
    man = open(os.path.join(out, "TOLVERN.MAN"), "rb").read()
    lesson = open(os.path.join(out, "LESSON.TXT"), "rb").read()
    want_hlp = (b"{T004 B}\r\nQWERTY\r\nShows the letters in the order of a computer keyboard, for typing words like caf\xe9.\r\n"
                b"Select it again for the letters.\r\nOnly the tools lock refuses it.\r\n{T004 E}\r\n{T005 B}\r\nOUTPUT MENU\r\n"
                b"Opens the Output Menu. This sentence is long enough that the generator has to wrap\r\n"
                b"it onto a second line of the file.\r\n"
                b"While the system lock is on, this tool is refused on the toolbox page, except in\r\n"
                b"communication mode.\r\n{T005 E}\r\n"
                b"{M1031 B}\r\nHARDWARE DIAGNOSTICS\r\nThe service menu.\r\n{M1031:1}\r\nTouchscreen Test\r\n"
                b"Draws where you touch.\r\n{M1031:2}\r\nCancel\r\nCloses the menu.\r\n"
                b"{M1031:3}\r\n{M1031:4}\r\nEntry keys\r\nSelect an entry.\r\n{M1031 E}\r\n")
    if hlp != want_hlp:
        failures.append(f"TOLVERN.HLP differs:\n{hlp!r}")
    want_man = (b"{Document B}\r\nOn-Line Manual\r\nHow to use the device.\r\n{CB}\r\n{C1}\r\nStarting the device\r\n"
                b"{C2}\r\nSpeech\r\n{CE}\r\n{C1}\r\nStarting the device\r\nPress the power button.\r\n{C2}\r\nSpeech\r\n"
                b"- Select a key to speak its message; this list item is long enough to go onto a\r\n"
                b"  second line.\r\n{Document E}\r\n")
    if man != want_man:
        failures.append(f"TOLVERN.MAN differs:\n{man!r}")
    want_lesson = (b"{Lesson B}\r\nLesson Plan\r\n{PB}\r\n{P1}\r\nLesson 1: The screen\r\n{PE}\r\n{P1}\r\n"
                   b"Lesson 1: The screen\r\nFind the message window.\r\n{Lesson E}\r\n")
    if lesson != want_lesson:
        failures.append(f"LESSON.TXT differs:\n{lesson!r}")

    for case, name, old, new, expected in REFUSALS:
        files = dict(BASE)
        if old not in files[name]:
            failures.append(f"{case}: the fixture lacks {old!r}")
            continue
        files[name] = files[name].replace(old, new, 1)
        r, out = run(gen, files)
        if r.returncode == 0:
            failures.append(f"{case}: not refused")
        else:
            named = "menus.txt" if name == "menus_required.txt" else name
            if expected not in r.stderr or f"/{named}" not in r.stderr:
                failures.append(f"{case}: the message does not say {expected!r} in {named}: {r.stderr.strip()}")
        if os.path.exists(out) and os.listdir(out):
            failures.append(f"{case}: files were written: {os.listdir(out)}")

    for f in failures:
        print(f, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
