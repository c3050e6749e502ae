#!/usr/bin/env python3
"""The reference in docs/ keeps every name it has documented, and the documents' links resolve.

    docs_check.py SOURCE_DIR
        Every entry of tests/docs_reference.txt is documented somewhere in docs/*.md:
          tool NAME      the tool's name (`build/NAME`, `NAME`, a script's path)
          command NAME   a script command, as a code span starting with it
          trace WORDS    a trace line, as a code span starting with its words
        and every relative link of README.md and docs/*.md names a file that exists and, with
        #anchor, a heading of that file; every picture they show is one of the reference
        pictures of tests/e2e/screens/ref, which e2e.screens holds to the program's screens, so
        that no picture of an older build is shown. Each miss is printed; exit status 1 with any.

    docs_check.py --extract GUIDE.md SOURCE_DIR
        Prints the reference list a guide in the form of the old single README documents: the
        build targets it names, the commands of its script language table and the trace lines of
        its paragraphs that speak of the trace. tests/docs_reference.txt was made this way.
"""
import os
import re
import sys


def collapse(text):
    """Whitespace runs made one blank, so that code spans wrapped over lines read whole."""
    return re.sub(r"\s+", " ", text)


def code_spans(text):
    """The code spans of Markdown text outside fenced blocks, whitespace collapsed."""
    out = []
    for block in paragraphs(text):
        if block.startswith("```"):
            continue
        for m in re.finditer(r"(`+)(.+?)\1", collapse(block)):
            out.append(m.group(2).strip())
    return out


def paragraphs(text):
    """Blank-line separated blocks; a fenced block is one block, and so is each list item."""
    blocks, cur, fenced = [], [], False
    for line in text.split("\n"):
        if line.startswith("```"):
            if not fenced:
                if cur:
                    blocks.append("\n".join(cur))
                cur, fenced = [line], True
            else:
                cur.append(line)
                blocks.append("\n".join(cur))
                cur, fenced = [], False
            continue
        if fenced:
            cur.append(line)
            continue
        if not line.strip() or line.startswith("- ") or line.startswith("#"):
            if cur:
                blocks.append("\n".join(cur))
            cur = [line] if line.strip() else []
            continue
        cur.append(line)
    if cur:
        blocks.append("\n".join(cur))
    return blocks


TRACE_WORD = re.compile(r"[a-z][a-z0-9_]*:?$")
LITERAL = re.compile(r"[a-z][a-z0-9_-]*:?$")


def trace_key(span):
    """The words a trace line is known by: its category and, when literal, the word after it."""
    tokens = span.split(" ")
    if len(tokens) < 2 or not TRACE_WORD.match(tokens[0]):
        return None
    if LITERAL.match(tokens[1]) and "|" not in tokens[1]:
        return tokens[0] + " " + tokens[1]
    return tokens[0]


def build_targets(source_dir):
    names = set()
    for top, dirs, files in os.walk(source_dir):
        dirs[:] = [d for d in dirs if not d.startswith(".") and not d.startswith("build")]
        for f in files:
            if f == "CMakeLists.txt" or f.endswith(".cmake"):
                text = open(os.path.join(top, f), encoding="utf-8", errors="replace").read()
                names.update(re.findall(r"(?:add_executable|tolvern_generator)\(\s*([A-Za-z0-9_]+)", text))
    return names


def extract(guide, source_dir):
    text = open(guide, encoding="utf-8").read()
    entries = []

    def add(kind, name):
        if (kind, name) not in entries:
            entries.append((kind, name))

    targets = build_targets(source_dir)
    for m in re.finditer(r"\bbuild/(?:tools/|bench/[a-z]+/)?([A-Za-z0-9_]+)\b(?!/)", text):
        if m.group(1) in targets:
            add("tool", m.group(1))
    for m in re.finditer(r"(?<![\w/.-])((?:tests|scripts|bench)/[\w/.-]+\.(?:sh|py))", text):
        add("tool", m.group(1))

    # The script language is the table under its heading: the first cell's code spans.
    lang = re.search(r"\n#+ The test driver's script language\n(.*?)\n#", text, re.S)
    for line in (lang.group(1) if lang else "").split("\n"):
        if line.startswith("| `"):
            cell = line.split(" | ")[0]
            for span in re.findall(r"`([^`]+)`", cell):
                add("command", span.split(" ")[0])

    for block in paragraphs(text):
        if block.startswith("```") or not re.search(r"\btrace", block):
            continue
        for m in re.finditer(r"(`+)(.+?)\1", collapse(block)):
            key = trace_key(m.group(2).strip())
            if key:
                add("trace", key)
    return entries


def read_reference(path):
    entries = []
    for line in open(path, encoding="utf-8"):
        line = line.rstrip("\n")
        if not line or line.startswith("#"):
            continue
        kind, _, name = line.partition(" ")
        entries.append((kind, name))
    return entries


def documented(kind, name, docs_text, spans, commands):
    if kind == "tool":
        return re.search(r"(?<![\w-])" + re.escape(name) + r"(?![\w-])", docs_text) is not None
    if kind == "command":
        return name in commands
    if kind == "trace":
        return any(s == name or s.startswith(name + " ") for s in spans)
    raise ValueError("unknown kind " + kind)


def slug(heading):
    s = heading.strip().lower()
    s = re.sub(r"[^\w\- ]", "", s)
    return s.replace(" ", "-")


def anchors(path):
    text = open(path, encoding="utf-8").read()
    found, fenced = set(), False
    for line in text.split("\n"):
        if line.startswith("```"):
            fenced = not fenced
        elif not fenced:
            m = re.match(r"#{1,6} (.*)", line)
            if m:
                found.add(slug(m.group(1)))
    return found


def links(text):
    body = "\n".join(b for b in paragraphs(text) if not b.startswith("```"))
    body = re.sub(r"(`+).+?\1", "", collapse(body))
    out = re.findall(r"\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)", body)
    out += re.findall(r"(?:src|href)=\"([^\"]+)\"", body)
    return [l for l in out if not re.match(r"[a-z]+:", l)]


def pictures(text):
    """The pictures a page shows: Markdown images and HTML img tags outside code."""
    body = "\n".join(b for b in paragraphs(text) if not b.startswith("```"))
    body = re.sub(r"(`+).+?\1", "", collapse(body))
    return re.findall(r"!\[[^\]]*\]\(([^)\s]+)", body) + re.findall(r"<img[^>]*\ssrc=\"([^\"]+)\"", body)


def check(source_dir):
    docs_dir = os.path.join(source_dir, "docs")
    pages = sorted(os.path.join(docs_dir, f) for f in os.listdir(docs_dir) if f.endswith(".md"))
    texts = [open(p, encoding="utf-8").read() for p in pages]
    # A tool's index row alone does not document it; a command is a row of the language's table.
    docs_text = "\n".join(collapse("\n".join(l for l in t.split("\n") if not l.startswith("| [")))
                          for t in texts)
    commands = set()
    for t in texts:
        for line in t.split("\n"):
            if line.startswith("| `"):
                commands.update(s.split(" ")[0] for s in re.findall(r"`([^`]+)`", line.split(" | ")[0]))
    spans = [s for p in pages for s in code_spans(open(p, encoding="utf-8").read())]
    problems = []
    reference = read_reference(os.path.join(source_dir, "tests", "docs_reference.txt"))
    for kind, name in reference:
        if not documented(kind, name, docs_text, spans, commands):
            problems.append("not documented in docs/: %s %s" % (kind, name))
    for page in [os.path.join(source_dir, "README.md")] + pages:
        rel = os.path.relpath(page, source_dir)
        for link in links(open(page, encoding="utf-8").read()):
            target, _, anchor = link.partition("#")
            path = os.path.normpath(os.path.join(os.path.dirname(page), target)) if target else page
            if not os.path.exists(path):
                problems.append("%s: link %s: no such file" % (rel, link))
            elif anchor and (not path.endswith(".md") or anchor not in anchors(path)):
                problems.append("%s: link %s: no such heading" % (rel, link))
        ref = os.path.normpath(os.path.join(source_dir, "tests", "e2e", "screens", "ref"))
        for picture in pictures(open(page, encoding="utf-8").read()):
            path = os.path.normpath(os.path.join(os.path.dirname(page), picture))
            if os.path.dirname(path) != ref:
                problems.append("%s: picture %s is not a reference picture of tests/e2e/screens/ref" % (rel, picture))
    for p in problems:
        print(p)
    print("%d names, %d pages, %d problems" % (len(reference), len(pages) + 1, len(problems)))
    return 1 if problems else 0


def main(argv):
    if len(argv) == 4 and argv[1] == "--extract":
        print("# Names the reference documents, one a line: tool, command (script language) or trace")
        print("# (the words a trace line starts with). Made with docs_check.py --extract from the")
        print("# single README the reference came from; tests/docs_check.py holds docs/ to it.")
        for kind, name in extract(argv[2], argv[3]):
            print(kind, name)
        return 0
    if len(argv) == 2:
        return check(argv[1])
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
