#!/usr/bin/env python3
"""A long message can be stopped while "Busy speaking!" waits.

A key is given a message of 3,000 characters the way a person does it (the key context menu's
Setup on the start screen's key at row 1, column 4, "Spell Message or Define Key Function", the
text typed, OK, OK). The key is pressed, and pressed again a second later while the first
reading goes on: the second reading fills the speech queue and waits for room with "Busy
speaking!", which would last until the first reading has ended (some two and a half minutes).
Five seconds into that wait the person taps the screen, or presses the switch of one-switch
scanning (who also chose the key by scanning): within a second all speech stops (`speech stop`),
the panel closes and nothing more of either reading is queued or handed on; the tap or press
that stopped it is not taken as a key. A press of the key then reads its message again from its
start at once. A user key pressed during the wait is no such stop: it gets the error buzz, the
wait goes on, and a tap then ends it.

Usage: speech_stop.py TOLVERN IMAGE WORK
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import reach  # noqa: E402  the person's path through the screens (Case)

KEY = (1, 4)           # the key that gets the long message
OTHER_KEY = (2, 2)     # where the stopping tap lands: a key of the start screen
SPELL = "item Spell Message or Define Key Function"
BUSY = 'menu progress open "Busy speaking!" cancel 0 mode 0'
LED_ROW = "led 1 %d 0 1 9"
LED_KEY = "led 8 %d %d 1 1"

WORDS = "we could go to the park after lunch if the rain stops and take the dog with us".split()


def long_text(n=3000):
    """N characters of plain words, ended by a full stop."""
    words, i = [], 0
    while len(" ".join(words)) < n:
        words.append(WORDS[i % len(WORDS)])
        i += 1
    text = " ".join(words)[:n - 1].rstrip() + "."
    return text + "." * (n - len(text))


# name, SelTech, how the key is pressed, the input during the wait, whether it ends the wait
CASES = [
    ("tap", 0, "tap", "tap", True),
    ("one switch", 1, "scan", "switch", True),
    ("user key", 0, "tap", "user key", False),
]


class Fault(Exception):
    pass


def set_first_section(root, name, value):
    """NAME=VALUE in the settings in force of user area 1 (the first section of SETTINGS.1)."""
    path = os.path.join(root, "Storage Card", "VOC", "SETTINGS.1")
    data = open(path, "rb").read()
    data, n = re.subn(rb"^%s=[^\r]*\r$" % name.encode(), b"%s=%d\r" % (name.encode(), value), data, count=1,
                      flags=re.M)
    if n != 1:
        raise Fault("no %s line in %s" % (name, path))
    open(path, "wb").write(data)


class Run:
    def __init__(self, case):
        self.case = case
        self.mark = 0

    def send(self, line):
        return self.case.send(line)

    def since(self):
        """The trace lines since the last call."""
        lines = self.case.lines[self.mark:]
        self.mark = len(self.case.lines)
        return lines

    def hold(self, switch):
        self.send("switch %d down" % switch)
        self.send("wait 100")
        self.send("switch %d up" % switch)

    def until(self, line, ms=30000):
        """The clock moved on in steps of 50 ms until LINE is traced (after the last since())."""
        start = len(self.case.lines)
        for _ in range(ms // 50):
            if line in self.case.lines[start:]:
                return
            self.send("wait 50")
        raise Fault("no %r within %d ms" % (line, ms))

    def press_key(self, how):
        if how == "tap":
            self.send("tap %d %d" % reach.key_point(*KEY))
            return
        # One-switch scanning: a press starts the rows, a press takes the row, a press the key.
        self.hold(0)
        self.until(LED_ROW % KEY[0])
        self.hold(0)
        self.until(LED_KEY % KEY)
        self.hold(0)


def run_case(tolvern, image, work, name, seltech, how, stop_by, stops, text):
    case = reach.Case(tolvern, image, work, name)
    faults = []
    try:
        if seltech:
            set_first_section(case.root, "SelTech", seltech)
        for step in ["setup %d %d" % KEY, SPELL, "type " + text, "entry OK", "item OK"]:
            case.step(step)
        if not any(ln == "store saved 1 icons length %d recorded 0" % len(text) for ln in case.lines):
            raise Fault("the message was not stored on the key")
        run = Run(case)
        run.since()
        # The first reading, then the second, which waits for room.
        run.press_key(how)
        run.send("wait 1000")
        run.press_key(how)
        run.send("wait 5000")
        lines = run.since()
        if BUSY not in lines:
            raise Fault("the second press did not wait with \"Busy speaking!\"")
        if "speech stop" in lines:
            raise Fault("the speech stopped before the wait was 5 s old")
        # The input during the wait; a second of the clock from its press.
        if stop_by == "tap":
            run.send("tap %d %d" % reach.key_point(*OTHER_KEY))
            run.send("wait 1000")
        else:
            run.hold(0 if stop_by == "switch" else 7)
            run.send("wait 900")
        lines = run.since()
        if not stops:
            if "tone rasp" not in lines:
                faults.append("the %s during the wait got no error buzz" % stop_by)
            if "speech stop" in lines or any(ln.startswith("menu progress close") for ln in lines):
                faults.append("the %s ended the wait" % stop_by)
            # A tap still ends it.
            run.send("tap %d %d" % reach.key_point(*OTHER_KEY))
            run.send("wait 1000")
            lines = run.since()
        if "speech stop" not in lines:
            raise Fault("no speech stop within 1 s of the %s" % stop_by)
        after = lines[lines.index("speech stop"):]
        if not any(ln.startswith("menu progress close") for ln in after):
            faults.append("\"Busy speaking!\" still shows 1 s after the stop")
        spoken = [ln for ln in after if ln.startswith(("speech put", "speech pump"))]
        if spoken:
            faults.append("speech queued or handed on after the stop: %s" % spoken[:3])
        taken = [ln for ln in lines if re.match(r"^(input 0x00|vocab key )", ln)]
        if taken:
            faults.append("the input that stopped the speech was taken as a key: %s" % taken[:3])
        # The rest of the message is not read later either.
        run.send("wait 5000")
        later = [ln for ln in run.since() if ln.startswith(("speech put", "speech pump", "menu progress open"))]
        if later:
            faults.append("speech after the stop: %s" % later[:3])
        # The next press reads the message from its start at once.
        run.press_key(how)
        run.send("wait 1000")
        lines = run.since()
        first = re.compile(r'^speech pump 0 ".*\[:sync\]%s' % re.escape(text[:40]))
        if not any(first.match(ln) for ln in lines):
            faults.append("the next press did not read the message from its start")
        if BUSY in lines:
            faults.append("the next press waited with \"Busy speaking!\"")
        case.prog.quit()
    except (Fault, reach.Failure, reach.monkey.Failure) as e:
        faults.append(str(e))
        if case.prog:
            case.prog.kill()
    faults += [ln for ln in case.lines if ln.startswith("assert ")]
    return ["%s: %s" % (name, f) for f in faults]


def main():
    tolvern, image, work = sys.argv[1:4]
    text = long_text()
    failed = []
    for n, (name, seltech, how, stop_by, stops) in enumerate(CASES):
        case_work = os.path.join(work, "case-%d" % n)
        os.makedirs(case_work)
        failed += run_case(tolvern, image, case_work, name, seltech, how, stop_by, stops, text)
    for f in failed:
        print("FAIL: " + f, file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
