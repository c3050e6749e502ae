#!/usr/bin/env python3
"""Walks from the start screen to a menu the way a person does, and checks what shows there.

The program runs on ROOT with its commands streamed ("--script -"). PATH is a list of steps
separated by " > ", each one press or entry:

  F1 ... F10, Escape, Return   the host key (README.md, the table of host keys)
  toolbox FUNCTION             a tap on the toolbox key of that function (data/vocab/toolbox.tsv;
                               its place in the toolbox file of the letter given by --toolbox)
  item CAPTION                 a tap on the item of the menu shown whose caption (its first line,
                               without a value) is CAPTION, found by its "menu draw" rectangle
  type TEXT                    the text typed on the keyboard
  answer N                     the next message box is answered N (the driver's "answer")

After the last step the trace's latest "menu run FILE NAME" line must name the table WANT (the
menu shown), and a screenshot of it (SHOT) must show every text on it readable (readable.py).
The trace is written to SHOT with ".trace" in place of ".png".

Usage: walk.py [--toolbox T] TOLVERN ROOT SHOT "FILE NAME" PATH
"""
import argparse
import os
import re
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "monkey"))
import menu_audit  # noqa: E402  the "menu draw" line's captions
import monkey  # noqa: E402  the streaming driver (Program)
import readable  # noqa: E402  the readability of the texts in a screenshot

IDLE = "idle 20000"
MENU_DRAW = re.compile(r'^menu draw (\d+) 0x[0-9A-F]{2} (-?\d+) (-?\d+) (\d+)x(\d+) face .*? "((?:[^"\\]|\\.)*)" '
                       r'"((?:[^"\\]|\\.)*)"$')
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


def item_place(trace, caption):
    """The centre of the latest drawn menu item named CAPTION."""
    for ln in reversed(trace):
        m = MENU_DRAW.match(ln)
        if not m:
            continue
        name = menu_audit.unescape(m.group(6)).split("\n")[0].split("   ")[0].strip()
        if name == caption:
            x, y, w, h = (int(m.group(k)) for k in (2, 3, 4, 5))
            return x + min(w // 2, 43), y + h // 2
    shown = sorted({menu_audit.unescape(m.group(6)).split("\n")[0] for m in map(MENU_DRAW.match, trace) if m})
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
    if word == "type":
        return ["type " + rest]
    if word == "answer":
        return ["answer " + rest]
    raise WalkError("a step of no kind: " + step)


def walk(args):
    work = tempfile.mkdtemp(prefix="walk-")
    prog = monkey.Program(args.tolvern, args.root, work, 0)
    try:
        prog.send(IDLE)
        for step in args.path.split(" > "):
            for line in lines_for(step.strip(), prog, args.toolbox):
                prog.send(line)
                if not line.startswith("answer"):
                    prog.send(IDLE)
        prog.send("screenshot " + args.shot)
        with prog.cond:
            trace = list(prog.trace)
        prog.quit()
    except monkey.Failure as e:
        prog.kill()
        raise WalkError(str(e).splitlines()[0])
    with open(re.sub(r"\.png$", "", args.shot) + ".trace", "w", encoding="utf-8") as f:
        f.write("\n".join(trace) + "\n")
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
