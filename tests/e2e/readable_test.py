#!/usr/bin/env python3
"""readable.py on small made-up screens: which texts it finds unreadable, and which it leaves
alone (texts drawn over since, an indicator cleared on purpose). Needs netpbm's pnmtopng."""
import os
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import readable  # noqa: E402

W, H = 60, 30
GREY, WHITE, BLACK = (0xDE, 0xDF, 0xDE), (0xFF, 0xFF, 0xFF), (0, 0, 0)
BOX = (10, 10, 29, 19)


class Screen:
    def __init__(self, colour=GREY):
        self.px = [[colour] * W for _ in range(H)]

    def fill(self, box, colour):
        x0, y0, x1, y1 = box
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.px[y][x] = colour

    def stem(self, box, colour):
        """A glyph: a vertical stroke two pixels wide in the middle of the box."""
        x0, y0, x1, y1 = box
        self.fill(((x0 + x1) // 2, y0 + 2, (x0 + x1) // 2 + 1, y1 - 2), colour)

    def text(self, box, fg, bg, text="Area 1"):
        """The trace line of a text drawn now in box."""
        x0, y0, x1, y1 = box
        crc = 0
        for y in range(y0, y1 + 1):
            crc = zlib.crc32(bytes(c for p in self.px[y][x0:x1 + 1] for c in p), crc)
        hexc = lambda c: "%02X%02X%02X" % c  # noqa: E731
        return 'text %d %d %d %d fg %s bg %s sum %08X "%s"' % (box + (hexc(fg), hexc(bg) if bg else "none", crc, text))

    def png(self, path):
        ppm = b"P6\n%d %d\n255\n" % (W, H) + bytes(c for row in self.px for p in row for c in p)
        with open(path, "wb") as f:
            f.write(subprocess.run(["pnmtopng"], input=ppm, check=True, stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL).stdout)


def black_on_white():
    s = Screen()
    s.fill(BOX, WHITE)
    s.stem(BOX, BLACK)
    return s, [s.text(BOX, BLACK, None)]


def black_tab():
    # Black paper under black ink: a black block where the text should be.
    s = Screen()
    s.fill(BOX, BLACK)
    return s, [s.text(BOX, BLACK, BLACK)]


def indicator_cleared():
    # Grey paper and grey ink on the grey strip: the indicator is off, nothing shows.
    s = Screen()
    return s, [s.text(BOX, GREY, GREY, "DV")]


def white_on_white_key():
    s = Screen()
    s.fill((5, 5, 40, 25), WHITE)
    return s, [s.text(BOX, WHITE, None)]


def grey_on_grey():
    s = Screen((0x88, 0x88, 0x88))
    s.stem(BOX, (0x80, 0x80, 0x80))
    return s, [s.text(BOX, (0x80, 0x80, 0x80), None)]


def covered_since():
    # The black tab, then a white panel over it: the text is gone, nothing to judge.
    s = Screen()
    s.fill(BOX, BLACK)
    lines = [s.text(BOX, BLACK, BLACK)]
    s.fill((0, 0, W - 1, H - 1), WHITE)
    return s, lines


def uncovered_again():
    # A readable text, a black tab drawn over it, then the pixels under the tab put back.
    s = Screen()
    s.fill(BOX, WHITE)
    s.stem(BOX, BLACK)
    under = [row[:] for row in s.px]
    lines = [s.text(BOX, BLACK, None, "first")]
    s.fill(BOX, BLACK)
    lines.append(s.text(BOX, BLACK, BLACK, "second"))
    s.px = under
    return s, lines


def thin_stem():
    # A stem between two pixel columns: two columns of 26 % grey, no pixel of the text colour.
    s = Screen()
    s.fill(BOX, WHITE)
    s.stem(BOX, (0x42, 0x45, 0x42))
    return s, [s.text(BOX, BLACK, None, "I")]


def faint_blend_only():
    # Only a faint blend towards the ink: the text colour never shows.
    s = Screen()
    s.fill(BOX, WHITE)
    s.stem(BOX, (0xC6, 0xC7, 0xC6))
    return s, [s.text(BOX, BLACK, None)]


def red_on_green():
    # One brightness, far apart in colour: hard to tell apart for many.
    s = Screen((0x00, 0x9C, 0x00))
    s.stem(BOX, (0xE7, 0x51, 0x52))
    return s, [s.text(BOX, (0xE7, 0x51, 0x52), None)]


def grey_on_white():
    # A mid grey on white: 2.5:1, too faint.
    s = Screen(WHITE)
    s.stem(BOX, (0x94, 0x96, 0x94))
    return s, [s.text(BOX, (0x94, 0x96, 0x94), None)]


def two_labels_overlap():
    # A name and a value drawn into one another's boxes.
    s = Screen(WHITE)
    s.stem((5, 10, 24, 19), BLACK)
    lines = [s.text((5, 10, 24, 19), BLACK, None, "Volume")]
    s.stem((30, 10, 49, 19), BLACK)
    lines.append(s.text((20, 10, 49, 19), BLACK, None, "Loud"))
    return s, lines


def bold_twice():
    # One text drawn twice a pixel apart (a bold face): no overlap.
    s = Screen(WHITE)
    s.stem(BOX, BLACK)
    lines = [s.text(BOX, BLACK, None, "Bold")]
    lines.append(s.text((11, 10, 30, 19), BLACK, None, "Bold"))
    return s, lines


def line_grown():
    # The message window's line drawn again with a word more, from the same place.
    s = Screen(WHITE)
    s.stem((5, 10, 24, 19), BLACK)
    lines = [s.text((5, 10, 24, 19), BLACK, None, "Please ")]
    s.stem((30, 10, 49, 19), BLACK)
    lines.append(s.text((5, 10, 49, 19), BLACK, None, "Please help "))
    return s, lines


CASES = [
    (black_on_white, None),
    (black_tab, "nothing but the text colour"),
    (indicator_cleared, None),
    (white_on_white_key, "nothing but the text colour"),
    (grey_on_grey, "contrast"),
    (covered_since, None),
    (uncovered_again, None),
    (thin_stem, None),
    (faint_blend_only, "is nowhere in the box"),
    (red_on_green, "contrast"),
    (grey_on_white, "contrast"),
    (two_labels_overlap, "overlaps"),
    (bold_twice, None),
    (line_grown, None),
]


def main():
    failures = []
    with tempfile.TemporaryDirectory() as work:
        for make, expected in CASES:
            screen, lines = make()
            path = os.path.join(work, make.__name__ + ".png")
            screen.png(path)
            faults = readable.check(path, ["script line 1"] + lines)
            got = [f.what for f in faults]
            if expected is None and got:
                failures.append("%s: reported %s" % (make.__name__, got))
            elif expected is not None and not (len(got) == 1 and expected in got[0]):
                failures.append("%s: expected one fault with \"%s\", got %s" % (make.__name__, expected, got))
        # The one text of uncovered_again that counts is the one uncovered.
        screen, lines = uncovered_again()
        path = os.path.join(work, "shown.png")
        screen.png(path)
        shown = [t.text for t, _ in readable.shown_texts(path, lines)]
        if shown != ["first"]:
            failures.append("uncovered_again: shows %s" % shown)
    if failures:
        sys.exit("FAIL: " + "\nFAIL: ".join(failures))
    print("ok (%d cases)" % len(CASES))


if __name__ == "__main__":
    main()
