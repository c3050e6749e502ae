#!/usr/bin/env python3
"""Plants each fault scripts/check_structure.py is there to find in a small source tree of its
own (a git repository in a scratch folder, with the script copied in) and checks that the script
names it, and that the tree without the faults passes.

  tests/scripts/check_structure_faults.py SOURCE_ROOT
"""
import pathlib
import shutil
import subprocess
import sys
import tempfile

README = """# Source tree

## Cycles left

{cycles}
## Stubs left
"""
CLEAN = {
    "src/platform/files.h": "// Files.\n#pragma once\n",
    "src/frame/crt.h": '// Runtime helpers.\n#pragma once\n#include "platform/files.h"\n',
    "src/ui/menu.h": '// Menus.\n#pragma once\n#include "frame/crt.h"\n',
    "src/vocab/page.h": '// Pages.\n#pragma once\n#include "ui/menu.h"\n',
    "src/language/word.h": '// Words.\n#pragma once\n#include "vocab/page.h"\n',
    "src/app/main.cpp": '// The program.\n#include "language/word.h"\n',
}
# Each case: the files it changes, and a piece of the line the script must print.
CASES = [
    ("an include that climbs, in angle brackets",
     {"src/frame/crt.h": '// Runtime helpers.\n#pragma once\n#include <ui/menu.h>\n'},
     "frame_core (floor) includes ui, a layer above it"),
    ("an include that climbs out of its folder by a relative path",
     {"src/access/scan.cpp": '// Scanning.\n#include "../vocab/page.h"\n'},
     "access (lower subsystems) includes vocab, a layer above it"),
    ("a cycle nobody named",
     {"src/vocab/page.h": '// Pages.\n#pragma once\n#include "ui/menu.h"\n#include "language/word.h"\n'},
     "the include cycle of language, vocab is not named"),
    ("a named cycle that is gone",
     {"src/README.md": README.format(cycles="- `ui`, `vocab`: the pages' menus.\n")},
     "named here is no longer one"),
    ("an inline variable that anyone may change",
     {"src/ui/menu.h": '// Menus.\n#pragma once\n#include "frame/crt.h"\ninline int menu_depth = 0;\n'},
     "new mutable extern menu_depth"),
    ("a text traced between quotes as it is",
     {"src/ui/menu_trace.cpp": '// Menu trace.\n#include "ui/menu.h"\nvoid Show(const char* t) { plat::trace("menu", "shows \\"%s\\" %d", t, 1); }\n'},
     "a text traced between quotes as it is"),
    ("a new edge",
     {"src/ui/extra.cpp": '// More menus.\n#include <platform/files.h>\n'},
     "new include edge ui -> platform"),
]


def make_tree(root, source_root, changes):
    files = dict(CLEAN)
    files["src/README.md"] = README.format(cycles="")
    files.update(changes)
    for rel, text in files.items():
        path = root / rel
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)
    (root / "scripts").mkdir(exist_ok=True)
    shutil.copy(source_root / "scripts" / "check_structure.py", root / "scripts")
    (root / "scripts" / "include_edges.txt").write_text(
        "app -> language\nframe_core -> platform\nlanguage -> vocab\nvocab -> ui\nui -> frame_core\n"
        "frame_core -> ui\naccess -> vocab\nvocab -> language\n")
    (root / "scripts" / "mutable_externs.txt").write_text("")
    subprocess.run(["git", "init", "-q"], cwd=root, check=True)
    subprocess.run(["git", "add", "-A"], cwd=root, check=True)


def run(root):
    out = subprocess.run([sys.executable, "scripts/check_structure.py"], cwd=root, capture_output=True, text=True)
    return out.returncode, out.stdout


def main():
    source_root = pathlib.Path(sys.argv[1]).resolve()
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        clean = pathlib.Path(scratch) / "clean"
        make_tree(clean, source_root, {})
        code, out = run(clean)
        # The clean tree's only faults are the listed edges it does not have.
        unexpected = [line for line in out.splitlines()
                      if line and "no longer exists" not in line and not line.startswith("check_structure:")]
        if unexpected:
            failures.append("the clean tree: " + "; ".join(unexpected))
        for number, (what, changes, expected) in enumerate(CASES):
            tree = pathlib.Path(scratch) / f"case{number}"
            make_tree(tree, source_root, changes)
            code, out = run(tree)
            if code == 0 or expected not in out:
                failures.append(f"{what}: expected a fault naming '{expected}', got:\n{out}")
    for failure in failures:
        print("FAIL:", failure)
    print(f"check_structure faults: {len(CASES) - len(failures)} of {len(CASES)} planted faults found"
          if not failures else "")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
