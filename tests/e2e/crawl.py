#!/usr/bin/env python3
"""The crawler: every screen a person reaches from the start screen by taps and keys alone.

Starts the program on a fresh device of the default image with its commands streamed from
standard input ("--script -"), and explores breadth first. On each screen it collects what it
can press: the items of the running menu (the "menu draw" trace lines give their rectangles),
the keys of the key grid, the host keys (F1 to F3 the user keys, F9 the soft key pad and F9
again the toolbox) and the key context menu (a right click on a key). It presses each, notes
the screen reached (the "menu run FILE NAME" line names a registered menu table; other screens
by their own trace lines), then backs out (the menu's Cancel, Escape) and checks that it is
back where it was; when it is not, it goes home, or starts the program again, and replays the
path to the screen.

Backing out must bring back the screen as it was: the screen backed out to is shot (a raw
screenshot, NAME.ppm) and compared with the shot taken before the press, pixel for pixel; only
the items of its menu whose captions changed on the way (a value set) and the clock may differ.

It fails when a menu table that the screen audit registers ("audit menus" traces "menu audit
table FILE NAME") is never reached, unless crawl.unreached names it with the reason; on an
"assert" trace line; on a "deadend" trace line (the program at rest on a screen where nothing
takes input); on the program ending (a signal, a non-zero status) or not coming to rest after a
press ("LANGUAGE crash: SCREEN > PRESS"); on a screen that neither its way back (Cancel, No, OK,
Go to Home) nor Escape leaves ("LANGUAGE no way out: SCREEN"); on a screen not as it was after
backing out to it ("LANGUAGE backout: SCREEN > PRESS", the pictures kept as backoutN-*.ppm); on
a text not shown readable (readable.py: the program traces the texts it draws; a contrast under
3:1, a text run into another: "LANGUAGE readable: FAULT"); and on a fault of the screen audit's
checks (menu_audit.py) on a screen it drew. Faults not mended yet are listed in crawl.known
("ENTRY  # REASON", menu_audit.known for the screen audit's); an entry of the run's language
that matches nothing in the run fails it too (the fault is mended: the entry goes). It prints
the number of screens and menu tables reached. With --shots DIR the screenshots of new screens
are kept there as PNG files, with the trace lines that drew each beside it (NAME.png,
NAME.trace).

--selftest runs short crawls with faults planted in the crawler (never in the program): it ends
the program with a signal at the third press, or takes the picture of the first screen opened
for the screen backed out to, with a crawl.known entry that nothing matches; each must fail.

Usage: crawl.py [--language N] [--shots DIR] [--unreached FILE] [--known FILE] [--budget S] [--selftest]
       TOLVERN IMAGE WORK
"""
import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import time
from collections import deque

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "monkey"))
import menu_audit  # noqa: E402  the screen audit's checks of "menu draw" lines
import readable  # noqa: E402  the readability of the texts in a screenshot
import monkey  # noqa: E402  the streaming driver (Program)

IDLE = "idle 20000"
LANGUAGES = {0: "English", 1: "German"}
MENU_OPEN = re.compile(r'^menu open (-?\d+) "(.*)" items (\d+)$')
MENU_RUN = re.compile(r"^menu run (\S+) (\S+)$")
MENU_DRAW = re.compile(r'^menu draw (\d+) 0x([0-9A-F]{2}) (-?\d+) (-?\d+) (\d+)x(\d+) face .*? "((?:[^"\\]|\\.)*)" '
                       r'"((?:[^"\\]|\\.)*)"$')
SEQKEY = re.compile(r"^seqkeys key ([0-9A-F]{2}) ")
PAGE_GO = re.compile(r"^page go (\d+) ")
MTI_LOAD = re.compile(r'^mti load ".*\\([^\\"]+)" ')
POPUP_ITEM = re.compile(r"^popup item 0x([0-9A-F]{4}) ")
TEXT = re.compile(r'^text (-?\d+) (-?\d+) (-?\d+) (-?\d+) .* "((?:[^"\\]|\\.)*)"$')
KEYBOARD_KEY = re.compile(r'^keyboard key (\d+) (\d+) "((?:[^"\\]|\\.)*)" ')
# The first words of the trace lines the tracker reads.
FEED_HEADS = {"menu", "entry", "keyboard", "text", "page", "seqkeys", "mti", "softkeys", "popup"}
# The message boxes' button menus (menu_box.cpp).
BOX_MENUS = {1047, 1048, 1049, 1081}
# Screens that are not menu tables, by the trace line each writes when it shows.
SCREEN_LINES = [
    ("help viewer", re.compile(r"^help (open|page|contents) ")),
    ("calculator", re.compile(r"^calc show ")),
    ("mp3 screen", re.compile(r"^mp3 screen$")),
    ("mp3 editor", re.compile(r"^mp3 editor")),
    ("review screen", re.compile(r"^review \d+ \d+ ")),
    ("mask screen", re.compile(r"^mask screen open ")),
    ("on-screen keyboard", re.compile(r"^keyboard key ")),
    ("file browser", re.compile(r"^browser list ")),
    ("chooser", re.compile(r"^chooser first ")),
    ("diagnostics", re.compile(r"^diag menu$")),
    ("key context menu", re.compile(r"^popup item ")),
    ("soft key pad", re.compile(r"^softkeys open$")),
    ("activity editor", re.compile(r"^activity editor \d+ frame ")),
    ("activity manager", re.compile(r"^activity manager -?\d+$")),
    ("scan pattern editor", re.compile(r"^scan pattern new ")),
    ("ravu search", re.compile(r"^ravu search ")),
    ("message box", re.compile(r"^msgbox ")),
]
# Presses that ask a question every answer of which acts, so that the screen backed out to
# shows the change (screen, item as a known fault names it): Add New of the activity editor
# asks whether the new row copies the current one, and "No" adds an empty row.
ACTS_ON_EVERY_ANSWER = {
    ("activity_edit.cpp kEditMenu9", "item Add New"),
    ("activity_edit.cpp kEditMenu9", "item Neue Zeile"),
}
# Registered openers whose table is made when it opens (the audit registers no items for them):
# the trace line that shows them.
OPENER_LINES = {
    # A list with no file is not shown: a box says there are none.
    ("filebrws.cpp", "Browser.tab"): re.compile(r"^browser list .* entries [1-9]"),
    ("keyclip_menu.cpp", "context menu"): re.compile(r"^popup item "),
}

# Items never pressed, by caption (English and German, lower case): what powers the device off,
# ends the program, erases or overwrites what the crawl stands on, or changes the device under
# it (its settings loaded from a slot, its system updated, the access method from touch).
DENY = re.compile(
    r"power|ausschalt|\berase|alle löschen|vokabular löschen|format|factory|werkseinstell|\bquit\b|\bexit\b|beenden|"
    r"restart|neu starten|neu beginnen|update|aktualisier|use #|nr\. \d+ verwenden|load one|einen benutzerbereich laden|restore|wiederherstell|"
    r"reset|zurücksetz|shut|calibrat|kalibrier|edit mode|bearbeitungsmodus|"
    # Reviews of the whole dictionary read aloud or typed into the computer go on for minutes.
    r"and speak|und vorlesen|to computer|an den computer|"
    r"^shift$|^ctrl$|^strg$|caps|feststell|umschalt")
# Value items the crawl leaves alone: the language of the screens.
LANGUAGE_ITEM = re.compile(r"language|sprache")
# Items that end the menu they are on: the way back, not a way on.
CLOSE = re.compile(r"^(cancel|ok|done|abbrechen|fertig|yes|no|ja|nein|close|schließen|back|zurück)$")
# The toolbox keys never pressed, by function (data/vocab/toolbox.tsv): POWER-OFF ends the run,
# EDIT-MODE and SIMPLE-TOOLBOX change what every later press does.
TOOLBOX_DENY = {"POWER-OFF", "EDIT-MODE", "SIMPLE-TOOLBOX", "FULL-TOOLBOX"}
# The status strip's clock: its minute may turn while a screen is open.
CLOCK_FIELD = (537, 74, 672, 91)
# The message window: the text entry shows there what was typed into it.
MESSAGE_WINDOW = (0, 0, 799, 72)
# Trace lines of a screen opening over the one shown (the progress panel that shows while a key
# speaks is none: what the key said stays in the message window).
OPENING = ("menu open ", "msgbox ", "entry prompt ")
# The key grid of a page: 5 rows of 9 keys.
ROWS, COLS = 5, 9


def key_point(row, col):
    return 88 * col + 49, 91 * row + 191


def caption_text(raw):
    """A caption on one line; a word broken over two lines ("Abbre-", "chen") made whole."""
    return re.sub(r"-\n(?=[a-zäöü])", "", menu_audit.unescape(raw)).replace("\n", " ").strip()


class Frame:
    """A running menu: its id (the registered table's "FILE NAME", or "menu NUMBER"), its items."""

    def __init__(self, number, title, kind=None):
        self.number = number
        self.title = title
        self.id = kind or ("message box" if number in BOX_MENUS else "menu %d" % number)
        self.registered = None
        self.items = {}
        self.names = {}     # item -> its name: the first line of its caption, without its value
        self.cells = set()  # the items of two cells and a value (four lines: name, low, high, value)
        self.drawn = {}     # item -> the texts drawn on it since the menu drew it

    def back_item(self):
        """The item that leaves the menu: Cancel (or No), else the only OK, else Go to Home (the
        dial pad's way out)."""
        best, home = None, None
        for i, (x, y, w, h, caption) in sorted(self.items.items()):
            c = caption.lower()
            if c in ("cancel", "abbrechen", "no", "nein"):
                return (x, y, w, h)
            if c in ("ok", "close", "schließen", "done", "fertig") and best is None:
                best = (x, y, w, h)
            if c in ("go to home", "zur startseite") and home is None:
                home = (x, y, w, h)
        return best or home


class Tracker:
    """What the trace says the program shows: the menus running, the page, the pad, a pop-up."""

    def __init__(self):
        self.stack = []
        self.page = -1          # -1: the start screen (the icon keyboard)
        self.toolbox = ""
        self.pad = False
        self.popup = []
        self.grid = []          # the icon keyboard's keys drawn last: (row, column)

    def feed(self, lines):
        for ln in lines:
            # Most trace lines say nothing of what is shown: they are passed over by their first word.
            if ln.partition(" ")[0] not in FEED_HEADS:
                continue
            m = MENU_OPEN.match(ln)
            if m:
                self.stack.append(Frame(int(m.group(1)), m.group(2)))
                continue
            m = MENU_RUN.match(ln)
            if m and self.stack:
                self.stack[-1].id = "%s %s" % (m.group(1), m.group(2))
                self.stack[-1].registered = (m.group(1), m.group(2))
                continue
            if ln.startswith("menu close ") or ln.startswith("menu progress close "):
                if self.stack:
                    self.stack.pop()
                continue
            # The progress panel (its Cancel key runs as a menu of its own) and the text entry
            # (the spelling page with a prompt, until OK or Cancel) are screens over the rest.
            if ln.startswith("menu progress open "):
                self.stack.append(Frame(-1, "", "progress panel"))
                continue
            if ln.startswith("entry prompt "):
                self.stack.append(Frame(-2, "", "text entry"))
                continue
            if ln in ("entry ok", "entry cancel"):
                if self.stack:
                    self.stack.pop()
                continue
            m = KEYBOARD_KEY.match(ln)
            if m and self.stack and self.stack[-1].number == -2:
                x, y = int(m.group(1)), int(m.group(2))
                self.stack[-1].items[len(self.stack[-1].items)] = (x, y, 72, 65, caption_text(m.group(3)))
                continue
            if ln.startswith("menu drawall ") and self.stack:
                self.stack[-1].items = {}
                self.stack[-1].names = {}
                self.stack[-1].cells = set()
                self.stack[-1].drawn = {}
                continue
            m = MENU_DRAW.match(ln)
            if m and self.stack:
                i, x, y, w, h = (int(m.group(k)) for k in (1, 3, 4, 5, 6))
                self.stack[-1].items[i] = (x, y, w, h, caption_text(m.group(7)))
                self.stack[-1].drawn.pop(i, None)
                lines = menu_audit.unescape(m.group(7)).split("\n")
                self.stack[-1].names[i] = lines[0].split("   ")[0].strip()
                if len(lines) == 4:
                    self.stack[-1].cells.add(i)
                else:
                    self.stack[-1].cells.discard(i)
                continue
            m = TEXT.match(ln) if self.stack else None
            if m:
                # A text an option draws on an item (a count, "Change Position" after a move)
                # is part of its caption until the item is drawn again.
                x0, y0, x1, y1 = (int(m.group(k)) for k in range(1, 5))
                top = self.stack[-1]
                for i, (x, y, w, h, _caption) in top.items.items():
                    if x <= x0 and y <= y0 and x1 < x + w and y1 < y + h:
                        top.drawn[i] = top.drawn.get(i, ()) + (m.group(5),)
                        break
                continue
            m = PAGE_GO.match(ln)
            if m:
                self.page = int(m.group(1))
                continue
            if ln.startswith("seqkeys drawn"):
                self.page = -1
                continue
            m = SEQKEY.match(ln)
            if m:
                code = int(m.group(1), 16)
                if (code >> 4, code & 15) not in self.grid:
                    self.grid.append((code >> 4, code & 15))
                continue
            m = MTI_LOAD.match(ln)
            if m:
                self.toolbox = m.group(1)
                continue
            if ln == "softkeys open":
                self.pad = True
                continue
            if ln.startswith("softkeys ") and ln != "softkeys open":
                self.pad = False
                continue
            m = POPUP_ITEM.match(ln)
            if m:
                self.popup.append(int(m.group(1), 16))
                continue
            if ln.startswith("popup choose"):
                self.popup = []

    def base(self):
        if self.page == 3:
            return "toolbox " + self.toolbox
        return "start screen" if self.page < 0 else "page %d" % self.page

    def top(self):
        """The id of the screen on top."""
        if self.popup:
            return "key context menu"
        if self.stack:
            return self.stack[-1].id
        if self.pad:
            return "soft key pad"
        return self.base()

    def state(self):
        """Where the program is, whole: what backing out must come back to."""
        return (self.base(), self.pad, bool(self.popup)) + tuple(f.id for f in self.stack)

    def screen(self):
        """The screen as the crawl explores it once: the one on top with the items it offers by
        name, and the screen that opened it, whatever lies further below (the scan pattern editor
        is the same under each access method's menu, but a chooser of user areas leads on to
        what the menu that asked for it does). A text entry is told apart by all that asked for
        it: what its OK leads to depends on that."""
        if self.stack and self.stack[-1].number == -2:
            return self.key()
        names = ()
        if self.stack:
            names = tuple(sorted(set(self.stack[-1].names.values())))
        opener = self.stack[-2].id if len(self.stack) > 1 else self.base()
        return (self.top(), opener, names)

    def key(self):
        """The screen as the crawl explores it: where the program is, and the items the menu on
        top offers by name (their values left out), so that a menu reached from another menu, or
        showing other items (More Items, an option turned on), is explored again."""
        names = ()
        if self.stack:
            names = tuple(sorted(set(self.stack[-1].names.values())))
        return self.state() + (names,)


class Crawl:
    def __init__(self, args, template, work):
        self.args = args
        self.template = template
        self.work = work
        self.prog = None
        self.tracker = None
        self.runs = 0
        self.trace_files = []
        self.screens = {}           # screen id -> the path that first reached it
        self.tables = set()         # (file, name) of registered tables run
        self.openers = set()        # (file, name) of the tables made at opening seen
        self.asserts = []
        self.deadends = []          # (screen, line): a screen at rest where nothing takes input
        self.failed_actions = []    # (screen, action, why): an action that ended or hung the program
        self.shots = 0
        self.unreadable = []        # (screen, fault): a text the screenshot does not show readable
        self.start_state = None
        self.entry_keys = set()     # the text entry's key sets pressed through
        self.crashes = []           # (screen, action, path, why): the program ended or hung
        self.stuck = []             # (screen, path): neither its Cancel nor Escape leaves it
        self.backouts = []          # (key, detail): a screen not as it was after backing out to it
        self.ref = None             # the screen now: (png path, png bytes, items of the menu on top)
        self.snaps = 0
        self.presses = 0
        # A fault planted by the self-test (--selftest), never by the program: "crash" ends the
        # program with a signal at the third press; "stale" keeps the screen of the first screen
        # opened as the screen backed out to.
        self.plant = getattr(args, "plant", None)

    # ---- the program

    def start(self):
        if self.prog:
            self.log("  restart from %s" % (self.tracker.state(),))
            self.stop()
        self.runs += 1
        root = os.path.join(self.work, "root")
        shutil.rmtree(root, ignore_errors=True)
        shutil.copytree(self.template, root, symlinks=True)
        run_dir = os.path.join(self.work, "run%d" % self.runs)
        os.makedirs(run_dir, exist_ok=True)
        self.trace_files.append(os.path.join(run_dir, "trace.txt"))
        self.prog = monkey.Program(self.args.tolvern, root, run_dir, 0)
        self.tracker = Tracker()
        self.texts = {}
        self.send(IDLE)
        if self.start_state is None:
            self.start_state = self.tracker.state()

    def stop(self):
        try:
            self.prog.quit()
        except monkey.Failure as e:
            self.failed_actions.append(("quit", "", str(e)))
            self.prog.kill()
        self.prog = None

    def send(self, line):
        self.prog.send(line)
        with self.prog.cond:
            new = self.prog.trace[self.prog.seen:]
            self.prog.seen = len(self.prog.trace)
        self.tracker.feed(new)
        self.note(new)
        for ln in new:
            if ln.startswith("text "):
                # The texts drawn in this run, each line once at its latest drawing: all that
                # the readability check of a screenshot needs of the trace.
                self.texts.pop(ln, None)
                self.texts[ln] = None
        return new

    def note(self, lines):
        for ln in lines:
            if ln.startswith("assert "):
                self.asserts.append(ln)
            if ln.startswith("deadend "):
                # The program came to rest where nothing takes input: no way on or back.
                self.deadends.append((self.tracker.top(), ln))
            m = MENU_RUN.match(ln)
            if m:
                self.tables.add((m.group(1), m.group(2)))
            for key, rx in OPENER_LINES.items():
                if rx.match(ln):
                    self.openers.add(key)

    def do(self, action):
        """Sends an action's lines, each followed by the wait until the program rests."""
        lines = []
        for ln in action:
            lines += self.send(ln)
            if not ln.startswith(("answer", "popup", "screenshot", "idle")):
                lines += self.send(IDLE)
        return lines

    # ---- screens

    def screen_ids(self, lines):
        """The ids of the screens the lines show: the one on top and those drawn on the way."""
        ids = []
        for name, rx in SCREEN_LINES:
            if any(rx.match(ln) for ln in lines):
                ids.append(name)
        for ln in lines:
            m = MENU_RUN.match(ln)
            if m:
                ids.append("%s %s" % (m.group(1), m.group(2)))
        return ids

    def record(self, path, lines):
        top = self.tracker.top()
        new = []
        for sid in [top] + self.screen_ids(lines):
            if sid not in self.screens:
                self.screens[sid] = list(path)
                new.append(sid)
        if new:
            # Every new screen is looked at in pixels: each text still on it must be readable.
            self.shots += 1
            name = "%03d-%s" % (self.shots, re.sub(r"[^A-Za-z0-9_.-]+", "_", new[0])[:60])
            shot = os.path.join(self.args.shots or os.path.join(self.work, "shots"), name)
            # Kept for a person to look at: PNG; else the raw form, quicker to write and read.
            picture = shot + (".png" if self.args.shots else ".ppm")
            self.send("screenshot " + picture)
            for fault in readable.check(picture, list(self.texts)):
                self.unreadable.append((new[0], str(fault)))
            if self.args.shots:
                with open(shot + ".trace", "w", encoding="utf-8") as f:
                    f.write("\n".join(lines) + "\n")
            else:
                os.remove(picture)
        return new

    def actions(self):
        """What can be pressed on the screen shown now: (label, lines) pairs."""
        t = self.tracker
        out = []
        if t.popup:
            # The key context menu: its first item (Setup); Cut, Paste and Undo change keys.
            return [("popup setup", ["key Escape", "popup 0x%04X" % t.popup[0], "rtap %d %d" % key_point(1, 0)])]
        if t.stack:
            frame = t.stack[-1]
            if frame.number in BOX_MENUS or frame.number == -1:
                return []
            if frame.number == -2:
                # The text entry: a name typed and OK go on to what asked for it. Its own keys
                # are the same wherever it is asked for: they are pressed the first time only.
                out.append(("type a name", ["type Crawl", "key Return"]))
                out.append(("OK with nothing typed", ["key Return"]))
                keys = tuple(sorted(c for (_x, _y, _w, _h, c) in frame.items.values()))
                if keys in self.entry_keys:
                    return out
                self.entry_keys.add(keys)
            for i, (x, y, w, h, caption) in sorted(frame.items.items()):
                c = caption.lower()
                if w <= 0 or h <= 0 or not c or DENY.search(c) or CLOSE.match(c):
                    continue
                # Not the language, either way: the screens would change language under the
                # crawl (and out of its deny list's reach).
                if i in frame.cells and LANGUAGE_ITEM.search(c):
                    continue
                px, py = x + min(w // 2, 43), y + h // 2
                # Named without its value, which changes as the crawl goes.
                name = frame.names.get(i) or caption
                if 0 <= px < 800 and 0 <= py < 600:
                    out.append(("item %d %s" % (i, name), ["tap %d %d" % (px, py)]))
                # A value item of two cells (its name, the down or off cell, the up or on cell,
                # the value): the tap above steps it down; its last cell steps it up.
                if i in frame.cells and w > 2 * 88 and 0 <= x + w - 43 < 800 and 0 <= py < 600:
                    out.append(("item %d up %s" % (i, name), ["tap %d %d" % (x + w - 43, py)]))
            return out
        if t.pad:
            return [("F9", ["key F9"])]
        if t.page == 3:
            for r, c, fn in toolbox_keys(t.toolbox):
                if fn == "HELP":
                    # HELP asks for the key to explain: the toolbox's first key.
                    out.append(("toolbox HELP", ["tap %d %d" % key_point(r, c), "tap %d %d" % key_point(0, 0)]))
                elif fn not in TOOLBOX_DENY:
                    out.append(("toolbox %s" % fn, ["tap %d %d" % key_point(r, c)]))
            return out
        cells = t.grid if t.page < 0 else [(r, c) for r in range(ROWS) for c in range(COLS)]
        for r, c in cells:
            out.append(("key %d,%d" % (r, c), ["tap %d %d" % key_point(r, c)]))
        if t.page < 0:
            out += [("F1", ["key F1"]), ("F2", ["key F2"]), ("F3", ["key F3"]), ("F9", ["key F9"]),
                    ("context menu", ["rtap %d %d" % key_point(1, 0)])]
        if self.plant:
            # The self-test backs out of a screen soon: the key context menu first.
            out.reverse()
        return out

    # ---- moving about

    def back_to(self, state):
        """Backs out (Cancel, Escape) until the program shows STATE; true when it does, None when
        the screen on top stays put under both its way back and Escape (no way out)."""
        depth = len(state) - 3
        escape_next = False
        for _ in range(12):
            t = self.tracker
            before = t.key()
            if t.state() == state:
                return True
            if t.popup:
                self.do(["key Escape"])
            elif len(t.stack) > depth or (t.stack and tuple(f.id for f in t.stack) != state[3:]):
                item = t.stack[-1].back_item()
                if item and not escape_next:
                    x, y, w, h = item
                    self.do(["tap %d %d" % (x + min(w // 2, 43), y + h // 2)])
                else:
                    self.do(["key Escape"])
                    if self.tracker.key() == before and (escape_next or not item):
                        return None
                # A way back that leaves the screen as it was: Escape next.
                escape_next = self.tracker.key() == before
                continue
            elif t.pad:
                self.do(["key Escape"])
            else:
                return False
            if self.tracker.key() == before:
                return None
        return self.tracker.state() == state

    def go_home(self):
        self.back_to(self.start_state[:3])
        # On a page, the soft key pad's F9 twice opens the toolbox; on the toolbox it goes back
        # to the page before: the toolbox's GOTO-HOME key then goes to the start screen.
        for _ in range(3):
            if self.tracker.state() == self.start_state or self.tracker.stack or self.tracker.popup:
                break
            if self.tracker.page == 3:
                for r, c, fn in toolbox_keys(self.tracker.toolbox):
                    if fn == "GOTO-HOME":
                        self.do(["tap %d %d" % key_point(r, c)])
            else:
                self.do(["key F9", "key F9"])
        if self.tracker.state() != self.start_state:
            self.start()

    def at(self, state, key):
        """Whether the program shows STATE, and, when KEY is given, with the items KEY names (a
        menu paged on by More Items runs the same table with other items in other places)."""
        return self.tracker.state() == state and (key is None or self.tracker.key() == key)

    def reach(self, path, state, key=None):
        """Brings the program to the screen PATH leads to; true when it shows STATE (and the items
        of KEY, when given and when a replay shows them)."""
        for attempt in range(2):
            if attempt:
                self.start()
            else:
                if self.at(state, key):
                    return True
                self.go_home()
            try:
                for _label, action in path:
                    self.do(action)
            except monkey.Failure:
                self.start()
                continue
            if self.at(state, key):
                return True
        return self.tracker.state() == state

    # ---- the crawl

    def log(self, text):
        with open(os.path.join(self.work, "crawl.log"), "a", encoding="utf-8") as f:
            f.write(text + "\n")

    def snap(self):
        """The screen now, as the reference of what backing out must come back to."""
        self.snaps += 1
        path = os.path.join(self.work, "snap%d.ppm" % (self.snaps % 3))
        self.send("screenshot " + path)
        with open(path, "rb") as f:
            data = f.read()
        # Each item with the texts drawn on it since: what it shows.
        top = self.tracker.stack[-1] if self.tracker.stack else None
        items = {i: it + (top.drawn.get(i, ()),) for i, it in top.items.items()} if top else {}
        return path, data, items

    def compare(self, before, after, top, path, label):
        """A fault when the screen backed out to is not as it was before the screen on it opened:
        only the items whose captions changed (a value set on the way) may look otherwise."""
        if before[1] == after[1] or (top, stable(label)) in ACTS_ON_EVERY_ANSWER:
            return
        allowed = [CLOCK_FIELD]
        if label == "type a name":
            # The name typed stays in the entry's line when what asked for it is left.
            allowed.append(MESSAGE_WINDOW)
        for i in set(before[2]) | set(after[2]):
            was, now = before[2].get(i), after[2].get(i)
            if was != now:
                for it in (was, now):
                    if it:
                        x, y, w, h = it[:4]
                        allowed.append((x, y, x + w - 1, y + h - 1))
        count, box = differ(before[0], after[0], allowed)
        if count:
            # The two pictures stay for a person to look at.
            keep = os.path.join(self.args.shots or os.path.join(self.work, "shots"), "backout%d" % len(self.backouts))
            shutil.copy(before[0], keep + "-before.ppm")
            shutil.copy(after[0], keep + "-after.ppm")
            self.log("  not as it was after backing out: %d pixels in %s (%s-*.ppm)" % (count, box, keep))
            self.backouts.append(("%s backout: %s > %s" % (LANGUAGES[self.args.language], top, stable(label)),
                                  "%d pixels differ within %d,%d-%d,%d after backing out (%s)" %
                                  ((count,) + box + (" / ".join(a for a, _l in path + [(label, None)]),))))

    def planted(self):
        """Whether the self-test's planted fault has been found (the run ends there)."""
        return bool(self.plant and (self.crashes or self.backouts))

    def crashed(self, top, label, path, e):
        why = str(e).splitlines()[0]
        self.crashes.append((top, label, " / ".join(a for a, _l in path), why))
        self.log("  crash: %s" % why)
        self.ref = None
        self.start()

    def run(self, budget):
        deadline = time.monotonic() + budget
        self.start()
        queue = deque([([], self.tracker.state(), self.tracker.top(), self.tracker.key())])
        queued = {self.tracker.screen()}
        self.record([], [])
        tried = 0
        while queue and time.monotonic() < deadline and not self.planted():
            path, state, top, key = queue.popleft()
            try:
                here = self.reach(path, state, key)
            except monkey.Failure as e:
                self.crashed(top, "reaching it", path, e)
                here = False
            if not here:
                self.failed_actions.append((top, " / ".join(a for a, _l in path), "not reached again"))
                continue
            self.ref = None
            self.log("screen %s: %s" % (top, " / ".join(a for a, _l in path)))
            for label, action in self.actions():
                if time.monotonic() >= deadline or self.planted():
                    break
                tried += 1
                try:
                    if self.ref is None:
                        self.ref = self.snap()
                    if self.plant == "crash" and tried == 3:
                        os.kill(self.prog.proc.pid, signal.SIGSEGV)
                    lines = self.do(action)
                except monkey.Failure as e:
                    self.crashed(top, label, path, e)
                    if not self.reach(path, state, key):
                        break
                    continue
                self.record(path + [(label, action)], lines)
                now = self.tracker.top()
                self.log("  %s -> %s" % (label, now))
                # What the press opened, to back out of: a screen over this one, or one that
                # showed and went (a message box answered, a list that was empty). A screen
                # that drew itself anew (the help viewer's next page) opened nothing.
                opened = self.tracker.state() != state or any(ln.startswith(OPENING) for ln in lines)
                planted = None
                if opened and self.plant == "stale" and not self.backouts:
                    planted = self.snap()
                if self.tracker.screen() not in queued:
                    queued.add(self.tracker.screen())
                    queue.append((path + [(label, action)], self.tracker.state(), now, self.tracker.key()))
                try:
                    # Backing out must come back to the items of this screen, not only to its
                    # table: More Items leaves the same table running with other items.
                    back = self.back_to(state)
                    if back is None:
                        self.stuck.append((self.tracker.top(), " / ".join(a for a, _l in path + [(label, action)])))
                        self.log("  no way out of %s" % self.tracker.top())
                    if back and self.at(state, key):
                        after = self.snap()
                        if opened:
                            self.compare(self.ref, planted or after, top, path, label)
                        self.ref = after
                    else:
                        self.ref = None
                        back = self.reach(path, state, key)
                except monkey.Failure as e:
                    self.crashed(top, "backing out of " + label, path, e)
                    back = self.reach(path, state, key)
                if not back:
                    self.log("  lost: %s" % (self.tracker.state(),))
                    break
        self.stop()
        return tried, not queue


def stable(label):
    """An action's label without the item's number: what a known fault names."""
    return re.sub(r"^item \d+ ", "item ", label)


class Raw:
    """A screenshot written as a binary PPM file: its size and its RGB bytes row by row."""

    def __init__(self, path):
        with open(path, "rb") as f:
            data = f.read()
        m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
        if not m:
            raise ValueError("%s: not a binary PPM picture" % path)
        self.width, self.height = int(m.group(1)), int(m.group(2))
        self.pixels = data[m.end():]


def differ(before, after, allowed):
    """The pixels of two screenshots (PPM files) that differ outside the ALLOWED boxes (x0, y0,
    x1, y1 edges inclusive): their count and the box around them."""
    a, b = Raw(before), Raw(after)
    if (a.width, a.height) != (b.width, b.height):
        return a.width * a.height, (0, 0, a.width - 1, a.height - 1)
    count, xs, ys = 0, [], []
    row = 3 * a.width
    for y in range(a.height):
        ra, rb = a.pixels[y * row:(y + 1) * row], b.pixels[y * row:(y + 1) * row]
        if ra == rb:
            continue
        spans = [(x0, x1) for x0, y0, x1, y1 in allowed if y0 <= y <= y1]
        for x in range(a.width):
            if ra[3 * x:3 * x + 3] != rb[3 * x:3 * x + 3] and not any(x0 <= x <= x1 for x0, x1 in spans):
                count += 1
                xs.append(x)
                ys.append(y)
    if not count:
        return 0, None
    return count, (min(xs), min(ys), max(xs), max(ys))


def toolbox_keys(mti):
    """The toolbox's keys (row, column, function) in the toolbox file MTI."""
    letter = {"toolbox.mti": "T", "simple.mti": "S", "noseqtoolbox.mti": "N", "noseqsimple.mti": "M"}.get(mti.lower(), "T")
    out = []
    with open(os.path.join(HERE, "..", "..", "data", "vocab", "toolbox.tsv"), encoding="utf-8") as f:
        for ln in f:
            if ln.startswith("#") or not ln.strip():
                continue
            r, c, fn, files = ln.rstrip("\n").split("\t")
            if letter in files:
                out.append((int(r), int(c), fn))
    return out


def registered_tables(tolvern, template, work):
    """(file, name) of every opener the screen audit registers, names without their variant."""
    root = os.path.join(work, "audit-root")
    shutil.copytree(template, root, symlinks=True)
    trace = os.path.join(work, "audit-trace.txt")
    subprocess.run([tolvern, "--root", root, "--script", "-", "--trace", trace], input=b"idle\naudit menus 0\nquit\n",
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True, timeout=300)
    out = set()
    with open(trace, encoding="latin-1") as f:
        for ln in f:
            m = re.match(r"^menu audit table (\S+) (.+)$", ln.rstrip("\n"))
            if m:
                out.add((m.group(1), m.group(2).split("/")[0]))
    shutil.rmtree(root, ignore_errors=True)
    return out


def read_unreached(path):
    """crawl.unreached: "FILE NAME: reason" a line, "#" starts a comment."""
    out = {}
    if path and os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            for ln in f:
                if ln.startswith("#") or not ln.strip():
                    continue
                m = re.match(r"^(\S+) ([^:]+?): *(.+)$", ln.rstrip("\n"))
                if not m:
                    raise SystemExit("crawl.unreached: a line without FILE NAME: REASON: " + ln.strip())
                out[(m.group(1), m.group(2))] = m.group(3)
    return out


def audit_faults(trace_files, language, work):
    """The screen audit's checks on every menu the crawl drew: a copy of the menu lines of the
    traces, each menu labelled with its table's name as the audit labels it."""
    labelled = os.path.join(work, "audit-input.txt")
    with open(labelled, "w", encoding="latin-1") as out:
        out.write("menu audit start language %d tables 0\n" % language)
        for path in trace_files:
            with open(path, encoding="utf-8", errors="replace") as f:
                lines = [ln.rstrip("\n") for ln in f if ln.startswith("menu ")]
            for i, ln in enumerate(lines):
                m = MENU_OPEN.match(ln)
                if m:
                    nxt = MENU_RUN.match(lines[i + 1]) if i + 1 < len(lines) else None
                    name = nxt.group(2) if nxt else ("message box" if int(m.group(1)) in BOX_MENUS else
                                                     "menu %s" % m.group(1))
                    out.write("menu audit table crawl %s\n" % name.replace(" ", "_"))
                if ln.startswith("menu audit") or MENU_RUN.match(ln):
                    continue
                out.write(ln.encode("utf-8", "replace").decode("latin-1", "replace") + "\n")
    _count, faults = menu_audit.audit([labelled])
    return faults


def read_known(path):
    """crawl.known: "ENTRY  # REASON" a line, ENTRY a fault as the crawl prints it, starting with
    the language it is found in; "#" at the start of a line a comment."""
    out = {}
    if path and os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            for ln in f:
                ln = ln.rstrip("\n")
                if ln.startswith("#") or not ln.strip():
                    continue
                entry, sep, reason = ln.partition("  # ")
                if not sep or not reason.strip() or entry.split(" ")[0] not in LANGUAGES.values():
                    raise SystemExit("%s: not LANGUAGE FAULT  # REASON: %s" % (path, ln))
                out[entry.strip()] = reason.strip()
    return out


def verdict(language, faults, known, also_known=()):
    """The problems of one language's run. FAULTS: (entry, detail) pairs, the entry as crawl.known
    names it; a fault whose entry crawl.known (KNOWN) or the screen audit's list (ALSO_KNOWN) holds
    is no problem. An entry of KNOWN for this language that no fault matched is stale: the fault
    it names is mended, and the entry goes."""
    problems, used = [], set()
    for entry, detail in faults:
        if entry in known:
            used.add(entry)
        elif entry not in also_known:
            problems.append(entry + (" -- " + detail if detail else ""))
    for entry in sorted(known):
        if entry.startswith(language + " ") and entry not in used:
            problems.append("stale in crawl.known (nothing in the run matches it; take it out): " + entry)
    return problems


def prepare(args):
    """The device: the default image started once (which writes the settings of user area 1),
    then set to the screen language."""
    template = os.path.join(args.work, "template")
    shutil.rmtree(template, ignore_errors=True)
    shutil.copytree(args.image, template, symlinks=True)
    subprocess.run([args.tolvern, "--root", template, "--script", "-"], input=b"idle\nquit\n",
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True, timeout=120)
    settings = os.path.join(template, "Storage Card", "VOC", "SETTINGS.1")
    data = open(settings, "rb").read()
    data, n = re.subn(rb"^Language=\d+\r$", b"Language=%d\r" % args.language, data, count=1, flags=re.M)
    if n != 1:
        raise SystemExit("crawl: no Language line in " + settings)
    open(settings, "wb").write(data)
    # The red report panel stays away: a failed check is traced ("assert ...") and the crawl
    # reports it, and no panel waits over the screen.
    open(os.path.join(template, "Storage Card", "VOC", "REPORTING.OFF"), "wb").close()
    return template


def run_faults(crawl, language):
    """The faults of a crawl that crawl.known may name: (entry, detail) pairs."""
    out = []
    for screen, action, path, why in crawl.crashes:
        out.append(("%s crash: %s > %s" % (language, screen, stable(action)), "%s (the way there: %s)" % (why, path)))
    for screen, path in crawl.stuck:
        out.append(("%s no way out: %s" % (language, screen), "neither its way back nor Escape leaves it (%s)" % path))
    out += crawl.backouts
    for screen, fault in crawl.unreadable:
        out.append(("%s readable: %s" % (language, fault), "on " + screen))
    return out


def selftest(args):
    """Faults planted in the crawl (never in the program) must fail it: the program ended by a
    signal at the third press; a screen backed out to that shows the screen opened over it
    still; an entry of crawl.known that the run does not match."""
    args.language = 0
    template = prepare(args)
    failures = []
    for plant, expect in (("crash", "English crash: start screen > "), ("stale", "English backout: start screen > ")):
        args.plant = plant
        work = os.path.join(args.work, plant)
        os.makedirs(os.path.join(work, "shots"), exist_ok=True)
        crawl = Crawl(args, template, work)
        crawl.run(args.budget)
        known = {"English no way out: nowhere": "planted"}
        problems = verdict("English", run_faults(crawl, "English"), known)
        if not any(p.startswith(expect) for p in problems):
            failures.append("planted %s: no problem \"%s...\" in %s" % (plant, expect, problems))
        if not any(p.startswith("stale in crawl.known") and p.endswith("nowhere") for p in problems):
            failures.append("planted stale entry: not reported in %s" % problems)
        print("planted %s: %s" % (plant, "; ".join(problems)))
    if failures:
        print("FAIL: " + "\nFAIL: ".join(failures))
        return 1
    print("ok: each planted fault fails the crawl")
    return 0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--language", type=int, default=0)
    ap.add_argument("--shots")
    ap.add_argument("--unreached", default=os.path.join(HERE, "crawl.unreached"))
    ap.add_argument("--known", default=os.path.join(HERE, "crawl.known"))
    ap.add_argument("--budget", type=float, default=240, help="seconds of crawling at most")
    ap.add_argument("--selftest", action="store_true", help="a short crawl with planted faults, which must fail")
    ap.add_argument("tolvern")
    ap.add_argument("image")
    ap.add_argument("work")
    args = ap.parse_args()
    language = LANGUAGES[args.language]
    os.makedirs(args.shots or os.path.join(args.work, "shots"), exist_ok=True)
    # The program traces every text it draws, for the readability check of each screen.
    os.environ["TOLVERN_TRACE_TEXT"] = "1"
    if args.selftest:
        return selftest(args)
    began = time.monotonic()
    template = prepare(args)
    registered = registered_tables(args.tolvern, template, args.work)
    unreached_ok = read_unreached(args.unreached)
    known = read_known(args.known)
    audit_known = set()
    with open(os.path.join(HERE, "menu_audit.known"), encoding="utf-8") as f:
        audit_known = {ln.rstrip("\n") for ln in f if ln.strip() and not ln.startswith("#")}

    crawl = Crawl(args, template, args.work)
    tried, finished = crawl.run(args.budget)
    reached = crawl.tables | crawl.openers
    missing = sorted(registered - reached - set(unreached_ok))
    listed_reached = sorted(set(unreached_ok) & reached)
    faults = run_faults(crawl, language)
    # The screen audit's faults name their language themselves.
    faults += [(f, "") for f in audit_faults(crawl.trace_files, args.language, args.work)]

    problems = []
    for file, name in missing:
        problems.append("%s: %s %s: no screen leads to it (or list it in crawl.unreached with the reason)" %
                        (language, file, name))
    for file, name in listed_reached:
        # The list serves both languages, and the order of the presses changes what state a
        # later screen is reached in: a listed table reached is told, not failed on.
        print("%s: note: %s %s is reached: drop it from crawl.unreached once both languages reach it" %
              (language, file, name))
    for ln in sorted(set(crawl.asserts)):
        problems.append("%s: %s" % (language, ln))
    for screen, ln in sorted(set(crawl.deadends)):
        problems.append("%s: nothing takes input on %s: %s" % (language, screen, ln))
    problems += verdict(language, faults, known, audit_known)
    if not finished:
        problems.append("%s: the crawl did not finish within %d s" % (language, args.budget))
    for screen, action, why in crawl.failed_actions:
        print("%s: note: on %s, %s: %s" % (language, screen, action, why))
    for p in problems:
        print(p)
    print("%s: %d screens, %d of %d registered menu tables reached, %d screenshots checked for readable "
          "text, %d for backing out; %d presses, %d starts, %.0f s" %
          (language, len(crawl.screens), len(reached & registered), len(registered), crawl.shots, crawl.snaps,
           tried, crawl.runs, time.monotonic() - began), file=sys.stderr)
    # What was reached, for comparing runs: the registered tables, then the other screens.
    with open(os.path.join(args.work, "reached.txt"), "w", encoding="utf-8") as f:
        for file, name in sorted(reached & registered):
            f.write("table %s %s\n" % (file, name))
        for sid in sorted(crawl.screens):
            f.write("screen %s\n" % sid)
    if os.environ.get("CRAWL_VERBOSE"):
        for sid, path in sorted(crawl.screens.items()):
            print("  %s <- %s" % (sid, " / ".join(a for a, _l in path)), file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
