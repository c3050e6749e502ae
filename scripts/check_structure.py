#!/usr/bin/env python3
"""Checks the rules of the source tree that the compiler does not see; test.sh runs it.

1. Every source file opens with a comment that says what it holds, and no comment is only a
   step number.
2. No prompt id or function code is written as a bare number outside the generated headers:
   code names them (PROMPT_..., FN_...), no file keeps its own prompt constants or list of
   function codes, and the size of a stored-message element is worked out in one place.
3. The include edges between the folders of src are the ones listed in
   scripts/include_edges.txt, a list that may only shrink: an include that adds an edge fails
   with its file and line, and an edge that no longer exists must leave the list
   (--shrink removes those lines). Every form of include counts: "folder/x.h", <folder/x.h>
   and a path that climbs out of its folder ("../folder/x.h"). The floor, src/frame (the
   frame_core library), counts as "frame_core" and may include nothing but the platform; the
   roof, src/app, is the top: no other folder may include it.
4. The layers (LAYERS below, the table of src/README.md): an include from a folder to a folder
   of a higher layer climbs and fails. Folders of one layer may include each other, but every
   cycle of their include graph (each strongly connected set of folders) must be named in
   src/README.md's "Cycles left" section, as one line listing exactly its folders; a named
   cycle that is no longer one must leave that section.
5. The mutable variables that headers of src declare extern, or define inline (an `inline`
   variable that is not const is one word shared by every file that includes the header), are
   the ones named in scripts/mutable_externs.txt, a list that may only shrink: a new one fails
   with its file and line (its word belongs in its subsystem's state struct), and a listed name
   no header declares any more must leave the list (--shrink removes it). Functions, constants
   and extern "C" blocks are not counted; each name of a declaration of several counts.
6. A text a trace line shows between double quotes goes through plat::trace_quoted (or a
   helper of its module built on it, named ...ForTrace or Quoted), so that a quote, a backslash,
   a line end or a byte of another code page in it cannot break or fake the line.

Prints one line per fault and exits with 1 if there is any.
"""
import pathlib
import re
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
EDGES_FILE = ROOT / "scripts" / "include_edges.txt"
EXTERNS_FILE = ROOT / "scripts" / "mutable_externs.txt"
SOURCE_DIRS = ("src", "tests", "tools", "bench", "fuzz")
FLOOR_ALLOWED = {"platform"}
# The roof: the one folder nothing else includes.
TOP = "app"


def tracked_sources():
    out = subprocess.run(["git", "ls-files", "--", *SOURCE_DIRS], cwd=ROOT, check=True,
                         capture_output=True, text=True).stdout.split("\n")
    return [ROOT / p for p in out if p.endswith((".cpp", ".h")) and (ROOT / p).is_file()]


# A comment line that is nothing but a step number ("// 7.", "// 5, 6.") of a text that is not here.
STEP_NUMBER = re.compile(r"^\s*// ?[0-9]+[a-z]?(\s*(,|and|to|-)\s*[0-9]+[a-z]?)*\.?\s*$")


def check_purpose(files, faults):
    for path in files:
        text = path.read_text(encoding="utf-8", errors="replace")
        first = next((line.strip() for line in text.splitlines() if line.strip()), "")
        if not first.startswith(("//", "/*")):
            faults.append(f"{path.relative_to(ROOT)}:1: the file does not open with a comment saying what it holds")
        for number, line in enumerate(text.splitlines(), 1):
            if STEP_NUMBER.match(line):
                faults.append(f"{path.relative_to(ROOT)}:{number}: a comment that is only a step number (say what the step does)")


# The functions that take prompt ids, with the places (from 0) of their prompt arguments; the
# index of TXT[...] is one too. 0 means "no prompt" and is no bare number.
PROMPT_ARGS = {
    "PromptText": [0], "MenuSetMessage": [0, 1], "MenuTitle": [0, 1], "PromptBox": [1],
    "MenuRun": [2], "MenuFindButton": [0], "StatusKeysDrawKey": [1], "SetSystemMessageId": [0],
    "ChooseActivity": [0], "ChooseUserArea": [0], "ChoosePage": [0], "ChoosePageFromList": [0],
    "ChooseIcon": [5], "ChooseNotebook": [2, 3], "IrChooseDevice": [0],
    "AskFileName": [3], "ChooseTransferStorage": [1], "WaitForTransferStorage": [1],
    "PickStorageFile": [3], "AskStorageFileName": [3],
}
# A value that is a number other than 0, or starts with one added to or taken from ("648",
# "(3126)", "2969 + i").
BARE_PROMPT = re.compile(r"^\(?\s*(?!0\s*\)?$)(0[xX][0-9A-Fa-f]+|\d+)\s*(\)?\s*$|[-+])")
PROMPT_CALL = re.compile(r"\b(" + "|".join(PROMPT_ARGS) + r")\s*\(|\bTXT\s*\[")
PROMPT_CONSTANT = re.compile(r"\b(?:constexpr|const|static|enum|#define)\b[^;\n]*\b(PROMPT_[A-Z0-9_]+|kPrompt[A-Za-z0-9_]*)\b\s*(?:=|\d)")
# Function codes are FN_ names from the generated header: no file defines its own, compares the
# current code with a number or keeps a list of codes as numbers.
FUNCTION_RULES = [
    (re.compile(r"\bFN_[A-Z0-9_]+\s*=[^=]"), "a function code defined outside the generated header"),
    (re.compile(r"\b(CurrentCode|PreviousCode|CrntFunction|Cycle\.function)\s*(==|!=|=)\s*[1-9][0-9]*\b"),
     "a function code compared as a bare number"),
    (re.compile(r"\b(IsSystemLockCode|KeepsTextUnit|IsNotFunctionByte|TakesTextParameter|ShowsArgumentBytes|"
                r"IsParamFunction|FunctionDisplayName|RunFunctionCase)\s*\(\s*[0-9]"),
     "a bare function number given to a function-code lookup"),
    (re.compile(r"(constexpr|const)\s+(uint8_t|int)\s+k?\w*(Codes|Functions)\s*\[[0-9]*\]\s*=\s*\{\s*[0-9]"),
     "a list of function codes written by hand (give the codes an attribute in data/functions.txt)"),
]
# The size of a stored-message element is language::ElementSize's alone (language/elements.h):
# a lead byte mapped to its size anywhere else is a second copy.
ELEMENT_SIZE = re.compile(r"(EL_FUNCTION_ARG2|0[xX][aA]6|\b166\b)\s*\)?\s*(\?|:|return)\s*(return\s*)?4\b")
CODE_COMPARE = re.compile(r"\b(code|newCode)\s*(==|!=)\s*[1-9][0-9]*\b")


def blank_comments_and_strings(src):
    """The source with comments and string and character literals blanked, offsets and lines kept."""
    out, i, n = [], 0, len(src)
    while i < n:
        if src.startswith("//", i):
            j = src.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif src.startswith("/*", i):
            j = src.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", src[i:j]))
            i = j
        elif src[i] == "'" and re.search(r"(?<![A-Za-z_])[0-9][0-9A-Za-z_']*$", src[max(0, i - 40):i]):
            out.append(src[i])  # a digit separator (57'600)
            i += 1
        elif src[i] in "\"'":
            quote, j = src[i], i + 1
            while j < n and src[j] != quote:
                j += 2 if src[j] == "\\" else 1
            out.append(" " * (min(j, n - 1) + 1 - i))
            i = j + 1
        else:
            out.append(src[i])
            i += 1
    return "".join(out)


def arguments(s, start):
    """The top-level arguments from s[start] (just after the opening bracket) to its match."""
    depth, args, cur = 0, [], start
    for i in range(start, len(s)):
        c = s[i]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            if depth == 0:
                args.append((cur, i))
                return args
            depth -= 1
        elif c == "," and depth == 0:
            args.append((cur, i))
            cur = i + 1
    return args


def branches(arg):
    """The values an argument can take: the branches of its top-level "?:" operators."""
    depth, parts, cur, open_questions = 0, [], 0, 0
    for i, c in enumerate(arg):
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif depth == 0 and c == "?":
            cur, open_questions = i + 1, open_questions + 1
        elif depth == 0 and c == ":" and open_questions and arg[i - 1] != ":" and arg[i + 1:i + 2] != ":":
            parts.append(arg[cur:i])
            cur, open_questions = i + 1, open_questions - 1
    parts.append(arg[cur:])
    return parts


def check_codes(files, faults):
    for path in files:
        rel = path.relative_to(ROOT)
        if rel.parts[0] != "src":
            continue
        s = blank_comments_and_strings(path.read_text(encoding="latin-1"))
        for m in PROMPT_CALL.finditer(s):
            before = s[max(0, m.start() - 40):m.start()]
            if re.search(r"\b(int|void|char\*|const char\*|bool)\s*$", before):
                continue  # the function's own declaration
            args = arguments(s, m.end())
            for k in (PROMPT_ARGS[m.group(1)] if m.group(1) else [0]):
                if k < len(args):
                    a, b = args[k]
                    for value in branches(s[a:b]):
                        bare = BARE_PROMPT.match(value.strip())
                        if bare:
                            faults.append(f"{rel}:{s.count(chr(10), 0, a) + 1}: bare prompt number {bare.group(1)} "
                                          f"given to {m.group(1) or 'TXT'}")
        for number, line in enumerate(s.splitlines(), 1):
            m = PROMPT_CONSTANT.search(line)
            if m:
                faults.append(f"{rel}:{number}: prompt constant {m.group(1)} outside the generated prompt ids")
            for rule, what in FUNCTION_RULES:
                if rel.parts[1] != "tts" and rule.search(line):
                    faults.append(f"{rel}:{number}: {what}")
            if ELEMENT_SIZE.search(line) and rel.as_posix() not in ("src/language/elements.h", "src/language/elements.cpp"):
                faults.append(f"{rel}:{number}: an element size worked out here (use language::ElementSize)")
            if rel.parts[1] in ("language", "vocab", "vocabfiles") and CODE_COMPARE.search(line):
                faults.append(f"{rel}:{number}: a function code compared as a bare number")


INCLUDE = re.compile(r'^\s*#\s*include\s*["<]([^">]+)[">]')

# The layers of src, from the bottom: a folder may include folders of its own layer and of the
# layers beneath it. The toolkit (ui) reaches the subsystems above it through hooks only.
LAYERS = [
    ("host", {"platform", "host"}),
    ("libraries", {"image", "tts"}),
    ("floor", {"frame_core"}),
    ("lower subsystems", {"access"}),
    ("toolkit", {"ui"}),
    ("subsystems", {"vocab", "language", "speech", "vocabfiles", "comm", "apps", "device"}),
    ("roof", {"app"}),
]
LAYER_OF = {folder: level for level, (_, folders) in enumerate(LAYERS) for folder in folders}
README = ROOT / "src" / "README.md"


def folder_name(folder):
    """The name of a folder of src in the edge list: the floor's folder is "frame_core"."""
    return "frame_core" if folder == "frame" else folder


def included_folder(path, name, folders):
    """The folder of src that an include names, or None: "folder/x.h" and <folder/x.h> from the
    src root, "../folder/x.h" (or any path with "..") from the including file's own folder."""
    parts = name.split("/")
    if ".." in parts:
        resolved = (path.parent / name).resolve()
        try:
            rel = resolved.relative_to(ROOT / "src")
        except ValueError:
            return None
        return rel.parts[0] if len(rel.parts) >= 2 and rel.parts[0] in folders else None
    return parts[0] if len(parts) >= 2 and parts[0] in folders else None


def include_edges(files):
    folders = {p.name for p in (ROOT / "src").iterdir() if p.is_dir()}
    edges = {}
    for path in files:
        if path.relative_to(ROOT).parts[0] != "src" or len(path.relative_to(ROOT / "src").parts) < 2:
            continue
        source = folder_name(path.relative_to(ROOT / "src").parts[0])
        for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            target = included_folder(path, m.group(1), folders)
            if target is None:
                continue
            target = folder_name(target)
            if target == source:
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
        elif b == TOP:
            faults.append(f"{where}: {a} includes the roof ({TOP}); a lower layer reaches it through a hook")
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
    check_layers(edges, faults)
    return len(edges)


def strongly_connected(edges):
    """The sets of folders (two or more) that reach each other through include edges."""
    graph = {}
    for a, b in edges:
        graph.setdefault(a, set()).add(b)
        graph.setdefault(b, set())
    index, low, stack, on_stack, sets = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on_stack.add(v)
        for w in sorted(graph[v]):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            members = set()
            while True:
                w = stack.pop()
                on_stack.discard(w)
                members.add(w)
                if w == v:
                    break
            if len(members) > 1:
                sets.append(frozenset(members))

    for v in sorted(graph):
        if v not in index:
            visit(v)
    return sets


def named_cycles():
    """The cycles src/README.md names: each line of its "Cycles left" section that starts with
    "- " gives one cycle as the folder names in backquotes before its first colon."""
    named, inside = [], False
    for number, line in enumerate(README.read_text(encoding="utf-8").splitlines(), 1):
        if line.startswith("## "):
            inside = line.strip() == "## Cycles left"
            continue
        if inside and line.startswith("- "):
            head = line.split(":", 1)[0]
            named.append((frozenset(folder_name(f) for f in re.findall(r"`([a-z_]+)`", head)), number))
    return named


def check_layers(edges, faults):
    for (a, b), where in sorted(edges.items()):
        if a not in LAYER_OF or b not in LAYER_OF:
            faults.append(f"{where}: the folder {a if a not in LAYER_OF else b} has no layer in "
                          "scripts/check_structure.py (LAYERS) and src/README.md")
        elif LAYER_OF[b] > LAYER_OF[a]:
            faults.append(f"{where}: {a} ({LAYERS[LAYER_OF[a]][0]}) includes {b}, a layer above it "
                          f"({LAYERS[LAYER_OF[b]][0]}); a lower layer reaches up through a hook")
    cycles = strongly_connected(edges)
    named = named_cycles()
    names = {members for members, _ in named}
    for members in cycles:
        if members not in names:
            faults.append("src/README.md: the include cycle of " + ", ".join(sorted(members)) +
                          " is not named in its \"Cycles left\" section (one line, exactly these folders)")
    for members, number in named:
        if members not in cycles:
            faults.append(f"src/README.md:{number}: the cycle of " + ", ".join(sorted(members)) +
                          " named here is no longer one: name the cycle as it is now, or remove the line")


EXTERN = re.compile(r"\bextern\b")


def blank_templates(text):
    """text with everything inside <...> blanked (a template argument is no declarator)."""
    out, depth = [], 0
    for c in text:
        if c == "<":
            depth += 1
        elif c == ">" and depth:
            depth -= 1
            out.append(" ")
            continue
        out.append(" " if depth else c)
    return "".join(out)


def split_declarators(text):
    depth, parts, cur = 0, [], 0
    for i, c in enumerate(text):
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif c == "," and depth == 0:
            parts.append(text[cur:i])
            cur = i + 1
    parts.append(text[cur:])
    return parts


def mutable_declarators(declaration):
    """The names of the mutable variables an extern declaration (the text after "extern", up
    to its ";", comments and strings blanked) declares: no functions, no constants."""
    text = blank_templates(declaration)
    if re.match(r"\s*(template\b|$)", text):
        return []
    names, base = [], None
    for part in split_declarators(text):
        part = re.sub(r"=.*", "", part, flags=re.S).strip()
        # (*name)(...) or (&name)[...]: a pointer to a function or a reference to an array.
        m = re.search(r"\(\s*([*&])\s*(const\s+)?([A-Za-z_]\w*)\s*\)", part)
        if m:
            if not m.group(2):
                names.append(m.group(3))
            continue
        if "(" in part:
            continue  # a function
        part = re.sub(r"(\s*\[[^\]]*\])+$", "", part)
        m = re.search(r"([A-Za-z_]\w*)\s*$", part)
        if not m:
            continue
        prefix = part[:m.start()]
        if base is None:
            base = re.sub(r"[\s*&]*(\bconst\b[\s*&]*)*$", "", prefix)
        else:
            prefix = base + " " + prefix
        star = prefix.rfind("*")
        if star >= 0:
            constant = re.search(r"\bconst\b", prefix[star:])
        else:
            constant = re.search(r"\b(const|constexpr|constinit)\b", prefix) and "constinit" not in prefix
        if not constant:
            names.append(m.group(1))
    return names


def mutable_externs(files):
    """Each mutable extern variable a header of src declares: (name, "file:line")."""
    found = []
    for path in files:
        rel = path.relative_to(ROOT)
        if rel.parts[0] != "src" or path.suffix != ".h":
            continue
        raw = path.read_text(encoding="latin-1")
        s = blank_comments_and_strings(raw)
        for m in EXTERN.finditer(s):
            if re.match(r"\s*\"", raw[m.end():]):
                continue  # extern "C"
            end = s.find(";", m.end())
            if end < 0 or "{" in s[m.end():end]:
                continue
            line = s.count("\n", 0, m.start()) + 1
            for name in mutable_declarators(s[m.end():end]):
                found.append((name, f"{rel}:{line}"))
        for m in INLINE_VARIABLE.finditer(s):
            end = s.find(";", m.end())
            if end < 0:
                continue
            declaration = s[m.end():end]
            # A function: its parameter list comes before any initialiser.
            head = re.split(r"[={]", declaration, 1)[0]
            if "(" in head and not re.search(r"\(\s*[*&]", head):
                continue
            if re.search(r"\bconstexpr\b", head):
                continue  # a constant, whatever it points to
            line = s.count("\n", 0, m.start()) + 1
            for name in mutable_declarators(re.sub(r"\{.*", "", declaration, flags=re.S)):
                found.append((name, f"{rel}:{line}"))
    return found


# An inline variable: "inline" (after "static" in a class) opening a declaration, not a function.
INLINE_VARIABLE = re.compile(r"(?m)^\s*(?:static\s+)?inline\b(?!\s+namespace)")


def read_extern_list():
    return [line.strip() for line in EXTERNS_FILE.read_text().splitlines()
            if line.strip() and not line.startswith("#")]


def check_externs(files, faults, shrink):
    found = mutable_externs(files)
    listed = read_extern_list()
    known = set(listed)
    for name, where in found:
        if name not in known:
            faults.append(f"{where}: new mutable extern {name} (not in scripts/mutable_externs.txt): "
                          "put it in its subsystem's state struct, or make it static in its module")
    if listed != sorted(set(listed)):
        faults.append("scripts/mutable_externs.txt: the names are not sorted or one is listed twice")
    declared = {name for name, _ in found}
    stale = [name for name in listed if name not in declared]
    if stale and shrink:
        text = EXTERNS_FILE.read_text().splitlines()
        EXTERNS_FILE.write_text("\n".join(line for line in text if line.strip() not in stale) + "\n")
        print(f"removed {len(stale)} name(s) no header declares any more from {EXTERNS_FILE.relative_to(ROOT)}")
    else:
        for name in stale:
            faults.append(f"scripts/mutable_externs.txt: no header declares {name} any more: remove it "
                          "(scripts/check_structure.py --shrink)")
    return len(found), len(declared)


TRACE_CALL = re.compile(r"\bplat::trace\(")
QUOTED_TEXT = re.compile(r'\\"%s\\"')
QUOTING = re.compile(r"\b(trace_quoted|\w*ForTrace|\w*Quoted)\(")


def check_trace_quoting(files, faults):
    for path in files:
        rel = path.relative_to(ROOT)
        if rel.parts[0] != "src" or path.suffix != ".cpp":
            continue
        text = path.read_text(encoding="latin-1")
        for m in TRACE_CALL.finditer(text):
            end = text.find(");", m.end())
            call = text[m.start():end if end >= 0 else len(text)]
            if len(QUOTED_TEXT.findall(call)) > len(QUOTING.findall(call)):
                line = text.count("\n", 0, m.start()) + 1
                faults.append(f"{rel}:{line}: a text traced between quotes as it is (give it to plat::trace_quoted)")


def main():
    shrink = "--shrink" in sys.argv[1:]
    files = tracked_sources()
    faults = []
    check_purpose(files, faults)
    check_codes(files, faults)
    count = check_edges(files, faults, shrink)
    externs, extern_names = check_externs(files, faults, shrink)
    check_trace_quoting(files, faults)
    for fault in faults:
        print(fault)
    print(f"check_structure: {len(files)} files, {count} include edges between folders, "
          f"{externs} mutable extern declarations in headers ({extern_names} names), {len(faults)} fault(s)")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
