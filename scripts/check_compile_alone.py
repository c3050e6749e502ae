#!/usr/bin/env python3
"""Checks that every source file compiles alone, with only the headers it includes itself.

The builds are unity builds: eight sources compile as one unit, so a source that forgot an
include still builds when a neighbour in its batch included the header before it (or declared
the name in its own body), and breaks when a file is added, removed or moved. This check reads
the build's compile_commands.json and runs the compiler with -fsyntax-only on each source of a
batch with that batch's command, in parallel. The first source of a batch, and the sources that
compile alone in the build already, are skipped: the build compiled them with nothing before
them.

Most of a source's time alone goes on the standard library's headers. With GCC the check
precompiles the standard headers that nearly every source reaches (and GoogleTest for the
tests) and gives a source the precompiled header only when its own includes, followed
through the tree's headers, name every header in it: the source then sees nothing it would not
see alone. --no-pch parses every header anew.

Usage: scripts/check_compile_alone.py [BUILD_DIR] [--jobs N] [--under DIR]... [--no-pch]
BUILD_DIR is "build" by default (a built folder: the generated headers must be there); --under
limits the check to sources under these folders of the tree (default: src and tests); --jobs
defaults to the number of processors. Exit status 1 names every source that does not compile.
"""
import argparse
import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
INCLUDE = re.compile(r'^#include "([^"]+)"\s*$')
ANY_INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)

# The precompiled headers: the costly standard headers most sources reach through the platform's
# and the frame's headers, more of them, and either with GoogleTest for the tests. A source gets
# the largest one that its own includes cover.
BASE = ["cstdint", "string", "vector", "functional"]
MORE = BASE + ["cstddef", "memory", "atomic", "mutex"]
MIN_USERS = 12
TIERS = [("base", BASE), ("more", MORE), ("base-gtest", BASE + ["gtest/gtest.h"]),
         ("more-gtest", MORE + ["gtest/gtest.h"])]


def syntax_command(command, source):
    """The batch's compiler command made to check SOURCE only: no object, no dependency file."""
    args = shlex.split(command)
    out = [args[0]]
    skip = False
    for arg in args[1:]:
        if skip:
            skip = False
            continue
        if arg in ("-o", "-c", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if arg in ("-MD", "-MMD"):
            continue
        out.append(arg)
    return out + ["-fsyntax-only", source]


def angle_includes(source, include_dirs, seen_files=None, cache={}):
    """The <...> headers that SOURCE and the tree's headers it includes name, followed through
    every "..." include that resolves to a file (next to the includer, then on the -I path)."""
    names = set()
    todo = [source]
    seen = set()
    while todo:
        path = todo.pop()
        if path in seen:
            continue
        seen.add(path)
        if path not in cache:
            try:
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
            except OSError:
                text = ""
            found = []
            for kind, name in ANY_INCLUDE.findall(text):
                if kind == "<":
                    found.append(("<", name))
                else:
                    found.append(('"', name))
            cache[path] = found
        for kind, name in cache[path]:
            if kind == "<":
                names.add(name)
                continue
            for base in [os.path.dirname(path)] + include_dirs:
                candidate = os.path.normpath(os.path.join(base, name))
                if os.path.isfile(candidate):
                    todo.append(candidate)
                    break
    return names


def include_dirs_of(args, directory):
    dirs = []
    for i, arg in enumerate(args):
        if arg.startswith("-I") and len(arg) > 2:
            dirs.append(arg[2:])
        elif arg in ("-I", "-iquote") and i + 1 < len(args):
            dirs.append(args[i + 1])
    return [d if os.path.isabs(d) else os.path.join(directory, d) for d in dirs]


def pch_signature(args):
    """The options a precompiled header is made with: those of its users but the include paths
    and the tree's own TOLVERN_ macros, which no standard or GoogleTest header reads."""
    out = []
    skip = False
    for i, arg in enumerate(args[:-2]):  # the command without "-fsyntax-only SOURCE"
        if skip:
            skip = False
            continue
        if arg in ("-I", "-isystem", "-iquote"):
            skip = True
            continue
        if arg in ("-D", "-U") and i + 1 < len(args) - 2:
            if not args[i + 1].startswith("TOLVERN_"):
                out += [arg, args[i + 1]]
            skip = True
            continue
        if arg.startswith(("-DTOLVERN_", "-UTOLVERN_", "-I", "-isystem", "-iquote", "-fdebug-prefix-map")):
            continue
        out.append(arg)
    return out


def make_pchs(work, folder, jobs):
    """Chooses each source's precompiled header and makes those needed; returns the commands."""
    os.makedirs(folder, exist_ok=True)
    # Each source's fitting headers, largest first; a header is made only when enough sources
    # use it to pay for its making (about eight sources' time), else they take a smaller one.
    fitting = []
    for source, directory, command in work:
        names = angle_includes(source, include_dirs_of(command, directory))
        flags = pch_signature(command)
        digest = hashlib.sha1("\0".join(flags).encode()).hexdigest()[:12]
        fits = [(name, headers) for name, headers in TIERS if all(h in names for h in headers)]
        fits.sort(key=lambda tier: -len(tier[1]))
        fitting.append([(f"{name}-{digest}", flags, headers) for name, headers in fits])
    users = {}
    for fits in fitting:
        for key, _, _ in fits:
            users[key] = users.get(key, 0) + 1
    wanted = {}
    chosen = []
    for fits in fitting:
        fits = [fit for fit in fits if users[fit[0]] >= MIN_USERS]
        if not fits:
            chosen.append(None)
            continue
        key, flags, headers = fits[0]
        wanted[key] = (flags, headers)
        chosen.append(key)

    def build(item):
        key, (flags, headers) = item
        header = os.path.join(folder, key + ".h")
        text = "// Made by scripts/check_compile_alone.py.\n" + "".join(f"#include <{h}>\n" for h in headers)
        old = None
        if os.path.exists(header):
            with open(header, encoding="utf-8") as f:
                old = f.read()
        if old != text or not os.path.exists(header + ".gch"):
            with open(header, "w", encoding="utf-8") as f:
                f.write(text)
            run = subprocess.run(flags[:1] + ["-x", "c++-header"] + flags[1:] + [header, "-o", header + ".gch"],
                                 capture_output=True, text=True)
            if run.returncode != 0:
                sys.stdout.write(run.stderr)
                return key, False
        return key, True

    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, jobs)) as pool:
        made = dict(pool.map(build, wanted.items()))
    result = []
    for (source, directory, command), key in zip(work, chosen):
        if key and made.get(key):
            command = command[:-2] + ["-include", os.path.join(folder, key + ".h"), "-Winvalid-pch"] + command[-2:]
        result.append((source, directory, command))
    return result, sum(1 for key in chosen if key and made.get(key))


def is_gcc(compiler):
    try:
        run = subprocess.run([compiler, "--version"], capture_output=True, text=True)
    except OSError:
        return False
    return run.returncode == 0 and "clang" not in run.stdout and "Free Software Foundation" in run.stdout


def batch_sources(unity_file):
    with open(unity_file, encoding="utf-8") as f:
        return [m.group(1) for m in map(INCLUDE.match, f) if m]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--under", action="append")
    parser.add_argument("--no-pch", action="store_true")
    opts = parser.parse_args()
    build = os.path.abspath(opts.build)
    folders = [os.path.join(ROOT, d) + os.sep for d in (opts.under or ["src", "tests"])]
    try:
        with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
            entries = json.load(f)
    except (OSError, ValueError) as e:
        print(f"check_compile_alone: no compile commands in {build}: {e}", file=sys.stderr)
        return 2

    work = []
    batches = 0
    for entry in entries:
        unity = entry["file"]
        if not os.path.isabs(unity):
            unity = os.path.join(entry["directory"], unity)
        if os.sep + "Unity" + os.sep not in unity:
            continue  # compiled alone by the build
        batches += 1
        for source in batch_sources(unity)[1:]:
            if any(source.startswith(d) for d in folders):
                work.append((source, entry["directory"], syntax_command(entry["command"], source)))
    if batches == 0:
        print(f"check_compile_alone: {build} is not a unity build; its build compiles each source alone")
        return 0

    def check(item):
        source, directory, command = item
        run = subprocess.run(command, cwd=directory, capture_output=True, text=True)
        return source, run.returncode, run.stderr

    start = time.monotonic()
    with_pch = 0
    if work and not opts.no_pch and is_gcc(work[0][2][0]):
        work, with_pch = make_pchs(work, os.path.join(build, "compile_alone"), opts.jobs)
    failed = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, opts.jobs)) as pool:
        for source, status, errors in pool.map(check, work):
            if status != 0:
                failed.append(os.path.relpath(source, ROOT))
                sys.stdout.write(errors)
            elif "Winvalid-pch" in errors:
                sys.stdout.write(errors)  # slower, not wrong: the options of the header differ
    seconds = time.monotonic() - start
    print(f"check_compile_alone: {len(work)} sources of {batches} batches checked in {seconds:.0f} s "
          f"with {opts.jobs} jobs ({with_pch} with precompiled standard headers)")
    if failed:
        print("check_compile_alone: these sources compile only after a neighbour in their batch "
              "(add the includes they need):")
        for source in failed:
            print(f"  {source}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
