#!/usr/bin/env python3
"""A person with one switch, then with two, reaches the menus and speaks on the first vocabulary.

From a fresh device of the default image a helper sets the access method by taps, as on the
device: the Tools button twice, the toolbox's ACCESS-METHOD-MENU, Choose Different Access Method,
the group and the method, OK, and GOTO-HOME back to the icon keyboard. Then the person alone,
with one switch (1 Switch Auto Scan, Row/Column) and later with two (2 Switch Step Scan,
Row/Column), goes through the scan: the user keys' element and its Tools lamp, which opens the
soft key pad, and the pad's Tools key to the toolbox; SPEECH-MENU and its Cancel back to the
toolbox; GOTO-HOME; the icon keys "I" and "talk", whose message "Please help me." the speech
queue must take.

The person watches the highlight as the window shows it: every highlight passed on the way is
shot as the window's picture (the screen and the lamps under it) and must show there: the
frame's bars in the highlight's colour at the traced rectangle, or, for the user keys' element,
its lamps lit and the others dark, with no frame on the screen. Empty cells of a menu are never
highlighted.

One switch is switch input 0; two switches are input 0 (step) and input 1 (select).

Usage: switch_reach.py TOLVERN IMAGE WORK
"""
import os
import re
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "monkey"))
import monkey  # noqa: E402  the streaming driver (Program)
import readable  # noqa: E402  screenshots as pixels

LED = re.compile(r"^led (\d+) (\d+) (\d+) (\d+) (\d+)$")
LED_FRAME = re.compile(r"^led frame (\d+) (\d+) (\d+) (\d+)$")
MENU_OPEN = re.compile(r'^menu open (\d+) "([^"]*)" items (\d+)$')
SPEECH_PUT = re.compile(r'^speech put 0x[0-9A-F]{2} "(.*)"$')
IDLE = "idle 20000"

# The window's lamps under the screen (src/host/lamp_strip.cpp): the centres of user keys 1 to
# 3 and Tools, and their colours lit and dark.
LAMPS = [(50 + 200 * i, 620) for i in range(4)]
LIT = (255, 51, 0)
SCREEN_HEIGHT = 600
# The highlights of the user keys' element: all lamps (type 5), one lamp (type 12, column i).
USER_KEYS = (5, 0, 0, 0, 0)
TOOLS_LAMP = (12, 0, 3, 0, 0)


class Failure(Exception):
    pass


def row(r):
    return (1, r, 0, 1, 9)


def key(r, c):
    return (8, r, c, 1, 1)


def tap(r, c):
    return "tap %d %d" % (5 + c * 88 + 40, 146 + r * 91 + 41)


def close(a, b, tolerance=8):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


class Person:
    def __init__(self, tolvern, image, work):
        self.work = work
        self.root = os.path.join(work, "root")
        shutil.copytree(image, self.root, symlinks=True)
        self.prog = monkey.Program(tolvern, self.root, work, 0)
        self.lines = []
        self.led = None          # the last highlight asked for: type, row, column, rows, columns
        self.frame = None        # the frame on the screen: x, y, width, height
        self.fresh = False       # a highlight came that is not shot yet
        self.menu_empty = None   # the running menu's cells without an item
        self.shots = 0
        self.checked = 0

    def send(self, line):
        self.prog.send(line)
        new = self.prog.check_trace()
        for ln in new:
            m = LED.match(ln)
            if m:
                self.led = tuple(int(g) for g in m.groups())
                self.fresh = True
            m = LED_FRAME.match(ln)
            if m:
                self.frame = tuple(int(g) for g in m.groups())
        self.lines += new
        return new

    def act(self, line):
        self.send(line)
        self.send(IDLE)

    # What the person sees

    def look(self):
        """Shoots the window when the highlight moved and checks that it shows there."""
        if not self.fresh or self.led is None:
            return
        self.fresh = False
        self.shots += 1
        path = os.path.join(self.work, "%03d.png" % self.shots)
        self.send("screenshot window " + path)
        with open(os.path.join(self.work, "shots.txt"), "a") as f:
            f.write("%s led %s frame %s\n" % (os.path.basename(path), self.led, self.frame))
        pic = readable.Picture(path)
        if (pic.width, pic.height) != (800, 640):
            raise Failure("%s: the window's picture is %dx%d, not 800x640" % (path, pic.width, pic.height))
        t, r, c, nr, nc = self.led
        lamps = [close(pic.colour(x, y), LIT) for x, y in LAMPS]
        if t in (0, 32) and (r, c, nr, nc) == (0, 0, 0, 0):
            want = [False] * 4
        elif t & 4:
            want = [True] * 4 if t == 5 else [i == c for i in range(4)]
            if self.frame not in (None, (0, 0, 0, 0)):
                raise Failure("%s: highlight %s lights lamps but a frame %s is on the screen" % (path, self.led, self.frame))
        else:
            want = [False] * 4
            x, y, w, h = self.frame
            bars = [(x + d, y + h // 2) for d in range(8)] + [(x + w - d, y + h // 2) for d in range(8)] + \
                   [(x + w // 2, y + d) for d in range(8)] + [(x + w // 2, y + h + 1 - d) for d in range(8)]
            bad = [p for p in bars if p[1] < SCREEN_HEIGHT and not close(pic.colour(*p), LIT)]
            if bad:
                raise Failure("%s: highlight %s: the frame %s is not drawn at %s" % (path, self.led, self.frame, bad[:3]))
        if lamps != want:
            raise Failure("%s: highlight %s: lamps lit %s, not %s" % (path, self.led, lamps, want))
        if self.menu_empty is not None and t == 8 and (r, c) in self.menu_empty:
            raise Failure("%s: the scan stopped on the empty menu cell %d %d" % (path, r, c))
        self.checked += 1

    # The switches

    def press(self, switch):
        for ln in ("switch %d down" % switch, "wait 100", "switch %d up" % switch, "wait 100"):
            self.send(ln)
        self.look()

    def one_switch(self, path):
        """One switch: a press starts a scan at rest; a press while the highlight is the next
        of PATH takes it (its group, then its key, chosen once the selection time has run)."""
        self.look()
        if self.led is None or self.led[0] in (0, 32) and self.led[1:] == (0, 0, 0, 0):
            self.press(0)
        for want in path:
            for _ in range(400):
                if self.led == want:
                    break
                if self.led[0] in (0, 32) and self.led[1:] == (0, 0, 0, 0):
                    self.press(0)    # the scan ran out of rescans: it starts again
                self.send("wait 250")
                self.look()
            else:
                raise Failure("one switch: the scan never highlighted %s (last %s)" % (want, self.led))
            self.press(0)
        self.send("wait 3000")
        self.act(IDLE)
        self.look()

    def two_switches(self, path):
        """Two switches: the step switch moves the highlight to the next of PATH, the select
        switch takes it."""
        self.look()
        for want in path:
            for _ in range(100):
                if self.led == want:
                    break
                self.press(0)
            else:
                raise Failure("two switches: the steps never highlighted %s (last %s)" % (want, self.led))
            self.press(1)
        self.act(IDLE)
        self.look()

    # The checks of the trace

    def since(self, mark):
        return self.lines[mark:]

    def expect(self, mark, pattern, what):
        if not any(re.search(pattern, ln) for ln in self.since(mark)):
            raise Failure("%s: no trace line %r" % (what, pattern))

    def menu_opened(self, mark, title):
        for ln in self.since(mark):
            m = MENU_OPEN.match(ln)
            if m and m.group(2).startswith(title):
                return True
        raise Failure("the menu %r did not open" % title)


def set_method(p, group, place, strategy):
    """The helper's taps: the toolbox, the access-method menu, its chooser, OK, GOTO-HOME."""
    mark = len(p.lines)
    for line in ("key F9", "key F9", tap(0, 2), tap(0, 0), tap(*group), tap(*place), tap(4, 8), tap(3, 7)):
        p.act(line)
    p.expect(mark, r"^scan start %s$" % strategy, "the method %s" % strategy)
    p.expect(mark, r"^menu access method ok$", "the access-method menu's OK")
    p.look()


def reach_and_speak(p, choose, name):
    mark = len(p.lines)
    # The user keys' element, then the Tools key's lamp: the Tools key (208) opens the soft key
    # pad, whose keys stand on the grid's first column; there row 0 and its first key, the pad's
    # Tools key: the toolbox.
    choose([USER_KEYS, TOOLS_LAMP])
    p.expect(mark, r"^softkeys open$", name + ": the soft key pad from the Tools lamp")
    choose([row(0), key(0, 0)])
    p.expect(mark, r"^softkeys key 208$", name + ": the pad's Tools key")
    p.expect(mark, r"^page go 3 ", name + ": the toolbox")
    # SPEECH-MENU (toolbox row 0, column 1), then its Cancel (bottom row, column 7), passing
    # over the bottom row's empty cells.
    at = len(p.lines)
    p.menu_empty = None
    choose([row(0), key(0, 1)])
    p.menu_opened(at, "SPEECH MENU")
    p.menu_empty = {(4, c) for c in range(7)}
    choose([row(4), key(4, 7)])
    p.menu_empty = None
    p.expect(at, r"^menu close \d+ result", name + ": SPEECH MENU closed")
    # GOTO-HOME (row 3, column 7), then "I" and "talk" (row 1, columns 0 and 1): the sequence
    # of the message "Please help me.", which is spoken.
    choose([row(3), key(3, 7)])
    at = len(p.lines)
    choose([row(1), key(1, 0)])
    choose([row(1), key(1, 1)])
    spoken = [m.group(1) for m in map(SPEECH_PUT.match, p.since(at)) if m]
    if not any("Please help me." in s for s in spoken):
        raise Failure("%s: \"Please help me.\" was not spoken (speech put: %s)" % (name, spoken))


def main():
    tolvern, image, work = sys.argv[1:4]
    p = Person(tolvern, image, work)
    faults = []
    try:
        p.act(IDLE)
        # 1 Switch, its first method: Auto Scan, Row/Column.
        set_method(p, (1, 3), (0, 0), "one-switch")
        reach_and_speak(p, p.one_switch, "one switch")
        # 2 Switch, its first method: Step Scan, Row/Column.
        set_method(p, (2, 3), (0, 0), "two-switches")
        reach_and_speak(p, p.two_switches, "two switches")
    except (Failure, monkey.Failure) as e:
        faults.append(str(e))
    try:
        p.prog.quit()
    except monkey.Failure as e:
        faults.append(str(e))
    faults += [ln for ln in p.lines if ln.startswith("assert ")]
    if faults:
        print("\n".join(faults), file=sys.stderr)
        print("(trace: %s)" % os.path.join(work, "trace.txt"), file=sys.stderr)
        return 1
    print("switch_reach: %d highlights shot and checked" % p.checked)
    return 0


if __name__ == "__main__":
    sys.exit(main())
