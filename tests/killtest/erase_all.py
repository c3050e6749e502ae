#!/usr/bin/env python3
"""Erase All Vocabulary cut by a power loss at each of its file changes.

On a device whose six user areas each hold a vocabulary of their own (a record "area N" and, in
areas 1 and 4, a notebook), the maintenance menu's Erase All Vocabulary is answered Yes. A reference
run under the kill shim (tests/killtest/killshim.c) numbers every file change; then for each step
the program is killed with SIGKILL just before it (a write cut at half), started again (a box at
the start is answered OK) and ended. The device must then hold the vocabulary as the person stored
it, everywhere, or the erase done, everywhere: every area's record and notebook either all there
or all gone, the areas' files as the finished erase leaves them, TL.INI naming area 1. When the
kill left the erase unfinished, the start finishes it and says so.

    erase_all.py PROGRAM SHIM IMAGE [--every N]
"""
import argparse
import concurrent.futures
import hashlib
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

AREAS = range(1, 7)
# The maintenance menu opened by user key 1 (MAINT-MENU), Erase All Vocabulary (row 4, column 0)
# answered Yes, the menu's OK (row 4, column 8), the power-off.
ERASE = """idle
key F1
idle
answer 6
tap 49 555
idle
tap 753 555
idle
quit
"""
# The start after the kill: the box the start may show is answered by Return, then the power-off.
RESTART = """idle
key Return
idle
wait 1000
idle
quit
"""
# What each area's vocabulary is made of on the card (compared with the finished erase).
AREA_FILES = ["SEQUICON.{n}", "SPELL.{n}", "PAGE.{n}", "ACT.{n}", "KEYS.{n}", "AREA.{n}"]


def target_of(rel):
    """The file a temporary file becomes: ".~NAME.XXXXXX" beside it."""
    d, n = os.path.split(rel)
    m = re.fullmatch(r"\.~(.*)\.[A-Za-z0-9]{6}", n)
    return os.path.join(d, m.group(1)) if m else rel


def sha(path):
    try:
        with open(path, "rb") as f:
            return hashlib.sha1(f.read()).hexdigest()
    except FileNotFoundError:
        return None


def voc(root, name):
    return os.path.join(root, "Storage Card", "VOC", name)


def notebook(root, n):
    return os.path.join(root, "Storage Card", "Notebooks", str(n), f"Diary{n}.txt")


def run(args, root, script, trace, env=None, timeout=120):
    e = dict(os.environ)
    e.update(env or {})
    with open(trace + ".script", "w") as f:
        f.write(script)
    return subprocess.run([args.program, "--root", root, "--script", trace + ".script", "--trace", trace],
                          capture_output=True, text=True, errors="replace", timeout=timeout, env=e)


def lines(trace):
    try:
        return open(trace, encoding="utf-8", errors="replace").read().splitlines()
    except FileNotFoundError:
        return []


def vocdb(args, root, *words):
    return subprocess.run([os.path.join(os.path.dirname(args.program), "vocdb"), "--root", root] + list(words),
                          capture_output=True, text=True, errors="replace")


def prepare(args, work):
    """A device started once, user key 1 opening the maintenance menu, and six areas that each
    hold their own record; areas 1 and 4 a notebook."""
    base = os.path.join(work, "base")
    shutil.copytree(args.image, base, symlinks=True)
    r = run(args, base, "idle\nquit\n", os.path.join(work, "first.trace"))
    if r.returncode != 0:
        raise SystemExit(f"erase_all: the first start ended with status {r.returncode}")
    settings = voc(base, "SETTINGS.1")
    data = open(settings, "rb").read()
    data, n = re.subn(rb"^Udk1=[0-9A-F]*\r$", b"Udk1=A415\r", data, flags=re.M)
    if n == 0:
        raise SystemExit("erase_all: no Udk1 line in SETTINGS.1")
    open(settings, "wb").write(data)
    ini = voc(base, "TL.INI")
    data, n = re.subn(rb"^LockedKeys=[0-9]*\r$", b"LockedKeys=0\r", open(ini, "rb").read(), flags=re.M)
    open(ini, "wb").write(data)
    for n in AREAS:
        if n > 1:
            for name in ["SETTINGS.{n}"] + AREA_FILES:
                src = voc(base, name.format(n=1))
                if os.path.exists(src):
                    shutil.copyfile(src, voc(base, name.format(n=n)))
        r = vocdb(args, base, "--slot", str(n), "put", "seq", "7,12", f"area {n}")
        if r.returncode != 0:
            raise SystemExit(f"erase_all: vocdb put in area {n}: {r.stderr}")
    for n in (1, 4):
        os.makedirs(os.path.dirname(notebook(base, n)), exist_ok=True)
        open(notebook(base, n), "w").write(f"notes of area {n}")
    return base


def stored(args, root):
    """Which areas still hold what the person stored: a set of area numbers."""
    held = set()
    for n in AREAS:
        r = vocdb(args, root, "--slot", str(n), "get", "seq", "7,12")
        if r.returncode == 0 and r.stdout.strip().endswith("message=" + f"area {n}".encode().hex().upper()):
            held.add(n)
        if os.path.exists(notebook(root, n)):
            held.add(n)
    return held


def erased_files(root):
    return {name.format(n=n): sha(voc(root, name.format(n=n))) for n in AREAS for name in AREA_FILES}


def area_named(root):
    m = re.search(rb"^Area=(\d+)\r$", open(voc(root, "TL.INI"), "rb").read(), re.M)
    return int(m.group(1)) if m else None


def one_kill(args, work, base, step, finished):
    """The problems after a kill at STEP and a new start."""
    sd = os.path.join(work, f"step-{step}")
    root = os.path.join(sd, "root")
    shutil.copytree(base, root, symlinks=True)
    r = run(args, root, ERASE, os.path.join(sd, "kill.trace"),
            env={"LD_PRELOAD": args.shim, "KILLTEST_ROOT": root, "KILLTEST_AT": str(step)})
    if r.returncode not in (0, -signal.SIGKILL):
        return [f"the killed run ended with status {r.returncode}"]
    problems = [f"before the kill: {ln}" for ln in lines(os.path.join(sd, "kill.trace")) if ln.startswith("assert ")]
    r = run(args, root, RESTART, os.path.join(sd, "restart.trace"))
    restart = lines(os.path.join(sd, "restart.trace"))
    if r.returncode != 0:
        problems.append(f"the new start ended with status {r.returncode}")
    problems += [f"the new start: {ln}" for ln in restart if ln.startswith("assert ")]
    held = stored(args, root)
    if held and held != set(AREAS):
        problems.append(f"a mix: areas {sorted(held)} hold what was stored, the others were erased")
    elif not held:
        # Erased: as the finished erase leaves the areas, the person in area 1.
        now = erased_files(root)
        differ = sorted(k for k in now if now[k] != finished[k])
        if differ:
            problems.append(f"erased, but not as the finished erase leaves them: {differ[:6]}")
        if area_named(root) != 1:
            problems.append(f"erased, and TL.INI names area {area_named(root)}")
        told = any("erasing all vocabulary was cut short" in ln.lower() for ln in restart)
        finishing = any("erase all was cut short" in ln for ln in restart)
        if finishing and not told:
            problems.append("the start finished the erase without telling")
    if not problems:
        shutil.rmtree(sd, ignore_errors=True)
    return problems


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("program")
    ap.add_argument("shim")
    ap.add_argument("image")
    ap.add_argument("--every", type=int, default=1, help="kill at every Nth step only")
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--keep", action="store_true")
    args = ap.parse_args()
    args.program, args.shim, args.image = map(os.path.abspath, (args.program, args.shim, args.image))
    work = tempfile.mkdtemp(prefix="erase-all-")
    base = prepare(args, work)
    ref = os.path.join(work, "reference")
    shutil.copytree(base, ref, symlinks=True)
    log = os.path.join(work, "reference-steps.txt")
    r = run(args, ref, ERASE, os.path.join(work, "reference.trace"),
            env={"LD_PRELOAD": args.shim, "KILLTEST_ROOT": ref, "KILLTEST_LOG": log})
    if r.returncode != 0 or "maint erase all vocabulary" not in lines(os.path.join(work, "reference.trace")):
        raise SystemExit(f"erase_all: the reference run did not erase (status {r.returncode})")
    if stored(args, ref):
        raise SystemExit(f"erase_all: the reference run left areas {sorted(stored(args, ref))}")
    finished = erased_files(ref)
    steps = [ln.split(" ", 2) for ln in open(log).read().splitlines()]
    steps = [(int(n), target_of(path)) for n, op, path in steps if op not in ("version", "gone")]
    # The erase begins with its mark or, without one, with the first file of area 6; the
    # start-up's file changes before it are left out, the power-off's after it kept.
    begin = next(n for n, path in steps if path == "Storage Card/EraseAll" or re.search(r"/VOC/[A-Z_]+\.6$", path))
    chosen = sorted({n for n, _ in steps if n >= begin})[:: args.every]
    print(f"erase_all: the erase and the power-off change files in {len(set(n for n, _ in steps if n >= begin))} "
          f"steps; killing at {len(chosen)} of them", flush=True)
    failed = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for step, problems in zip(chosen, pool.map(lambda s: one_kill(args, work, base, s, finished), chosen)):
            if problems:
                failed[step] = problems
    for step, problems in sorted(failed.items()):
        print(f"erase_all: killed at step {step}: " + "; ".join(problems), flush=True)
    if not args.keep:
        shutil.rmtree(work, ignore_errors=True)
    else:
        print(f"erase_all: kept in {work}")
    print(f"{len(chosen) - len(failed)} passed, {len(failed)} failed")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
