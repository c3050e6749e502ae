#!/usr/bin/env python3
"""Forms that show only after a person has changed a mode or a value, reached from the start
screen of a fresh device the way a person reaches them: the Tools button twice (F9 F9) for the
toolbox, taps on its keys, on menu items by their texts (the "menu draw" trace gives each item's
rectangle) and on the keys of the text entry, and text typed into it.

Each case is a list of steps on a fresh device of the default image; it names the menu tables
("menu run FILE NAME") its steps must reach. When a table first runs, the screen is shot and its
texts are checked with readable.py (the program traces the texts it draws).

Steps:
  tools FUNCTION      F9 F9 (unless the toolbox shows), then the toolbox key of FUNCTION
                      (data/vocab/toolbox.tsv, the full toolbox)
  simple [FUNCTION]   SIMPLE-TOOLBOX on the full toolbox, then FUNCTION's key on the simple one
  item TEXT [up]      the menu item whose text starts with TEXT (in its last drawing); "up" taps
                      the right half of a two-cell item (its value steps up)
  place ROW COLUMN    the key place of the 5 x 9 grid
  entry TEXT          the text entry's key whose text is TEXT
  tool NAME           in the tool picker, "More Items" until NAME shows, then NAME
  key K | type T | tap X Y   the driver's own commands
  expect FILE NAME    the table must have run since the case began

Usage: forms_reach.py TOLVERN IMAGE WORK [CASE...]; FORMS_EXPLORE=1 prints the steps and the menu
lines they gave.
"""
import concurrent.futures
import os
import re
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "monkey"))
import readable  # noqa: E402  the readability of the texts in a screenshot
import monkey  # noqa: E402  the streaming driver (Program)

IDLE = "idle 20000"
MENU_DRAW = re.compile(r'^menu draw (\d+) 0x([0-9A-F]{2}) (-?\d+) (-?\d+) (\d+)x(\d+) face .*? "((?:[^"\\]|\\.)*)" '
                       r'"((?:[^"\\]|\\.)*)"$')
KEYBOARD_KEY = re.compile(r'^keyboard key (\d+) (\d+) "((?:[^"\\]|\\.)*)" ')
PAGE_GO = re.compile(r"^page go (\d+) ")
MENU_RUN = re.compile(r"^menu run (\S+) (\S+)$")

def user_keys(*assignments):
    """The steps that give user keys 1, 2, ... the functions of ASSIGNMENTS ("A+B": A, then B)
    through the user area menu's Modify User Keys: each key cleared, its functions inserted
    with INSERT-TOOL."""
    steps = ["tools USER-AREA-MENU", "item More", "item Modify User Keys"]
    for n, functions in enumerate(assignments):
        if n:
            steps.append("place %d 0" % (n + 1))
        steps += ["item Clear Key", "item Enter Assignment"]
        for function in functions.split("+"):
            steps += ["entry INSERT\nTOOL", "tool " + function]
        steps.append("entry OK")
    return steps + ["item OK", "item OK"]


def simple_activity(name, row, icon=[]):
    """In the simple mode, after CREATE-ACTIVITY: the activity NAME without an icon, its first key
    a recorded message spelled "hi" (a key without a picture first gets one by the steps ICON),
    then the choice of the next key (an activity row of ROW keys)."""
    return ["type " + name, "entry OK", "item NO", "expect activity_edit.cpp kSimpleTypeMenu",
            "item Type of Message up", "item OK", "expect activity_edit.cpp kSimpleRecordMenu",
            "item OK"] + icon + ["type hi", "entry OK", "expect activity_edit.cpp kSimpleModifyMenu",
            "item Choose next", "expect activity_edit.cpp kChoiceMenu%d" % row]


def overlay_rows(locations, row):
    """User area 1 replaced by the blank overlay of LOCATIONS keys, whose activity row has ROW
    keys; an activity made and modified there, in the full and in the simple mode."""
    return (["tools USER-AREA-MENU", "item Replace User Area", "item First Words", "expect sqps.cpp kProgramMenu",
             "item BLANK", "item Load Blank %d " % locations, "item YES", "type replace", "entry OK", "item OK"] +
            user_keys("MODIFY-ACTIVITY", "CREATE-ACTIVITY") +
            ["tools CREATE-ACTIVITY", "type Zebra", "entry OK", "item NO", "expect activity_edit.cpp kEditMenu%d" % row,
             "item OK", "tools MODIFY-ACTIVITY", "expect activity_manager.cpp kMgrMenu%d" % row, "item Cancel",
             "simple", "key F1", "expect activity_manager.cpp kMgrShortMenu%d" % row, "item Cancel", "key F2"] +
            simple_activity("Yak", row, ["item SMILEYS", "place 0 0"]))


# The cases: name, device-wide settings changed before the first start (TL.INI), steps.
CASES = [
    # OUTPUT-MENU opens on the USB output; its Output Method steps up to IrDA and on to infrared
    # (the Bluetooth output is skipped without the Bluetooth module).
    ("output methods", {}, [
        "tools OUTPUT-MENU", "expect menu_output.cpp kUsbMenu",
        "item Output Method up", "expect menu_output.cpp kIrdaMenu",
        "item Output Method up", "expect menu_output.cpp kInfraredMenu",
    ]),
    # Shift and Ctrl latched by a user key before TRANSFER-MEMORY-MENU (the debugging menu) or
    # MAINT-MENU (the vocabulary programs' menu and what lies behind it).
    ("debugging", {}, user_keys("SHIFT+CTRL+TRANSFER-MEMORY-MENU", "SHIFT+CTRL+MAINT-MENU") + [
        "key F1", "expect menu_debug.cpp kDebugMenu", "item Cancel",
        "key F2", "expect menu_debug.cpp kSqpMenu", "item Advanced", "expect menu_debug.cpp kAdvancedSqpMenu",
        "item Resize", "expect menu_debug.cpp kResizeMenu", "item Shrink ALL", "expect menu_debug.cpp kPageSizeMenu",
    ]),
    # A contact added from the dial pad, then edited from its phone book.
    ("contact", {}, [
        "tools PHONE-DIAL-PAD", "item 5", "item 5", "item Add Contact", "entry OK", "type Ann", "entry OK",
        "item Contacts", "item Edit Contact", "item Ann", "expect phone_screens.cpp kContactEditMenu",
    ]),
    # The simple mode (SIMPLE-TOOLBOX) with user keys holding the menus its toolbox leaves out.
    ("simple", {}, user_keys("MAINT-MENU", "DYNAMIC-ACTIVITY-MENU", "CREATE-ACTIVITY") + [
        "simple", "key F1", "expect menu_maint.cpp kSimpleMaintMenu", "item Cancel",
        "key F2", "expect menu_vocab.cpp kDynamicSimpleMenu", "item Cancel", "key F3",
    ] + simple_activity("Zebra", 9)),
    ("rows of 10", {}, overlay_rows(60, 10)),
    ("rows of 12", {}, overlay_rows(84, 12)),
    # The device without icon sequences (NoSequicon in TL.INI: no menu changes it).
    ("no icon sequences", {"NoSequicon": 1}, [
        "tools REVIEW-VOCAB-MENU", "expect menu_vocab.cpp kReviewPagesMenu", "item Cancel",
        "tools FEEDBACK-MENU", "expect menu_feedback.cpp kFeedbackSimpleMenu",
    ]),
]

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


def set_globals(path, values):
    """Sets device-wide settings in the settings file TL.INI (lines "Name=value" ended by CR LF)."""
    if not values:
        return
    with open(path, "rb") as f:
        text = f.read().decode("latin-1")
    for name, value in values.items():
        text, n = re.subn(r"^%s=-?\d+\r$" % name, "%s=%d\r" % (name, value), text, flags=re.M)
        if n != 1:
            raise Failure("no setting %s in %s" % (name, path))
    with open(path, "wb") as f:
        f.write(text.encode("latin-1"))


class Case:
    def __init__(self, tolvern, image, work, name, globals_, explore=False):
        self.work = work
        self.name = name
        self.explore = explore
        root = os.path.join(work, "root")
        shutil.copytree(image, root, symlinks=True)
        set_globals(os.path.join(root, "Storage Card", "VOC", "TL.INI"), globals_)
        self.prog = monkey.Program(tolvern, root, work, 0)
        self.lines = []        # every trace line of the case
        self.items = {}        # the running menu's items: text -> rectangle, of the last drawing
        self.entry_keys = {}   # the text entry's keys: text -> point
        self.page = 0          # the page shown
        self.shown = set()     # tables shot already
        self.faults = []

    def send(self, line):
        self.prog.send(line)
        new = self.prog.check_trace()
        for ln in new:
            if ln.startswith("menu drawall"):
                self.items = {}
            m = MENU_DRAW.match(ln)
            if m:
                x, y, w, h = (int(m.group(i)) for i in (3, 4, 5, 6))
                self.items[unescape(m.group(7))] = (x, y, w, h)
            m = PAGE_GO.match(ln)
            if m:
                self.page = int(m.group(1))
            m = KEYBOARD_KEY.match(ln)
            if m:
                self.entry_keys[unescape(m.group(3))] = (int(m.group(1)) + 30, int(m.group(2)) + 30)
            if self.explore and re.match(r"^(menu (open|run|draw)|popup|tools|entry|dispatch|msgbox|page go)", ln):
                print("   ", ln[:160])
        self.lines += new
        return new

    def act(self, line):
        self.send(line)
        if not line.startswith(("idle", "screenshot")):
            self.send(IDLE)

    def item(self, text, up=False):
        for label, (x, y, w, h) in self.items.items():
            if label.startswith(text):
                self.act("tap %d %d" % (x + (w * 3 // 4 if up else w // 2), y + h // 2))
                return
        raise Failure("no menu item %r among %s" % (text, sorted(self.items)))

    def step(self, step):
        word, _, rest = step.partition(" ")
        if word in ("tools", "simple"):
            if self.page != 3:
                self.act("key F9")
                self.act("key F9")
            if word == "simple":
                self.act("tap %d %d" % key_point(*toolbox_place("SIMPLE-TOOLBOX", "T")))
            if rest:
                self.act("tap %d %d" % key_point(*toolbox_place(rest, "S" if word == "simple" else "T")))
        elif word == "item":
            up = rest.endswith(" up")
            self.item(rest[:-3] if up else rest, up)
        elif word == "place":
            self.act("tap %d %d" % key_point(*map(int, rest.split())))
        elif word == "entry":
            if rest not in self.entry_keys:
                raise Failure("no entry key %r among %s" % (rest, sorted(self.entry_keys)))
            self.act("tap %d %d" % self.entry_keys[rest])
        elif word == "tool":
            for _ in range(8):
                for label in self.items:
                    if label.replace("\n", "-") == rest:
                        self.item(label)
                        return
                self.item("More\nItems")
            raise Failure("no tool %s in the picker" % rest)
        elif word == "expect":
            file, name = rest.split()
            runs = [ln for ln in self.lines if MENU_RUN.match(ln)]
            if "menu run %s %s" % (file, name) not in runs:
                raise Failure("%s %s did not run; the tables run: %s" % (file, name, [r[9:] for r in runs]))
            if rest not in self.shown:
                self.shown.add(rest)
                shot = os.path.join(self.work, "%s.png" % name)
                self.send("screenshot " + shot)
                with self.prog.cond:
                    drawn = list(self.prog.trace)
                for fault in readable.check(shot, drawn):
                    self.faults.append("%s %s: %s" % (file, name, fault))
        else:
            self.act(step)

    def run(self, steps):
        try:
            self.act(IDLE)
            for step in steps:
                if self.explore:
                    print("--", step)
                self.step(step)
        finally:
            try:
                self.prog.quit()
            except monkey.Failure:
                self.prog.kill()


def main():
    explore = os.environ.get("FORMS_EXPLORE") == "1"
    tolvern, image, work = sys.argv[1:4]
    wanted = sys.argv[4:]
    os.environ["TOLVERN_TRACE_TEXT"] = "1"
    def run_case(n, name, globals_, steps):
        case_work = os.path.join(work, "case%d" % n)
        os.makedirs(case_work)
        try:
            case = Case(tolvern, image, case_work, name, globals_, explore)
        except Failure as e:
            return ["%s: %s" % (name, e)]
        out = []
        try:
            case.run(steps)
        except (Failure, monkey.Failure) as e:
            out.append("%s: %s" % (name, e))
        out += ["%s: unreadable: %s" % (name, f) for f in case.faults]
        return out + ["%s: %s" % (name, ln) for ln in case.lines if ln.startswith("assert ")]

    # Two cases at a time: each waits on its program most of the time.
    chosen = [(n, case) for n, case in enumerate(CASES) if not wanted or case[0] in wanted]
    with concurrent.futures.ThreadPoolExecutor(max_workers=1 if explore else 2) as pool:
        results = list(pool.map(lambda c: run_case(c[0], *c[1]), chosen))
    failed = [f for r in results for f in r]
    for f in failed:
        print("FAIL: " + f, file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
