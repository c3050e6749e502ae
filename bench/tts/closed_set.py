#!/usr/bin/env python3
"""Closed-set word test of the speech engine beside espeak-ng and flite (run by hand).

Every word of data/tts/closed_sets.txt is spoken in the carrier "Now say WORD again." by
build/ttsdrv from phonemes ("ours": phonemic input from the CMU pronouncing dictionary,
two-letter alphabet) and from text ("ours-text": the whole engine with the device image's main
dictionary), espeak-ng, flite's diphone voice ("flite", kal) and its statistical voice
("flite-slt"). Each recording is resampled to 11025 Hz (the peers also at their
native rate), then to 16 kHz, levelled to -26 dBFS active speech level, and decoded by
pocketsphinx_batch (en-us model) with a JSGF grammar per set: the carrier with the set's
6 words, no fillers. Prints % correct with a 95 % (Wilson) interval per system.

    bench/tts/closed_set.py [--build build] [--sets N] [--work DIR] [--jobs N] [--confusions SYSTEM]
                            [--systems ours,ours-text,espeak-ng,flite,flite-slt]

--confusions lists, for one system at 11025 Hz, every word heard as another word of its set.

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
SYSTEMS = ("ours", "ours-text", "espeak-ng", "flite", "flite-slt")


def image_dictionary(build):
    """The main dictionary of the device image the build made."""
    return os.path.join(build, "image", "Storage Card", "tts_us.dic")


def speak(system, text, build, path, phonemes=None):
    """TEXT to the wave file PATH by SYSTEM; "ours" speaks PHONEMES (bracket phonemic input)
    with no dictionary, "ours-text" the text with the device image's main dictionary."""
    if system in ("ours", "ours-text"):
        root = tempfile.mkdtemp(prefix="ttsdrv_")   # one device root per run
        cmd = [f"{build}/ttsdrv", "--no-audio", "--root", root, "--wav", path]
        if system == "ours":
            cmd += ["--text", f"[:phoneme arpabet speak on][{phonemes}]"]
        else:
            cmd += ["--dict", image_dictionary(build), "--text", text]
        subprocess.run(cmd, check=True, capture_output=True)
        os.rmdir(root) if not os.listdir(root) else None
    elif system == "espeak-ng":
        with ESPEAK_LOCK:
            subprocess.run(["espeak-ng", "-w", path, text], check=True, capture_output=True)
    else:
        voice = ["-voice", system[len("flite-"):]] if system.startswith("flite-") else []
        with ESPEAK_LOCK:
            subprocess.run(["flite"] + voice + ["-t", text, "-o", path], check=True, capture_output=True)
    if not os.path.exists(path):
        raise RuntimeError(f"{system} wrote no {path}")


def synth(system, word, cmu, build, path):
    phonemes = f"n'aw s'ey {phonemic(cmu, word)} ax g'eh n" if system == "ours" else None
    speak(system, f"Now say {word} again.", build, path, phonemes)


def prepare(raw, out, via_11025):
    """RAW resampled (through 11025 Hz when VIA_11025) to 16 kHz and levelled into OUT. sox's
    dither runs from a fixed seed (-R): a new seed each run changed some of the recogniser's
    choices from one run to the next, and without dither the digital silence of the pauses
    made ours worse by a few points."""
    tmp = out + ".tmp.wav"
    if via_11025:
        subprocess.run(["sox", "-R", raw, "-c", "1", "-b", "16", tmp, "rate", "-v", "11025"], check=True)
        subprocess.run(["sox", "-R", tmp, "-c", "1", "-b", "16", tmp + "2.wav", "rate", "-v", "16000"], check=True)
    else:
        subprocess.run(["sox", "-R", raw, "-c", "1", "-b", "16", tmp + "2.wav", "rate", "-v", "16000"], check=True)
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
    ap.add_argument("--systems", default=",".join(SYSTEMS))
    ap.add_argument("--jobs", type=int, default=3)
    ap.add_argument("--confusions", default="")
    a = ap.parse_args()
    systems = a.systems.split(",")
    for s in systems:
        if s not in SYSTEMS:
            ap.error(f"unknown system {s}")
    if a.confusions and a.confusions not in systems:
        ap.error(f"--confusions {a.confusions}: not among the systems")
    for row in run_closed_set(a.build, systems, a.sets, a.work, a.jobs, a.confusions):
        print(row)
    return 0


def run_closed_set(build, systems, nsets=0, work="", jobs=3, confusions=""):
    """Speaks and decodes the closed sets; returns the lines of the result table (and of the
    confusions of the system CONFUSIONS, when given)."""
    sets = []
    for line in open(os.path.join(ROOT, "data/tts/closed_sets.txt")):
        if line.strip() and not line.startswith("#"):
            t = line.split()
            sets.append((t[0], t[1:]))
    if nsets:
        sets = sets[:nsets]
    cmu = load_cmu()
    work = work or tempfile.mkdtemp(prefix="closed_set_")
    os.makedirs(work, exist_ok=True)
    own = ("ours", "ours-text")
    rows = [(s, True) for s in systems] + [(s, False) for s in systems if s not in own]
    jobs_list = []
    for si, (_, words) in enumerate(sets):
        for w in words:
            for system in systems:
                jobs_list.append((si, w, system))

    def make(job):
        si, w, system = job
        raw = os.path.join(work, f"raw_{system}_{si}_{w}.wav")
        done = os.path.join(work, f"{system}_11k", f"s{si}_{w}.wav")
        if os.path.exists(done) and (system in own or os.path.exists(done.replace("_11k", "_native"))):
            return   # made by an earlier run in the same work folder
        synth(system, w, cmu, build, raw)
        for via in (True, False):
            if system in own and not via:
                continue
            d = os.path.join(work, f"{system}_{'11k' if via else 'native'}")
            os.makedirs(d, exist_ok=True)
            prepare(raw, os.path.join(d, f"s{si}_{w}.wav"), via)

    with ThreadPoolExecutor(jobs) as pool:
        list(pool.map(make, jobs_list))
    out = [f"{len(sets)} sets of 6, {6 * len(sets)} items; work in {work}",
           f"{'system':<10} {'rate':<7} {'correct':>8} {'%':>6}  95% interval   initial  final"]
    # Every set of every row is decoded by its own pocketsphinx_batch run, several at a time.
    def run(job):
        system, via, si = job
        d = os.path.join(work, f"{system}_{'11k' if via else 'native'}")
        words = sets[si][1]
        wavs = [os.path.join(d, f"s{si}_{w}.wav") for w in words]
        return job, decode(d, f"set{si}", words, wavs)

    with ThreadPoolExecutor(jobs) as pool:
        said_by = dict(pool.map(run, [(s, v, si) for s, v in rows for si in range(len(sets))]))
    wrong = []
    for system, via in rows:
        right = total = 0
        by_kind = {"initial": [0, 0], "final": [0, 0]}
        for si, (kind, words) in enumerate(sets):
            said = said_by[(system, via, si)]
            for w in words:
                heard = said.get(f"s{si}_{w}", [])
                ok = w in heard
                if not ok and via and system == confusions:
                    other = [h for h in heard if h in words]
                    wrong.append(f"  {kind:<7} {w} -> {other[0] if other else '(nothing)'}")
                right += ok
                total += 1
                by_kind[kind][0] += ok
                by_kind[kind][1] += 1
        lo, hi = wilson(right, total)
        ki = by_kind["initial"]
        kf = by_kind["final"]
        out.append(f"{system:<10} {'11025' if via else 'native':<7} {right:>4}/{total:<4} {100 * right / total:6.1f}"
                   f"  {lo:5.1f}-{hi:5.1f}   {100 * ki[0] / max(ki[1], 1):5.1f}  {100 * kf[0] / max(kf[1], 1):5.1f}")
    if confusions:
        out += [f"{confusions}: {len(wrong)} words heard as another (intended -> heard)"] + wrong
    return out


if __name__ == "__main__":
    sys.exit(main())
