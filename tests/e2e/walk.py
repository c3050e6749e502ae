#!/usr/bin/env python3
"""Walks from the start screen to a menu the way a person does, and checks what shows there.

The program runs on ROOT with its commands streamed ("--script -"). PATH is a list of steps
separated by " > ", each one press or entry:

  F1 ... F10, Escape, Return   the host key (README.md, the table of host keys)
  toolbox FUNCTION             a tap on the toolbox key of that function (data/vocab/toolbox.tsv;
                               its place in the toolbox file of the letter given by --toolbox)
  item CAPTION                 a tap on the item of the menu shown whose caption (its first line
                               without a value, or all of it on one line) is CAPTION, found by
                               its "menu draw" rectangle (a key of the text entry's keyboard by
                               its "keyboard key" place)
  place ROW COLUMN             a tap on the key place ROW COLUMN of the 5 x 9 grid
  type TEXT                    the text typed on the keyboard

After the last step the trace's latest "menu run FILE NAME" line must name the table WANT (the
menu shown), and a screenshot of it (SHOT) must show every text on it readable (readable.py).
The program's trace and output are kept in the directory SHOT with ".run" in place of ".png"
(trace.txt, output.txt).

Usage: walk.py [--toolbox T] TOLVERN ROOT SHOT "FILE NAME" PATH
"""
import argparse
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "monkey"))
import menu_audit  # noqa: E402  the "menu draw" line's captions
import monkey  # noqa: E402  the streaming driver (Program)
import readable  # noqa: E402  the readability of the texts in a screenshot

IDLE = "idle 20000"
MENU_DRAW = re.compile(r'^menu draw (\d+) 0x[0-9A-F]{2} (-?\d+) (-?\d+) (\d+)x(\d+) face .*? "((?:[^"\\]|\\.)*)" '
                       r'"((?:[^"\\]|\\.)*)"$')
KEYBOARD_KEY = re.compile(r'^keyboard key (\d+) (\d+) "((?:[^"\\]|\\.)*)" ')
MENU_RUN = re.compile(r"^menu run (\S+) (\S+)$")
HOST_KEYS = {"F%d" % n for n in range(1, 11)} | {"Escape", "Return"}


class WalkError(Exception):
    pass


def toolbox_place(function, letter):
    with open(os.path.join(HERE, "..", "..", "data", "vocab", "toolbox.tsv"), encoding="utf-8") as f:
        for ln in f:
            if ln.startswith("#") or not ln.strip():
                continue
            r, c, fn, files = ln.rstrip("\n").split("\t")
            if fn == function and letter in files:
                return int(r), int(c)
    raise WalkError("no %s key in toolbox %s" % (function, letter))


def drawn_items(trace):
    """The items drawn, latest first: (names, x, y, w, h); names are the caption's first line
    without a value, and the whole caption on one line."""
    for ln in reversed(trace):
        m = MENU_DRAW.match(ln)
        if m:
            text = menu_audit.unescape(m.group(6))
            yield ((text.split("\n")[0].split("   ")[0].strip(), text.replace("\n", " ").strip()),
                   int(m.group(2)), int(m.group(3)), int(m.group(4)), int(m.group(5)))
            continue
        m = KEYBOARD_KEY.match(ln)
        if m:
            # A key of the text entry's keyboard, 72 x 65 from its corner.
            text = menu_audit.unescape(m.group(3))
            yield ((text.split("\n")[0].strip(), text.replace("\n", " ").strip()), int(m.group(1)), int(m.group(2)), 72, 65)


def item_place(trace, caption):
    """The centre of the latest drawn menu item (or text entry key) named CAPTION."""
    for names, x, y, w, h in drawn_items(trace):
        if caption in names:
            return x + min(w // 2, 43), y + h // 2
    shown = sorted({names[1] for names, *_ in drawn_items(trace)})
    raise WalkError("no item \"%s\" drawn; items drawn: %s" % (caption, shown))


def lines_for(step, prog, letter):
    if step in HOST_KEYS:
        return ["key " + step]
    word, _, rest = step.partition(" ")
    if word == "toolbox":
        r, c = toolbox_place(rest, letter)
        return ["tap %d %d" % (88 * c + 49, 91 * r + 191)]
    if word == "item":
        with prog.cond:
            trace = list(prog.trace)
        return ["tap %d %d" % item_place(trace, rest)]
    if word == "place":
        r, c = map(int, rest.split())
        return ["tap %d %d" % (88 * c + 49, 91 * r + 191)]
    if word == "type":
        return ["type " + rest]
    raise WalkError("a step of no kind: " + step)


def walk(args):
    work = re.sub(r"\.png$", "", args.shot) + ".run"
    os.makedirs(work, exist_ok=True)
    prog = monkey.Program(args.tolvern, args.root, work, 0)
    try:
        prog.send(IDLE)
        for step in args.path.split(" > "):
            for line in lines_for(step.strip(), prog, args.toolbox):
                prog.send(line)
                prog.send(IDLE)
        prog.send("screenshot " + args.shot)
        with prog.cond:
            trace = list(prog.trace)
        prog.quit()
    except monkey.Failure as e:
        prog.kill()
        raise WalkError(str(e).splitlines()[0])
    except WalkError:
        prog.kill()
        raise
    faults = ["the program asserted: " + ln for ln in trace if ln.startswith("assert ")]
    runs = [m.group(1) + " " + m.group(2) for m in map(MENU_RUN.match, trace) if m]
    if not runs or runs[-1] != args.want:
        faults.append("%s is not shown: the menus run were %s" % (args.want, runs))
    faults += ["unreadable: %s" % f for f in readable.check(args.shot, trace)]
    return faults


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--toolbox", default="T")
    ap.add_argument("tolvern")
    ap.add_argument("root")
    ap.add_argument("shot")
    ap.add_argument("want")
    ap.add_argument("path")
    args = ap.parse_args()
    os.environ["TOLVERN_TRACE_TEXT"] = "1"
    try:
        faults = walk(args)
    except WalkError as e:
        faults = [str(e)]
    for f in faults:
        print("%s: %s" % (args.want, f))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
