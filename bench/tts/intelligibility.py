#!/usr/bin/env python3
"""Intelligibility of the speech engine beside espeak-ng and flite (run by hand; a few minutes).

Two tests, with pocketsphinx_batch (en-us model) as the listener:
- sentences: every sentence of data/tts/sentences.txt is spoken from text by the whole engine
  with the device image's main dictionary (build/ttsdrv), by espeak-ng and by flite's diphone
  (kal) and statistical (slt) voices; each recording is band-limited to 11025 Hz (resampled to
  it and back up to 16 kHz), levelled to -26 dBFS active speech level and decoded as one
  utterance with its own cepstral mean (-cmn batch) against the en-us language model. The
  figure is the word error rate against the heard words of the list (substitutions, deletions
  and insertions over the reference words).
- closed sets: bench/tts/closed_set.py at 11025 Hz, our engine from phonemes and from text.

    bench/tts/intelligibility.py [--build build] [--work DIR] [--jobs N] [--sets N]
                                 [--no-closed] [--errors] [--ours-only]

--errors lists our engine's sentence errors (reference -> heard) and the closed-set words heard
as another; a work folder given with --work keeps the peers' recordings between runs (ours are
always spoken anew). --ours-only leaves the peers out (about two minutes: for tuning).
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from closed_set import MODEL, ROOT, prepare, run_closed_set, speak, wilson  # noqa: E402

SYSTEMS = ("ours-text", "espeak-ng", "flite", "flite-slt")
LABEL = {"ours-text": "ours", "espeak-ng": "espeak-ng", "flite": "flite kal", "flite-slt": "flite slt"}


def load_sentences():
    """(text, heard words) per sentence of data/tts/sentences.txt."""
    out = []
    for line in open(os.path.join(ROOT, "data/tts/sentences.txt"), encoding="utf-8"):
        line = line.rstrip("\n")
        if not line.strip() or line.startswith("#"):
            continue
        text, _, heard = line.partition(" | ")
        out.append((text.strip(), words_of(heard if heard else text)))
    return out


def words_of(text):
    return [w.strip("'") for w in re.sub(r"[^a-z' ]", " ", text.lower()).split() if w.strip("'")]


def recogniser_words():
    words = set()
    for line in open(f"{MODEL}/cmudict-en-us.dict", encoding="utf-8", errors="replace"):
        words.add(re.sub(r"\(\d+\)$", "", line.split(" ", 1)[0]))
    return words


def align(ref, hyp):
    """Levenshtein alignment of two word lists: (errors, [(ref word or None, hyp word or None)])
    with the pairs that differ."""
    n, m = len(ref), len(hyp)
    d = [[0] * (m + 1) for _ in range(n + 1)]
    for i in range(n + 1):
        d[i][0] = i
    for j in range(m + 1):
        d[0][j] = j
    for i in range(1, n + 1):
        for j in range(1, m + 1):
            d[i][j] = min(d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (ref[i - 1] != hyp[j - 1]))
    pairs, i, j = [], n, m
    while i or j:
        if i and j and d[i][j] == d[i - 1][j - 1] + (ref[i - 1] != hyp[j - 1]):
            if ref[i - 1] != hyp[j - 1]:
                pairs.append((ref[i - 1], hyp[j - 1]))
            i, j = i - 1, j - 1
        elif i and d[i][j] == d[i - 1][j] + 1:
            pairs.append((ref[i - 1], None))
            i -= 1
        else:
            pairs.append((None, hyp[j - 1]))
            j -= 1
    return d[n][m], pairs[::-1]


def decode_sentences(folder, names):
    ctl = os.path.join(folder, "all.ctl")
    with open(ctl, "w") as c:
        c.writelines(n + "\n" for n in names)
    hyp = os.path.join(folder, "all.hyp")
    subprocess.run(["pocketsphinx_batch", "-hmm", f"{MODEL}/en-us", "-dict", f"{MODEL}/cmudict-en-us.dict",
                    "-lm", f"{MODEL}/en-us.lm.bin", "-cmn", "batch", "-ctl", ctl, "-cepdir", folder,
                    "-cepext", ".wav", "-adcin", "yes", "-adchdr", "44", "-hyp", hyp],
                   check=True, capture_output=True)
    said = {}
    for line in open(hyp):
        m = re.match(r"(.*) \((\S+)", line.strip())
        if m:
            said[m.group(2)] = [re.sub(r"\(\d+\)$", "", w) for w in m.group(1).split()]
    return said


def sentence_test(build, work, jobs, systems):
    sentences = load_sentences()
    known = recogniser_words()
    missing = sorted({w for _, ref in sentences for w in ref if w not in known})
    if missing:
        raise SystemExit(f"heard words the recogniser cannot know: {' '.join(missing)}")
    for system in systems:
        os.makedirs(os.path.join(work, f"sent_{system}"), exist_ok=True)
    own = os.path.join(work, "sent_ours-text")
    shutil.rmtree(own)   # our engine is spoken anew on every run: its data is what changes
    os.makedirs(own)

    def make(job):
        system, k = job
        out = os.path.join(work, f"sent_{system}", f"u{k:03d}.wav")
        if os.path.exists(out):
            return
        raw = os.path.join(work, f"raw_sent_{system}_{k}.wav")
        speak(system, sentences[k][0], build, raw)
        prepare(raw, out, True)
        os.remove(raw)

    with ThreadPoolExecutor(jobs) as pool:
        list(pool.map(make, [(s, k) for s in systems for k in range(len(sentences))]))
    names = [f"u{k:03d}" for k in range(len(sentences))]
    with ThreadPoolExecutor(jobs) as pool:
        said = dict(zip(systems, pool.map(lambda s: decode_sentences(os.path.join(work, f"sent_{s}"), names),
                                          systems)))
    results = {}
    for system in systems:
        errors = words = whole = 0
        wrong = []
        for k, (text, ref) in enumerate(sentences):
            e, pairs = align(ref, said[system].get(names[k], []))
            errors += e
            words += len(ref)
            whole += e == 0
            if system == "ours-text" and e:
                wrong.append(f"  {text}\n      " + ", ".join(f"{r or '-'} -> {h or '-'}" for r, h in pairs))
        results[system] = (errors, words, whole, len(sentences), wrong)
    return results


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--work", default="")
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--sets", type=int, default=0)
    ap.add_argument("--no-closed", action="store_true")
    ap.add_argument("--errors", action="store_true")
    ap.add_argument("--ours-only", action="store_true")
    a = ap.parse_args()
    peers = () if a.ours_only else ("espeak-ng", "flite", "flite-slt")
    work = a.work or tempfile.mkdtemp(prefix="intelligibility_")
    os.makedirs(work, exist_ok=True)
    sent = sentence_test(a.build, work, a.jobs, ("ours-text",) + peers)
    closed = {}
    closed_lines = []
    if not a.no_closed:
        for own in ("ours_11k", "ours-text_11k"):   # spoken anew, as in the sentence test
            shutil.rmtree(os.path.join(work, "closed", own), ignore_errors=True)
        lines = run_closed_set(a.build, ("ours", "ours-text") + peers, a.sets,
                               os.path.join(work, "closed"), a.jobs, "ours-text" if a.errors else "")
        for line in lines:
            t = line.split()
            if len(t) > 3 and t[1] == "11025" and "/" in t[2]:
                k, n = map(int, t[2].split("/"))
                closed[t[0]] = (k, n)
        closed_lines = lines
    print(f"Intelligibility at 11025 Hz (pocketsphinx en-us); work in {work}")
    print(f"{'system':<22} {'sentence WER %':>14} {'sentences right':>16}   {'closed set %':>12}  95% interval")
    rows = [("ours, from text", "ours-text", "ours-text"), ("ours, from phonemes", None, "ours"),
            ("espeak-ng", "espeak-ng", "espeak-ng"), ("flite kal (diphone)", "flite", "flite"),
            ("flite slt (statistical)", "flite-slt", "flite-slt")]
    for label, s_key, c_key in rows:
        wer = right = "-"
        if s_key in sent:
            e, n, whole, count, _ = sent[s_key]
            wer, right = f"{100 * e / n:.1f}", f"{whole}/{count}"
        cs = ci = "-"
        if c_key in closed:
            k, n = closed[c_key]
            lo, hi = wilson(k, n)
            cs, ci = f"{100 * k / n:.1f}", f"{lo:.1f}-{hi:.1f}"
        print(f"{label:<22} {wer:>14} {right:>16}   {cs:>12}  {ci}")
    e, n = sent["ours-text"][:2]
    verdict = []
    if peers:
        best_wer = min(100 * sent[s][0] / sent[s][1] for s in ("flite", "flite-slt"))
        verdict.append(f"sentences: ours {100 * e / n:.1f} % word error against flite's best {best_wer:.1f} %: "
                       + ("goal met" if 100 * e / n <= best_wer else f"gap {100 * e / n - best_wer:.1f} points"))
    if "ours-text" in closed and peers:
        best_cs = max(100 * closed[s][0] / closed[s][1] for s in ("flite", "flite-slt") if s in closed)
        for key, how in (("ours-text", "from text"), ("ours", "from phonemes")):
            p = 100 * closed[key][0] / closed[key][1]
            verdict.append(f"closed set {how}: ours {p:.1f} % against flite's best {best_cs:.1f} %: "
                           + ("goal met" if p >= best_cs else f"gap {best_cs - p:.1f} points"))
    print("\n".join(verdict))
    if closed_lines:
        print("\nClosed sets in full:")
        print("\n".join(closed_lines))
    if a.errors:
        print(f"\nOur sentence errors (reference -> heard):")
        print("\n".join(sent["ours-text"][4]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
