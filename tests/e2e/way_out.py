#!/usr/bin/env python3
"""A way back from every text entry and chooser opened from a menu screen: the screen it was
opened from comes back, its items drawn and taking presses.

Each case walks from the start screen of a fresh device of the default image to a menu screen
with the steps of reach.py (taps on toolbox keys, menu items and the keys of the text entry by
their captions), shoots it, opens a text entry or a chooser from one of its items and cancels
it. Then the
screen must be as it was: the same items drawn (by the trace), the same pixels (the clock's
field left out), and a press on one of its items must act. No step may leave the program at
rest on a screen where nothing takes input (a "deadend" trace line), and none may make it
report an assertion.

Steps beside those of reach.py:
  phonebook              the device's phone book holds Anna Berg and Doctor Office
  modem                  a modem card on COM2 (modem_peer.py) holding two received messages;
                         the device looks for it at start (PhoneDetect) and runs on the real
                         clock, so that the modem answers within its waits
  settings NAME VALUE    a setting of user area 1 (SETTINGS.1), e.g. SelTech 1: one switch
  until LINE             the clock runs on until the trace shows LINE (at most 30 s)
  shot NAME              the screen as NAME
  mark                   the items drawn now are the items the screen must show again
  same NAME [TOP]        the screen shows NAME's pixels again (from row TOP down; the clock's
                         field left out)
  items                  the items drawn last are the marked ones, in the same places
  drawn TEXT             an item drawn last has a caption holding TEXT

With one switch (SelTech 1: Auto Row/Column scanning) every tap of a step becomes what a person
with one switch does: a press starts the scan, and a press while the highlight's frame holds
the tapped point takes its group of keys, then its key. The text entry's keyboard is not
scanned (a switch press there takes its GOTO HOME key): its keys are touched.

Usage: way_out.py TOLVERN IMAGE WORK [CASE...]
"""
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "monkey"))
import monkey  # noqa: E402  the streaming driver (Program)
import reach  # noqa: E402  the steps from the start screen
import readable  # noqa: E402  screenshots as pixels

LED_FRAME = re.compile(r"^led frame (\d+) (\d+) (\d+) (\d+)$")
LED = re.compile(r"^led (\d+) \d+ \d+ \d+ \d+$")
ST_KEY = 8   # the highlight's type: a single key (else a group of them)
USER_KEY_LAMPS = 4   # the highlight's type: the user keys' lamps, no frame on the screen
CLOCK_FIELD = (537, 74, 672, 91)
CONTACTS = "Anna Berg=+49 30 1234567\r\nDoctor Office=555 0199\r\n"
MESSAGES = [("4930123456", "260101093000", "Older one"), ("4930654321", "260102101500", "Newer one")]

# The way to the message view: the dial pad's Text Messages, the newest message.
MESSAGE_VIEW = ["modem", "setting PhoneDetect 1", "until phone messages 2 unread 0", "tools PHONE-DIAL-PAD",
                "item Text Messages", "place 0 0", "shot view", "mark"]
# The way to the phone book the dial-number tool asks with: a new page's first key to define,
# its message's text entry, INSERT TOOL and PHONE-DIAL-NUMBER.
PHONE_BOOK = ["phonebook", "tools CREATE-PAGE", "type Zoo", "key Return", "item OK", "place 0 4",
              "item Spell Message or Define Key Function", "shot entry", "entry INSERT TOOL",
              "tool PHONE-DIAL-NUMBER", "shot book", "mark"]
# Back on the phone book: a contact chosen goes into the message, the text entry's keys showing.
BOOK_BACK = ["same book", "items", "item Anna Berg", "same entry 146", "traced ^entry ok$|^keyboard key "]


def CHOOSER_CANCELLED(item, top=0):
    """The screen shot, ITEM's chooser opened and cancelled, the screen again from row TOP."""
    return ["shot menu", "mark", "item " + item, "item Cancel", "same menu %d" % top, "items"]


CASES = [
    ("dial number: the number typed in, cancelled", PHONE_BOOK + ["item Enter number manually", "entry Cancel"] + BOOK_BACK),
    ("dial number with one switch", ["settings SelTech 1"] + PHONE_BOOK + ["item Enter number manually", "entry Cancel"] +
     BOOK_BACK),
    # The view's message becomes "Select Text Message To View" after a reply: its keys are the same.
    ("message view: reply cancelled", MESSAGE_VIEW + ["item Reply", "entry Cancel", "same view 139", "items",
                                                       "item Cancel", "drawn Older one"]),
    ("message view: contact's number cancelled", MESSAGE_VIEW + ["item Add Contact", "entry Cancel", "same view", "items",
                                                                  "item Cancel", "drawn Older one"]),
    ("transfer menu: the area to load cancelled", ["tools TRANSFER-MEMORY-MENU"] + CHOOSER_CANCELLED("Load One User Area")),
    ("transfer menu: the area to save cancelled", ["tools TRANSFER-MEMORY-MENU"] + CHOOSER_CANCELLED("Save One User Area")),
] + [("save pages and activities: %s cancelled" % item.lower(),
      ["tools TRANSFER-MEMORY-MENU", "item Save Pages and Activities"] + CHOOSER_CANCELLED(item))
     for item in ("Save a Page", "Save an Activity", "Save Multiple Pages", "Save Multiple Activities")] + [
    ("new page: the page to copy from cancelled", ["tools CREATE-PAGE", "type Zoo", "key Return"] +
     CHOOSER_CANCELLED("Copy from Another Page") + ["item OK", "traced ^pages new "]),
    ("feedback menu: text area function cancelled", ["tools FEEDBACK-MENU", "item More Items", "shot menu",
                                                      "mark", "item Change Text Area function", "entry Cancel", "same menu", "items"]),
]


def deliver(number, stamp, text):
    """An SMS-DELIVER PDU (7-bit text, international sender, no service centre), hexadecimal."""
    digits = number + ("F" if len(number) % 2 else "")
    sender = "%02X91" % len(number) + "".join(digits[i + 1] + digits[i] for i in range(0, len(digits), 2))
    when = "".join(stamp[i + 1] + stamp[i] for i in range(0, 12, 2)) + "00"
    bits, n, packed = 0, 0, []
    for c in text.encode("ascii"):
        bits |= c << n
        n += 7
        while n >= 8:
            packed.append(bits & 0xFF)
            bits >>= 8
            n -= 8
    if n:
        packed.append(bits)
    return "0004" + sender + "0000" + when + "%02X" % len(text) + "".join("%02X" % b for b in packed)


class Walk(reach.Case):
    def __init__(self, tolvern, image, work, name):
        super().__init__(tolvern, image, work, name)
        self.marked = {}
        self.shots_by_name = {}
        self.switch = False
        self.frame = None       # the scan highlight's frame: x, y, w, h
        self.highlight = 0      # its type
        self.peer = None

    # The device

    def prepare(self, word, rest):
        voc = os.path.join(self.root, "Storage Card", "VOC")
        if word == "phonebook":
            with open(os.path.join(voc, "phBook.ini"), "wb") as f:
                f.write(b"\xff\xfe" + CONTACTS.encode("utf-16-le"))
        elif word == "modem":
            log = os.path.join(self.work, "modem.log")
            args = [sys.executable, os.path.join(HERE, "modem_peer.py"), self.root, log, "--seconds", "300"]
            for number, stamp, text in MESSAGES:
                args += ["--sms", deliver(number, stamp, text)]
            self.peer = subprocess.Popen(args, stderr=open(os.path.join(self.work, "modem.err"), "w"))
            for _ in range(600):
                if os.path.exists(log + ".ready"):
                    break
                if self.peer.poll() is not None:
                    raise reach.Failure("the modem peer ended: " + open(os.path.join(self.work, "modem.err")).read())
                time.sleep(0.05)
            else:
                raise reach.Failure("the modem peer did not get ready")
        elif word == "settings":
            name, value = rest.split()
            monkey_settings = os.path.join(voc, "SETTINGS.1")
            data = open(monkey_settings, "rb").read()
            data, n = re.subn(rb"^%s=[^\r]*\r$" % name.encode(), b"%s=%s\r" % (name.encode(), value.encode()), data,
                              count=1, flags=re.M)
            if n != 1:
                raise reach.Failure("no setting %s in SETTINGS.1" % name)
            open(monkey_settings, "wb").write(data)
            if name == "SelTech":
                self.switch = value == "1"
        else:
            super().prepare(word, rest)

    # The program

    def send(self, line):
        new = super().send(line)
        for ln in new:
            if ln.startswith("deadend "):
                raise reach.Failure("nothing takes input: %s" % ln)
            m = LED_FRAME.match(ln)
            if m:
                self.frame = tuple(int(m.group(i)) for i in range(1, 5))
            m = LED.match(ln)
            if m:
                self.highlight = int(m.group(1))
        return new

    def act(self, line):
        if self.switch and line.startswith("tap "):
            self.scan_to(*map(int, line.split()[1:3]))
            return
        super().act(line)

    def press(self):
        for ln in ("switch 0 down", "wait 100", "switch 0 up", "wait 100"):
            self.send(ln)

    def scan_to(self, x, y):
        """One switch: a press starts the scan (unless it runs already: Scan Auto Restart begins
        it again after a selection); a press while the frame holds (x, y) takes its group of
        keys, or its key, which is chosen once the selection time has run."""
        if self.highlight == 0:
            self.frame = None
            self.press()
        for _ in range(600):
            f = self.frame
            if f and f != (0, 0, 0, 0) and f[0] <= x < f[0] + f[2] and f[1] <= y < f[1] + f[3]:
                key = self.highlight & ST_KEY
                self.press()
                if key:
                    self.send("wait 1500")
                    self.send(reach.IDLE)
                    return
                continue
            if f == (0, 0, 0, 0) and not self.highlight & USER_KEY_LAMPS:
                self.press()      # the scan ran out: it starts again (a lamp step frames nothing)
            self.send("wait 100")
        raise reach.Failure("the scan never framed %d,%d (frame %s)" % (x, y, self.frame))

    def step(self, step):
        word, _, rest = step.partition(" ")
        if word in ("phonebook", "modem", "settings"):
            if self.prog:
                raise reach.Failure("the device step \"%s\" comes after the program started" % step)
            self.prepare(word, rest)
            return
        if not self.prog and word not in reach.DEVICE_STEPS:
            self.prog = monkey.Program(self.tolvern, self.root, self.work, 0)
            if self.peer:
                self.send("realtime on")
            self.act(reach.IDLE)
        if word == "entry" and self.switch:
            # The text entry's keyboard is not scanned (a switch press takes its GOTO HOME key):
            # its keys are touched.
            self.switch = False
            try:
                super().step(step)
            finally:
                self.switch = True
            return
        if word not in ("until", "shot", "mark", "same", "items", "drawn"):
            super().step(step)
            return
        if word == "until":
            for _ in range(120):
                if rest in self.lines:
                    break
                self.send("wait 250")
            else:
                raise reach.Failure("no trace line %r within 30 s" % rest)
            self.act(reach.IDLE)
        elif word == "shot":
            self.shots_by_name[rest] = self.shoot(rest)
        elif word == "mark":
            self.marked = dict(self.items)
        elif word == "same":
            name, _, top = rest.partition(" ")
            self.same(name, int(top or 0))
        elif word == "items":
            if sorted(self.items.items()) != sorted(self.marked.items()):
                raise reach.Failure("the items drawn are %s, not %s" % (sorted(self.items), sorted(self.marked)))
        elif word == "drawn":
            if not any(rest in label for label in self.items):
                raise reach.Failure("no item drawn holds %r: %s" % (rest, sorted(self.items)))

    def shoot(self, name):
        # With one switch the scan's frame goes first: it runs out of rescans.
        for _ in range(120):
            if not self.switch or not self.frame or self.frame == (0, 0, 0, 0):
                break
            self.send("wait 500")
        self.shots += 1
        path = os.path.join(self.work, "%02d-%s.png" % (self.shots, name))
        self.send("screenshot " + path)
        return path

    def same(self, name, top):
        if name not in self.shots_by_name:
            raise reach.Failure("no screenshot %s" % name)
        before = readable.Picture(self.shots_by_name[name])
        path = self.shoot(name + "-again")
        now = readable.Picture(path)
        x0, y0, x1, y1 = CLOCK_FIELD
        for y in range(top, before.height):
            a, b = before.rows((0, y, before.width - 1, y))[0], now.rows((0, y, now.width - 1, y))[0]
            if a == b:
                continue
            for x in range(before.width):
                if a[3 * x:3 * x + 3] != b[3 * x:3 * x + 3] and not (x0 <= x <= x1 and y0 <= y <= y1):
                    raise reach.Failure("the screen differs from %s at %d,%d (%s)" % (name, x, y, path))

    def run(self, steps):
        try:
            super().run(steps)
        finally:
            if self.peer:
                self.peer.kill()
                self.peer.wait()


def run_case(tolvern, image, work, n, name, steps):
    case_work = os.path.join(work, "case%d" % n)
    os.makedirs(case_work)
    out = []
    case = None
    try:
        case = Walk(tolvern, image, case_work, name)
        case.run(steps)
    except (reach.Failure, monkey.Failure) as e:
        out.append(str(e))
    if case:
        out += [ln for ln in case.lines if ln.startswith("assert ")]
        shutil.rmtree(case.root, ignore_errors=True)
    return ["%s: %s" % (name, f) for f in out]


def main():
    tolvern, image, work = sys.argv[1:4]
    wanted = sys.argv[4:]
    chosen = [(n, c) for n, c in enumerate(CASES) if not wanted or c[0] in wanted]
    with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
        results = list(pool.map(lambda c: run_case(tolvern, image, work, c[0], c[1][0], c[1][1]), chosen))
    failed = [f for r in results for f in r]
    for f in failed:
        print("FAIL: " + f, file=sys.stderr)
    print("way_out: %d cases, %d failed" % (len(chosen), len(failed)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
