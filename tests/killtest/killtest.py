#!/usr/bin/env python3
"""The kill test: a scripted day of use that changes every kind of file a person stores, cut by
SIGKILL at a seeded moment, then the files checked and the program started again.

A run of the script on a fresh root (started once, the usage log on) is the reference: the shim
(killshim.so, preloaded) numbers every step that changes a file under the root and keeps each
content a file is left with. Each seed then picks one of the files the script changes and one of
that file's steps, and kills the program just before that step (a write cut at half). After the
kill every file must hold its content from before the run or one the reference run left complete,
never a mix, a half or nothing; the program then starts again on the root without an assertion,
every user file still loads with the project's tools (vocdb, rztool, wptool, phonetool, apptool,
edtool), and a clean power-off after the restart saves a changed setting again.

    killtest.py --program build/tolvern --shim build/tests/killshim.so [--seed S] [--seeds K] [--out DIR] [--keep]
"""
import argparse
import hashlib
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import wave
import struct
import math

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "monkey"))
import monkey  # noqa: E402  (its file checks: tools_checks, check_files' notebook walk)

# Files the kill test finds broken in code other work owns: "PATTERN": "what goes wrong".
# A seed that breaks only these passes and names them; empty this list as they are mended.
KNOWN = {
}

# Scratch files: the recording panel's working slots, the program's own lock and port files.
SCRATCH = re.compile(r"(^|/)(\.Tolvern\.|\.tolvern-probe|COM\d+\.(pty|lines)$)|^Storage Card/RSP/E0\d\.WAV$")


# Recordings: taken on the wall clock, so their length differs from run to run.
RECORDING = re.compile(r"^Storage Card/RSP/\d+/[A-Z][0-9A-F]+\.WAV$")


def whole_wav(path):
    """A WAV file whose RIFF size and data chunk agree with its length."""
    b = open(path, "rb").read()
    if len(b) < 12 or b[:4] != b"RIFF" or b[8:12] != b"WAVE" or struct.unpack("<I", b[4:8])[0] != len(b) - 8:
        return False
    pos = 12
    while pos + 8 <= len(b):
        cid, size = b[pos:pos + 4], struct.unpack("<I", b[pos + 4:pos + 8])[0]
        if cid == b"data":
            return pos + 8 + size == len(b)
        pos += 8 + size + (size & 1)
    return False


def tap(r, c):
    return f"tap {5 + c * 88 + 40} {146 + r * 91 + 41}"


def use_script():
    """A person's morning: from the start screen through the toolbox (the soft key pad's menu
    button twice), every change made the way the screens offer it."""
    s = ["clock 2024-03-01 09:00", "idle", "key F9", "idle", "key F9", "idle"]
    # The settings: the speaker one step louder.
    s += [tap(2, 2), "idle"]
    # A reminder: New Reminder, its title, 15 March, 9:30, daily every 3 days, the list's OK.
    s += [tap(3, 3), "idle", tap(4, 2), "idle", "type Call Mum", "key Return", "idle", tap(2, 7), "idle",
          tap(1, 5), tap(3, 5), tap(4, 4), tap(4, 8), "idle", tap(1, 3), tap(3, 5), tap(3, 5), tap(4, 8), "idle",
          tap(2, 3), tap(4, 8), "idle", tap(4, 8), "idle"]
    # A notebook: New Notebook "DIARY" and a line in it; the soft key pad hides it again.
    s += [tap(0, 6), "idle", tap(0, 0), "idle", "type DIARY", "key Return", "idle", "type Dear diary, today",
          "idle", "key F9", "idle", "tap 54 470", "idle"]
    # A user area copy: Copy a User Area, area 1 into area 5 (Yes to erasing it), the menu's OK.
    s += [tap(0, 4), "idle", "tap 130 460", "idle", "tap 130 190", "idle", "answer 6", "tap 398 280", "idle",
          "tap 750 552", "idle"]
    # An activity "Meal" whose first key is a recorded message (the microphone gives a tone).
    s += [tap(1, 4), "idle", "type Meal", "idle", "tap 757 562", "idle", "tap 750 552", "idle", "tap 45 190", "idle",
          "tap 397 280", "idle", "tap 221 460", "idle", "down 130 370", "wait 1500", "up 130 370", "idle",
          "tap 221 190", "idle", "tap 750 552", "idle"]
    # A page "Snacks" of 45 keys and its first key's message.
    s += [tap(1, 1), "idle", "type Snacks", "idle", "tap 757 562", "idle", "tap 757 552", "idle", "tap 46 190",
          "idle", "tap 46 281", "idle", "type I like crisps", "key Return", "idle", "tap 750 553", "idle"]
    # Words typed for prediction to learn (and the usage log to note), then the power-off.
    s += ["type we like crisps and apples ", "idle", "quit"]
    return "\n".join(s) + "\n"


RESTART = """clock 2024-03-01 09:05
idle
wait 2000
idle
key F9
idle
tap 54 190
idle
{volume}
idle
quit
"""


def sha(path):
    with open(path, "rb") as f:
        return hashlib.sha1(f.read()).hexdigest()


def files(root):
    out = {}
    for base, _dirs, names in os.walk(root):
        for n in names:
            p = os.path.join(base, n)
            if os.path.isfile(p) and not os.path.islink(p):
                out[os.path.relpath(p, root)] = sha(p)
    return out


def target_of(rel):
    """The file a temporary file becomes: ".~NAME.XXXXXX" beside it."""
    d, n = os.path.split(rel)
    m = re.fullmatch(r"\.~(.*)\.[A-Za-z0-9]{6}", n)
    return os.path.join(d, m.group(1)) if m else rel


def tone(path):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(11025)
        w.writeframes(b"".join(struct.pack("<h", int(8000 * math.sin(2 * math.pi * 440 * i / 11025)))
                               for i in range(33075)))


def current_area(root):
    m = re.search(rb"^Area=(\d+)\r$", open(os.path.join(root, "Storage Card", "VOC", "TL.INI"), "rb").read(), re.M)
    return int(m.group(1)) if m else 1


def settings_value(root, name):
    p = os.path.join(root, "Storage Card", "VOC", f"SETTINGS.{current_area(root)}")
    m = re.search(rb"^%s=(\d+)\r$" % name.encode(), open(p, "rb").read(), re.M)
    return int(m.group(1)) if m else None


class Failure(Exception):
    pass


def run(program, root, script, trace, env=None, mic=None, timeout=120):
    argv = [program, "--root", root, "--script", script, "--trace", trace] + (["--mic", mic] if mic else [])
    e = dict(os.environ)
    e.update(env or {})
    r = subprocess.run(argv, capture_output=True, text=True, errors="replace", timeout=timeout, env=e)
    return r


def asserts(trace):
    if not os.path.exists(trace):
        return []
    return [ln for ln in open(trace, encoding="utf-8", errors="replace").read().splitlines() if ln.startswith("assert ")]


def prepare(args, work):
    """The base root (a fresh root started once, the usage log on), the microphone's tone and
    the reference run: its steps and every content it left each file with."""
    base = os.path.join(work, "base")
    shutil.copytree(args.image, base, symlinks=True)
    first = os.path.join(work, "first.txt")
    open(first, "w").write("idle\nquit\n")
    r = run(args.program, base, first, os.path.join(work, "first-trace.txt"))
    if r.returncode != 0:
        raise SystemExit(f"killtest: the first start ended with status {r.returncode}: {r.stderr[-300:]}")
    ini = os.path.join(base, "Storage Card", "VOC", "TL.INI")
    data, n = re.subn(rb"^DataLogging=0\r$", b"DataLogging=1\r", open(ini, "rb").read(), flags=re.M)
    if n != 1:
        raise SystemExit("killtest: no DataLogging line in TL.INI")
    open(ini, "wb").write(data)
    tone(os.path.join(work, "tone.wav"))
    open(os.path.join(work, "use.txt"), "w").write(use_script())

    ref = os.path.join(work, "reference")
    shutil.copytree(base, ref, symlinks=True)
    versions = os.path.join(work, "versions")
    os.makedirs(versions)
    log = os.path.join(work, "reference-steps.txt")
    r = run(args.program, ref, os.path.join(work, "use.txt"), os.path.join(work, "reference-trace.txt"),
            env={"LD_PRELOAD": args.shim, "KILLTEST_ROOT": ref, "KILLTEST_LOG": log, "KILLTEST_VERSIONS": versions},
            mic=os.path.join(work, "tone.wav"))
    if r.returncode != 0 or asserts(os.path.join(work, "reference-trace.txt")):
        raise SystemExit(f"killtest: the reference run failed (status {r.returncode}): "
                         f"{asserts(os.path.join(work, 'reference-trace.txt'))[:3]} {r.stderr[-300:]}")
    steps, allowed = [], {}
    for line in open(log, encoding="utf-8", errors="replace").read().splitlines():
        n, op, rest = line.split(" ", 2)
        if op == "version":
            copy, rel = rest.split(" ", 1)
            allowed.setdefault(rel, set()).add(sha(copy))
        elif op == "gone":
            allowed.setdefault(rest, set()).add(None)
        else:
            steps.append((int(n), op, rest))
    return base, steps, allowed


def check_killed(root, before, allowed, killed_step):
    """Every file after the kill: its content before the run, or one the reference run left."""
    problems = []
    now = files(root)
    for rel in sorted(set(now) | set(before)):
        if SCRATCH.search(rel):
            continue
        name = os.path.basename(rel)
        if name.startswith(".~"):
            continue  # a temporary file the kill left; the restart must cope with it
        got = now.get(rel)
        ok = {before.get(rel)} | allowed.get(rel, set())
        if got not in ok and RECORDING.search(rel) and whole_wav(os.path.join(root, rel)):
            continue  # a recording's length follows the wall clock: any whole one is the new one
        if got not in ok:
            what = "missing" if got is None else "neither its content before nor one the run left (a mix or a half)"
            problems.append(f"{rel}: {what}")
    # The person's own area stays the current one whatever step was cut.
    if current_area(root) != 1:
        problems.append(f"TL.INI names area {current_area(root)} as the current one, not the person's area 1")
    return problems


def known(problem):
    for pattern, why in KNOWN.items():
        if re.search(pattern, problem):
            return why
    return None


def restart_once(args, work, root, name):
    """One new start on the root: the toolbox, the speaker one step louder, the power-off.
    Whether the volume key was reached."""
    script = os.path.join(work, f"{name}.txt")
    open(script, "w").write(RESTART.format(volume=tap(2, 2)))
    trace = os.path.join(work, f"{name}-trace.txt")
    try:
        r = run(args.program, root, script, trace)
    except subprocess.TimeoutExpired:
        raise Failure(f"the {name} did not end within 120 s")
    bad = asserts(trace)
    if bad:
        raise Failure(f"the {name}: {bad[0]}")
    if r.returncode != 0:
        raise Failure(f"the {name} ended with status {r.returncode}: {r.stderr.strip()[-300:]}")
    lines = open(trace, encoding="utf-8", errors="replace").read().splitlines()
    for ln in lines:
        if ln.startswith("settings read failed") or ln.startswith("settings refused") or ln.startswith("ravu refused"):
            raise Failure(f"the {name}: {ln}")
    return 'dispatch function 36 "SPEAKER-VOLUME-UP"' in lines


def restart_and_check(args, work, root, base_files):
    """A new start on the killed root, the speaker one step louder through the toolbox and a
    clean power-off save the change; every user file then loads with the project's tools.
    The device starts where the person was: killed while the toolbox was shown, it starts in
    the toolbox, and the way there from the start screen closes it; the power-off saves that
    and a second start reaches the volume key."""
    volume = settings_value(root, "Volume")
    settings = os.path.join(root, "Storage Card", "VOC", f"SETTINGS.{current_area(root)}")
    inode = os.stat(settings).st_ino
    if not restart_once(args, work, root, "restart"):
        if os.stat(settings).st_ino == inode:
            raise Failure("the power-off after the restart did not save the settings")
        inode = os.stat(settings).st_ino
        if settings_value(root, "Volume") != volume:
            raise Failure(f"the volume changed without its key: Volume={volume}, {settings_value(root, 'Volume')}")
        if not restart_once(args, work, root, "second restart"):
            raise Failure("neither start after the kill reached the toolbox's volume key")
    after = settings_value(root, "Volume")
    if os.stat(settings).st_ino == inode:
        raise Failure("the power-off after the restart did not save the settings")
    if volume is not None and after != min(volume + 1, 20):
        raise Failure(f"the volume one step louder was not saved: Volume={volume} before the restart, {after} after")
    build = os.path.dirname(args.program)
    try:
        monkey.check_files(build, root, base_files, work, args.image)
    except monkey.Failure as e:
        raise Failure(str(e))
    litter = [rel for rel in files(root) if os.path.basename(rel).startswith(".~")]
    if litter:
        raise Failure(f"temporary files left after the restart and power-off: {litter[:5]}")


def choose(rng, steps):
    """A file the script changes, then one of its steps: every kind of file gets its turn."""
    by_file = {}
    for n, op, rel in steps:
        t = target_of(rel)
        if SCRATCH.search(t) or not t.startswith("Storage Card/"):
            continue
        by_file.setdefault(t, []).append((n, op, rel))
    name = rng.choice(sorted(by_file))
    return rng.choice(by_file[name])


def run_seed(args, work, base, steps, allowed, seed):
    rng = random.Random(seed)
    n, op, rel = choose(rng, steps)
    sd = os.path.join(work, f"seed-{seed}")
    os.makedirs(sd)
    root = os.path.join(sd, "root")
    shutil.copytree(base, root, symlinks=True)
    before = {k: v for k, v in files(base).items()}
    base_files = monkey.file_digests(base)
    r = run(args.program, root, os.path.join(work, "use.txt"), os.path.join(sd, "trace.txt"),
            env={"LD_PRELOAD": args.shim, "KILLTEST_ROOT": root, "KILLTEST_AT": str(n)},
            mic=os.path.join(work, "tone.wav"))
    where = f"step {n} ({op} {rel})"
    killed = r.returncode == -signal.SIGKILL
    problems = check_killed(root, before, allowed, n)
    bad = asserts(os.path.join(sd, "trace.txt"))
    if bad:
        problems.append(f"before the kill: {bad[0]}")
    if not killed and r.returncode != 0:
        problems.append(f"the run ended with status {r.returncode} before its kill")
    # The new start and the loads run after a known fault too, so that it hides nothing else.
    if not [p for p in problems if not known(p)]:
        try:
            restart_and_check(args, sd, root, base_files)
        except Failure as e:
            problems.append(str(e))
    new = [p for p in problems if not known(p)]
    for p in problems:
        if known(p):
            print(f"killtest seed {seed}: known: {p} ({known(p)})", flush=True)
    if new:
        print(f"killtest seed {seed}: FAILED, killed at {where}:", flush=True)
        for p in new:
            print(f"  {p}", flush=True)
        print(f"  the root is kept in {root}; replay: tests/killtest.sh --seed {seed} --seeds 1 --keep",
              flush=True)
        return False
    print(f"killtest seed {seed}: ok, killed at {where}" + ("" if killed else " (the run ended first)"), flush=True)
    return True


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", required=True)
    ap.add_argument("--shim", required=True)
    ap.add_argument("--image")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--seeds", type=int, default=1)
    ap.add_argument("--out")
    ap.add_argument("--keep", action="store_true")
    args = ap.parse_args()
    args.program = os.path.abspath(args.program)
    args.shim = os.path.abspath(args.shim)
    args.image = os.path.abspath(args.image or os.path.join(os.path.dirname(args.program), "image"))
    work = os.path.abspath(args.out or os.path.join(os.path.dirname(args.program), "killtest"))
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    base, steps, allowed = prepare(args, work)
    print(f"killtest: the reference run changes files in {len(steps)} steps", flush=True)
    failed = [s for s in range(args.seed, args.seed + args.seeds) if not run_seed(args, work, base, steps, allowed, s)]
    if failed:
        print(f"killtest: {len(failed)} of {args.seeds} seeds failed: {' '.join(map(str, failed))}", flush=True)
        sys.exit(1)
    print(f"killtest: {args.seeds} seeds passed", flush=True)
    if not args.keep:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
