#!/usr/bin/env python3
"""Screens reached from the start screen of a fresh device of the default image the way a person
reaches them: the Tools button twice (F9 F9) for the toolbox, taps on its keys, on menu items by
their captions (the "menu draw" trace gives each item's rectangle), on the keys of the text
entry, the key context menu, text typed, host keys, the clock moved on.

Each case is a list of steps on a fresh device; "expect FILE NAME" steps name the menu tables
its steps must show. At each expect the table must have run since the case began or since the
expect before, and must be the last table run (the one on the screen); the screen is shot and
must show text, all of it readable (readable.py, on the texts the program traces). No case may
make the program report an assertion, and the program must end cleanly. Faults not mended yet
are listed in reach.known with their reason ("GROUP/CASE: FAULT  # REASON"); a listed fault that
its case no longer shows fails the run.

Steps that make the device, before any other step (the program starts on the first other):
  setting NAME VALUE     the device-wide setting NAME in TL.INI (NoSequicon 1: the device
                         without icon sequences, whose toolboxes are the files N and M)
  holds usb FILE         a USB disk holding the picture FILE (a .png: the image's own Tools key
                         picture; a .bmp: a small gradient)
  board bluetooth        the Bluetooth board (its display's registry key), no module answering
  language N             the screens' language of user area 1 (SETTINGS.1's Language: 1 German,
                         2 French), set after a first start that writes the area's settings
Steps on the screen:
  tools FUNCTION         F9 F9 unless the toolbox shows, then the toolbox key of FUNCTION
                         (data/vocab/toolbox.tsv)
  simple [FUNCTION]      SIMPLE-TOOLBOX on the full toolbox, then FUNCTION's key on the simple one
  item TEXT [up]         the menu item whose caption (its lines joined by blanks; the item's text
                         for a picture without caption) is TEXT, or the first line of it, or else
                         begins with TEXT (of the menu's last drawing); "up" taps the right half
                         of a two-cell item (its value steps up)
  entry TEXT             the text entry's key whose text (lines joined by blanks) is TEXT
  tool NAME              in the tool picker, More Items until the tool NAME shows, then it
  place ROW COLUMN       the key place of the 5 x 9 grid
  setup ROW COLUMN       the key context menu of the key at ROW COLUMN, its Setup
  type TEXT | key K | tap X Y | wait MS   the driver's own commands (wait: the clock moves on)
  expect FILE NAME       the checks above
  traced REGEX           some trace line of the case so far matches REGEX

Usage: reach.py TOLVERN IMAGE WORK GROUP [CASE...]; REACH_EXPLORE=1 runs one case at a time and
prints each step, the menu lines it gave and what a tap or place hit.
"""
import concurrent.futures
import os
import re
import shutil
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "monkey"))
import readable  # noqa: E402  the readability of the texts in a screenshot
import monkey  # noqa: E402  the streaming driver (Program)
from reach_cases import GROUPS  # noqa: E402  the cases

IDLE = "idle 20000"
MENU_DRAW = re.compile(r'^menu draw (\d+) 0x([0-9A-F]{2}) (-?\d+) (-?\d+) (\d+)x(\d+) face .*? "((?:[^"\\]|\\.)*)" '
                       r'"((?:[^"\\]|\\.)*)"$')
KEYBOARD_KEY = re.compile(r'^keyboard key (\d+) (\d+) "((?:[^"\\]|\\.)*)" ')
PAGE_GO = re.compile(r"^page go (\d+) ")
MENU_RUN = re.compile(r"^menu run (\S+ \S+)$")
DEVICE_STEPS = ("setting", "holds", "board", "language")
# The Bluetooth board: the display driver's key in the registry.
BT_BOARD = ("[HKEY_LOCAL_MACHINE\\Drivers]\n[HKEY_LOCAL_MACHINE\\Drivers\\Display]\n"
            "[HKEY_LOCAL_MACHINE\\Drivers\\Display\\SMIVGX]\n")


class Failure(Exception):
    pass


def unescape(text):
    """A traced text as drawn: \\xHH bytes, escaped quotes and backslashes."""
    text = re.sub(r"\\x([0-9A-F]{2})", lambda m: chr(int(m.group(1), 16)), text)
    return text.replace('\\"', '"').replace("\\\\", "\\")


def toolbox_place(function, letter):
    with open(os.path.join(HERE, "..", "..", "data", "vocab", "toolbox.tsv"), encoding="utf-8") as f:
        for line in f:
            cells = line.rstrip("\n").split("\t")
            if not line.startswith("#") and len(cells) == 4 and cells[2] == function and letter in cells[3]:
                return int(cells[0]), int(cells[1])
    raise Failure("no %s key on toolbox %s" % (function, letter))


def key_point(row, col):
    return 5 + col * 88 + 40, 146 + row * 91 + 41


def set_setting(path, name, value):
    """Sets a device-wide setting in the settings file TL.INI (lines "Name=value" ended by CR LF)."""
    with open(path, "rb") as f:
        text = f.read().decode("latin-1")
    text, n = re.subn(r"^%s=-?\d+\r$" % name, "%s=%d\r" % (name, value), text, flags=re.M)
    if n != 1:
        raise Failure("no setting %s in %s" % (name, path))
    with open(path, "wb") as f:
        f.write(text.encode("latin-1"))


def gradient_bmp(path, width=120, height=90):
    """A 24-bit BMP going from green at the top to yellow at the bottom."""
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in range(height - 1, -1, -1):          # bottom row first
        red = 255 * y // (height - 1)
        rows.append((bytes((0, 128 + 127 * y // (height - 1), red)) * width).ljust(stride, b"\0"))
    pixels = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + pixels)


def caption_names(label):
    """The names an item answers to: its caption on one line, and its first line without a value."""
    whole = " ".join(part.strip() for part in label.split("\n")).strip()
    first = label.split("\n")[0].split("   ")[0].strip()
    return whole, first


class Case:
    def __init__(self, tolvern, image, work, name, explore=False):
        self.tolvern = tolvern
        self.work = work
        self.name = name
        self.explore = explore
        self.root = os.path.join(work, "root")
        shutil.copytree(image, self.root, symlinks=True)
        self.prog = None
        self.letters = "TS"    # the files of the full and the simple toolbox
        self.lines = []        # every trace line of the case
        self.items = {}        # the running menu's items: caption -> rectangle, of the last drawing
        self.entry_keys = {}   # the text entry's keys: text on one line -> point
        self.page = 0          # the page shown
        self.runs_checked = 0  # the "menu run" lines before this one were looked at by an expect
        self.done = []         # the steps done
        self.shots = 0
        self.faults = []

    # The device

    def prepare(self, word, rest):
        if self.prog:
            raise Failure("the device step \"%s %s\" comes after the program started" % (word, rest))
        voc = os.path.join(self.root, "Storage Card", "VOC")
        if word == "setting":
            name, value = rest.split()
            set_setting(os.path.join(voc, "TL.INI"), name, int(value))
            if name == "NoSequicon" and int(value):
                self.letters = "NM"
        elif word == "holds" and rest.startswith("usb "):
            usb = os.path.join(self.root, "USB Storage")
            os.makedirs(usb, exist_ok=True)
            picture = rest[4:]
            if picture.endswith(".png"):
                shutil.copy(os.path.join(self.root, "Storage Card", "System", "ToolsKey.png"),
                            os.path.join(usb, picture))
            else:
                gradient_bmp(os.path.join(usb, picture))
        elif word == "language":
            settings = os.path.join(voc, "SETTINGS.1")
            if not os.path.exists(settings):
                subprocess.run([self.tolvern, "--root", self.root, "--script", "-"], input=b"idle\nquit\n",
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True, timeout=120)
            with open(settings, "rb") as f:
                data = f.read()
            data, n = re.subn(rb"^Language=\d+\r$", b"Language=%d\r" % int(rest), data, count=1, flags=re.M)
            if n != 1:
                raise Failure("no Language line in " + settings)
            with open(settings, "wb") as f:
                f.write(data)
        elif word == "board" and rest == "bluetooth":
            with open(os.path.join(self.root, "registry.txt"), "a") as f:
                f.write(BT_BOARD)
        else:
            raise Failure("a device step of no kind: %s %s" % (word, rest))

    # The program

    def send(self, line):
        self.prog.send(line)
        new = self.prog.check_trace()
        for ln in new:
            if ln.startswith(("menu drawall", "menu open ")):
                self.items = {}
            m = MENU_DRAW.match(ln)
            if m:
                # Kept in the order of their latest drawing; an item drawn as a picture alone
                # goes by its text.
                label = unescape(m.group(7)) or unescape(m.group(8))
                self.items.pop(label, None)
                self.items[label] = tuple(int(m.group(i)) for i in (3, 4, 5, 6))
            m = PAGE_GO.match(ln)
            if m:
                self.page = int(m.group(1))
            m = KEYBOARD_KEY.match(ln)
            if m:
                self.entry_keys[caption_names(unescape(m.group(3)))[0]] = (int(m.group(1)) + 30, int(m.group(2)) + 30)
            if self.explore and re.match(r"^(menu (open|run|draw)|popup|tools|entry|dispatch|msgbox|page go)", ln):
                print("   ", ln[:160])
        self.lines += new
        return new

    def act(self, line):
        if self.explore and line.startswith(("tap ", "rtap ")):
            x, y = map(int, line.split()[1:3])
            print("   hits", self.under(x, y))
        self.send(line)
        if not line.startswith(("idle", "screenshot")):
            self.send(IDLE)

    def under(self, x, y):
        """What a tap at X Y hits, by the trace (for REACH_EXPLORE)."""
        hits = ["item %r%s" % (label, " up" if x >= bx + bw // 2 else "")
                for label, (bx, by, bw, bh) in self.items.items() if bx <= x < bx + bw and by <= y < by + bh]
        hits += ["entry %r" % text for text, (kx, ky) in self.entry_keys.items() if abs(kx - x) < 36 and abs(ky - y) < 32]
        return hits or ["nothing drawn"]

    def find_item(self, text):
        for pick in (lambda names: names[0] == text, lambda names: names[1] == text,
                     lambda names: names[0].startswith(text)):
            for label, rect in reversed(list(self.items.items())):
                if pick(caption_names(label)):
                    return rect
        raise Failure("no menu item %r among %s" % (text, sorted(caption_names(label)[0] for label in self.items)))

    def item(self, text, up=False):
        x, y, w, h = self.find_item(text)
        self.act("tap %d %d" % (x + (w * 3 // 4 if up else w // 2), y + h // 2))

    def expect(self, table):
        runs = [m.group(1) for m in map(MENU_RUN.match, self.lines) if m]
        since, self.runs_checked = runs[self.runs_checked:], len(runs)
        if table not in since:
            raise Failure("%s did not run; the tables run since the last check: %s" % (table, since or "none"))
        if since[-1] != table:
            raise Failure("%s ran, but the screen shows %s (run after it)" % (table, since[-1]))
        self.shots += 1
        shot = os.path.join(self.work, "%d-%s.png" % (self.shots, table.split()[1]))
        self.send("screenshot " + shot)
        with self.prog.cond:
            drawn = list(self.prog.trace)
        shown = readable.shown_texts(shot, drawn)
        if not shown:
            self.faults.append("%s: no text on the screen (%s)" % (table, shot))
        self.faults += ["%s: unreadable: %s" % (table, fault) for _, fault in shown if fault]
        self.faults += ["%s: unreadable: %s" % (table, fault) for _, fault in readable.overlaps([t for t, _ in shown])]

    def step(self, step):
        word, _, rest = step.partition(" ")
        if word in DEVICE_STEPS:
            self.prepare(word, rest)
            return
        if not self.prog:
            self.prog = monkey.Program(self.tolvern, self.root, self.work, 0)
            self.act(IDLE)
        full, simple = self.letters
        if word in ("tools", "simple"):
            if self.page != 3:
                self.act("key F9")
                self.act("key F9")
            if word == "simple":
                self.act("tap %d %d" % key_point(*toolbox_place("SIMPLE-TOOLBOX", full)))
            if rest:
                self.act("tap %d %d" % key_point(*toolbox_place(rest, simple if word == "simple" else full)))
        elif word == "item":
            up = rest.endswith(" up")
            self.item(rest[:-3] if up else rest, up)
        elif word == "entry":
            if rest not in self.entry_keys:
                raise Failure("no entry key %r among %s" % (rest, sorted(self.entry_keys)))
            self.act("tap %d %d" % self.entry_keys[rest])
        elif word == "tool":
            # A tool's caption is its name cut into lines anywhere, without the hyphens.
            for _ in range(8):
                for label, (x, y, w, h) in list(self.items.items()):
                    if re.sub(r"[\s-]", "", label) == rest.replace("-", ""):
                        self.act("tap %d %d" % (x + w // 2, y + h // 2))
                        return
                self.item("More Items")
            raise Failure("no tool %s in the picker" % rest)
        elif word == "place":
            self.act("tap %d %d" % key_point(*map(int, rest.split())))
        elif word == "setup":
            # The key context menu's Setup (0x8019), chosen as it opens.
            self.send("popup 0x8019")
            self.act("rtap %d %d" % key_point(*map(int, rest.split())))
        elif word == "expect":
            self.expect(rest)
        elif word == "traced":
            if not any(re.match(rest, ln) for ln in self.lines):
                raise Failure("no trace line matches %r" % rest)
        elif word in ("type", "key", "tap", "wait"):
            self.act(step)
        else:
            raise Failure("a step of no kind: " + step)

    def run(self, steps):
        for step in steps:
            if self.explore:
                print("--", step)
            try:
                self.step(step)
            except (Failure, monkey.Failure) as e:
                if self.prog:
                    self.prog.kill()
                raise Failure("%s (after: %s)" % (e, " / ".join(self.done[-6:]) or "the start"))
            self.done.append(step)
        if self.prog:
            try:
                self.prog.quit()
            except monkey.Failure:
                self.prog.kill()
                raise


def run_case(tolvern, image, work, group, n, name, steps, explore):
    case_work = os.path.join(work, "%s-%d" % (group, n))
    os.makedirs(case_work)
    out = []
    case = None
    try:
        case = Case(tolvern, image, case_work, name, explore)
        case.run(steps)
    except (Failure, monkey.Failure) as e:
        out.append(str(e))
    if case:
        out += case.faults
        out += [ln for ln in case.lines if ln.startswith("assert ")]
        # The device's files (the image's size) go; the trace and the screenshots stay.
        shutil.rmtree(case.root, ignore_errors=True)
    return ["%s/%s: %s" % (group, name, f) for f in out]


def main():
    explore = os.environ.get("REACH_EXPLORE") == "1"
    tolvern, image, work, group = sys.argv[1:5]
    wanted = sys.argv[5:]
    if group not in GROUPS:
        print("no group %s; the groups: %s" % (group, " ".join(GROUPS)), file=sys.stderr)
        return 2
    os.environ["TOLVERN_TRACE_TEXT"] = "1"
    chosen = [(n, case) for n, case in enumerate(GROUPS[group]) if not wanted or case[0] in wanted]
    # Two cases at a time: each waits on its program most of the time.
    with concurrent.futures.ThreadPoolExecutor(max_workers=1 if explore else 2) as pool:
        results = list(pool.map(lambda c: run_case(tolvern, image, work, group, c[0], c[1][0], c[1][1], explore),
                                chosen))
    # Faults not mended yet (reach.known): each fails the run when it no longer occurs.
    known = read_known(os.path.join(HERE, "reach.known"))
    ran = {"%s/%s" % (group, case[0]) for _, case in chosen}
    failed = [f for r in results for f in r if f not in known]
    found = {f for r in results for f in r}
    failed += ["stale in reach.known (the fault is gone; take the entry out): " + k
               for k in sorted(known) if k.split(":")[0] in ran and k not in found]
    for f in failed:
        print("FAIL: " + f, file=sys.stderr)
    return 1 if failed else 0


def read_known(path):
    """reach.known: "GROUP/CASE: FAULT  # REASON" a line, the fault as reach.py prints it."""
    out = set()
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            for ln in f:
                if ln.startswith("#") or not ln.strip():
                    continue
                entry, sep, reason = ln.rstrip("\n").partition("  # ")
                if not sep or not reason.strip():
                    raise SystemExit("%s: an entry without its reason: %s" % (path, ln.strip()))
                out.add(entry.strip())
    return out


if __name__ == "__main__":
    sys.exit(main())
