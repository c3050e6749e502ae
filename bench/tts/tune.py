#!/usr/bin/env python3
"""Listener-driven tuning of the speech engine's authored acoustic values (run by hand; long).

Changes ONE authored value at a time inside the bounds of data/tts/tune_bounds.txt, rebuilds
what the value feeds (ninja: the target generator and build/ttsdrv), speaks the training set
data/tts/tune_train.txt through the whole engine (text in, the device image's main dictionary)
and has two listeners score it:
- pocketsphinx's word decoder, exactly as bench/tts/intelligibility.py and closed_set.py run
  it (band-limited to 11025 Hz, levelled to -26 dBFS, fixed dither): closed-set rhyme decisions
  (a JSGF grammar per set) and sentence word errors against the en-us language model. Its
  figure is the count of word errors: rhyme words heard wrong plus sentence word errors.
- pocketsphinx's phone decoder (the en-us phone language model, -allphone) on the same
  recordings: the phone error rate against the CMU pronunciations of the words.
The word decoder's count moves by 10-25 words on the held-out sentences when the recordings
only start a few samples later (the analysis frames fall elsewhere in the speech), more than
most changes move it. So each recording is also decoded for words with a few leading samples of
silence (--shifts; the phone decoder, seven times slower, hears the recording as it is), and the
word figure is the mean count over the shifts.
The training set is tune_train.txt with the training part of the phonetically balanced
sentences (balanced_train.txt), the held-out set tune_heldout.txt with balanced_heldout.txt.
A change is kept only when BOTH listeners score the training set better and on the held-out set
the phone error falls too and the word errors do not rise; otherwise the value is put back.
The balanced test part (balanced_test.txt) is never scored here: bench/tts/intelligibility.py
scores it beside the peers.

    bench/tts/tune.py [--build build] [--rounds N] [--only REGEX] [--jobs N] [--work DIR]
                      [--train FILE,FILE] [--heldout FILE,FILE]
                      [--log bench/tts/tune_log.md] [--score] [--try PARAM=VALUE]
                      [--shifts 0,23,57,91,131]

--score prints both sets' scores of the data as it is; --try scores one change and puts the
value back; --only limits the rounds to the parameters whose name matches.

Parameters (first column of tune_bounds.txt):
  SEX.NAME.ROW                  a target row of ph_acoustics.txt (ROW F1 F2 F3 B1 B2 B3 AV)
  SEX.points.NAME.ROW.vK        value K (0 first) of a point list
  amp.NAME.CLASS.COL            a parallel amplitude (COL A2 A3 A7 A8 AHIGH ANOISE)
  SEX.locus.NAME.CLASS.ROW.COL  a locus (COL L P MS)
  dur.NAME.inherent|minimum     an inventory duration (src/tts/ph_scan.cpp)
SEX is male or female.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from closed_set import MODEL, ROOT, decode, prepare, speak  # noqa: E402
from intelligibility import align, decode_phones, decode_sentences, ref_phones, words_of  # noqa: E402

ACOUSTICS = os.path.join(ROOT, "data/tts/ph_acoustics.txt")
INVENTORY = os.path.join(ROOT, "src/tts/ph_scan.cpp")
BOUNDS = os.path.join(ROOT, "data/tts/tune_bounds.txt")
TARGET_ROWS = ("F1", "F2", "F3", "B1", "B2", "B3", "AV")
AMP_COLS = ("A2", "A3", "A7", "A8", "AHIGH", "ANOISE")
LOCUS_COLS = ("L", "P", "MS")


# ---- where a value lives

def _replace_token(line, index, value):
    """LINE with its INDEX-th whitespace-separated token set to VALUE, columns kept aligned
    where the old token was right-aligned."""
    spans = [m.span() for m in re.finditer(r"\S+", line)]
    a, b = spans[index]
    new = str(value)
    width = b - a
    if len(new) < width:
        new = " " * (width - len(new)) + new
    elif len(new) > width and a > 0 and line[a - 1] == " " and a >= 2 and line[a - 2] == " ":
        extra = min(len(new) - width, len(line[:a]) - len(line[:a].rstrip()) - 1)
        a -= extra
    return line[:a] + new + line[b:]


def locate(param):
    """(file, line index, token index) of PARAM in its file; raises KeyError when absent."""
    t = param.split(".")
    if t[0] == "dur":
        lines = open(INVENTORY, encoding="utf-8").read().split("\n")
        col = {"inherent": 4, "minimum": 5}[t[2]]
        for i, line in enumerate(lines):
            for m in re.finditer(r'\{"([a-z_]+)", .*?\}', line):
                if m.group(1) == t[1]:
                    return INVENTORY, i, (m.start(), col)
        raise KeyError(param)
    lines = open(ACOUSTICS, encoding="utf-8").read().split("\n")
    sex = None
    for i, line in enumerate(lines):
        tok = line.split("#")[0].split()
        if not tok:
            continue
        if tok[0] == "set":
            sex = tok[1]
            continue
        if t[0] == "amp":
            if tok[0] == "amp" and tok[1] == t[1] and tok[2] == t[2]:
                return ACOUSTICS, i, 3 + AMP_COLS.index(t[3])
            continue
        if sex != t[0]:
            continue
        if t[1] == "points":
            if tok[0] == "points" and tok[1] == t[2] and tok[2] == t[3]:
                return ACOUSTICS, i, 3 + 2 * int(t[4][1:])
        elif t[1] == "locus":
            if tok[0] == "locus" and tok[1:4] == t[2:5]:
                return ACOUSTICS, i, 4 + LOCUS_COLS.index(t[5])
        elif len(t) == 3 and tok[0] == t[1] and len(tok) >= 8 and tok[0] not in ("class", "points", "locus", "amp"):
            return ACOUSTICS, i, 1 + TARGET_ROWS.index(t[2])
    raise KeyError(param)


def get_value(param):
    path, i, where = locate(param)
    line = open(path, encoding="utf-8").read().split("\n")[i]
    if path == INVENTORY:
        start, col = where
        fields = re.match(r'\{[^}]*\}', line[start:]).group(0).strip("{}").split(",")
        return int(fields[col])
    return int(line.split()[where])


def set_value(param, value):
    path, i, where = locate(param)
    lines = open(path, encoding="utf-8").read().split("\n")
    line = lines[i]
    if path == INVENTORY:
        start, col = where
        m = re.match(r'\{[^}]*\}', line[start:])
        fields = m.group(0)[1:-1].split(",")
        fields[col] = " " + str(value)
        lines[i] = line[:start] + "{" + ",".join(fields) + "}" + line[start + m.end():]
    else:
        lines[i] = _replace_token(line, where, value)
    tmp = path + ".tune.tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))
    os.replace(tmp, path)


def load_bounds():
    """[(param, low, high, step, source)] of tune_bounds.txt."""
    out = []
    for line in open(BOUNDS, encoding="utf-8"):
        if not line.strip() or line.startswith("#"):
            continue
        t = line.split(None, 4)
        out.append((t[0], int(t[1]), int(t[2]), int(t[3]), t[4].strip() if len(t) > 4 else ""))
    return out


def rebuild(build, jobs):
    r = subprocess.run(["ninja", "-C", build, f"-j{jobs}", "ttsdrv"], capture_output=True, text=True)
    if r.returncode:
        raise RuntimeError("rebuild failed:\n" + r.stdout[-3000:] + r.stderr[-3000:])


# ---- the sets and the listeners

def load_set(paths):
    """Rhyme sets and sentences of the files PATHS (comma-separated)."""
    sets, sentences = [], []
    lines = []
    for path in paths.split(","):
        lines += open(path, encoding="utf-8").read().split("\n")
    for line in lines:
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        kind, _, rest = line.partition(" ")
        if kind == "set":
            t = rest.split()
            sets.append((t[0], t[1:]))
        elif kind == "say":
            sentences.append((rest, words_of(rest)))
        else:
            raise SystemExit(f"{paths}: unknown line {line}")
    return sets, sentences


def score(build, path, work, jobs, shifts=(0,)):
    """Both listeners' figures for the set in PATH, spoken by the engine as it is built:
    {"words": word errors, "rhyme": (right, items), "sent": (errors, words), "per": phone %}.
    The word figures are means over the recordings shifted by SHIFTS leading samples."""
    sets, sentences = load_set(path)
    folder = tempfile.mkdtemp(prefix="tune_", dir=work)
    utts = []   # (name, text, reference words)
    for si, (_, words) in enumerate(sets):
        for w in words:
            utts.append((f"c{si}_{w}", f"Now say {w} again.", ["now", "say", w, "again"]))
    for k, (text, ref) in enumerate(sentences):
        utts.append((f"s{k:03d}", text, ref))

    def shifted(k):
        return folder if k == 0 else os.path.join(folder, f"shift{k}")

    for k in shifts:
        os.makedirs(shifted(k), exist_ok=True)

    def make(u):
        name, text, _ = u
        raw = os.path.join(folder, f"raw_{name}.wav")
        speak("ours-text", text, build, raw)
        for k in shifts:
            source = raw
            if k:
                source = os.path.join(folder, f"raw_{name}_{k}.wav")
                subprocess.run(["sox", raw, source, "pad", f"{k}s"], check=True)
            prepare(source, os.path.join(shifted(k), f"{name}.wav"), True)
            if k:
                os.remove(source)
        os.remove(raw)

    with ThreadPoolExecutor(jobs) as pool:
        list(pool.map(make, utts))

    def rhyme(job):
        k, si = job
        words = sets[si][1]
        said = decode(shifted(k), f"set{si}", words, [os.path.join(shifted(k), f"c{si}_{w}.wav") for w in words])
        return sum(w in said.get(f"c{si}_{w}", []) for w in words), len(words)

    names = [u[0] for u in utts]
    chunks = [names[i::jobs] for i in range(jobs) if names[i::jobs]]
    snames = [u[0] for u in utts if u[0].startswith("s")]
    schunks = [snames[i::jobs] for i in range(jobs) if snames[i::jobs]]

    def sent_chunk(job):
        k, ch = job
        sub = os.path.join(shifted(k), f"lm_{ch[0]}")
        os.makedirs(sub)
        for n in ch:
            os.link(os.path.join(shifted(k), f"{n}.wav"), os.path.join(sub, f"{n}.wav"))
        return k, decode_sentences(sub, ch)

    with ThreadPoolExecutor(jobs) as pool:
        r = list(pool.map(rhyme, [(k, si) for k in shifts for si in range(len(sets))]))
        heard_words = {k: {} for k in shifts}
        for k, d in pool.map(sent_chunk, [(k, ch) for k in shifts for ch in schunks]):
            heard_words[k].update(d)
        heard_phones = {}
        for d in pool.map(lambda ch: decode_phones(folder, ch), chunks):
            heard_phones.update(d)
    n_shifts = len(shifts)
    right = sum(k for k, _ in r) / n_shifts
    items = sum(n for _, n in r) // n_shifts
    serr = 0
    swords = sum(len(ref) for _, ref in sentences)
    for k in shifts:
        for j, (_, ref) in enumerate(sentences):
            serr += align(ref, heard_words[k].get(f"s{j:03d}", []))[0]
    serr /= n_shifts
    perr = pref = sperr = spref = 0
    for name, _, ref in utts:
        ref_p = ref_phones(ref)
        e, _ = align(ref_p, heard_phones.get(name, []))
        perr += e
        pref += len(ref_p)
        if name.startswith("s"):
            sperr += e
            spref += len(ref_p)
    shutil.rmtree(folder)
    return {"words": items - right + serr, "rhyme": (right, items), "sent": (serr, swords),
            "per": 100.0 * perr / pref, "sper": 100.0 * sperr / max(spref, 1)}


def describe(s):
    return (f"{s['words']:g} word errors (rhyme {s['rhyme'][0]:g}/{s['rhyme'][1]}, sentences "
            f"{s['sent'][0]:g}/{s['sent'][1]}), phone error {s['per']:.2f} % (sentences {s['sper']:.2f} %)")


def cell(s):
    return f"{s['words']:g} / {s['per']:.2f}"


# ---- the search

def try_value(a, param, value):
    old = get_value(param)
    set_value(param, value)
    try:
        rebuild(a.build, a.jobs)
        return score(a.build, a.train, a.work, a.jobs, a.shifts)
    except BaseException:
        set_value(param, old)
        rebuild(a.build, a.jobs)
        raise


def run_rounds(a):
    bounds = load_bounds()
    if a.only:
        bounds = [b for b in bounds if re.search(a.only, b[0])]
    rebuild(a.build, a.jobs)
    base_t = score(a.build, a.train, a.work, a.jobs, a.shifts)
    base_h = score(a.build, a.heldout, a.work, a.jobs, a.shifts)
    log = open(a.log, "a", encoding="utf-8")
    stamp = time.strftime("%Y-%m-%d %H:%M")
    log.write(f"\n## Run of {stamp}\n\nStart: training {describe(base_t)}; held-out {describe(base_h)}.\n"
              "Cells are word errors / phone error %; kept when both fall on training, the phone error "
              "falls on held-out and its word errors do not rise.\n")
    log.flush()
    print(f"start: training {describe(base_t)}\n       held-out {describe(base_h)}", flush=True)
    for rnd in range(1, a.rounds + 1):
        log.write(f"\n### Round {rnd}\n\n| value | from | to | bound (source) | training | held-out | kept |\n"
                  "|---|---|---|---|---|---|---|\n")
        log.flush()
        kept_any = False
        for param, low, high, step, source in bounds:
            if time.time() > a.deadline:
                break
            cur = get_value(param)
            if not low <= cur <= high:
                print(f"{param}: {cur} outside its bounds {low}..{high}; left alone", flush=True)
                continue
            for value in (cur + step, cur - step):
                if not low <= value <= high or time.time() > a.deadline:
                    continue
                t = try_value(a, param, value)
                won = t["words"] < base_t["words"] and t["per"] < base_t["per"]
                h = None
                if won:
                    h = score(a.build, a.heldout, a.work, a.jobs, a.shifts)
                    won = h["words"] <= base_h["words"] and h["per"] < base_h["per"]
                row = (f"| {param} | {cur} | {value} | {low}..{high} ({source}) | {cell(t)} (was {cell(base_t)}) | "
                       f"{cell(h) + ' (was ' + cell(base_h) + ')' if h else 'not run'} | {'yes' if won else 'no'} |\n")
                log.write(row)
                log.flush()
                print(row.strip(), flush=True)
                if won:
                    base_t, base_h, kept_any = t, h, True
                    break
                set_value(param, cur)
            rebuild(a.build, a.jobs)
        if not kept_any or time.time() > a.deadline:
            break
    log.write(f"\nEnd: training {describe(base_t)}; held-out {describe(base_h)}.\n")
    log.close()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--train", default=",".join(os.path.join(ROOT, "data/tts", f)
                                                for f in ("tune_train.txt", "balanced_train.txt")))
    ap.add_argument("--heldout", default=",".join(os.path.join(ROOT, "data/tts", f)
                                                  for f in ("tune_heldout.txt", "balanced_heldout.txt")))
    ap.add_argument("--rounds", type=int, default=1)
    ap.add_argument("--only", default="")
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--work", default="")
    ap.add_argument("--log", default=os.path.join(ROOT, "bench/tts/tune_log.md"))
    ap.add_argument("--minutes", type=float, default=0, help="stop trying new values after this long")
    ap.add_argument("--score", action="store_true")
    ap.add_argument("--try", dest="try_", default="")
    ap.add_argument("--shifts", default="0,23,57,91,131",
                    help="leading samples of silence the word decoder hears each recording with")
    a = ap.parse_args()
    a.shifts = tuple(int(k) for k in a.shifts.split(","))
    if 0 not in a.shifts:
        raise SystemExit("--shifts must include 0 (the recording the phone decoder hears)")
    a.work = a.work or tempfile.mkdtemp(prefix="tune_")
    os.makedirs(a.work, exist_ok=True)
    a.deadline = time.time() + a.minutes * 60 if a.minutes else float("inf")
    bounds = {b[0]: b for b in load_bounds()}
    for p, low, high, _, _ in bounds.values():
        locate(p)   # every parameter names a value that exists
    if a.score:
        rebuild(a.build, a.jobs)
        print("training ", describe(score(a.build, a.train, a.work, a.jobs, a.shifts)))
        print("held-out ", describe(score(a.build, a.heldout, a.work, a.jobs, a.shifts)))
        return 0
    if a.try_:
        param, _, value = a.try_.partition("=")
        if param in bounds and not bounds[param][1] <= int(value) <= bounds[param][2]:
            raise SystemExit(f"{param}={value} is outside its bounds")
        old = get_value(param)
        try:
            print(f"{param} {old} -> {value}: training", describe(try_value(a, param, int(value))))
            print("held-out ", describe(score(a.build, a.heldout, a.work, a.jobs, a.shifts)))
        finally:
            set_value(param, old)
            rebuild(a.build, a.jobs)
        return 0
    run_rounds(a)
    return 0


if __name__ == "__main__":
    sys.exit(main())
