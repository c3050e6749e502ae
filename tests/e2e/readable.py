#!/usr/bin/env python3
"""Whether the texts a screenshot shows can be read: text colour against what lies around it.

The program traces every line of text it puts on the screen while TOLVERN_TRACE_TEXT is set
(docs/scripting.md, "text X0 Y0 X1 Y1 fg RRGGBB bg RRGGBB|none sum HHHHHHHH "TEXT""). Given a screenshot
and the trace lines written before it was taken, every text still on the screen untouched (the
checksum of its box in the screenshot is the one traced just after it was drawn: a text drawn
over, cleared or covered by a panel is left out, one uncovered again counts again) is checked:

  - its box holds pixels of another colour than the text's (the background around the glyphs):
    the most common of them is the background. A box all of the text colour is passed over only
    when the text was drawn with paper and ink of one colour on a surface of that colour: how
    the screen clears an indicator that is off (the status strip's "DV"); it leaves no mark;
  - text colour and background differ clearly: their contrast ratio (relative luminance, as the
    web's accessibility guidelines count it) is at least MIN_CONTRAST, 3:1 (hues of one
    brightness, such as red on green, do not read apart for everyone and count as too faint);
  - its box shows the text colour (as the RGB565 screen holds it) or a blend at least half way
    to it from the background (a thin stem between two pixel columns) in some pixel;
  - no other text still on the screen lies in its box: two texts whose boxes overlap run into
    each other (the same text drawn twice over itself, as a bold face does, and a line drawn
    again longer from the same place are one text).

  import readable; readable.check(png_path, trace_lines) -> list of Fault
  readable.py check PNG TRACE [LINE]
      the texts of PNG from the trace lines before "script line LINE" (all lines without LINE)
  readable.py split SCRIPT TRACE
      for each "screenshot PATH" of a driver script, writes the trace's text lines before it into
      PATH with .text in place of .png, for "shots"
  readable.py shots DIR [KNOWN]
      checks every DIR/NAME.png that has its DIR/NAME.text; the faults the file KNOWN lists
      ("NAME: FAULT  # REASON" a line) are not mended yet and pass, and one listed that no
      picture shows any more fails (the entry goes)
  readable.py shown PNG TRACE [LINE]
      lists every text still on the screen as "ok|unreadable X0 Y0 X1 Y1 "TEXT"" (": WHAT" after
      an unreadable one), the latest first

Each prints the faults, one a line ("NAME: "TEXT" at X0,Y0-X1,Y1: WHAT"), and exits 1 when there
are any. Screenshots are read with netpbm's pngtopnm (a binary PPM file, NAME.ppm, as it is).
"""
import collections
import glob
import os
import re
import subprocess
import sys
import zlib

# Black on a mid grey is 5.3, white on it 4.0; equal colours are 1. Below 3 a text is hard to
# read for a person with low vision (the web's accessibility guidelines ask 3 of large text).
MIN_CONTRAST = 3.0
# A glyph pixel lies at least this far from the background towards the text colour, and no
# further off the line between them than RGB565 rounding of the blend takes it.
INK_COVERAGE = 0.5
INK_OFF_LINE = 16

TEXT_LINE = re.compile(r'text (\d+) (\d+) (\d+) (\d+) fg ([0-9A-F]{6}) bg ([0-9A-F]{6}|none) sum ([0-9A-F]{8}) "(.*)"$')

Fault = collections.namedtuple("Fault", "text box fg background what")
Fault.__str__ = lambda f: '"%s" at %d,%d-%d,%d: %s' % ((f.text,) + f.box + (f.what,))

Text = collections.namedtuple("Text", "box fg bg sum text")


def parse(line):
    m = TEXT_LINE.match(line.rstrip("\r\n"))
    if not m:
        return None
    box = tuple(int(m.group(i)) for i in range(1, 5))
    bg = None if m.group(6) == "none" else int(m.group(6), 16)
    return Text(box, int(m.group(5), 16), bg, int(m.group(7), 16), m.group(8))


class Picture:
    def __init__(self, path):
        if path.endswith(".ppm"):
            with open(path, "rb") as f:
                data = f.read()
        else:
            data = subprocess.run(["pngtopnm", path], check=True, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL).stdout
        m = re.match(rb"P([56])\s+(\d+)\s+(\d+)\s+255\s", data)
        if not m:
            raise ValueError("%s: not an 8-bit picture" % path)
        self.width, self.height = int(m.group(2)), int(m.group(3))
        self.pixels = data[m.end():]
        if m.group(1) == b"5":
            # A picture of greys alone may come as one byte a pixel.
            self.pixels = bytes(c for c in self.pixels for _ in range(3))

    def rows(self, box):
        x0, y0, x1, y1 = box
        return [self.pixels[3 * (y * self.width + x0):3 * (y * self.width + x1 + 1)] for y in range(y0, y1 + 1)]

    def colour(self, x, y):
        """The pixel's colour as the screen holds it, widened to 8-bit channels."""
        i = 3 * (y * self.width + x)
        return widen(rgb565(*self.pixels[i:i + 3]))

    def crc(self, box):
        crc = 0
        for row in self.rows(box):
            crc = zlib.crc32(row, crc)
        return crc


def rgb565(r, g, b):
    return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3


def widen(p):
    """An RGB565 word as a screenshot shows it: 8-bit channels."""
    r, g, b = p >> 11, (p >> 5) & 0x3F, p & 0x1F
    return (r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2)


def shown(colour):
    """A traced colour RRGGBB as the screen shows it (cut to RGB565)."""
    return widen(rgb565(colour >> 16, (colour >> 8) & 0xFF, colour & 0xFF))


def luminance(rgb):
    def channel(c):
        c /= 255.0
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)))
    return (lb + 0.05) / (la + 0.05)


def distance(a, b):
    return sum((x - y) ** 2 for x, y in zip(a, b)) ** 0.5


def hidden(picture, box, colour):
    """Whether a box of one colour lies on that colour: the pixels around it are of the colour
    too, so that it leaves no mark."""
    x0, y0, x1, y1 = box
    ring = [(x, y) for x in range(x0 - 1, x1 + 2) for y in (y0 - 1, y1 + 1)]
    ring += [(x, y) for y in range(y0, y1 + 1) for x in (x0 - 1, x1 + 1)]
    ring = [(x, y) for x, y in ring if 0 <= x < picture.width and 0 <= y < picture.height]
    same = sum(picture.colour(x, y) == colour for x, y in ring)
    return bool(ring) and same >= 0.9 * len(ring)


def coverage(p, fg, bg):
    """How far a pixel lies from the background towards the text colour (1 the text colour, 0
    the background), and how far off that line it lies (an anti-aliased glyph blends the two)."""
    d = [f - b for f, b in zip(fg, bg)]
    length = sum(c * c for c in d)
    a = sum((x - b) * c for x, b, c in zip(p, bg, d)) / length
    return a, distance(p, [b + a * c for b, c in zip(bg, d)])


def judge(picture, t):
    """The fault of one text still on the screen, or None."""
    fg = shown(t.fg)
    pixels = collections.Counter()
    for row in picture.rows(t.box):
        for i in range(0, len(row), 3):
            pixels[widen(rgb565(row[i], row[i + 1], row[i + 2]))] += 1
    name = "%02X%02X%02X" % fg

    def fault(what, background=None):
        return Fault(t.text, t.box, name, background, what)

    others = [(n, c) for c, n in pixels.items() if c != fg]
    if not others:
        # Paper and ink of one colour on a surface of that colour is how a screen clears an
        # indicator that is off (the status strip's "DV"): nothing shows, nothing is to be read.
        # Text drawn over a surface of its own colour, or a block of it, is a fault.
        if t.bg is not None and shown(t.bg) == fg and hidden(picture, t.box, fg):
            return None
        return fault("nothing but the text colour %s: no background to read it on" % name)
    background = max(others)[1]
    back = "%02X%02X%02X" % background
    ratio = contrast(fg, background)
    if ratio < MIN_CONTRAST:
        return fault("text %s on %s: contrast %.2f" % (name, back, ratio), back)
    # The glyphs: pixels of the text colour, or blends at least half way to it (the stem of a
    # thin letter that falls between two pixel columns).
    if not any(a >= INK_COVERAGE and off <= INK_OFF_LINE
               for a, off in (coverage(c, fg, background) for c in pixels)):
        return fault("the text colour %s is nowhere in the box (on %s)" % (name, back), back)
    return None


def visible(picture, texts):
    """The texts still on the screen untouched, the latest first, each box once."""
    seen, crcs = set(), {}
    for t in reversed(texts):
        x0, y0, x1, y1 = t.box
        if x1 >= picture.width or y1 >= picture.height or (t.box, t.text) in seen:
            continue
        if t.box not in crcs:
            crcs[t.box] = picture.crc(t.box)
        if crcs[t.box] != t.sum:
            continue
        seen.add((t.box, t.text))
        yield t


def shown_texts(png_path, trace_lines):
    """The texts still on the screenshot, the latest first, each with its fault or None."""
    texts = [t for t in map(parse, trace_lines) if t]
    if not texts:
        return []
    picture = Picture(png_path)
    return [(t, judge(picture, t)) for t in visible(picture, texts)]


def overlaps(texts):
    """Faults of texts still on the screen whose boxes overlap another's: (the later text drawn,
    its fault), each pair once."""
    out = []
    for i, t in enumerate(texts):
        for u in texts[i + 1:]:
            # One line drawn again longer from where it began (the message window as words are
            # added) is one text: its start is the same glyphs in the same places.
            if t.text == u.text or t.box[:2] == u.box[:2] and (t.text.startswith(u.text) or u.text.startswith(t.text)):
                continue
            if t.box[0] <= u.box[2] and u.box[0] <= t.box[2] and t.box[1] <= u.box[3] and u.box[1] <= t.box[3]:
                out.append((t, Fault(t.text, t.box, "%06X" % t.fg, None,
                                     'overlaps "%s" at %d,%d-%d,%d' % ((u.text,) + u.box))))
    return out


def check(png_path, trace_lines):
    """The unreadable texts of the screenshot png_path, given the trace lines written before it
    was taken (lines of other categories are passed over)."""
    shown = shown_texts(png_path, trace_lines)
    faults = [f for _, f in shown if f]
    faults += [f for _, f in overlaps([t for t, _ in shown])]
    faults.reverse()
    return faults


def lines_before(trace_path, script_line=None):
    stop = "script line %d" % script_line if script_line is not None else None
    with open(trace_path, encoding="utf-8", errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            if line == stop:
                return
            yield line


def split(script_path, trace_path):
    shots = {}
    with open(script_path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            if line.startswith("screenshot "):
                shots[n] = line.split(" ", 1)[1].strip()
    if not shots:
        return
    texts = []
    with open(trace_path, encoding="utf-8", errors="replace") as f:
        for line in f:
            if line.startswith("text "):
                texts.append(line)
                continue
            m = re.match(r"script line (\d+)$", line.rstrip("\n"))
            if m and int(m.group(1)) in shots:
                path = shots[int(m.group(1))]
                with open(re.sub(r"\.png$", "", path) + ".text", "w", encoding="utf-8") as out:
                    out.writelines(texts)


def report(name, faults):
    for f in faults:
        print("%s: %s" % (name, f))
    return len(faults)


def main(argv):
    if len(argv) in (4, 5) and argv[1] == "check":
        line = int(argv[4]) if len(argv) == 5 else None
        return 1 if report(os.path.basename(argv[2]), check(argv[2], lines_before(argv[3], line))) else 0
    if len(argv) in (4, 5) and argv[1] == "shown":
        line = int(argv[4]) if len(argv) == 5 else None
        for t, f in shown_texts(argv[2], lines_before(argv[3], line)):
            print('%s %d %d %d %d "%s"%s' % (("unreadable" if f else "ok",) + t.box + (t.text, ": " + f.what if f else "")))
        return 0
    if len(argv) == 4 and argv[1] == "split":
        split(argv[2], argv[3])
        return 0
    if len(argv) in (3, 4) and argv[1] == "shots":
        known = set()
        if len(argv) == 4:
            with open(argv[3], encoding="utf-8") as f:
                for ln in f:
                    if ln.strip() and not ln.startswith("#"):
                        entry, sep, reason = ln.rstrip("\n").partition("  # ")
                        if not sep or not reason.strip():
                            sys.exit("%s: an entry without its reason: %s" % (argv[3], ln.strip()))
                        known.add(entry)
        count, checked, seen = 0, 0, set()
        for png in sorted(glob.glob(os.path.join(argv[2], "*.png"))):
            text = png[:-4] + ".text"
            if not os.path.exists(text):
                continue
            name = os.path.basename(png)[:-4]
            with open(text, encoding="utf-8") as f:
                faults = check(png, f)
            seen |= {"%s: %s" % (name, f) for f in faults}
            count += report(name, [f for f in faults if "%s: %s" % (name, f) not in known])
            checked += 1
        for entry in sorted(known - seen):
            print("listed as not mended, but no picture shows it (take the entry out): " + entry)
            count += 1
        print("%d screens checked, %d unreadable texts" % (checked, count), file=sys.stderr)
        return 1 if count else 0
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
