#!/usr/bin/env python3
"""A 300-word passage to a wave file (build/ttsdrv, whole command) beside espeak-ng speaking the
same passage as text; wall time and processor time (user and system, all threads) of each, best of
three, and their ratios.
By default the passage goes in as phonemic input: each sentence becomes one bracket of two-letter
phonemes from the CMU pronouncing dictionary, ending in its period. With --text a passage with
numbers, a date, "Dr." and "$18.50" goes in as text, through the normaliser and letter-to-sound.

With --rates the first passage (324 words) is spoken at each speaking rate from 75 to 600 words
a minute ("[:rate N]"), as phonemic input (commas kept) and as text with the image's dictionary,
and the words a minute heard are measured: the passage's words over the time from the first to
the last sample above the silence threshold, pauses included. Prints a table of the rate asked
against the rate measured and their ratio. espeak-ng at the same rates ("-s N") is measured the
same way beside it.

    bench/tts/passage.py [--build build] [--text | --rates [N,N,...]]

Figures with --text (305 words; medians of 21 runs on an 8-core machine busy with other work):
all cores, ttsdrv 172 ms of processor (222 ms before the synthesiser kept its state in
registers) and 156 ms wall, espeak-ng 254 ms and 299 ms; pinned to one core (taskset -c 3),
ttsdrv 119 ms (127 ms before) and 133 ms wall, espeak-ng 197 ms and 227 ms. The machine's load
moves single runs by a third either way: compare within one run. On the same machine idle
(best of three, three runs): all cores, ttsdrv 123-127 ms of processor and 79-83 ms wall,
espeak-ng 94-95 ms and 95 ms; pinned to one core, ttsdrv 89 ms and 92-93 ms wall, espeak-ng
124-125 ms and 126 ms. With cores to spare the engine's four threads cost a third more processor
than on one: their hand-overs spin briefly and wake each other across processors.
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from closed_set import ROOT, load_cmu, phonemic  # noqa: E402

PASSAGE = """The morning was cold and clear when we left the house. My sister carried the bag with the
bread and the cheese, and I took the map and the water. We walked along the river for an hour, past
the old mill and the small church, until the path turned up into the hills. The sun was warm on our
backs by then, and the birds were loud in the trees. At the top we sat on a flat rock and ate our
lunch. From there we could see the whole valley, the roads like thin gray lines, the fields in green
and brown squares, and the town where we were born. My sister said that it looked like a picture in
a book. I said that it looked like home. We stayed a long time without talking, just watching the
clouds move over the land. When the wind began to blow harder, we packed our things and started
down. The way back always seems shorter than the way out, and this time it was true. We reached the
river before the light began to fade, and we followed it slowly, tired but happy. A man was fishing
near the bridge, and he showed us the fish he had caught. It was bigger than my hand. He told us that
the best time to fish is early in the day, when the water is still and the air is cool. We thanked
him and went on. At the house our mother had made soup, and the kitchen smelled of onions and fresh
bread. We told her about the walk, the view from the rock, and the man with the fish. She laughed and
said that she had walked the same path when she was a girl, and that the rock was still the best
place to sit in the whole valley. After dinner we sat by the fire and read until our eyes closed."""

TEXT_PASSAGE = """On March 14, 2025, Dr. Ellen Price opened a small shop at 42 Harbor Street. She
had saved for 6 years, and the rent was $1,250 a month. On the first day 37 people came in, and most
of them bought a cup of coffee for $2.75 or a loaf of bread for $4. By noon she had sold 120 cups.
Her brother Tom helped at the counter from 7:30 to 11:00, and then he left for work at the hospital.
In the afternoon a woman asked for a cake with 3 layers and 18 candles for her daughter. Dr. Price
said that it would cost $18.50 and be ready by 5 p.m. on Friday. The woman paid half at once. At 6
o'clock the shop closed, and Ellen counted the money: $612.40 in all, which was 15% more than she
had hoped for. She wrote the number in a notebook and drew a line under it. On the second day it
rained, and only 21 people came. Still, 9 of them had been there the day before, and they brought
friends. One man ordered 2 dozen rolls for a meeting on the 3rd floor of the bank across the road.
Another asked whether she would bake for a wedding on June 7. She said yes. By the end of the first
month the shop had taken in $9,480, and Ellen had paid back 1/4 of the loan from her uncle. On the
1st of September Dr. Price looked at the notebook again. The shop had made a profit in 5 of its 6
months, and the sixth had been close. She smiled, put the notebook away, and started the dough for
the next morning, as she did every day at 4:45, long before the first light came over the roofs of
the old town."""


def best_of(cmd, n=3):
    """Wall and processor time (user and system, all threads) of the command, each the best of n."""
    best = cpu = None
    for _ in range(n):
        t0 = time.perf_counter()
        proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(proc.pid, 0)
        t = time.perf_counter() - t0
        proc.returncode = os.waitstatus_to_exitcode(status)
        if proc.returncode != 0:
            raise subprocess.CalledProcessError(proc.returncode, cmd)
        c = usage.ru_utime + usage.ru_stime
        best = t if best is None else min(best, t)
        cpu = c if cpu is None else min(cpu, c)
    return best, cpu


def report(what, ours, peer):
    print(f"{what}; wall: ttsdrv {ours[0]:.3f} s, espeak-ng {peer[0]:.3f} s, ratio {ours[0] / peer[0]:.2f}; "
          f"processor: ttsdrv {ours[1]:.3f} s, espeak-ng {peer[1]:.3f} s, ratio {ours[1] / peer[1]:.2f}")


RATES = (75, 100, 150, 175, 200, 250, 300, 400, 500, 600)


def spoken_seconds(path, threshold=300):
    """Seconds from the first to the last sample whose magnitude exceeds the threshold."""
    with wave.open(path) as w:
        rate, data = w.getframerate(), w.readframes(w.getnframes())
    samples = memoryview(data).cast("h")
    loud = [i for i in range(len(samples)) if abs(samples[i]) > threshold]
    return (loud[-1] - loud[0]) / rate if loud else 0.0


def phonemic_passage(cmu, keep_commas):
    """The passage as phonemic input, one bracket a sentence; commas kept as "," when asked."""
    sentences, cur = [], []
    for raw in PASSAGE.split():
        w = raw.strip(".,").lower()
        if w in cmu:
            cur.append(phonemic(cmu, w) + ("," if keep_commas and raw.endswith(",") else ""))
        if raw.endswith("."):
            sentences.append(cur)
            cur = []
    if cur:
        sentences.append(cur)
    return "[:phoneme arpabet speak on]" + "".join("[" + " ".join(s) + ".]" for s in sentences)


def rate_table(build, rates):
    work = tempfile.mkdtemp(prefix="rates_")
    words = PASSAGE.split()
    text = " ".join(words)
    phon = phonemic_passage(load_cmu(), True)
    dic = os.path.join(build, "image", "Storage Card", "tts_us.dic")
    wav = os.path.join(work, "x.wav")
    print(f"{len(words)} words; words a minute measured (ratio to the rate asked)")
    print("| rate asked | phonemic input | text | espeak-ng -s |")
    print("|---:|---:|---:|---:|")
    for rate in rates:
        row = []
        for cmd in ([f"{build}/ttsdrv", "--no-audio", "--root", work, "--text", f"[:rate {rate}]" + phon, "--wav", wav],
                    [f"{build}/ttsdrv", "--no-audio", "--root", work, "--dict", dic, "--text",
                     f"[:rate {rate}]" + text, "--wav", wav],
                    ["espeak-ng", "-s", str(rate), "-w", wav, text]):
            subprocess.run(cmd, check=True, capture_output=True)
            wpm = len(words) / spoken_seconds(wav) * 60
            row.append(f"{wpm:.0f} ({wpm / rate:.2f})")
        print(f"| {rate} | " + " | ".join(row) + " |")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--text", action="store_true")
    ap.add_argument("--rates", nargs="?", const=",".join(map(str, RATES)))
    a = ap.parse_args()
    if a.rates:
        rate_table(a.build, [int(r) for r in a.rates.split(",")])
        return 0
    work = tempfile.mkdtemp(prefix="passage_")
    if a.text:
        words = TEXT_PASSAGE.split()
        text = " ".join(words)
        # The device's main dictionary (abbreviations such as "Dr." are in it).
        dic = os.path.join(a.build, "image", "Storage Card", "tts_us.dic")
        ours = best_of([f"{a.build}/ttsdrv", "--no-audio", "--root", work, "--dict", dic, "--text", text, "--wav",
                        os.path.join(work, "ours.wav")])
        peer = best_of(["espeak-ng", "-w", os.path.join(work, "espeak.wav"), text])
        report(f"{len(words)} words of text", ours, peer)
        return 0
    words = PASSAGE.split()
    text = phonemic_passage(load_cmu(), False)
    ours = best_of([f"{a.build}/ttsdrv", "--no-audio", "--root", work, "--text", text, "--wav",
                    os.path.join(work, "ours.wav")])
    peer = best_of(["espeak-ng", "-w", os.path.join(work, "espeak.wav"), " ".join(words)])
    report(f"{len(words)} words", ours, peer)
    return 0


if __name__ == "__main__":
    sys.exit(main())
