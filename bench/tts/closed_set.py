#!/usr/bin/env python3
"""Closed-set word test of the speech engine beside espeak-ng and flite (run by hand).

Every word of data/tts/closed_sets.txt is spoken in the carrier "Now say WORD again." by
build/ttsdrv (phonemic input from the CMU pronouncing dictionary, two-letter alphabet),
espeak-ng and flite. Each recording is resampled to 11025 Hz (the peers also at their
native rate), then to 16 kHz, levelled to -26 dBFS active speech level, and decoded by
pocketsphinx_batch (en-us model) with a JSGF grammar per set: the carrier with the set's
6 words, no fillers. Prints % correct with a 95 % (Wilson) interval per system.

    bench/tts/closed_set.py [--build build] [--sets N] [--work DIR] [--systems ours,espeak-ng,flite]
                            [--jobs N]

A work folder given with --work keeps the prepared recordings: a second run in it speaks only
what is missing (delete a system's folders there to speak it again).
"""
import argparse
import array
import math
import os
import re
import subprocess
import sys
import tempfile
import threading
import wave
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
MODEL = "/usr/share/pocketsphinx/model/en-us"
NPM = subprocess.run(["npm", "root", "-g"], capture_output=True, text=True, check=True).stdout.strip()
CMU_TO_OURS = {"AA": "aa", "AE": "ae", "AH": "ah", "AO": "ao", "AW": "aw", "AY": "ay", "EH": "eh", "ER": "rr",
               "EY": "ey", "IH": "ih", "IY": "iy", "OW": "ow", "OY": "oy", "UH": "uh", "UW": "uw", "B": "b",
               "CH": "ch", "D": "d", "DH": "dh", "F": "f", "G": "g", "HH": "hx", "JH": "jh", "K": "k", "L": "l",
               "M": "m", "N": "n", "NG": "nx", "P": "p", "R": "r", "S": "s", "SH": "sh", "T": "t", "TH": "th",
               "V": "v", "W": "w", "Y": "yx", "Z": "z", "ZH": "zh"}


def load_cmu():
    words = {}
    for line in open(f"{NPM}/cmu-pronouncing-dictionary/index.js", encoding="utf-8"):
        m = re.match(r'\s*"([a-z]+)": "([A-Z0-9 ]+)",?$', line)
        if m and m.group(1) not in words:
            words[m.group(1)] = m.group(2).split()
    return words


def phonemic(cmu, word):
    out = ""
    for p in cmu[word]:
        base, stress = re.sub(r"\d", "", p), re.sub(r"\D", "", p)
        if base == "AH" and stress == "0":
            out += "ax"
            continue
        if stress in ("1", "2"):
            out += "'" if stress == "1" else "`"
        out += CMU_TO_OURS[base]
    return out


def level(path_in, path_out):
    """16 kHz mono 16-bit, scaled to -26 dBFS over its active frames (within 35 dB of the
    loudest 10 ms frame)."""
    with wave.open(path_in) as w:
        data = array.array("h", w.readframes(w.getnframes()))
    frame = 160
    energies = [sum(x * x for x in data[i:i + frame]) / frame for i in range(0, len(data) - frame + 1, frame)]
    peak = max(energies) if energies else 0
    active = [e for e in energies if peak and e > peak * 10 ** (-3.5)]
    rms = math.sqrt(sum(active) / len(active)) if active else 1.0
    gain = 32768 * 10 ** (-26 / 20) / max(rms, 1.0)
    out = array.array("h", (max(-32768, min(32767, int(x * gain))) for x in data))
    with wave.open(path_out, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(16000)
        w.writeframes(out.tobytes())


ESPEAK_LOCK = threading.Lock()   # the peers run one at a time


def synth(system, word, cmu, build, path):
    text = f"Now say {word} again."
    if system == "ours":
        ph = f"[:phoneme arpabet speak on][n'aw s'ey {phonemic(cmu, word)} ax g'eh n]"
        root = tempfile.mkdtemp(prefix="ttsdrv_")   # one device root per run
        subprocess.run([f"{build}/ttsdrv", "--no-audio", "--root", root, "--text", ph, "--wav", path], check=True,
                       capture_output=True)
        os.rmdir(root) if not os.listdir(root) else None
    elif system == "espeak-ng":
        with ESPEAK_LOCK:
            subprocess.run(["espeak-ng", "-w", path, text], check=True, capture_output=True)
    else:
        with ESPEAK_LOCK:
            subprocess.run(["flite", "-t", text, "-o", path], check=True, capture_output=True)
    if not os.path.exists(path):
        raise RuntimeError(f"{system} wrote no {path}")


def prepare(raw, out, via_11025):
    tmp = out + ".tmp.wav"
    if via_11025:
        subprocess.run(["sox", raw, "-c", "1", "-b", "16", tmp, "rate", "-v", "11025"], check=True)
        subprocess.run(["sox", tmp, "-c", "1", "-b", "16", tmp + "2.wav", "rate", "-v", "16000"], check=True)
    else:
        subprocess.run(["sox", raw, "-c", "1", "-b", "16", tmp + "2.wav", "rate", "-v", "16000"], check=True)
    level(tmp + "2.wav", out)
    for f in (tmp, tmp + "2.wav"):
        if os.path.exists(f):
            os.remove(f)


def decode(work, label, words, wavs):
    gram = os.path.join(work, f"{label}.gram")
    with open(gram, "w") as g:
        g.write("#JSGF V1.0;\ngrammar set;\npublic <s> = now say ( " + " | ".join(words) + " ) again ;\n")
    ctl = os.path.join(work, f"{label}.ctl")
    with open(ctl, "w") as c:
        for w in wavs:
            c.write(os.path.splitext(os.path.basename(w))[0] + "\n")
    hyp = os.path.join(work, f"{label}.hyp")
    subprocess.run(["pocketsphinx_batch", "-hmm", f"{MODEL}/en-us", "-dict", f"{MODEL}/cmudict-en-us.dict",
                    "-jsgf", gram, "-ctl", ctl, "-cepdir", os.path.dirname(wavs[0]), "-cepext", ".wav",
                    "-adcin", "yes", "-adchdr", "44", "-hyp", hyp, "-fillprob", "1e-30"],
                   check=True, capture_output=True)
    said = {}
    for line in open(hyp):
        m = re.match(r"(.*) \((\S+)", line.strip())
        if m:
            said[m.group(2)] = m.group(1).split()
    return said


def wilson(k, n):
    if n == 0:
        return 0.0, 0.0
    p, z = k / n, 1.96
    d = 1 + z * z / n
    c = (p + z * z / (2 * n)) / d
    h = z * math.sqrt(p * (1 - p) / n + z * z / (4 * n * n)) / d
    return 100 * (c - h), 100 * (c + h)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--sets", type=int, default=0)
    ap.add_argument("--work", default="")
    ap.add_argument("--systems", default="ours,espeak-ng,flite")
    ap.add_argument("--jobs", type=int, default=3)
    a = ap.parse_args()
    systems = a.systems.split(",")
    for s in systems:
        if s not in ("ours", "espeak-ng", "flite"):
            ap.error(f"unknown system {s}")
    sets = []
    for line in open(os.path.join(ROOT, "data/tts/closed_sets.txt")):
        if line.strip() and not line.startswith("#"):
            t = line.split()
            sets.append((t[0], t[1:]))
    if a.sets:
        sets = sets[:a.sets]
    cmu = load_cmu()
    work = a.work or tempfile.mkdtemp(prefix="closed_set_")
    os.makedirs(work, exist_ok=True)
    rows = [(s, via) for s, via in (("ours", True), ("espeak-ng", True), ("flite", True), ("espeak-ng", False),
                                     ("flite", False)) if s in systems]
    jobs = []
    for si, (_, words) in enumerate(sets):
        for w in words:
            for system in systems:
                jobs.append((si, w, system))

    def make(job):
        si, w, system = job
        raw = os.path.join(work, f"raw_{system}_{si}_{w}.wav")
        done = os.path.join(work, f"{system}_11k", f"s{si}_{w}.wav")
        if os.path.exists(done) and (system == "ours" or os.path.exists(done.replace("_11k", "_native"))):
            return   # made by an earlier run in the same work folder
        synth(system, w, cmu, a.build, raw)
        for via in (True, False):
            if system == "ours" and not via:
                continue
            d = os.path.join(work, f"{system}_{'11k' if via else 'native'}")
            os.makedirs(d, exist_ok=True)
            prepare(raw, os.path.join(d, f"s{si}_{w}.wav"), via)

    with ThreadPoolExecutor(a.jobs) as pool:
        list(pool.map(make, jobs))
    print(f"{len(sets)} sets of 6, {6 * len(sets)} items; work in {work}")
    print(f"{'system':<10} {'rate':<7} {'correct':>8} {'%':>6}  95% interval   initial  final")
    # Every set of every row is decoded by its own pocketsphinx_batch run, several at a time.
    def run(job):
        system, via, si = job
        d = os.path.join(work, f"{system}_{'11k' if via else 'native'}")
        words = sets[si][1]
        wavs = [os.path.join(d, f"s{si}_{w}.wav") for w in words]
        return job, decode(d, f"set{si}", words, wavs)

    with ThreadPoolExecutor(a.jobs) as pool:
        said_by = dict(pool.map(run, [(s, v, si) for s, v in rows for si in range(len(sets))]))
    for system, via in rows:
        right = total = 0
        by_kind = {"initial": [0, 0], "final": [0, 0]}
        for si, (kind, words) in enumerate(sets):
            said = said_by[(system, via, si)]
            for w in words:
                ok = w in said.get(f"s{si}_{w}", [])
                right += ok
                total += 1
                by_kind[kind][0] += ok
                by_kind[kind][1] += 1
        lo, hi = wilson(right, total)
        ki = by_kind["initial"]
        kf = by_kind["final"]
        print(f"{system:<10} {'11025' if via else 'native':<7} {right:>4}/{total:<4} {100 * right / total:6.1f}"
              f"  {lo:5.1f}-{hi:5.1f}   {100 * ki[0] / max(ki[1], 1):5.1f}  {100 * kf[0] / max(kf[1], 1):5.1f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
