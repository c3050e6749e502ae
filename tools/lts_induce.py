#!/usr/bin/env python3
"""Induces the letter rules from CMUdict (festlex-cmu), leaving out the held-out words.

Each training word is cut into the engine's letter codes (g or q, u and a vowel become one
code, G or Q; a word ending in "ic" or "graphic" ends, as the authored rules rewrite it, in a
boundary letter |), its letters are aligned with its phonemes (each letter gives none, one or
two phonemes; the alignment is found by expectation maximisation), and a decision tree per
letter grows its context one letter at a time to the left or right, whichever predicts
better. Every tree node whose choice differs from the nearest node above it becomes a rule;
deeper rules come first, so the first rule that fits is the most specific one. The reduced
vowel of the letters i and y is written ih/ix (ih, or ix when its syllable ends up unstressed).

Writes the readable rule source (the authored rules of data/tts/lts_rules_authored.txt
placed around the induced ones) to the file named, default data/tts/lts_rules.txt.
Usage: lts_induce.py [OUT]
(LTS_ALIGN_CACHE names a file that keeps the alignment between runs while tuning.)"""
import collections
import math
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from lts_cmudict import engine_phones, read_cmudict  # noqa: E402

DATA = os.path.join(HERE, "..", "data", "tts")
MIN_COUNT = int(os.environ.get("LTS_MIN_COUNT", "2"))        # occurrences a tree node needs to make a rule
SPLIT = os.environ.get("LTS_SPLIT", "count")
CLASSES = os.environ.get("LTS_CLASSES", "1") == "1"
MAX_WINDOW = int(os.environ.get("LTS_MAX_WINDOW", "9"))       # letters of context, left and right together
VOWELS = set("aeiouy")


def tokens(word):
    """The engine's letter codes of a lower-case word: letters, G (gu) and Q (qu)."""
    out = []
    for ch in word:
        if ch in VOWELS and len(out) >= 2 and out[-1] == "u" and out[-2] in ("g", "q"):
            out[-2] = "G" if out[-2] == "g" else "Q"
            out[-1] = ch
        else:
            out.append(ch)
    return out


def training_form(word, phones):
    """Letters and phonemes as the induced rules see them, or None."""
    letters = tokens(word)
    # The authored rules rewrite a final "graphic" or "ic" to a boundary letter and read it
    # themselves: the letters before it see the boundary.
    if word.endswith("graphic") and len(word) > 7:
        if phones[-6:] != ["g", "r", "ae", "f", "ix", "k"]:
            return None
        return letters[:-7] + ["|"], phones[:-6]
    if word.endswith("ic") and len(word) > 3 and letters[-2:] == ["i", "c"]:
        if phones[-2:] not in (["ix", "k"], ["ih", "k"]):
            return None
        return letters[:-2] + ["|"], phones[:-2]
    return letters, phones


def align(data, iterations=5):
    """Viterbi EM: each letter gives (), (p,) or (p, q). Returns per-word output lists."""
    prob = collections.defaultdict(lambda: -12.0)

    def score(letter, out):
        return prob[(letter, out)]
    # The first pass: any single phoneme likely, nothing less so, pairs rare.
    first = True
    result = None
    for it in range(iterations):
        counts = collections.Counter()
        totals = collections.Counter()
        result = []
        for letters, phones in data:
            n, m = len(letters), len(phones)
            INF = -1e18
            best = [[INF] * (m + 1) for _ in range(n + 1)]
            back = [[None] * (m + 1) for _ in range(n + 1)]
            best[0][0] = 0.0
            for i in range(n):
                li = letters[i]
                row, nxt = best[i], best[i + 1]
                for j in range(m + 1):
                    b = row[j]
                    if b <= INF:
                        continue
                    for k in (0, 1, 2):
                        if j + k > m:
                            break
                        out = tuple(phones[j:j + k])
                        if li == "|" and k:
                            break
                        if first:
                            s = (-1.0, -0.5, -6.0)[k]
                        else:
                            s = score(li, out)
                        if b + s > nxt[j + k]:
                            nxt[j + k] = b + s
                            back[i + 1][j + k] = (j, out)
            if best[n][m] <= INF:
                result.append(None)
                continue
            outs = []
            j = m
            for i in range(n, 0, -1):
                pj, out = back[i][j]
                outs.append(out)
                j = pj
            outs.reverse()
            # A doubled letter reads as its second: the rules read from the right, so the
            # letter they meet first carries the phoneme.
            for i in range(n - 1):
                if letters[i] == letters[i + 1] and outs[i] and not outs[i + 1]:
                    outs[i], outs[i + 1] = outs[i + 1], outs[i]
            result.append(outs)
            for li, out in zip(letters, outs):
                counts[(li, out)] += 1
                totals[li] += 1
        prob = collections.defaultdict(lambda: -12.0)
        for (li, out), c in counts.items():
            prob[(li, out)] = math.log(c / totals[li])
        first = False
    return result


def context(letters, i, left, right):
    """The letters left..right around position i, cut at the word's edges ($)."""
    lc, rc = [], []
    for k in range(1, left + 1):
        if i - k < 0:
            lc.append("$")
            break
        lc.append(letters[i - k])
    for k in range(1, right + 1):
        if i + k >= len(letters):
            rc.append("$")
            break
        rc.append(letters[i + k])
    return tuple(lc), tuple(rc)


def score(groups):
    """How well a split predicts: correct choices, or minus the entropy of the outputs."""
    if SPLIT == "entropy":
        e = 0.0
        for g in groups.values():
            c = collections.Counter(x[2] for x in g)
            n = len(g)
            e -= sum(v * math.log(v / n) for v in c.values())
        return -e
    return sum(collections.Counter(x[2] for x in g).most_common(1)[0][1] for g in groups.values())


CONS = set("bcdfghjklmnpqrstvwxzGQ")


def is_cons(letters, j):
    """The consonant feature the engine gives the letter at j (y only as a first letter)."""
    return letters[j] in CONS or (letters[j] == "y" and j == 0)


def sides(letters, i):
    """(only consonants left of i, only consonants right of i with perhaps a final e)."""
    lv = all(is_cons(letters, j) for j in range(i))
    right = list(range(i + 1, len(letters)))
    if right and letters[right[-1]] == "e":
        right = right[:-1]
    rv = all(is_cons(letters, j) for j in right)
    return lv, rv


def grow(samples, left, right, lcls, rcls, parent_choice, force):
    """samples: list of (letters, i, out, lv, rv). Returns the subtree's rules, deepest
    first (children before their node), as (lc, rc, lcls, rcls, out). A node's rule is
    written when its choice differs from the rule that would otherwise catch it; the
    consonants-only side splits write their "yes" branch always, before the "no" branch
    (whose rules cannot say "no")."""
    counts = collections.Counter(s[2] for s in samples)
    choice, best = counts.most_common(1)[0]
    lc, rc = context(samples[0][0], samples[0][1], left, right)
    emit = force or choice != parent_choice
    below = choice if emit else parent_choice
    own = [(lc, rc, lcls, rcls, choice)] if emit else []
    if best == len(samples) or left + right >= MAX_WINDOW:
        return own
    options = []
    for dl, dr in ((0, 1), (1, 0)):
        nl, nr = left + dl, right + dr
        groups = collections.defaultdict(list)
        ended = True
        for s in samples:
            c = context(s[0], s[1], nl, nr)
            if len(c[0]) == nl and len(c[1]) == nr:
                ended = False
            groups[c].append(s)
        if ended and len(groups) == 1:
            continue
        options.append((score(groups), 2 + dr, "window", (nl, nr), groups))
    if CLASSES:
        for side, used in ((0, lcls), (1, rcls)):
            if used is not None:
                continue
            groups = {True: [], False: []}
            for s in samples:
                groups[s[3 + side]].append(s)
            if groups[True] and groups[False]:
                options.append((score(groups), side, "class", side, groups))
    if not options:
        return own
    options.sort(key=lambda o: (o[0], o[1]), reverse=True)
    gain, _, kind, arg, groups = options[0]
    if SPLIT == "count" and gain <= best and len(samples) < 8:
        return own
    rules = []
    if kind == "window":
        for g in groups.values():
            if len(g) >= MIN_COUNT:
                rules += grow(g, arg[0], arg[1], lcls, rcls, below, False)
    else:
        for flag in (True, False):
            g = groups[flag]
            nl_cls = flag if arg == 0 else lcls
            nr_cls = flag if arg == 1 else rcls
            if flag or len(g) >= MIN_COUNT:
                rules += grow(g, left, right, nl_cls, nr_cls, below, flag)
    return rules + own


def fmt_context(items, leftward, cls):
    toks = list(items)
    if leftward:
        toks.reverse()
        text = "".join(toks)
        if cls and "$" not in items:
            text = "${0,126:C}" + text
    else:
        text = "".join(toks)
        if cls and "$" not in items:
            text += "{0,126:C}(e$/$)"
    return text or "-"


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    out_path = args[0] if args else os.path.join(DATA, "lts_rules.txt")
    cmu = read_cmudict()
    with open(os.path.join(DATA, "lts_heldout.txt")) as f:
        held = set(w.strip() for w in f if w.strip())
    data = []
    for word, prons in cmu.items():
        if not re.fullmatch(r"[a-z]+", word) or word in held:
            continue
        form = training_form(word, engine_phones(prons[0]))
        if form:
            data.append(form)
    cache = os.environ.get("LTS_ALIGN_CACHE")   # a file to keep the alignment in while tuning
    if cache and os.path.exists(cache):
        import pickle
        with open(cache, "rb") as f:
            data, outs = pickle.load(f)
    else:
        outs = align(data)
        if cache:
            import pickle
            with open(cache, "wb") as f:
                pickle.dump((data, outs), f)
    samples = collections.defaultdict(list)
    for (letters, _), o in zip(data, outs):
        if o is None:
            continue
        for i, li in enumerate(letters):
            if li != "|":
                samples[li].append((letters, i, " ".join(o[i])) + sides(letters, i))
    with open(os.path.join(DATA, "lts_rules_authored.txt")) as f:
        authored = f.read()
    before, after = collections.defaultdict(list), collections.defaultdict(list)
    header = []
    section = None
    for line in authored.splitlines():
        if line.startswith("## before"):
            section = before
            continue
        if line.startswith("## after"):
            section = after
            continue
        if section is None:
            header.append(line)
            continue
        if not line.strip() or line.startswith("#"):
            continue
        section[line.split()[0]].append(line)
    lines = header[:]
    lines.append("# Induced from CMUdict by tools/lts_induce.py (held-out words left out); the authored")
    lines.append("# rules of lts_rules_authored.txt stand before and after each letter's induced rules.")
    total = 0
    order = [chr(c) for c in range(ord("a"), ord("z") + 1)] + ["G", "Q", "'", "|"]
    for key in order:
        rules = grow(samples[key], 0, 0, None, None, None, True) if key in samples else []
        if after[key]:
            rules = rules[:-1]   # the authored rules after the induced ones catch the rest
        body = before[key][:]
        for lc, rc, lcls, rcls, choice in rules:
            # The reduced vowel of an i or y is written as the stressed ih with its reduced
            # alternative, as the authored rules do: a syllable the stress lands on says ih.
            if key in "iy":
                choice = " ".join("ih/ix" if p == "ix" else p for p in choice.split())
            body.append(f"{key} - {fmt_context(lc, True, lcls)} {fmt_context(rc, False, rcls)} - {choice if choice else '-'}")
        body += after[key]
        lines.append(f"# {key}: {len(body)} rules")
        lines += body
        total += len(body)
    # A context of the letters s p e c is written with its e as a group of one, "sp(e)c": the
    # same match, and no rule line reads as an abbreviation.
    lines = [line if line.startswith("#") else re.sub(r"(?<=[ $])sp(e)c(?= )", r"sp(\1)c", line) for line in lines]
    tmp = out_path + ".tmp"
    with open(tmp, "w") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(tmp, out_path)
    print(f"{total} rules in {out_path}")


if __name__ == "__main__":
    main()
