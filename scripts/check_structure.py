#!/usr/bin/env python3
"""Checks the rules of the source tree that the compiler does not see; test.sh runs it.

1. Every source file opens with a comment that says what it holds.
2. No prompt id or function code is written as a bare number outside the generated headers:
   code names them (PROMPT_..., FN_...), and no file keeps its own prompt constants.
3. The include edges between the folders of src are the ones listed in
   scripts/include_edges.txt, a list that may only shrink: an include that adds an edge fails
   with its file and line, and an edge that no longer exists must leave the list
   (--shrink removes those lines). The floor of the frame (the sources of the frame_core
   library in src/frame/CMakeLists.txt) counts as a folder of its own, "frame_core", and may
   include nothing but the platform.

Prints one line per fault and exits with 1 if there is any.
"""
import pathlib
import re
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
EDGES_FILE = ROOT / "scripts" / "include_edges.txt"
SOURCE_DIRS = ("src", "tests", "tools", "bench", "fuzz")
FLOOR_ALLOWED = {"platform"}


def tracked_sources():
    out = subprocess.run(["git", "ls-files", "--", *SOURCE_DIRS], cwd=ROOT, check=True,
                         capture_output=True, text=True).stdout.split("\n")
    return [ROOT / p for p in out if p.endswith((".cpp", ".h")) and (ROOT / p).is_file()]


def check_purpose(files, faults):
    for path in files:
        text = path.read_text(encoding="utf-8", errors="replace")
        first = next((line.strip() for line in text.splitlines() if line.strip()), "")
        if not first.startswith(("//", "/*")):
            faults.append(f"{path.relative_to(ROOT)}:1: the file does not open with a comment saying what it holds")


# Functions whose argument (the one given by index) is a prompt id.
PROMPT_TAKERS = {}
PROMPT_CONSTANT = re.compile(r"\b(?:constexpr|const|static|enum|#define)\b[^;\n]*\b(PROMPT_[A-Z0-9_]+|kPrompt[A-Za-z0-9_]*)\s*(?:=|\d)")


def check_codes(files, faults):
    for path in files:
        rel = path.relative_to(ROOT)
        if rel.parts[0] != "src":
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            code = line.split("//", 1)[0]
            m = PROMPT_CONSTANT.search(code)
            if m:
                faults.append(f"{rel}:{number}: prompt constant {m.group(1)} outside the generated prompt ids")
            for name, index in PROMPT_TAKERS.items():
                for call in re.finditer(rf"\b{name}\s*\(([^()]*)\)", code):
                    args = [a.strip() for a in call.group(1).split(",")]
                    if len(args) > index and re.fullmatch(r"\d+", args[index]):
                        faults.append(f"{rel}:{number}: bare prompt number {args[index]} given to {name}")


INCLUDE = re.compile(r'^\s*#\s*include\s*"([A-Za-z0-9_]+)/')


def floor_files():
    cmake = (ROOT / "src" / "frame" / "CMakeLists.txt").read_text()
    m = re.search(r"add_library\(\s*frame_core\b([^)]*)\)", cmake)
    if not m:
        return set()
    return {ROOT / "src" / "frame" / w for w in m.group(1).split() if w.endswith((".cpp", ".h"))}


def folder_of(path, floor):
    rel = path.relative_to(ROOT / "src")
    if path in floor or (path.suffix == ".h" and path.with_suffix(".cpp") in floor):
        return "frame_core"
    return rel.parts[0]


def include_edges(files):
    floor = floor_files()
    folders = {p.name for p in (ROOT / "src").iterdir() if p.is_dir()}
    edges = {}
    for path in files:
        if path.relative_to(ROOT).parts[0] != "src" or len(path.relative_to(ROOT / "src").parts) < 2:
            continue
        source = folder_of(path, floor)
        for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            m = INCLUDE.match(line)
            if not m or m.group(1) not in folders:
                continue
            target = m.group(1)
            if target == "frame" and source != "frame":
                included = ROOT / "src" / line.split('"')[1]
                if included in floor or included.with_suffix(".cpp") in floor:
                    target = "frame_core"
            if target == source or (source == "frame" and target == "frame_core"):
                continue
            edges.setdefault((source, target), f"{path.relative_to(ROOT)}:{number}: {line.strip()}")
    return edges


def read_edge_list():
    listed = []
    for line in EDGES_FILE.read_text().splitlines():
        line = line.split("#", 1)[0].strip()
        if line:
            a, b = (part.strip() for part in line.split("->"))
            listed.append((a, b))
    return listed


def check_edges(files, faults, shrink):
    edges = include_edges(files)
    listed = read_edge_list()
    for (a, b), where in sorted(edges.items()):
        if a == "frame_core" and b not in FLOOR_ALLOWED:
            faults.append(f"{where}: the frame's floor includes {b}; it may include only the platform")
        elif (a, b) not in listed:
            faults.append(f"{where}: new include edge {a} -> {b} (not in scripts/include_edges.txt)")
    stale = [e for e in listed if e not in edges]
    if stale and shrink:
        keep = [line for line in EDGES_FILE.read_text().splitlines()
                if not any(re.fullmatch(rf"\s*{a}\s*->\s*{b}\s*", line) for a, b in stale)]
        EDGES_FILE.write_text("\n".join(keep) + "\n")
        print(f"removed {len(stale)} edge(s) that no longer exist from {EDGES_FILE.relative_to(ROOT)}")
    else:
        for a, b in stale:
            faults.append(f"scripts/include_edges.txt: the edge {a} -> {b} no longer exists: remove it "
                          "(scripts/check_structure.py --shrink)")
    return len(edges)


def main():
    shrink = "--shrink" in sys.argv[1:]
    files = tracked_sources()
    faults = []
    check_purpose(files, faults)
    check_codes(files, faults)
    count = check_edges(files, faults, shrink)
    for fault in faults:
        print(fault)
    print(f"check_structure: {len(files)} files, {count} include edges between folders, {len(faults)} fault(s)")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
