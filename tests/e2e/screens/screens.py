#!/usr/bin/env python3
"""What the end-to-end screen tests need to know about the shipped vocabulary and about screenshots.

  screens.py tour DATA_DIR SHOTS_DIR SCRIPT MANIFEST [--pad] [--presses N]
      writes a driver script that walks a fresh device the way a person does: the start screen
      (the icon keyboard of user area 1), the toolbox (F9 F9) and its GOTO-HOME key, then every
      page of the first vocabulary through the page keys that lead to it from where GOTO-HOME
      goes (the icon keyboard's or the home page's), each time coming back through the toolbox's
      GOTO-HOME. Every stop is a screenshot SHOTS_DIR/NAME.png; the manifest names each (NAME,
      kind "keyboard", "toolbox" or "page", page number, page name). --pad adds the soft key pad
      after the start screen; --presses N ends on the first page with its first key pressed N
      times.
  screens.py faces DATA_DIR SHOTS_DIR SCRIPT MANIFEST TRACE
      checks the screenshots of a tour: the trace shows the page the manifest expects, every key
      the vocabulary defines shows something on its face and every other key place shows nothing.
  screens.py looks CHECKS
      each line of CHECKS, "WHAT<TAB>BEFORE<TAB>X Y W H [NAME];...<TAB>WHEN=AFTER ...": each
      rectangle (a key, named NAME) of the screenshot BEFORE shows something (pixels besides its
      most common colour), and every screenshot AFTER (taken WHEN, in words) holds the same
      pixels there. Prints what differs (which keys, how many pixels, how many of them black)
      and exits 1 when anything does.

Screenshots are read with netpbm's pngtopnm. Key places are (row, column) of the 5 x 9 layout:
the key at row r, column c has its origin at x 5 + 88 c, y 146 + 91 r and an 80 x 82 face.
"""
import collections
import os
import re
import subprocess
import sys

GRID_X, GRID_Y = 5, 146
PITCH_W, PITCH_H = 88, 91
FACE_W, FACE_H = 80, 82
# The face's frame and rounded corners are the same on every key: the check looks inside them.
FACE_INSET = 4
# A defined key's face holds at least this many pixels besides its background: the smallest
# label of the vocabulary (a full stop) has more.
MIN_INK = 8


# ---------------------------------------------------------------- the vocabulary's source

def data_lines(path, keep_blank=False):
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            line = line.rstrip("\r\n")
            if line.startswith("#") or (not line and not keep_blank):
                continue
            yield n, line


class Page:
    def __init__(self, number, name):
        self.number, self.name = number, name
        self.keys = {}   # (row, column) -> cell text


def read_pages(data):
    pages, page, row = [], None, 0
    for _, line in data_lines(os.path.join(data, "vocab", "pages.txt"), keep_blank=True):
        if not line:
            continue
        m = re.match(r"page (\d+) (.+)$", line)
        if m:
            page = Page(int(m.group(1)), m.group(2))
            pages.append(page)
            row = 0
            continue
        for column, cell in enumerate(line.split("\t")):
            if cell and cell != "-":
                page.keys[(row, column)] = cell
        row += 1
    return pages


def link_target(cell):
    """The page name a key goes to ("@Name" for one selection, "^Name"), or None."""
    return cell[1:] if cell[:1] in ("@", "^") else None


def read_activities(data):
    """The activities in their order: (name, [(label, message) or None for each place of its
    first row]); the message written as a cell of pages.txt."""
    activities, first_row = [], False
    for _, line in data_lines(os.path.join(data, "vocab", "activities.txt")):
        cells = line.split("\t")
        if cells[0] == "activity":
            activities.append((cells[1], []))
            first_row = True
        elif cells[0] == "frame":
            first_row = False
        elif activities and first_row:
            activities[-1][1].append(None if cells[0] == "-" else (cells[1], cells[2]))
    return activities


def read_keyboard(data):
    """The icon keyboard's keys: (row, column) -> (label, message). Row 0 is the activity row,
    which shows the first activity's keys at start: their messages, written as cells of
    pages.txt (None for the icon keys)."""
    keys = {}
    for _, line in data_lines(os.path.join(data, "vocab", "keyboard.tsv")):
        cells = line.split("\t")
        keys[(int(cells[0]), int(cells[1]))] = (cells[3], None)
    first = read_activities(data)[0][1]
    for column, key in enumerate(first[:9]):
        if key:
            keys[(0, column)] = key
    return keys


def read_toolbox(data, letter="T"):
    keys = {}
    for _, line in data_lines(os.path.join(data, "vocab", "toolbox.tsv")):
        row, column, function, files = line.split("\t")
        if letter in files:
            keys[(int(row), int(column))] = function
    return keys


def read_settings(data):
    settings = {}
    for _, line in data_lines(os.path.join(data, "vocab", "settings.ini")):
        if "=" in line:
            k, v = line.split("=", 1)
            settings[k.strip()] = v.strip()
    return settings


def slug(name):
    return re.sub(r"[^a-z0-9]+", "-", name.lower()).strip("-")


def centre(place):
    row, column = place
    return GRID_X + column * PITCH_W + FACE_W // 2, GRID_Y + row * PITCH_H + FACE_H // 2


# ---------------------------------------------------------------- the tour

def tour(data, shots, script_path, manifest_path, pad=False, presses=0):
    pages = read_pages(data)
    by_name = {p.name.lower(): p for p in pages}
    by_number = {p.number: p for p in pages}
    keyboard = read_keyboard(data)
    # GOTO-HOME goes to the home page, or back to the icon keyboard (node 0) when there is none.
    home = int(read_settings(data).get("HomePage", "0"))
    if home and home not in by_number:
        sys.exit("the home page of settings.ini is not a page of pages.txt")
    goto_home = [place for place, f in read_toolbox(data).items() if f == "GOTO-HOME"]
    if not goto_home:
        sys.exit("the toolbox has no GOTO-HOME key")

    # The page keys of the icon keyboard (node 0) and of every page.
    links = {0: {place: message for place, (_, message) in keyboard.items() if message}}
    links.update({p.number: p.keys for p in pages})
    # Every page by the shortest way of page keys from where GOTO-HOME leads.
    ways = {home: []}
    queue = collections.deque([home])
    while queue:
        node = queue.popleft()
        for place in sorted(links[node]):
            target = by_name.get((link_target(links[node][place]) or "").lower())
            if target and target.number not in ways:
                ways[target.number] = ways[node] + [place]
                queue.append(target.number)
    unreachable = [p.name for p in pages if p.number not in ways]
    if unreachable:
        sys.exit("no page key leads to: " + ", ".join(unreachable))

    lines, manifest = ["idle"], []

    def shot(name, kind, page):
        lines.append("screenshot %s" % os.path.join(shots, name + ".png"))
        manifest.append("%s\t%s\t%d\t%s" % (name, kind, page.number if page else 0, page.name if page else ""))

    def tap(place):
        lines.append("tap %d %d" % centre(place))
        lines.append("idle")

    def visit(page):
        for place in ways[page.number]:
            tap(place)

    def go_home():
        # Through the toolbox, so that a page key that misleads spoils one stop only.
        lines.extend(["key F9", "idle", "key F9", "idle"])
        tap(goto_home[0])

    shot("start", "keyboard", None)
    lines += ["key F9", "idle"]
    if pad:
        shot("soft-key-pad", "pad", None)
    lines += ["key F9", "idle"]
    shot("toolbox", "toolbox", Page(3, "Toolbox"))
    tap(goto_home[0])
    for page in pages:
        visit(page)
        shot("page-" + slug(page.name), "page", page)
        if page.number != home:
            go_home()
    if presses:
        # The first key of the first page.
        page = pages[0]
        visit(page)
        for _ in range(presses):
            tap(min(page.keys))
        shot("page-%s-%d-presses" % (slug(page.name), presses), "page", page)
    lines.append("quit")
    with open(script_path, "w") as f:
        f.write("\n".join(lines) + "\n")
    with open(manifest_path, "w") as f:
        f.write("\n".join(manifest) + "\n")


# ---------------------------------------------------------------- screenshots

class Shot:
    def __init__(self, path):
        data = subprocess.run(["pngtopnm", path], check=True, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL).stdout
        m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
        if not m:
            sys.exit("%s: not an RGB picture" % path)
        self.width, self.height = int(m.group(1)), int(m.group(2))
        self.pixels = data[m.end():]

    def rows(self, x, y, w, h):
        """The rectangle's rows as bytes, 3 bytes a pixel."""
        return [self.pixels[3 * ((y + j) * self.width + x):3 * ((y + j) * self.width + x + w)] for j in range(h)]

    def colours(self, x, y, w, h):
        count = collections.Counter()
        for row in self.rows(x, y, w, h):
            count.update(row[i:i + 3] for i in range(0, len(row), 3))
        return count


def ink(shot, x, y, w, h):
    """The pixels of the rectangle that differ from its most common colour."""
    count = shot.colours(x, y, w, h)
    return sum(count.values()) - count.most_common(1)[0][1]


def face_ink(shot, place):
    row, column = place
    x, y = GRID_X + column * PITCH_W, GRID_Y + row * PITCH_H
    return ink(shot, x + FACE_INSET, y + FACE_INSET, FACE_W - 2 * FACE_INSET, FACE_H - 2 * FACE_INSET)


def page_at_lines(trace_path):
    """The current page at each script line: the last "page go N" before the line began."""
    current, at = None, {}
    with open(trace_path, encoding="latin-1") as f:
        for line in f:
            m = re.match(r"script line (\d+)$", line.rstrip("\n"))
            if m:
                at[int(m.group(1))] = current
                continue
            m = re.match(r"page go (-?\d+) ", line)
            if m:
                current = int(m.group(1))
    return at


def faces(data, shots, script_path, manifest_path, trace_path):
    pages = {p.number: p for p in read_pages(data)}
    keyboard, toolbox = read_keyboard(data), read_toolbox(data)
    shot_lines = {}
    with open(script_path) as f:
        for n, line in enumerate(f, 1):
            if line.startswith("screenshot "):
                shot_lines[os.path.basename(line.split(" ", 1)[1].strip())] = n
    page_at = page_at_lines(trace_path)
    failures, checked = [], 0
    for entry in open(manifest_path).read().splitlines():
        name, kind, number, title = entry.split("\t")
        number = int(number)
        # Every screen of the tour is a 5 x 9 grid; the icon keyboard's row 0 is its top row.
        if kind == "keyboard":
            defined, where = {place: label for place, (label, _) in keyboard.items()}, "the icon keyboard"
        elif kind == "toolbox":
            defined, where = toolbox, "the toolbox"
        elif kind == "page":
            defined, where = pages[number].keys, "page %d %s" % (number, title)
        else:
            continue
        if kind != "keyboard":
            shown = page_at.get(shot_lines[name + ".png"])
            if shown != number:
                failures.append("%s: not reached, the screen shows page %s" % (where, shown))
                continue
        shot = Shot(os.path.join(shots, name + ".png"))
        blank, stray = [], []
        for row in range(5):
            for column in range(9):
                amount = face_ink(shot, (row, column))
                if (row, column) in defined and amount < MIN_INK:
                    blank.append("%d,%d %s" % (row, column, defined[(row, column)]))
                elif (row, column) not in defined and amount:
                    stray.append("%d,%d" % (row, column))
                checked += 1
        if blank:
            failures.append("%s: %d of %d defined keys show nothing (row,column label): %s" %
                            (where, len(blank), len(defined), "; ".join(blank)))
        if stray:
            failures.append("%s: key places without a key show something: %s" % (where, " ".join(stray)))
    if failures:
        sys.exit("\n".join(failures))
    print("%d key faces checked" % checked)


# A key's rectangle that shows its icon has at least this many pixels besides its background.
MIN_ICON_INK = 200


def looks(checks_path):
    shots, failures = {}, []

    def shot(path):
        if path not in shots:
            shots[path] = Shot(path)
        return shots[path]

    for line in open(checks_path).read().splitlines():
        what, before_path, rects, *after_paths = line.split("\t")
        keys = []
        for rect in rects.split(";"):
            x, y, w, h, *name = rect.split(" ", 4)
            keys.append(((int(x), int(y), int(w), int(h)), name[0] if name else ""))
        before = shot(before_path)
        blank = [name for r, name in keys if ink(before, *r) < MIN_ICON_INK]
        if blank:
            failures.append("%s: %s no icon to begin with %s" % (what, "shows" if len(keys) == 1 else "keys show",
                                                                 " ".join(blank)))
            continue
        for after in after_paths:
            when, after_path = after.split("=", 1)
            changed, differ, black, total = [], 0, 0, 0
            for r, name in keys:
                a, b = before.rows(*r), shot(after_path).rows(*r)
                total += r[2] * r[3]
                if a == b:
                    continue
                changed.append(name)
                for ra, rb in zip(a, b):
                    for i in range(0, len(ra), 3):
                        if ra[i:i + 3] != rb[i:i + 3]:
                            differ += 1
                            black += rb[i:i + 3] == b"\0\0\0"
            if changed:
                keys_changed = "" if len(keys) == 1 else " %d of %d keys changed (%s)," % (
                    len(changed), len(keys), " ".join(changed))
                failures.append("%s: %s,%s %d of %d pixels differ, %d of them now black" %
                                (what, when, keys_changed, differ, total, black))
    if failures:
        sys.exit("\n".join(failures))


def main(argv):
    if len(argv) >= 5 and argv[1] == "tour":
        rest = argv[6:]
        presses = int(rest[rest.index("--presses") + 1]) if "--presses" in rest else 0
        tour(argv[2], argv[3], argv[4], argv[5], pad="--pad" in rest, presses=presses)
        return 0
    if len(argv) == 7 and argv[1] == "faces":
        faces(*argv[2:])
        return 0
    if len(argv) == 3 and argv[1] == "looks":
        looks(argv[2])
        return 0
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
