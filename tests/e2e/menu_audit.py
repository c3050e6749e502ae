#!/usr/bin/env python3
"""The screen audit's check of a trace (tests/e2e/menu_audit.sh).

Reads the "menu" lines the program writes while "audit menus N" opens every registered menu
table, and reports every item that has a caption but shows none of it, an item outside the
800 x 600 screen, two items that cover each other, a preview panel over what shows of an item
(its faces and caption) and an item whose frame is drawn over a panel drawn before it, and a
registered table its opener never reached. Usage: menu_audit.py [--known FILE] TRACE [TRACE ...];
prints the faults, one a line, and exits 1 when there is any not in the known list.
"""
import functools
import re
import sys

DRAW = re.compile(r'^menu draw (\d+) 0x([0-9A-F]{2}) (-?\d+) (-?\d+) (\d+)x(\d+) face (-?\d+) (-?\d+) (-?\d+) (-?\d+) '
                  r'"((?:[^"\\]|\\.)*)" "((?:[^"\\]|\\.)*)"$')
PREVIEW = re.compile(r'^menu preview (-?\d+) (-?\d+) (-?\d+) (-?\d+) (.*?)(?: \(item (\d+)\))?$')
BLANK = re.compile(r"^menu blank (\d+) 0x([0-9A-F]{2})$")
AUDIT_DONE = re.compile(r"^menu audit done (\S+) reached (-?\d+)$")
WORD_BREAKS = re.compile(r"[\s|/]+")
WORD_CHAR = re.compile(r"\w")
LANGUAGES = {0: "English", 1: "German", 2: "French", 3: "Spanish"}


# A crawl's traces draw the same captions hundreds of thousands of times.
@functools.lru_cache(maxsize=65536)
def unescape(text):
    out = bytearray()
    i = 0
    raw = text.encode("latin-1", "replace")
    while i < len(raw):
        c = raw[i]
        if c == 0x5C and i + 1 < len(raw):
            n = raw[i + 1]
            if n == ord("x") and i + 3 < len(raw):
                out.append(int(raw[i + 2:i + 4], 16))
                i += 4
                continue
            out.append(n)
            i += 2
            continue
        out.append(c)
        i += 1
    return out.decode("latin-1")


def words(text):
    return [w for w in WORD_BREAKS.split(text.lower()) if WORD_CHAR.search(w)]


def shown_words(text):
    """The words a text on the screen shows: a word broken across lines with a hyphen (a line
    ending in "-") counts as the whole word, with and without the hyphen (a word's own)."""
    return set(words(text)) | set(words(text.replace("-\n", ""))) | set(words(text.replace("-\n", "-")))


def overlap(a, b):
    return a[0] <= b[2] and b[0] <= a[2] and a[1] <= b[3] and b[1] <= a[3]


class Screen:
    def __init__(self, where):
        self.where = where
        self.items = {}
        self.previews = []
        self.blanks = set()


def screen_key(screen):
    """What check_screen looks at, with the order of drawing counted from the screen's first
    line: two screens with one key draw alike and have the same faults."""
    seqs = [it["seq"] for it in screen.items.values()] + [p[5] for p in screen.previews]
    base = min(seqs, default=0)
    items = tuple(sorted((i, it["key"], it["rect"], it["face"], it["caption"], it["shown"], it["seq"] - base)
                         for i, it in screen.items.items()))
    previews = tuple(p[:5] + (p[5] - base, p[6]) for p in screen.previews)
    return screen.where, items, previews, frozenset(screen.blanks)


def check_screen(screen, faults, checked=None):
    """Adds the faults of SCREEN to FAULTS; with CHECKED (a dict), a screen drawn alike before
    is not checked again: its faults are already there."""
    if checked is not None:
        key = screen_key(screen)
        if key in checked:
            return
        checked[key] = True
    items = screen.items
    for i, it in sorted(items.items()):
        name = '%s item %d at 0x%02X "%s"' % (screen.where, i, it["key"], it["caption"].replace("\n", " "))
        x0, y0, x1, y1 = it["rect"]
        if x0 < 0 or y0 < 0 or x1 > 799 or y1 > 599:
            faults.append("%s: off the screen (%d,%d)-(%d,%d)" % (name, x0, y0, x1, y1))
        if (i, it["key"]) in screen.blanks and not it["shown"].strip():
            faults.append("%s: its option function draws an empty text on it" % name)
        if it["caption"].strip():
            if not it["shown"].strip():
                faults.append("%s: draws no text" % name)
            else:
                shown = shown_words(it["shown"])
                missing = [w for w in words(it["caption"]) if w not in shown]
                if missing:
                    faults.append('%s: shows "%s", not %s' % (name, it["shown"].replace("\n", " / "), " ".join(missing)))
        for j, other in sorted(items.items()):
            if j > i and overlap(it["rect"], other["rect"]):
                faults.append('%s: covered by item %d at 0x%02X "%s"' % (name, j, other["key"], other["caption"].replace("\n", " ")))
        # A panel drawn before the item's frame lies under it and is hidden; a panel drawn after
        # it must leave what of the item shows (its faces and its caption), unless the item draws
        # that panel itself in place of its face (a text panel with no key of its own).
        for p in screen.previews:
            before = p[5] < it["seq"] and p[6] != i
            own = p[6] == i and not it["caption"].strip()
            if before and overlap(it["rect"], p[:4]):
                faults.append("%s: drawn over the %s panel (%d,%d)-(%d,%d)" % (name, p[4], *p[:4]))
            elif not before and not own and overlap(it["face"], p[:4]):
                faults.append("%s: covered by the %s panel (%d,%d)-(%d,%d)" % (name, p[4], *p[:4]))


def audit(paths):
    faults = []
    checked = {}
    tables = 0
    for path in paths:
        language = "?"
        table = "?"
        stack = []
        current = None
        # The order of drawing: a panel drawn by an item's option function comes after the
        # item's frame and before the items after it.
        seq = 0
        with open(path, encoding="latin-1") as f:
            for line in f:
                line = line.rstrip("\n")
                if not line.startswith("menu "):
                    continue
                seq += 1
                if line.startswith("menu audit start language "):
                    language = LANGUAGES.get(int(line.split()[4]), "?")
                    continue
                if line.startswith("menu audit table "):
                    table = line.split()[4]
                    tables += 1
                    continue
                m = AUDIT_DONE.match(line)
                if m:
                    if m.group(2) == "0":
                        faults.append("%s %s: the audit's opener never showed the table" % (language, m.group(1)))
                    continue
                if line.startswith("menu open "):
                    stack.append(current)
                    current = Screen("%s %s" % (language, table))
                    continue
                if line.startswith("menu close "):
                    if current is not None:
                        check_screen(current, faults, checked)
                    current = stack.pop() if stack else None
                    continue
                if line.startswith("menu drawall "):
                    if current is not None:
                        check_screen(current, faults, checked)
                    current = Screen("%s %s" % (language, table))
                    continue
                m = DRAW.match(line)
                if m and current is not None:
                    x, y, w, h = (int(m.group(k)) for k in (3, 4, 5, 6))
                    current.items[int(m.group(1))] = {
                        "key": int(m.group(2), 16),
                        "rect": (x, y, x + w - 1, y + h - 1),
                        "face": tuple(int(m.group(k)) for k in (7, 8, 9, 10)),
                        "caption": unescape(m.group(11)),
                        "shown": unescape(m.group(12)),
                        "seq": seq,
                    }
                    continue
                m = BLANK.match(line)
                if m and current is not None:
                    current.blanks.add((int(m.group(1)), int(m.group(2), 16)))
                    continue
                m = PREVIEW.match(line)
                if m and current is not None:
                    owner = int(m.group(6)) if m.group(6) is not None else -1
                    current.previews.append(tuple(int(m.group(k)) for k in (1, 2, 3, 4)) + (m.group(5), seq, owner))
        if current is not None:
            check_screen(current, faults, checked)
    # One fault once, however often its screen was drawn.
    return tables, list(dict.fromkeys(faults))


if __name__ == "__main__":
    args = sys.argv[1:]
    known = set()
    if args[:1] == ["--known"]:
        # Faults found and not fixed yet, one a line as printed ("#" starts a comment): they
        # are listed, not counted; a known fault that no longer occurs is reported, so that the
        # list only shrinks.
        with open(args[1], encoding="utf-8") as f:
            known = {l.rstrip("\n") for l in f if l.strip() and not l.startswith("#")}
        args = args[2:]
    count, found = audit(args)
    new = [f for f in found if f not in known]
    gone = sorted(known - set(found))
    for fault in new:
        print(fault)
    for fault in gone:
        print("fixed, drop it from the known faults: " + fault)
    print("%d tables audited, %d faults, %d of them known" % (count, len(found), len(found) - len(new)), file=sys.stderr)
    sys.exit(1 if new or gone or count == 0 else 0)
