#!/usr/bin/env python3
"""The tools that store what they are given, on input they must refuse and on a card that takes
no more: vocdb put (a message, icon name, label or key longer than a record holds), wptool edit
(a word the dictionary cannot take), rztool save-set (a name too long), edtool write, mtitool
import. Each exits 1 with a message that says what went wrong, no assertion report, and every
file then reads back as it was stored before: the old record, the old word list, the old text.
mtitool import on a card that takes everything tells of no failure and exits 0.

A full card is a file-size limit with SIGXFSZ ignored (a write past it fails, as on a full card),
or for mtitool, whose input alone is larger than the files it writes, a vocabulary folder that
takes no files (immutable; skipped where the file system cannot make it so).

    refused_input.py BUILD_DIR IMAGE_DIR
"""
import hashlib
import os
import resource
import shutil
import signal
import subprocess
import sys
import tempfile

BUILD, IMAGE = sys.argv[1], sys.argv[2]
failures = []


def tool(name):
    return os.path.join(BUILD, name)


def run(argv, stdin=b"", fsize=None):
    """The exit status and everything the tool printed."""
    def pre():
        if fsize is not None:
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (fsize, fsize))
    r = subprocess.run(argv, input=stdin, capture_output=True, preexec_fn=pre, timeout=300)
    return r.returncode, (r.stdout + r.stderr).decode("utf-8", "replace")


def digests(folder):
    out = {}
    for base, _dirs, names in os.walk(folder):
        for n in names:
            p = os.path.join(base, n)
            with open(p, "rb") as f:
                out[os.path.relpath(p, folder)] = hashlib.sha1(f.read()).hexdigest()
    return out


def check(name, got, says, status=1):
    code, out = got
    if code != status:
        failures.append(f"{name}: exit status {code}, not {status}: {out.strip()[-300:]}")
    if says and says not in out:
        failures.append(f"{name}: no \"{says}\" in: {out.strip()[-300:]}")
    if "assert" in out:
        failures.append(f"{name}: an assertion report: {out.strip()[-300:]}")


def same_files(name, folder, before):
    after = digests(folder)
    changed = sorted(k for k in set(before) | set(after) if before.get(k) != after.get(k))
    if changed:
        failures.append(f"{name}: files changed or left behind: {changed[:6]}")


def new_root(work, name):
    root = os.path.join(work, name)
    shutil.copytree(IMAGE, root, symlinks=True)
    return root


def vocdb_cases(work):
    root = new_root(work, "vocdb")
    vocdb = [tool("vocdb"), "--root", root]
    check("vocdb: the first put", run(vocdb + ["put", "seq", "7,12", "old"]), "", status=0)
    before = digests(root)
    cases = [
        ("a message of 8,151 bytes", ["put", "seq", "7,12", "m" * 8151], "the message has 8151 bytes", None),
        ("a message of 8,151 bytes in hex", ["put", "seq", "7,12", "--hex", "41" * 8151], "the message has 8151 bytes",
         None),
        ("an icon name of 9 bytes", ["put", "seq", "7,12", "new", "--icon", "NINECHARS"], "the icon name has 9 bytes",
         None),
        ("a label of 33 bytes", ["put", "seq", "7,12", "new", "--label", "l" * 33], "the label has 33 bytes", None),
        ("a sequence of 6 icons", ["put", "seq", "7,12,1,2,3,4", "new"], "the key has 6 bytes", None),
        ("a look-up of 6 icons", ["get", "seq", "7,12,1,2,3,4"], "the key has 6 bytes", None),
        ("a full card", ["put", "seq", "7,12", "new"], "could not be written", 1024),
    ]
    for what, args, says, fsize in cases:
        check(f"vocdb {what}", run(vocdb + args, fsize=fsize), says)
        same_files(f"vocdb {what}", root, before)
    code, out = run(vocdb + ["get", "seq", "7,12"])
    if code != 0 or not out.strip().endswith("message=6F6C64"):
        failures.append(f"vocdb: the old record reads back as: {out.strip()[:200]}")
    # The largest message a record holds is stored whole.
    check("vocdb: a message of 8,150 bytes", run(vocdb + ["put", "seq", "7,12", "m" * 8150]), "", status=0)
    code, out = run(vocdb + ["get", "seq", "7,12"])
    if not out.strip().endswith("message=" + "6D" * 8150):
        failures.append("vocdb: the message of 8,150 bytes does not read back whole")


def wptool_cases(work):
    folder = os.path.join(work, "wp")
    os.makedirs(folder)
    dictionary = os.path.join(folder, "WP_DICT.ENG")
    shutil.copyfile(os.path.join(IMAGE, "Storage Card", "VOC", "DEFAULT", "WP_DICT.ENG"), dictionary)
    before = digests(folder)
    edit = [tool("wptool"), "edit", dictionary, "--lang", "eng"]
    cases = [
        ("a word of 40 letters", ["add", "zzquux", "add", "q" * 40], "longer than a word may be", None),
        ("a word of 2 letters", ["add", "qq"], "shorter than a word may be", None),
        ("a word not of letters", ["add", "1qz"], "not all letters", None),
        ("a full card", ["add", "zzquux"], "cannot write", 4096),
    ]
    for what, args, says, fsize in cases:
        check(f"wptool {what}", run(edit + args, fsize=fsize), says)
        same_files(f"wptool {what}", folder, before)
    code, out = run([tool("wptool"), "dump", dictionary])
    if code != 0 or " zzquux " in out:
        failures.append("wptool: a word of a refused edit was stored")


def rztool_cases(work):
    root = new_root(work, "rz")
    before = digests(root)
    check("rztool: a set name of 33 characters",
          run([tool("rztool"), "--root", root, "save-set", "s" * 33]), "1 to 32 characters")
    same_files("rztool: a set name of 33 characters", root, before)


def edtool_cases(work):
    folder = os.path.join(work, "ed")
    os.makedirs(folder)
    text = os.path.join(folder, "Notes.txt")
    check("edtool: the first write", run([tool("edtool"), "write", text], b"old line\n"), "", status=0)
    before = digests(folder)
    check("edtool: a full card", run([tool("edtool"), "write", text], b"new line\n" * 200, fsize=64), "cannot write")
    same_files("edtool: a full card", folder, before)
    code, out = run([tool("edtool"), "lines", text])
    if code != 0 or out != "old line\n":
        failures.append(f"edtool: the old text reads back as {out!r}")


def mtitool_cases(work):
    mti = os.path.join(IMAGE, "Storage Card", "VOC", "DEFAULT", "FirstWords.mti")
    root = new_root(work, "mti")
    # A card that takes everything: nothing failed, nothing is told of.
    code, out = run([tool("mtitool"), "import", "--root", root, "--area", "2", mti])
    check("mtitool: an import", (code, out), "Memory Transfer Complete.", status=0)
    if "could not be saved" in out or "could not be written" in out:
        failures.append(f"mtitool: a failure told that did not happen: {out.strip()}")
    # A card that takes no file in its vocabulary folder: told, exit 1, the files as they were.
    voc = os.path.join(root, "Storage Card", "VOC")
    if subprocess.run(["chattr", "+i", voc], capture_output=True).returncode != 0:
        print("refused_input: mtitool on a full card skipped (no immutable folders here)")
        return
    try:
        before = digests(voc)
        check("mtitool: a full card", run([tool("mtitool"), "import", "--root", root, "--area", "3", mti]),
              "could not be saved")
        same_files("mtitool: a full card", voc, before)
    finally:
        subprocess.run(["chattr", "-i", voc], capture_output=True)


def main():
    work = tempfile.mkdtemp(prefix="refused-input-")
    try:
        for cases in (vocdb_cases, wptool_cases, rztool_cases, edtool_cases, mtitool_cases):
            cases(work)
    finally:
        subprocess.run(["chattr", "-R", "-i", work], capture_output=True)
        shutil.rmtree(work, ignore_errors=True)
    for f in failures:
        print("refused_input:", f)
    print(f"{0 if failures else 1} passed, {1 if failures else 0} failed")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
