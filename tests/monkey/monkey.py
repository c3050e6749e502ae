#!/usr/bin/env python3
"""Seeded random input for the program ("monkey").

The program runs headless with its commands streamed from standard input ("--script -"); after
each command it writes "script done N" to the trace, so the monkey reads what the command drew
(menu items, pop-up items, the scan frame) before it chooses the next step. Taps lean towards
what is drawn; the rest are host keys, switch presses and chatter, the toolbox and power
buttons, typed text, pen misuse (taps at the screen's edges, a second press before a release)
and waits. After each step the program must come to rest ("idle LIMIT") on its clock. The seed
also picks the access method and scan settings (the fastest rates, no restart of the scan after
a choice, the auditory prompts).

A run fails on an "assert" or "deadend" trace line, a sanitizer report, an exit status other
than 0, a step after which the program does not come to rest, a step the program does not
finish within the wall-clock watchdog (its threads' stacks are taken with gdb first), a user
file that the project's tools no longer load after the run, or a user file that a start and
stop of the program with no input changes. Every line sent is written to steps.txt with a
header; "--replay steps.txt" runs it again as a plain script on a fresh root (--repeat N times,
--jobs J at a time) and "--shrink" drops steps while the same failure remains.

"--x11" runs the seeds in the program's window under a virtual X server instead, driven by
xdotool on the real clock, and takes the X server away (killed, or the window's connection
closed) at a step chosen by the seed: the program must end with status 0 or 1, never by a
signal, and leave every user file loadable.

Standard library only.
"""
import argparse
import collections
import concurrent.futures
import hashlib
import os
import random
import re
import resource
import select
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import threading
import time

REST_MS = 30000         # program time allowed for coming to rest after a step
WATCHDOG_S = 60         # wall time allowed for one command before the stacks are taken
QUIT_WATCHDOG_S = 180   # wall time allowed for the close request and the saves
RESTART_S = 600         # wall time allowed for the start and stop on the run's root
SLOWDOWN = 1            # how many times slower than the plain build the program runs (--slowdown)
SANITIZER = re.compile(r"ERROR: (Address|Leak|Thread|Memory|UndefinedBehavior)Sanitizer|runtime error:|"
                       r"WARNING: ThreadSanitizer:|FATAL: ThreadSanitizer|ThreadSanitizer: CHECK failed|"
                       r"SUMMARY: \w+Sanitizer|AddressSanitizer:DEADLYSIGNAL|ThreadSanitizer:DEADLYSIGNAL")
# Trace lines that fail a run wherever they come: a failed check, and the program come to rest
# on a screen where nothing takes input.
FAIL_TRACE = (("assert ", "assert"), ("deadend ", "deadend"))
MENU_DRAW = re.compile(r"^menu draw -?\d+ 0x[0-9A-F]+ (-?\d+) (-?\d+) (\d+)x(\d+) ")
POPUP_ITEM = re.compile(r"^popup item 0x([0-9A-F]{4}) ")
LED_FRAME = re.compile(r"^led frame (\d+) (\d+) (\d+) (\d+)$")
GRID_KEY = re.compile(r"^seqkeys key ([0-9A-F]{2}) ")
ACCESS = {"touch": 0, "one": 1, "two": 2}

KEYS = ["F1", "F2", "F3", "F7", "F8", "F9", "F9", "F9", "Up", "Down", "Left", "Right", "Return", "Return", "Escape",
        "Escape", "Escape", "BackSpace", "Shift", "Ctrl", "Space", "RShift", "RCtrl", "F4", "F5", "F6", "F11", "F12",
        "a", "e", "t", "1", "2", ".", ",", "?", "z", "Q", "F10"]
WORDS = ["hello", "I want", "the", "go", "Tolvern", "abc def", "12345", "it's", "éàü", "¿qué?", "x", "Hallo Welt",
         "please help me now.", "%*?", "a" * 40, "The quick brown fox jumps over the lazy dog."]


class Failure(Exception):
    def __init__(self, kind, detail):
        super().__init__(f"{kind}: {detail}")
        self.kind = kind
        self.detail = detail
        self.mark = ""      # what the trace was busy with at the end (see busy_mark)


# Trace lines that go on whatever the program does.
NOISE = ("board ", "battery ", "clock ", "script ", "audio ", "led ", "seqkeys ", "registry ", "phone status",
         "speech notify", "power auto", "touch ", "switch event", "host ", "window close", "shutdown ", "power off")


def busy_mark(lines):
    """The two first words most often traced at the end of a run: for a program that did not
    come to rest, what it was busy with (a shrunk replay must fail the same way)."""
    counts = collections.Counter(" ".join(ln.split()[:2]) for ln in lines[-300:] if ln and not ln.startswith(NOISE))
    return counts.most_common(1)[0][0] if counts else ""


def log(msg):
    print(msg, flush=True)


# ---------------------------------------------------------------------------------------------
# The device root

def fresh_root(image, root, access, settings=()):
    """A root filled from the image, with the access method and SETTINGS ("NAME=VALUE") set in
    the settings in force of user area 1 (the file's first section)."""
    shutil.copytree(image, root, symlinks=True)
    changes = list(settings) + ([f"SelTech={ACCESS[access]}"] if access != "touch" else [])
    if changes:
        path = os.path.join(root, "Storage Card", "VOC", "SETTINGS.1")
        data = open(path, "rb").read()
        for change in changes:
            name, value = change.split("=", 1)
            data, n = re.subn(rb"^%s=[^\r]*\r$" % re.escape(name.encode()), b"%s=%s\r" % (name.encode(), value.encode()),
                              data, count=1, flags=re.M)
            if n != 1:
                raise SystemExit(f"monkey: no {name} line in {path}")
        open(path, "wb").write(data)


def file_digests(root):
    """{path under ROOT: digest} of its regular files; a symbolic link (a serial port's
    pseudo-terminal) stands for its target, which is never opened."""
    out = {}
    for base, _dirs, files in os.walk(root):
        for f in files:
            p = os.path.join(base, f)
            try:
                st = os.lstat(p)
                if stat.S_ISLNK(st.st_mode):
                    out[os.path.relpath(p, root)] = "-> " + os.readlink(p)
                elif stat.S_ISREG(st.st_mode):
                    out[os.path.relpath(p, root)] = hashlib.sha1(open(p, "rb").read()).hexdigest()
            except OSError:
                pass
    return out


def limits(fsize_kb):
    """The child's start: its own process group; with a full medium to come, SIGXFSZ ignored
    (a write past the limit then fails with EFBIG, as on a full card)."""
    def pre():
        os.setsid()
        if fsize_kb:
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    return pre


def sanitizer_env(image=None):
    """The program's environment: the sanitizers' options unless set, and the device image the
    roots are made from (a program of another build folder fills from that image too)."""
    env = dict(os.environ)
    env.setdefault("ASAN_OPTIONS", "detect_leaks=1:abort_on_error=0")
    env.setdefault("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1")
    env.setdefault("TSAN_OPTIONS", "halt_on_error=1 second_deadlock_stack=1")
    if image:
        env["TOLVERN_IMAGE"] = image
    return env


def trace_failure(ln):
    """The Failure a trace line stands for, or None."""
    for prefix, kind in FAIL_TRACE:
        if ln.startswith(prefix):
            return Failure(kind, ln)
    return None


def gdb_stacks(pid, out):
    try:
        r = subprocess.run(["gdb", "-batch", "-p", str(pid), "-ex", "thread apply all bt"], capture_output=True,
                           text=True, timeout=120)
        text = r.stdout + r.stderr
    except (OSError, subprocess.TimeoutExpired) as e:
        text = f"gdb failed: {e}\n"
    with open(out, "w") as f:
        f.write(text)
    return text


def check_output(text):
    m = SANITIZER.search(text)
    if m:
        lines = text[m.start():].splitlines()
        frames = [ln.strip() for ln in lines if re.match(r"\s*#\d+ ", ln)][:4]
        raise Failure("sanitizer", "\n".join([lines[0]] + frames))


# ---------------------------------------------------------------------------------------------
# One streamed run

class Program:
    """tolvern with its commands on standard input and its trace on a pipe."""

    def __init__(self, exe, root, work, fsize_kb, image=None):
        self.work = work
        tr, tw = os.pipe()
        orr, ow = os.pipe()
        self.proc = subprocess.Popen([exe, "--root", root, "--script", "-", "--trace", f"/dev/fd/{tw}"],
                                     stdin=subprocess.PIPE, stdout=ow, stderr=ow, pass_fds=[tw],
                                     preexec_fn=limits(fsize_kb), env=sanitizer_env(image))
        os.close(tw)
        os.close(ow)
        self.trace = []
        self.output = []
        self.cond = threading.Condition()
        self.trace_file = open(os.path.join(work, "trace.txt"), "w", encoding="utf-8", errors="replace")
        self.out_file = open(os.path.join(work, "output.txt"), "w", encoding="utf-8", errors="replace")
        self.readers = [threading.Thread(target=self._read, args=(tr, self.trace, self.trace_file), daemon=True),
                        threading.Thread(target=self._read, args=(orr, self.output, self.out_file), daemon=True)]
        for t in self.readers:
            t.start()
        self.lineno = 0
        self.seen = 0       # trace lines looked at by the step checks

    def fill_medium(self, fsize_kb):
        """From now on no file of the program grows past FSIZE_KB (start-up has written its
        fonts and dictionaries by then; the trace goes to a pipe, which has no such limit)."""
        n = fsize_kb * 1024
        resource.prlimit(self.proc.pid, resource.RLIMIT_FSIZE, (n, n))

    def _read(self, fd, into, copy):
        # The stream is read as it comes, many lines at a time: a crawl reads millions of lines,
        # and a wake, a lock and a write call for each cost more than the program that draws
        # them. Only the end of a command ("script done N") and the end of the stream wake the
        # command's waiter, and the copy on disk is brought up to date there.
        pending = b""
        while True:
            chunk = os.read(fd, 1 << 16)
            if not chunk:
                break
            pending += chunk
            end = pending.rfind(b"\n")
            if end < 0:
                continue
            whole, pending = pending[:end], pending[end + 1:]
            self._take(whole, into, copy)
        if pending:
            self._take(pending, into, copy)
        os.close(fd)
        copy.flush()
        with self.cond:
            self.cond.notify_all()

    def _take(self, whole, into, copy):
        """Adds the complete lines WHOLE (bytes, without the last newline) to INTO."""
        text = whole.decode("utf-8", "replace")
        copy.write(text + "\n")
        lines = text.split("\n")
        done = b"script done " in whole
        if done:
            copy.flush()
        with self.cond:
            into.extend(lines)
            if done:
                self.cond.notify_all()

    def send(self, line):
        """Sends one line and waits until the program has run it. Raises Failure."""
        self.lineno += 1
        done = f"script done {self.lineno}"
        try:
            self.proc.stdin.write((line + "\n").encode("utf-8"))
            self.proc.stdin.flush()
        except (BrokenPipeError, OSError):
            self.ended()
        deadline = time.monotonic() + WATCHDOG_S
        looked = self.seen
        with self.cond:
            while True:
                for i in range(looked, len(self.trace)):
                    if self.trace[i] == done:
                        return
                looked = len(self.trace)
                if self.proc.poll() is not None:
                    break
                left = deadline - time.monotonic()
                if left <= 0:
                    break
                self.cond.wait(min(left, 0.5))
        if self.proc.poll() is None:
            stacks = gdb_stacks(self.proc.pid, os.path.join(self.work, "stacks.txt"))
            self.kill()
            said = [ln for ln in self.output if ln.startswith("tolvern:")]
            if said:
                # The driver gave up on the line and the program then did not end in time.
                raise Failure("exit", f"{said[-1]} (and the program did not end within {WATCHDOG_S} s; stacks in "
                              "stacks.txt)")
            raise Failure("hang", f"line {self.lineno} ({line}) not finished in {WATCHDOG_S} s of wall time; "
                          f"stacks in stacks.txt\n" + summarize_stacks(stacks))
        self.ended()

    def check_trace(self):
        with self.cond:
            new = self.trace[self.seen:]
            self.seen = len(self.trace)
        for ln in new:
            f = trace_failure(ln)
            if f:
                raise f
        return new

    def output_text(self):
        with self.cond:
            return "\n".join(self.output)

    def ended(self):
        """The program ended before the monkey asked it to: why."""
        try:
            status = self.proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.kill()
            status = self.proc.wait()
        self.join()
        self.check_trace()
        check_output(self.output_text())
        msg = [ln for ln in self.output if ln.startswith("tolvern:")]
        f = Failure("exit", f"status {status} at line {self.lineno}" + (f": {msg[-1]}" if msg else ""))
        f.mark = busy_mark(self.trace)
        raise f

    def quit(self):
        try:
            self.proc.stdin.write(b"quit\n")
            self.proc.stdin.close()
        except (BrokenPipeError, OSError):
            pass
        try:
            status = self.proc.wait(timeout=QUIT_WATCHDOG_S)
        except subprocess.TimeoutExpired:
            stacks = gdb_stacks(self.proc.pid, os.path.join(self.work, "stacks.txt"))
            self.kill()
            raise Failure("hang", f"no end {QUIT_WATCHDOG_S} s after the close request\n" + summarize_stacks(stacks))
        self.join()
        self.check_trace()
        check_output(self.output_text())
        if status != 0:
            msg = [ln for ln in self.output if ln.startswith("tolvern:")]
            raise Failure("exit", f"status {status} after quit" + (f": {msg[-1]}" if msg else ""))

    def join(self):
        for t in self.readers:
            t.join(timeout=30)
        self.trace_file.flush()
        self.out_file.flush()

    def kill(self):
        if self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.proc.wait()


def summarize_stacks(text):
    """The frames of our own code, a few per thread, from gdb's output."""
    out = []
    for ln in text.splitlines():
        if ln.startswith("Thread "):
            out.append(ln[:100])
        elif re.match(r"#\d+ ", ln) and ("/src/" in ln) and len(out) < 60:
            out.append("  " + re.sub(r"\(.*?\) at ", "at ", ln)[:160])
    return "\n".join(out)


# ---------------------------------------------------------------------------------------------
# A window run: the program in its window under a virtual X server, which then goes away

# How the X server goes away: ended (SIGTERM), killed (SIGKILL), or the window's connection
# closed by the server (XKillClient, as xkill does).
X11_ENDS = ("server-term", "server-kill", "client-kill")
# The script's key names as X key symbols (F1 to F12, letters and digits are their own).
X_KEYSYMS = {"Return": "Return", "Escape": "Escape", "BackSpace": "BackSpace", "Shift": "Shift_L",
             "RShift": "Shift_R", "Ctrl": "Control_L", "RCtrl": "Control_R", "Space": "space", "Up": "Up",
             "Down": "Down", "Left": "Left", "Right": "Right", ".": "period", ",": "comma", "?": "question"}
WINDOW_WAIT_MAX_MS = 2000   # a step's wait on the real clock, at most
WINDOW_SETTLE_S = 0.05      # the real time given to the program after each step


def keysym(name):
    if name in X_KEYSYMS:
        return X_KEYSYMS[name]
    if re.fullmatch(r"F([1-9]|1[0-2])|[A-Za-z0-9]", name):
        return name
    return None


class XServer:
    """A virtual X server of the run's own (Xvfb, the display it picks)."""

    def __init__(self, work):
        self.log = open(os.path.join(work, "xvfb.txt"), "w")
        r, w = os.pipe()
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                                     pass_fds=[w], stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log,
                                     start_new_session=True)
        os.close(w)
        got = b""
        deadline = time.monotonic() + 30 * SLOWDOWN
        while not got.endswith(b"\n") and time.monotonic() < deadline:
            if select.select([r], [], [], 0.5)[0]:
                chunk = os.read(r, 64)
                if not chunk:
                    break
                got += chunk
        os.close(r)
        if not got.strip().isdigit():
            self.end(signal.SIGKILL)
            raise Failure("x11", "no X server started: " + open(os.path.join(work, "xvfb.txt")).read()[-300:])
        self.display = ":" + got.decode().strip()

    def end(self, sig):
        if self.proc.poll() is None:
            self.proc.send_signal(sig)
            try:
                self.proc.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.log.close()


class TraceTail:
    """The lines a trace file gained since the last look."""

    def __init__(self, path):
        self.path = path
        self.pos = 0
        self.part = b""
        self.lines = []

    def read(self):
        try:
            with open(self.path, "rb") as f:
                f.seek(self.pos)
                data = f.read()
        except FileNotFoundError:
            return []
        self.pos += len(data)
        *full, self.part = (self.part + data).split(b"\n")
        new = [x.decode("utf-8", "replace") for x in full]
        self.lines += new
        for ln in new:
            f = trace_failure(ln)
            if f:
                raise f
        return new


def window_run(args, work, root, fsize, steps, x11, steps_file, sent, screen):
    """Runs the program in its window under a new X server, sends STEPS ((step, lines) ...) with
    xdotool until the step X11[0], then takes the X server away as X11[1] says. The program must
    end by itself, with status 0 or 1 and no sanitizer report. Returns the step; raises Failure."""
    end_step, how = x11
    server = XServer(work)
    env = sanitizer_env(args.image)
    env.update(DISPLAY=server.display, SDL_AUDIODRIVER="dummy", SDL_RENDER_DRIVER="software")
    # The window's host libraries (SDL, Xlib, built without frame pointers) keep memory to the
    # end of the process: no leak check for a window run (the headless runs have it).
    env["ASAN_OPTIONS"] += ":detect_leaks=0"
    xenv = dict(os.environ, DISPLAY=server.display)
    out_path = os.path.join(work, "output.txt")
    out = open(out_path, "w")
    tail = TraceTail(os.path.join(work, "trace.txt"))
    proc = subprocess.Popen([args.program, "--root", root, "--trace", tail.path], stdin=subprocess.DEVNULL,
                            stdout=out, stderr=subprocess.STDOUT, preexec_fn=limits(fsize), env=env)
    step_no = 0

    def xdo(*argv):
        try:
            return subprocess.run(["xdotool", *argv], env=xenv, capture_output=True, text=True, timeout=30 * SLOWDOWN)
        except subprocess.TimeoutExpired:
            raise Failure("window", f"xdotool {' '.join(argv)} did not end in {30 * SLOWDOWN:.0f} s")

    def early_end():
        out.flush()
        check_output(open(out_path, encoding="utf-8", errors="replace").read())
        f = Failure("exit", f"status {proc.returncode} at step {step_no}, before the X server went away")
        f.mark = busy_mark(tail.lines)
        return f

    try:
        deadline = time.monotonic() + 120 * SLOWDOWN
        while "logic ready" not in tail.lines[-200:]:
            tail.read()
            if proc.poll() is not None:
                raise early_end()
            if time.monotonic() > deadline:
                raise Failure("window", f"no \"logic ready\" in the trace {120 * SLOWDOWN:.0f} s after the start")
            time.sleep(0.05)
        win = ""
        while not win:
            # Searched again until found: a search fails at once when a window goes away while it
            # runs (the toolkit makes and drops windows while it starts).
            win = (xdo("search", "--onlyvisible", "--name", "^Tolvern( - .*)?$").stdout.split() or [""])[0]
            if proc.poll() is not None:
                raise early_end()
            if not win and time.monotonic() > deadline:
                raise Failure("window", f"no window named Tolvern {120 * SLOWDOWN:.0f} s after the start")
            time.sleep(0.05)
        xdo("windowfocus", "--sync", win)
        if fsize:
            n = fsize * 1024
            resource.prlimit(proc.pid, resource.RLIMIT_FSIZE, (n, n))
        screen.read(tail.read())
        for step_no, lines in steps:
            if step_no >= end_step:
                break
            steps_file.write(f"# step {step_no}\n")
            for line in lines:
                steps_file.write(line + "\n")
                steps_file.flush()
                sent.append((step_no, line))
                cmd, _sp, rest = line.partition(" ")
                if cmd in ("tap", "rtap", "down", "move", "up"):
                    x, y = rest.split()
                    act = {"tap": ["click", "1"], "rtap": ["click", "3"], "down": ["mousedown", "1"],
                           "move": [], "up": ["mouseup", "1"]}[cmd]
                    xdo("mousemove", "--window", win, x, y, *act)
                elif cmd in ("key", "keydown", "keyup"):
                    sym = keysym(rest)
                    if sym:
                        xdo(cmd, sym)
                    elif cmd == "key":
                        xdo("type", "--delay", "5", rest)
                elif cmd == "type":
                    xdo("type", "--delay", "5", rest)
                elif cmd == "wait":
                    time.sleep(min(int(rest), WINDOW_WAIT_MAX_MS) / 1000)
                if proc.poll() is not None:
                    raise early_end()
            time.sleep(WINDOW_SETTLE_S)
            screen.read(tail.read())
            if proc.poll() is not None:
                raise early_end()
        step_no = max(step_no, 1)
        steps_file.write(f"# step {step_no}: the X server goes away ({how})\n")
        steps_file.flush()
        if how == "client-kill":
            xdo("windowkill", win)
        else:
            server.end(signal.SIGTERM if how == "server-term" else signal.SIGKILL)
        try:
            status = proc.wait(timeout=QUIT_WATCHDOG_S)
        except subprocess.TimeoutExpired:
            stacks = gdb_stacks(proc.pid, os.path.join(work, "stacks.txt"))
            raise Failure("hang", f"no end {QUIT_WATCHDOG_S} s after the X server went away ({how})\n" +
                          summarize_stacks(stacks))
        tail.read()
        out.flush()
        check_output(open(out_path, encoding="utf-8", errors="replace").read())
        if status < 0:
            f = Failure("exit", f"ended by {signal.Signals(-status).name} after the X server went away ({how})")
            f.mark = busy_mark(tail.lines)
            raise f
        if status not in (0, 1):
            said = [ln for ln in open(out_path, encoding="utf-8", errors="replace") if ln.startswith("tolvern:")]
            raise Failure("exit", f"status {status} after the X server went away ({how})" +
                          (f": {said[-1].strip()}" if said else ""))
        return step_no
    except Failure as f:
        f.step = step_no
        raise
    finally:
        if proc.poll() is None:
            try:
                os.killpg(proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            proc.wait()
        server.end(signal.SIGKILL)
        out.close()


# ---------------------------------------------------------------------------------------------
# Choosing steps

class Screen:
    """What the trace says is on the screen: places to tap and pop-up items to choose."""

    def __init__(self):
        self.menu = collections.deque(maxlen=48)
        self.popup = []
        self.frame = None
        self.keys = []          # the key grid's keys drawn last: (row, column)
        self.drawing = []
        self.grid = (5, 9)      # its rows and columns
        self.menu_last = False  # a menu was drawn after the key grid

    def read(self, lines):
        for ln in lines:
            m = MENU_DRAW.match(ln)
            if m:
                x, y, w, h = map(int, m.groups())
                if w > 0 and h > 0:
                    self.menu.append((x, y, w, h))
                    self.menu_last = True
                continue
            m = GRID_KEY.match(ln)
            if m:
                code = int(m.group(1), 16)
                self.drawing.append((code >> 4, code & 15))
                continue
            if ln.startswith("seqkeys drawn"):
                if self.drawing:
                    self.keys = self.drawing
                    self.grid = (max(r for r, _c in self.keys) + 1, max(c for _r, c in self.keys) + 1)
                    self.menu_last = False
                self.drawing = []
                continue
            if ln.startswith("menu close"):
                self.menu_last = False
                continue
            m = POPUP_ITEM.match(ln)
            if m:
                self.popup.append(int(m.group(1), 16))
                continue
            if ln.startswith("popup choose"):
                self.popup = []
                continue
            m = LED_FRAME.match(ln)
            if m:
                self.frame = tuple(map(int, m.groups()))


def clamp(v, hi):
    return max(0, min(hi, v))


# What the window takes (xdotool's pointer and keyboard, the real clock's waits); a window run
# leaves the other commands out.
WINDOW_COMMANDS = ("tap", "rtap", "down", "move", "up", "key", "keydown", "keyup", "type", "wait")


class Chooser:
    def __init__(self, rng, access, screen, window=False):
        self.rng = rng
        self.window = window
        self.access = access
        self.screen = screen
        self.off = False        # the last power press turned the device off (as far as we know)
        touch = access == "touch"
        self.kinds = [
            ("tap_drawn", 30 if touch else 10), ("tap_grid", 16 if touch else 5), ("tap_any", 5), ("tap_edge", 4),
            ("drag", 3), ("double_down", 2), ("rtap", 3), ("key", 12), ("type", 4), ("toolbox", 4), ("power", 2),
            ("wait", 6), ("answer", 3), ("popup", 2), ("switch", 3 if touch else 30), ("chatter", 1 if touch else 5),
            ("keyhold", 1), ("board", 1), ("clock", 1), ("user_key", 2),
        ]
        if window:
            self.kinds = [(k, w) for k, w in self.kinds if k not in ("answer", "popup", "switch", "chatter", "board",
                                                                   "clock", "user_key")]
        self.total = sum(w for _k, w in self.kinds)

    def point(self):
        return self.rng.randrange(800), self.rng.randrange(600)

    def drawn_point(self):
        sc = self.screen
        use_menu = sc.menu and (sc.menu_last or not sc.keys) and self.rng.random() < 0.85
        if not use_menu:
            if sc.keys and self.rng.random() < 0.9:
                # The key grid below the status strip: 5 x 9 keys of 88 x 91 pixels from (5, 146)
                # on the start screen; other layouts share the room alike.
                row, col = self.rng.choice(sc.keys)
                rows, cols = sc.grid
                w, h = 792 / max(cols, 1), 454 / max(rows, 1)
                return clamp(int(5 + col * w + w / 2), 799), clamp(int(146 + row * h + h / 2), 599)
            if not sc.menu:
                return self.grid_point()
        x, y, w, h = self.rng.choice(list(sc.menu))
        if self.rng.random() < 0.8:
            return clamp(x + w // 2, 799), clamp(y + h // 2, 599)
        return clamp(x + self.rng.randrange(w), 799), clamp(y + self.rng.randrange(h), 599)

    def grid_point(self):
        # The key grids of the vocabularies: rows of keys below the message window and the
        # status strip, laid out in 4 to 8 rows of 8 to 15 keys.
        if self.rng.random() < 0.6:
            rows, cols, top = 5, 9, 145     # the start screen's icon keyboard and tool row
        else:
            rows, cols = self.rng.choice([(4, 8), (4, 9), (6, 10), (7, 12), (8, 15), (5, 12), (1, 9)])
            top = self.rng.choice([120, 145, 170, 200])
        r, c = self.rng.randrange(rows), self.rng.randrange(cols)
        h = (600 - top) / rows
        w = 800 / cols
        return clamp(int(c * w + w / 2), 799), clamp(int(top + r * h + h / 2), 599)

    def edge_point(self):
        x, y = self.point()
        side = self.rng.randrange(4)
        return [(0, y), (799, y), (x, 0), (x, 599)][side] if self.rng.random() < 0.8 else \
            self.rng.choice([(0, 0), (799, 0), (0, 599), (799, 599)])

    def switch_press(self, sw, hold=None):
        hold = hold if hold is not None else self.rng.choice([0, 50, 100, 100, 150, 200, 300, 600, 1200, 2500])
        after = self.rng.choice([0, 50, 100, 100, 200, 500, 1000, 2000])
        lines = [f"switch {sw} down"]
        if hold:
            lines.append(f"wait {hold}")
        lines.append(f"switch {sw} up")
        if after:
            lines.append(f"wait {after}")
        return lines

    def step(self):
        """One step: the lines to send."""
        lines = self.choose()
        if self.window:
            lines = [ln for ln in lines if ln.split()[0] in WINDOW_COMMANDS]
        return lines

    def choose(self):
        rng = self.rng
        if self.off:
            # The device is off: keys, taps and switches that must not wake it wrongly or
            # reach anything, then mostly a wake.
            self.off = False
            lines = []
            for _ in range(rng.randrange(4)):
                lines.append(rng.choice([f"key {rng.choice(KEYS[:-1])}", "tap %d %d" % self.point(),
                                         f"switch {rng.randrange(5)} down", f"switch {rng.randrange(5)} up",
                                         "wait %d" % rng.choice([50, 500, 5000])]))
            lines += ["switch 0 up", "switch 1 up"]
            if rng.random() < 0.7:
                lines += ["key F10"] if rng.random() < 0.6 else self.switch_press(5, 100)
            else:
                self.off = True
            lines.append("wait 500")
            return lines
        pick = rng.randrange(self.total)
        for kind, w in self.kinds:
            if pick < w:
                break
            pick -= w
        if kind == "tap_drawn":
            return ["tap %d %d" % self.drawn_point()]
        if kind == "tap_grid":
            return ["tap %d %d" % self.grid_point()]
        if kind == "tap_any":
            return ["tap %d %d" % self.point()]
        if kind == "tap_edge":
            return ["tap %d %d" % self.edge_point()]
        if kind == "drag":
            x, y = self.drawn_point()
            lines = [f"down {x} {y}"]
            for _ in range(rng.randrange(1, 5)):
                x, y = clamp(x + rng.randrange(-120, 121), 799), clamp(y + rng.randrange(-120, 121), 599)
                lines.append(f"move {x} {y}")
                if rng.random() < 0.5:
                    lines.append("wait %d" % rng.choice([20, 100, 400, 1500]))
            lines.append(f"up {x} {y}")
            return lines
        if kind == "double_down":
            a, b = self.drawn_point(), self.drawn_point()
            lines = ["down %d %d" % a, "down %d %d" % b]
            if rng.random() < 0.5:
                lines.append("wait %d" % rng.choice([50, 300, 2000]))
            lines.append("up %d %d" % rng.choice([a, b]))
            return lines
        if kind == "rtap":
            return ["rtap %d %d" % self.drawn_point()]
        if kind == "key":
            k = rng.choice(KEYS)
            if k == "F10":
                self.off = True
            return [f"key {k}"]
        if kind == "type":
            text = rng.choice(WORDS)
            if rng.random() < 0.3:
                text = "".join(rng.choice("abcdefghijklmnopqrstuvwxyz .,'?!-0123456789éü") for _ in range(rng.randrange(1, 30)))
            text = text.strip() or "a"
            return [f"type {text}"]
        if kind == "toolbox":
            if rng.random() < 0.5:
                return ["key F9"] + (["key F9"] if rng.random() < 0.4 else [])
            return self.switch_press(6, 100)
        if kind == "power":
            self.off = True
            if rng.random() < 0.5:
                return ["key F10"]
            return self.switch_press(5, rng.choice([100, 200, 3000]))
        if kind == "wait":
            return ["wait %d" % rng.choice([50, 200, 500, 1000, 3000, 10000, 30000, 65000, 300000])]
        if kind == "answer":
            return ["answer %d" % rng.choice([1, 2, 6, 0])]
        if kind == "popup":
            ids = self.screen.popup
            if ids and rng.random() < 0.8:
                return ["popup 0x%04X" % rng.choice(ids), "rtap %d %d" % self.drawn_point()]
            return ["popup %d" % rng.choice([0, 0x801B, 0x801C, 1])]
        if kind == "switch":
            if self.access == "two":
                sw = rng.choice([0, 0, 1, 1, 1, 2, 7, 8])
            elif self.access == "one":
                sw = rng.choice([0, 0, 0, 0, 1, 7, 8, 9])
            else:
                sw = rng.choice([0, 1, 7, 8, 9])
            return self.switch_press(sw)
        if kind == "chatter":
            sw = rng.choice([0, 0, 1, 6])
            lines = []
            for _ in range(rng.randrange(2, 12)):
                lines += [f"switch {sw} down", "wait %d" % rng.choice([10, 50, 50]), f"switch {sw} up",
                          "wait %d" % rng.choice([10, 50, 50])]
            return lines
        if kind == "keyhold":
            k = rng.choice(["Shift", "Ctrl", "a", "Return", "Down"])
            return [f"keydown {k}", "wait %d" % rng.choice([100, 700, 3000]), f"keyup {k}"]
        if kind == "board":
            return [rng.choice(["battery %d" % rng.choice([3300, 3500, 3650, 3800, 4100]),
                                "charger %s" % rng.choice(["off", "on", "full"])])]
        if kind == "clock":
            return ["clock %04d-%02d-%02d %02d:%02d" % (rng.choice([2000, 2011, 2024, 2037, 2063]), rng.randrange(1, 13),
                                                          rng.randrange(1, 29), rng.randrange(24), rng.randrange(60))]
        if kind == "user_key":
            return self.switch_press(rng.choice([7, 8, 9]), 100)
        raise AssertionError(kind)


# ---------------------------------------------------------------------------------------------
# The user files after a run

def tools_checks(build, root, rel):
    """The checks that reopen user file REL of ROOT with the project's tools: [(name, argv)]."""
    path = os.path.join(root, rel)
    name = os.path.basename(rel)
    upper = name.upper()
    t = lambda tool: os.path.join(build, tool)
    if not rel.replace("\\", "/").startswith("Storage Card/"):
        return []
    base, _dot, ext = upper.partition(".")
    if base in ("ACT", "PAGE", "SEQUICON", "SPELL") and ext.isdigit():
        return [("vocdb check", [t("vocdb"), "check", path])]
    if base == "RAVU" and ext.isdigit():
        return [("rztool dump", [t("rztool"), "dump", path])]
    if base == "WP_DICT":
        rec = os.path.join(os.path.dirname(path), "WP_REC." + ext)
        return [("wptool check", [t("wptool"), "check", path] + (["--rec", rec] if os.path.exists(rec) else []))]
    if upper == "PHBOOK.INI":
        return [("phonetool phbook", [t("phonetool"), "phbook", path])]
    if upper == "SMS":
        return [("phonetool sms", [t("phonetool"), "sms", path])]
    if upper == "BTDEVICES":
        return [("phonetool btdevices", [t("phonetool"), "btdevices", path])]
    if upper == "REMINDERS.INI":
        return [("apptool reminders", [t("apptool"), "reminders", path, "--at", "2011-03-07 13:05:00"])]
    if upper.endswith(".TXT") or upper.endswith(".NB") or "NOTEBOOK" in rel.upper():
        return [("edtool lines", [t("edtool"), "lines", path])]
    return []


def check_files(build, root, before, work, image):
    """Reopens every user file the run changed or made; raises Failure for one that does not load.
    A check that refuses the image's own copy of a file too is not the file's reader: skipped."""
    after = file_digests(root)
    changed = sorted(rel for rel, d in after.items() if before.get(rel) != d)
    with open(os.path.join(work, "changed.txt"), "w") as f:
        f.write("\n".join(changed) + "\n")
    for rel in changed:
        if rel.endswith(".tmp") or rel.endswith("~"):
            continue
        for name, argv in tools_checks(build, root, rel):
            if not os.path.exists(argv[0]):
                continue
            original = os.path.join(image, rel)
            if os.path.exists(original):
                base = [a.replace(root, image) for a in argv]
                if subprocess.run(base, capture_output=True, timeout=120).returncode != 0:
                    continue
            r = subprocess.run(argv, capture_output=True, text=True, errors="replace", timeout=120)
            if r.returncode != 0:
                raise Failure("file", f"{rel}: {name} exit {r.returncode}: {(r.stderr or r.stdout).strip()[:300]}")
    # Notebooks of each area, as the chooser lists them.
    apptool = os.path.join(build, "apptool")
    if os.path.exists(apptool):
        for area in range(1, 7):
            r = subprocess.run([apptool, "notebooks", root, str(area)], capture_output=True, text=True, errors="replace",
                               timeout=120)
            if r.returncode != 0:
                raise Failure("file", f"notebooks of area {area}: apptool exit {r.returncode}: {r.stderr.strip()[:300]}")
    return changed


# A start and stop with no input changes no file of a root whose program last ended in order: a
# fresh root of the image changes nothing from its second start on (the first makes the fonts,
# the dictionaries and the records of the root), and neither must a root after a run. A file a
# start rewrites anyway is a fault: a phone book or settings file saved anew without a change
# is one power loss away from being lost. After a run whose last saves could not all be made
# (its end without the close request when the X server was taken away, or its full medium) the
# first start and stop makes them (the learning dictionaries saved at the stop) and clears what
# the end left (the serial ports' stale links, the saves' temporary files), so the files are
# compared over a second one.

def restart_check(exe, root, work, image=None, saves_cut=False):
    """Starts and stops the program once more on the root (settings, vocabulary, notebooks ...
    loaded), then checks that every user file reads back as it was before: a start and stop
    with no input changes nothing. SAVES_CUT: the run's last saves could not all be made; a
    first start and stop (checked alike) comes before the one compared."""
    if saves_cut:
        start_stop(exe, root, work, image, "restart-first")
    before = file_digests(root)
    start_stop(exe, root, work, image, "restart")
    after = file_digests(root)
    what = lambda rel: "made" if rel not in before else "removed" if rel not in after else "changed"
    changed = [rel for rel in sorted(set(before) | set(after)) if before.get(rel) != after.get(rel)]
    if changed:
        raise Failure("file", "; ".join(f"{rel}: {what(rel)} by a start and stop with no input" for rel in changed[:5]) +
                      (f" (and {len(changed) - 5} more)" if len(changed) > 5 else ""))


def start_stop(exe, root, work, image, name):
    """The program started on ROOT, at rest, two seconds on, at rest, and closed (NAME.txt, its
    trace NAME-trace.txt); raises Failure for a report, a trace line that fails a run, a file
    not read or an exit status other than 0."""
    script = os.path.join(work, name + ".txt")
    trace = os.path.join(work, name + "-trace.txt")
    with open(script, "w") as f:
        f.write("idle\nwait 2000\nidle\nquit\n")
    try:
        r = subprocess.run([exe, "--root", root, "--script", script, "--trace", trace], capture_output=True, text=True,
                           errors="replace", timeout=RESTART_S, env=sanitizer_env(image))
    except subprocess.TimeoutExpired:
        raise Failure("restart", f"the program did not end within {RESTART_S} s on the run's root")
    check_output(r.stdout + r.stderr)
    lines = open(trace, encoding="utf-8", errors="replace").read().splitlines()
    for ln in lines:
        f = trace_failure(ln)
        if f:
            raise Failure("restart" if f.kind == "assert" else f.kind, "on the run's root: " + ln)
        if ln.startswith("settings read failed") or ln.startswith("ravu refused"):
            raise Failure("file", "on the run's root: " + ln)
    if r.returncode != 0:
        raise Failure("restart", f"status {r.returncode} on the run's root: {r.stderr.strip()[-300:]}")


# ---------------------------------------------------------------------------------------------
# Runs

# The fastest scan: the highlight's step, a switch's acceptance and its release at their
# shortest.
FASTEST = ["ScanSpeed=0", "AccTime=0", "ReleaseTime=0"]


def seed_settings(seed):
    """The settings a seed sets in SETTINGS.1 besides the access method: every fifth seed speaks
    the auditory prompts of scanning and touch; about a third scan at the fastest rates and
    about a third leave the scan where a choice ended it (AutoRestart=0). The choice has a
    generator of its own, so that the seed's steps stay what they were."""
    pick = random.Random(f"settings {seed}")
    settings = ["AudPrompts=1"] if seed % 5 == 4 else []
    if pick.random() < 1 / 3:
        settings += FASTEST
    if pick.random() < 1 / 3:
        settings.append("AutoRestart=0")
    return settings


def unique_settings(settings):
    """NAME=VALUE settings with each name once, its last value kept, in the order first named."""
    out = {}
    for x in settings:
        name, _eq, value = x.partition("=")
        out[name] = value
    return [f"{k}={v}" for k, v in out.items()]


def header(seed, access, fsize, steps, settings, x11=None):
    lines = [f"# monkey seed {seed} steps {steps}", f"# monkey access {access}", f"# monkey fsize {fsize}",
             f"# monkey settings {' '.join(settings)}"]
    where = (f"a fresh root of build/image with SelTech {ACCESS[access]}" + "".join(f", {x}" for x in settings) +
             " in SETTINGS.1")
    if x11:
        lines.append(f"# monkey x11 {x11[1]} at step {x11[0]}")
        lines.append(f"# Replay: tests/monkey.sh --replay THIS-FILE ({where}; the program in a window under a new "
                     f"X server, the steps by xdotool on the real clock, then the X server taken away: {x11[1]})")
        return lines
    lines.append(f"# Replay: tests/monkey.sh --replay THIS-FILE ({where}" +
                 (f"; after the first line files are limited to {fsize} KiB" if fsize else
                  "; or build/tolvern --root THAT-ROOT --script THIS-FILE") + ")")
    return lines


def describe(access, fsize, settings, x11=None):
    return (access + (f", fsize {fsize} KiB" if fsize else "") + "".join(", " + x for x in settings) +
            (f", window, X server away at step {x11[0]} ({x11[1]})" if x11 else ""))


def run_seed(args, seed):
    rng = random.Random(seed)
    access = args.access if args.access != "mixed" else ["touch", "one", "two"][seed % 3]
    fsize = args.fsize if args.fsize is not None else (rng.choice([4, 16, 64, 256]) if seed % 4 == 3 else 0)
    settings = unique_settings(args.settings.split() if args.settings is not None else seed_settings(seed))
    work = os.path.join(args.out, f"seed-{seed}")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    root = os.path.join(work, "root")
    fresh_root(args.image, root, access, settings)
    before = file_digests(root)
    steps_path = os.path.join(work, "steps.txt")
    sent = []          # (step number, line)
    x11 = None
    if args.x11:
        # The step at which the X server goes away, and how: the server ended (SIGTERM) or
        # killed, or the window's connection closed by the server (XKillClient).
        pick = random.Random(f"x11 {seed}")
        x11 = (pick.randrange(1, args.steps + 1), pick.choice(X11_ENDS))
    steps_file = open(steps_path, "w")
    steps_file.write("\n".join(header(seed, access, fsize, args.steps, settings, x11)) + "\n")
    started = time.monotonic()
    failure = None
    step_no = 0
    if x11:
        screen = Screen()
        chooser = Chooser(rng, access, screen, window=True)

        def steps():
            for n in range(1, args.steps + 1):
                yield n, chooser.step()
        try:
            step_no = window_run(args, work, root, fsize, steps(), x11, steps_file, sent, screen)
            check_files(args.tools, root, before, work, args.image)
            restart_check(args.program, root, work, args.image, saves_cut=True)
        except Failure as f:
            failure = f
            step_no = f.step if hasattr(f, "step") else step_no
        finally:
            steps_file.close()
    else:
        prog = Program(args.program, root, work, fsize, args.image)
        screen = Screen()
        chooser = Chooser(rng, access, screen)
        try:
            def send(step, line):
                steps_file.write(line + "\n")
                steps_file.flush()
                sent.append((step, line))
                prog.send(line)
                screen.read(prog.check_trace())

            send(0, "idle %d" % (REST_MS * 4))
            if fsize:
                prog.fill_medium(fsize)
            for step_no in range(1, args.steps + 1):
                steps_file.write(f"# step {step_no}\n")
                for line in chooser.step():
                    send(step_no, line)
                send(step_no, f"idle {REST_MS}")
            step_no = args.steps + 1
            steps_file.write("quit\n")
            sent.append((step_no, "quit"))
            steps_file.close()
            prog.quit()
            check_files(args.tools, root, before, work, args.image)
            restart_check(args.program, root, work, args.image, saves_cut=bool(fsize))
        except Failure as f:
            failure = f
        finally:
            prog.kill()
            if not steps_file.closed:
                steps_file.close()
    took = time.monotonic() - started
    what = describe(access, fsize, settings, x11)
    if failure is None:
        log(f"monkey: seed {seed} ({what}): {args.steps} steps passed in {took:.0f} s")
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)
        return True
    if failure.kind not in ("file", "restart") and not args.keep:
        shutil.rmtree(root, ignore_errors=True)   # the replay makes a fresh one
    log(f"monkey: FAIL seed {seed} ({what}) at step {step_no} after {took:.0f} s: {failure.kind}: {failure.detail}" +
        (f" (busy with: {failure.mark})" if failure.mark else ""))
    log(f"monkey: replay: tests/monkey.sh --replay {steps_path}   (trace {work}/trace.txt, output {work}/output.txt)")
    first = max(1, step_no - 49)
    log(f"monkey: the last steps ({first} to {step_no}):")
    for s, line in sent:
        if s >= first:
            log(f"  {s:5d}  {line}")
    return False


def read_header(path):
    """A steps file's access method, file-size limit, settings (a name given twice keeps its
    last value) and, for a window run, (step, how) of the X server's end."""
    access, fsize, settings, x11 = "touch", 0, [], None
    for ln in open(path, encoding="utf-8"):
        if not ln.startswith("#"):
            break
        m = re.match(r"# monkey settings (.*)", ln)
        if m:
            settings = m.group(1).split()
            for x in settings:
                if not re.fullmatch(r"\w+=\S*", x):
                    raise SystemExit(f"monkey: {path}: a setting is NAME=VALUE, not {x!r}")
        m = re.match(r"# monkey access (\w+)", ln)
        if m:
            access = m.group(1)
            if access not in ACCESS:
                raise SystemExit(f"monkey: {path}: no access method {access!r} (touch, one, two)")
        m = re.match(r"# monkey fsize (\d+)", ln)
        if m:
            fsize = int(m.group(1))
        m = re.match(r"# monkey x11 (\S+) at step (\d+)", ln)
        if m:
            if m.group(1) not in X11_ENDS:
                raise SystemExit(f"monkey: {path}: the X server's end is one of {', '.join(X11_ENDS)}")
            x11 = (int(m.group(2)), m.group(1))
    return access, fsize, unique_settings(settings), x11


def script_lines(path):
    return [ln for ln in (x.rstrip("\n") for x in open(path, encoding="utf-8"))
            if ln.strip() and not ln.lstrip().startswith("#")]


def file_steps(path):
    """A window run's steps file as (step, lines), the steps as its "# step N" lines mark them."""
    step, lines = 0, []
    for ln in open(path, encoding="utf-8"):
        ln = ln.rstrip("\n")
        m = re.match(r"# step (\d+)$", ln)
        if m:
            if step:
                yield step, lines
            step, lines = int(m.group(1)), []
        elif step and ln.strip() and not ln.startswith("#"):
            lines.append(ln)
    if step:
        yield step, lines


def replay(args, path, quiet=False, keep=True):
    """Runs a steps file again on a fresh root; returns the Failure (its files kept in its .work
    when KEEP) or None."""
    access, fsize, settings, x11 = read_header(path)
    work = tempfile.mkdtemp(prefix="monkey-replay-", dir=args.out)
    root = os.path.join(work, "root")
    fresh_root(args.image, root, access, settings)
    before = file_digests(root)
    trace = os.path.join(work, "trace.txt")
    failure = None
    try:
        if x11:
            with open(os.path.join(work, "steps.txt"), "w") as steps_file:
                window_run(args, work, root, fsize, file_steps(path), x11, steps_file, [], Screen())
        elif fsize:
            # The medium fills after the first line: the lines go through the stream as the
            # monkey sent them.
            prog = Program(args.program, root, work, fsize, args.image)
            try:
                for i, line in enumerate(script_lines(path)):
                    if line == "quit":
                        break
                    prog.send(line)
                    prog.check_trace()
                    if i == 0:
                        prog.fill_medium(fsize)
                prog.quit()
            finally:
                prog.kill()
        else:
            proc = subprocess.Popen([args.program, "--root", root, "--script", path, "--trace", trace],
                                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT, preexec_fn=limits(fsize),
                                    env=sanitizer_env(args.image))
            try:
                out, _ = proc.communicate(timeout=args.replay_timeout)
            except subprocess.TimeoutExpired:
                stacks = gdb_stacks(proc.pid, os.path.join(work, "stacks.txt"))
                os.killpg(proc.pid, signal.SIGKILL)
                proc.wait()
                raise Failure("hang", f"the replay did not end in {args.replay_timeout} s\n" + summarize_stacks(stacks))
            text = out.decode("utf-8", "replace")
            open(os.path.join(work, "output.txt"), "w").write(text)
            for ln in open(trace, encoding="utf-8", errors="replace"):
                f = trace_failure(ln.rstrip("\n"))
                if f:
                    raise f
            check_output(text)
            if proc.returncode != 0:
                msg = [ln for ln in text.splitlines() if ln.startswith("tolvern:")]
                f = Failure("exit", f"status {proc.returncode}" + (f": {msg[-1]}" if msg else ""))
                f.mark = busy_mark(open(trace, encoding="utf-8", errors="replace").read().splitlines())
                raise f
        check_files(args.tools, root, before, work, args.image)
        restart_check(args.program, root, work, args.image, saves_cut=bool(x11 or fsize))
    except Failure as f:
        failure = f
        failure.work = work
    if not quiet:
        log(f"monkey: replay of {path}: " + (f"{failure.kind}: {failure.detail}" if failure else "passed"))
        log(f"monkey: replay files in {work}")
    if failure is None or not keep:
        shutil.rmtree(work, ignore_errors=True)
    return failure


def replay_repeated(args, path):
    """The steps file replayed --repeat times, --jobs at a time (a machine loaded as it is by
    other work): how many failed, and the first failure with its files."""
    n, jobs = args.repeat, max(1, args.jobs)
    log(f"monkey: replaying {path} {n} times, {jobs} at a time")
    failures = []
    started = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        runs = [pool.submit(replay, args, path, True, True) for _ in range(n)]
        for i, run in enumerate(concurrent.futures.as_completed(runs), 1):
            f = run.result()
            if f is not None:
                failures.append(f)
                if len(failures) > 1:
                    shutil.rmtree(f.work, ignore_errors=True)   # the first failure's files are kept
            log(f"monkey: replay {i}/{n}: " + (f"{f.kind}: {f.detail.splitlines()[0]}" if f else "passed"))
    kinds = collections.Counter(f.kind for f in failures)
    log(f"monkey: replay of {path}: {n - len(failures)} passed, {len(failures)} failed of {n} in "
        f"{time.monotonic() - started:.0f} s" + (" (" + ", ".join(f"{k} {c}" for k, c in kinds.items()) + ")"
                                                 if failures else ""))
    if failures:
        f = failures[0]
        log(f"monkey: the first failure: {f.kind}: {f.detail}" + (f" (busy with: {f.mark})" if f.mark else ""))
        log(f"monkey: its files in {f.work}")
    return 1 if failures else 0


def signature(f):
    """What must stay the same while a replay is shrunk."""
    if f is None:
        return None
    if f.kind == "exit":
        return (f.kind, re.sub(r"line \d+|status \d+ at line \d+", "", f.detail.split(": ", 1)[-1]), f.mark)
    if f.kind == "sanitizer":
        first = f.detail.splitlines()[0]
        return (f.kind, re.sub(r"0x[0-9a-f]+|pc \S+|bp \S+|sp \S+|T\d+|\(pid=\d+\)", "", first))
    if f.kind == "hang":
        return (f.kind,)
    if f.kind == "deadend":
        return (f.kind, re.sub(r"0x[0-9A-Fa-f]+", "N", f.detail))   # the screen, not its handles
    return (f.kind, re.sub(r"\d+", "N", f.detail)[:200] if f.kind == "file" else f.detail)


def shrink(args, path):
    head, steps = [], []
    for ln in open(path, encoding="utf-8").read().splitlines():
        if ln.startswith("# step "):
            steps.append([])
        elif not steps:
            head.append(ln)
        elif ln == "quit":
            continue
        else:
            steps[-1].append(ln)
    want = signature(replay(args, path, quiet=True, keep=False))
    if want is None:
        log(f"monkey: {path} passes; nothing to shrink")
        return 1
    log(f"monkey: shrinking {path} ({len(steps)} steps) keeping {want}")
    out = args.shrink_out or path.replace(".txt", "") + "-min.txt"

    def write(candidate, target):
        with open(target, "w") as f:
            f.write("\n".join(head) + "\n")
            for i, st in enumerate(candidate):
                f.write(f"# step {i + 1}\n")
                f.write("".join(x + "\n" for x in st))
            f.write("quit\n")

    def fails(candidate):
        write(candidate, out + ".try")
        got = signature(replay(args, out + ".try", quiet=True, keep=False))
        return got == want

    # Whole steps first (halves, quarters ...), then lines within the steps left.
    n = 2
    while len(steps) >= 2:
        chunk = max(1, len(steps) // n)
        removed = False
        for i in range(0, len(steps), chunk):
            cand = steps[:i] + steps[i + chunk:]
            if cand and fails(cand):
                steps = cand
                write(steps, out)
                log(f"monkey: shrink: {len(steps)} steps")
                n = max(n - 1, 2)
                removed = True
                break
        if not removed:
            if chunk == 1:
                break
            n = min(len(steps), n * 2)
    for si in range(len(steps)):
        li = 0
        while li < len(steps[si]) and len(steps[si]) > 1:
            cand = [list(s) for s in steps]
            del cand[si][li]
            if fails(cand):
                steps = cand
            else:
                li += 1
    write(steps, out)
    try:
        os.unlink(out + ".try")
    except OSError:
        pass
    log(f"monkey: shrunk to {len(steps)} steps, {sum(len(s) for s in steps)} lines: {out}")
    return 0


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    top = os.path.dirname(os.path.dirname(here))
    p = argparse.ArgumentParser(description="Seeded random input for the program.")
    p.add_argument("--program", default=os.path.join(top, "build", "tolvern"))
    p.add_argument("--image", default=None, help="the default device image (default: beside the program)")
    p.add_argument("--tools", default=None,
                   help="the folder of vocdb, rztool, wptool, phonetool, apptool, edtool (default: the program's)")
    p.add_argument("--seed", type=int, default=None, help="the first seed (default: from the time)")
    p.add_argument("--seeds", type=int, default=1, help="how many seeds, from --seed on")
    p.add_argument("--steps", type=int, default=300)
    p.add_argument("--access", choices=["touch", "one", "two", "mixed"], default="mixed",
                   help="the access method (mixed: by the seed)")
    p.add_argument("--settings", default=None, metavar="'NAME=VALUE ...'",
                   help="the settings set in SETTINGS.1 for every seed, instead of the seed's own choice")
    p.add_argument("--fsize", type=int, default=None,
                   help="files limited to this many KiB, a full medium (default: every fourth seed, a size from it)")
    p.add_argument("--x11", action="store_true",
                   help="run the seeds in the window under a virtual X server, which goes away at a step")
    p.add_argument("--out", default=None, help="folder for the runs' files (default: a temporary folder)")
    p.add_argument("--keep", action="store_true", help="keep the files of runs that passed")
    p.add_argument("--replay", metavar="STEPS", help="run a steps file again as a plain script")
    p.add_argument("--repeat", type=int, default=1, help="with --replay: run the steps this many times")
    p.add_argument("--jobs", type=int, default=1, help="with --replay --repeat: this many runs at a time")
    p.add_argument("--shrink", metavar="STEPS", help="drop steps of a failing steps file while it fails alike")
    p.add_argument("--shrink-out", metavar="FILE")
    p.add_argument("--replay-timeout", type=int, default=900)
    p.add_argument("--watchdog", type=int, default=WATCHDOG_S,
                   help="wall-clock seconds one command may take before the stacks are taken (default %(default)s)")
    p.add_argument("--slowdown", type=float, default=1,
                   help="the program runs this many times slower than the plain build (a sanitizer build): "
                        "every wall-clock limit is this many times longer")
    args = p.parse_args()
    g = globals()
    g["SLOWDOWN"] = max(1.0, args.slowdown)
    g["WATCHDOG_S"] = int(args.watchdog * SLOWDOWN)
    g["QUIT_WATCHDOG_S"] = int(QUIT_WATCHDOG_S * SLOWDOWN)
    g["RESTART_S"] = int(RESTART_S * SLOWDOWN)
    args.replay_timeout = int(args.replay_timeout * SLOWDOWN)
    args.program = os.path.abspath(args.program)
    if not os.access(args.program, os.X_OK):
        raise SystemExit(f"monkey: no program {args.program}")
    args.image = os.path.abspath(args.image or os.path.join(os.path.dirname(args.program), "image"))
    args.tools = os.path.abspath(args.tools or os.path.dirname(args.program))
    if args.settings is not None:
        for x in args.settings.split():
            if not re.fullmatch(r"\w+=\S*", x):
                raise SystemExit(f"monkey: a setting is NAME=VALUE, not {x!r}")
    if args.out is None:
        args.out = tempfile.mkdtemp(prefix="monkey-")
    os.makedirs(args.out, exist_ok=True)
    args.out = os.path.abspath(args.out)
    if args.x11 or (args.replay and read_header(args.replay)[3]):
        missing = [t for t in ("Xvfb", "xdotool") if not shutil.which(t)]
        if missing:
            raise SystemExit(f"monkey: the window runs need {' and '.join(missing)} (Debian packages xvfb, xdotool)")
    if args.replay:
        if args.repeat > 1:
            return replay_repeated(args, os.path.abspath(args.replay))
        return 1 if replay(args, os.path.abspath(args.replay)) else 0
    if args.shrink:
        return shrink(args, os.path.abspath(args.shrink))
    seed = args.seed if args.seed is not None else int(time.time()) % 1000000
    failed = []
    for s in range(seed, seed + args.seeds):
        if not run_seed(args, s):
            failed.append(s)
    if failed:
        log(f"monkey: failed seeds: {' '.join(map(str, failed))}")
    log(f"monkey: {args.seeds - len(failed)} passed, {len(failed)} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
