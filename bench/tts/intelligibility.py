#!/usr/bin/env python3
"""Intelligibility of the speech engine beside espeak-ng and flite (run by hand; a few minutes).

Two tests, with pocketsphinx_batch (en-us model) as the listener:
- sentences: every sentence of a sentence set is spoken from text by the whole engine with the
  device image's main dictionary (build/ttsdrv), by espeak-ng and by flite's diphone (kal) and
  statistical (slt) voices; each recording is band-limited to 11025 Hz (resampled to it and back
  up to 16 kHz), levelled to -26 dBFS active speech level and decoded as one utterance with its
  own cepstral mean (-cmn batch) twice: by the word decoder against the en-us language model
  (the word error rate against the heard words: substitutions, deletions and insertions over the
  reference words) and by the phone decoder (-allphone, the en-us phone model, no word language
  model: the phone error rate against the CMU pronunciations of the reference words). Two sets:
  "aac", data/tts/sentences.txt (everyday phrases of a communication device, which the language
  model predicts from a few sounds), and "balanced", data/tts/balanced_test.txt (short
  sentences of concrete content words, phonetically balanced, where it cannot). Each figure has
  a 95 % interval from 2000 resamplings of the set's sentences (fixed seed).
- closed sets: bench/tts/closed_set.py at 11025 Hz, our engine from phonemes and from text.

    bench/tts/intelligibility.py [--build build] [--work DIR] [--jobs N] [--sets N]
                                 [--sentence-sets aac,balanced] [--no-closed] [--errors]
                                 [--ours-only] [--more-peers]

--sentence-sets names the sets (or sentence files: "TEXT | heard words" or "say TEXT" lines);
--errors lists our engine's sentence errors (reference -> heard) and the closed-set words heard
as another; a work folder given with --work keeps the peers' recordings between runs (ours are
always spoken anew). --ours-only leaves the peers out (about two minutes: for tuning).
--more-peers adds flite's other voices to the sentence test: kal16 (the diphone voice recorded at
16 kHz, where kal's is 8 kHz and so loses everything above 4 kHz), awb and rms (statistical).
"""
import argparse
import os
import random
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


SENTENCE_SETS = {"aac": "data/tts/sentences.txt", "balanced": "data/tts/balanced_test.txt"}


def load_sentences(path):
    """(text, heard words) per sentence of the file PATH: "TEXT | heard words" lines (the heard
    words default to the text) or "say TEXT" lines."""
    out = []
    for line in open(path, encoding="utf-8"):
        line = line.rstrip("\n")
        if not line.strip() or line.startswith("#"):
            continue
        if line.startswith("say "):
            line = line[4:]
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


def pronunciations():
    prons = {}
    for line in open(f"{MODEL}/cmudict-en-us.dict", encoding="utf-8", errors="replace"):
        t = line.split()
        if t:
            prons.setdefault(re.sub(r"\(\d+\)$", "", t[0]), t[1:])
    return prons


PRONS = None


def ref_phones(words):
    """The CMU phones of WORDS (each word's first pronunciation), as the phone decoder names them."""
    global PRONS
    if PRONS is None:
        PRONS = pronunciations()
    out = []
    for w in words:
        if w not in PRONS:
            raise SystemExit(f"word the recogniser cannot know: {w}")
        out += PRONS[w]
    return out


def decode_phones(folder, names):
    """Phone strings heard by pocketsphinx's phone decoder, by utterance name."""
    ctl = os.path.join(folder, f"ph_{names[0]}.ctl")
    with open(ctl, "w") as c:
        c.writelines(n + "\n" for n in names)
    hyp = ctl[:-4] + ".hyp"
    subprocess.run(["pocketsphinx_batch", "-hmm", f"{MODEL}/en-us", "-allphone", f"{MODEL}/en-us-phone.lm.bin",
                    "-backtrace", "yes", "-beam", "1e-20", "-pbeam", "1e-20", "-lw", "2.0", "-cmn", "batch",
                    "-ctl", ctl, "-cepdir", folder, "-cepext", ".wav", "-adcin", "yes", "-adchdr", "44",
                    "-hyp", hyp], check=True, capture_output=True)
    said = {}
    for line in open(hyp):
        m = re.match(r"(.*) \((\S+)", line.strip())
        if m:
            said[m.group(2)] = [p for p in m.group(1).split() if p != "SIL" and not p.startswith("+")]
    return said


def interval(pairs, draws=2000):
    """95 % interval (percent) of sum(errors) / sum(items) over (errors, items) per sentence, from
    DRAWS resamplings of the sentences with a fixed seed."""
    rng = random.Random(1)
    n = len(pairs)
    rates = []
    for _ in range(draws):
        e = t = 0
        for _ in range(n):
            pe, pt = pairs[rng.randrange(n)]
            e += pe
            t += pt
        rates.append(100 * e / max(t, 1))
    rates.sort()
    return rates[int(0.025 * draws)], rates[int(0.975 * draws) - 1]


def sentence_test(build, work, jobs, systems, path, tag):
    """Speaks and decodes the sentences of PATH (recordings in WORK/TAG_SYSTEM); per system a dict:
    "words" [(errors, words)] and "phones" [(errors, phones)] per sentence, "wrong" our errors."""
    sentences = load_sentences(path)
    known = recogniser_words()
    missing = sorted({w for _, ref in sentences for w in ref if w not in known})
    if missing:
        raise SystemExit(f"heard words the recogniser cannot know: {' '.join(missing)}")
    for system in systems:
        os.makedirs(os.path.join(work, f"{tag}_{system}"), exist_ok=True)
    own = os.path.join(work, f"{tag}_ours-text")
    shutil.rmtree(own)   # our engine is spoken anew on every run: its data is what changes
    os.makedirs(own)

    def make(job):
        system, k = job
        out = os.path.join(work, f"{tag}_{system}", f"u{k:03d}.wav")
        if os.path.exists(out):
            return
        raw = os.path.join(work, f"raw_{tag}_{system}_{k}.wav")
        speak(system, sentences[k][0], build, raw)
        prepare(raw, out, True)
        os.remove(raw)

    with ThreadPoolExecutor(jobs) as pool:
        list(pool.map(make, [(s, k) for s in systems for k in range(len(sentences))]))
    names = [f"u{k:03d}" for k in range(len(sentences))]

    # The phone decoder is the slow one (wide beams): its sentences go in chunks of 8.
    chunks = [names[i:i + 8] for i in range(0, len(names), 8)]

    def listen(job):
        system, kind, chunk = job
        folder = os.path.join(work, f"{tag}_{system}")
        return job, (decode_sentences(folder, names) if kind == "words" else decode_phones(folder, chunk))

    with ThreadPoolExecutor(jobs) as pool:
        heard = list(pool.map(listen, [(s, "phones", ch) for s in systems for ch in chunks]
                              + [(s, "words", None) for s in systems]))
    said = {(s, k): {} for s in systems for k in ("words", "phones")}
    for (system, kind, _), got in heard:
        said[(system, kind)].update(got)
    results = {}
    for system in systems:
        words, phones, wrong = [], [], []
        for k, (text, ref) in enumerate(sentences):
            e, pairs = align(ref, said[(system, "words")].get(names[k], []))
            words.append((e, len(ref)))
            ref_p = ref_phones(ref)
            phones.append((align(ref_p, said[(system, "phones")].get(names[k], []))[0], len(ref_p)))
            if system == "ours-text" and e:
                wrong.append(f"  {text}\n      " + ", ".join(f"{r or '-'} -> {h or '-'}" for r, h in pairs))
        results[system] = {"words": words, "phones": phones, "wrong": wrong}
    return results


def rate(pairs):
    return 100 * sum(e for e, _ in pairs) / max(sum(n for _, n in pairs), 1)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--work", default="")
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--sets", type=int, default=0)
    ap.add_argument("--sentence-sets", default="aac,balanced")
    ap.add_argument("--no-closed", action="store_true")
    ap.add_argument("--errors", action="store_true")
    ap.add_argument("--ours-only", action="store_true")
    ap.add_argument("--more-peers", action="store_true")
    a = ap.parse_args()
    peers = () if a.ours_only else ("espeak-ng", "flite", "flite-slt")
    work = a.work or tempfile.mkdtemp(prefix="intelligibility_")
    os.makedirs(work, exist_ok=True)
    more = ("flite-kal16", "flite-awb", "flite-rms") if a.more_peers else ()
    sent = {}
    for name in a.sentence_sets.split(","):
        path = os.path.join(ROOT, SENTENCE_SETS[name]) if name in SENTENCE_SETS else name
        tag = {"aac": "sent"}.get(name, re.sub(r"\W", "_", os.path.basename(name)))
        sent[name] = sentence_test(a.build, work, a.jobs, ("ours-text",) + peers + more, path, tag)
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
    rows = [("ours, from text", "ours-text", "ours-text"), ("ours, from phonemes", None, "ours"),
            ("espeak-ng", "espeak-ng", "espeak-ng"), ("flite kal (diphone)", "flite", "flite"),
            ("flite slt (statistical)", "flite-slt", "flite-slt"), ("flite kal16 (diphone)", "flite-kal16", None),
            ("flite awb (statistical)", "flite-awb", None), ("flite rms (statistical)", "flite-rms", None)]
    for name, res in sent.items():
        print(f"\nSentences, {name} ({len(res['ours-text']['words'])}): % with 95 % interval")
        print(f"{'system':<24} {'word error':>20} {'phone error':>20} {'sentences right':>16}")
        for label, s_key, _ in rows:
            if s_key not in res:
                continue
            r = res[s_key]
            w, p = r["words"], r["phones"]
            cw = f"{rate(w):.1f} ({'-'.join(f'{x:.1f}' for x in interval(w))})"
            cp = f"{rate(p):.1f} ({'-'.join(f'{x:.1f}' for x in interval(p))})"
            right = f"{sum(e == 0 for e, _ in w)}/{len(w)}"
            print(f"{label:<24} {cw:>20} {cp:>20} {right:>16}")
    if closed:
        print(f"\n{'system':<24} {'closed set %':>12}  95% interval")
        for label, _, c_key in rows:
            if c_key in closed:
                k, n = closed[c_key]
                lo, hi = wilson(k, n)
                print(f"{label:<24} {100 * k / n:>12.1f}  {lo:.1f}-{hi:.1f}")
    verdict = []
    if peers:
        for name, res in sent.items():
            for kind in ("words", "phones"):
                ours = rate(res["ours-text"][kind])
                slt = rate(res["flite-slt"][kind])
                verdict.append(f"{name} sentences, {'word' if kind == 'words' else 'phone'} error: ours {ours:.1f} % "
                               f"against flite slt's {slt:.1f} %: "
                               + ("goal met" if ours <= slt else f"gap {ours - slt:.1f} points"))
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
        for name, res in sent.items():
            print(f"\nOur sentence errors, {name} (reference -> heard):")
            print("\n".join(res["ours-text"]["wrong"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
