#!/usr/bin/env python3
"""Checks the French and German forms of frequency-drawn word samples against hunspell.

Usage: wp_form_sample.py BUILD_DIR [--list FILE]

The samples (data/wp/fr_form_sample.txt, de_form_sample.txt; tools/pick_form_samples.py) are
nouns, adjectives and verbs drawn by frequency from lists the dictionary generator does not
read. A word is wrong when the default dictionary lacks it, stores it with a class of none of
its kinds (a noun 1, an adjective 6 to 8, a verb 4 or 5), or gives a form that hunspell does not
know as that word's: French through `hunspell -d fr_FR -m` (a plural as the noun's is:pl or
is:inv, an adjective form as the adjective's gender and number, a verb form as the infinitive's
tense and person; an impersonal verb, po:v..m, in the third person only), German through
`hunspell -d de_DE -l` (every form known, as tests/german_hunspell.py asks them; a noun needs a
plural unless it has none, a verb its finite forms). A word whose wrong form is one the grammar
gives but hunspell lacks (HUNSPELL_LACKS: tests/german_hunspell.py's list with its reasons) is
listed apart and not counted. Fails when 1 % or more of
the French words or 2 % or more of the German words are wrong, or when a word of TABLE gives
another form; with --list, writes every wrong word to FILE.
"""
import collections
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from french_hunspell import TENSES, PERSONS, analyses, run  # noqa: E402
import german_hunspell  # noqa: E402

LIMIT = {"fr": 1.0, "de": 2.0}

# Words whose every form is right by the grammar although hunspell lacks one: language, kind,
# word -> reason.
HUNSPELL_LACKS = {("de", kind, w): reason for reason, kind, words in german_hunspell.KNOWN for w in words.split()}
for w in ("nord", "sud", "ouest", "est"):
    HUNSPELL_LACKS[("fr", "noun", w)] = ("a point of the compass has no plural (data/lang/fr_fixes.tsv); hunspell "
                                         "marks the word singular only")
for w, feminine in (("tiers", "tierce"), ("franc", "franche")):
    HUNSPELL_LACKS[("fr", "adj", w)] = f"hunspell holds the feminine {feminine} as a stem of its own, not as {w}'s"
# Deviations that are the rules' own, counted as wrong: language, word -> reason.
RULES_KEEP = {}

# Named forms: language, inflect command -> the answer (the last line).
TABLE = [
    ("fr", "plural problème", "problèmes"),
    ("fr", "plural vêtement", "vêtements"),
    ("fr", "plural paramètre", "paramètres"),
    ("fr", "verb inclure 7 7", "inclus"),
    ("fr", "verb conclure 7 7", "conclu"),
    ("fr", "verb falloir 1 5", "faut"),
    ("fr", "verb falloir 2 5", "fallait"),
    ("fr", "verb falloir 5 5", "faille"),
    ("fr", "verb falloir 5 6", "faille"),
    ("fr", "verb falloir 7 7", "fallu"),
    ("fr", "adj standard 2 1", "standard"),
    ("fr", "verb éteindre 1 1", "éteins"),
    ("fr", "verb apercevoir 1 5", "aperçoit"),
    ("fr", "verb cueillir 1 1", "cueille"),
    ("fr", "plural bibliothèque", "bibliothèques"),
    ("fr", "plural caractère", "caractères"),
    ("fr", "plural contrôle", "contrôles"),
    ("de", "noun zahl 1", "Zahlen"),
    ("de", "noun typ 1", "Typen"),
    ("de", "noun benutzer 1", "Benutzer"),
    ("de", "noun benutzer 3", "Benutzern"),
    ("de", "noun wert 1", "Werte"),
    ("de", "noun parameter 1", "Parameter"),
    ("de", "adj hoch 1 2", "höher"),
    ("de", "adj hoch 3 1", "hohe"),
    ("de", "adj frisch 1 3", "am frischesten"),
    ("de", "adj erforderlich 3 1", "erforderliche"),
    ("de", "verb ändern 5 7", "ändere"),
    ("de", "verb ermitteln 5 7", "ermittle"),
    ("de", "verb aktualisieren 7 7", "aktualisiert"),
    ("de", "verb schreien 2 2", "schrien"),
    ("de", "verb schreien 4 2", "schrieen"),
    ("de", "noun grund 1", "Gründe"),
    ("de", "adj hoch 1 3", "am höchsten"),
]


def sample(lang):
    out = []
    for line in open(f"{SOURCE}/data/wp/{lang}_form_sample.txt", encoding="utf-8"):
        if line.strip() and not line.startswith("#"):
            kinds, word = line.split()
            out.append((kinds.split(","), word))
    return out


def inflect(build, lang, commands):
    text = run([f"{build}/inflect", "--lang", lang, "-"], "\n".join(commands) + "\n")
    answers, current = collections.defaultdict(list), None
    for line in text.splitlines():
        if line.startswith("= "):
            current = line[2:]
        elif current is not None:
            answers[current].append(line)
    return answers


def french_dictionary(build):
    dump = run([f"{build}/wptool", "dump", f"{build}/image/Storage Card/VOC/DEFAULT/WP_DICT.FRE", "--lang", "fre"])
    classes = {}
    for line in dump.splitlines():
        parts = line.split()
        if len(parts) >= 6 and parts[5].startswith("class="):
            classes[parts[1]] = int(parts[5][6:])
    return classes


CLASSES = {"noun": (1,), "adj": (6, 7, 8), "verb": (4, 5)}


def kind_of(cls):
    return next((k for k, c in CLASSES.items() if cls in c), None)


def check_french(build):
    classes = french_dictionary(build)
    words = sample("fr")
    wrong = {}
    jobs = []   # (word, kind)
    for kinds, w in words:
        if w not in classes:
            wrong[w] = "not in the dictionary"
            continue
        kind = kind_of(classes[w])
        if kind not in kinds:
            wrong[w] = f"class {classes[w]}, hunspell: {','.join(kinds)}"
            continue
        jobs.append((w, kind))
    commands = []
    for w, kind in jobs:
        if kind == "noun":
            commands.append(f"plural {w}")
        elif kind == "adj":
            commands += [f"adj {w} {f} 1" for f in (2, 3, 4)]
        else:
            commands += [f"verb {w} {t} {p}" for t in range(1, 9) for p in range(1, 7)
                         if not (t == 8 and p in (1, 5, 6)) and not (t in (6, 7) and p != 1)]
    answers = inflect(build, "fr", commands)
    known = analyses([a[-1] for a in answers.values() if a] + [w for w, _ in jobs])
    impersonal = {w for w, kind in jobs if kind == "verb" and any(
        "st:" + w in a and any(f.startswith("po:v") and len(f) > 11 and f[11] == "m" for f in a) for a in known.get(w, []))}
    want_tags = {2: ({"is:fem", "is:epi"}, {"is:sg", "is:inv"}), 3: ({"is:mas", "is:epi"}, {"is:pl", "is:inv"}),
                 4: ({"is:fem", "is:epi"}, {"is:pl", "is:inv"})}
    for command in commands:
        fields = command.split()
        what, w = fields[0], fields[1]
        form = answers[command][-1] if answers[command] else "none"
        got = known.get(form, [])
        if what == "plural":
            ok = any("st:" + w in a and {"is:pl", "is:inv"} & a for a in got)
        elif what == "adj":
            gender, number = want_tags[int(fields[2])]
            ok = any("st:" + w in a and "po:adj" in a and gender & a and number & a for a in got)
        else:
            t, p = int(fields[2]), int(fields[3])
            if w in impersonal and t not in (6, 7) and p != 5:
                continue
            if t == 8 and form == w:
                continue   # a verb without an imperative (pouvoir) gives its infinitive
            want = {"st:" + w, "po:" + TENSES[t]} | ({"po:" + PERSONS[p]} if t not in (6, 7) else set())
            ok = any(want <= a for a in got)
        if not ok and w not in wrong:
            wrong[w] = f"{command}: {form}"
    return len(words), wrong


def split_listed(lang, wrong, kinds):
    """The wrong words whose forms hunspell lacks though the grammar gives them: word -> reason."""
    listed = {}
    for w in list(wrong):
        for kind in kinds.get(w, []):
            if (lang, kind, w) in HUNSPELL_LACKS and not wrong[w].endswith("not in the dictionary"):
                listed[w] = f"{wrong.pop(w)} ({HUNSPELL_LACKS[(lang, kind, w)]})"
                break
    for w in wrong:
        if (lang, w) in RULES_KEEP:
            wrong[w] += f" ({RULES_KEEP[(lang, w)]})"
    return listed


def check_german(build):
    entries = german_hunspell.dictionary(build)
    classes = {w: c for w, _, c, _ in entries}
    plural_of = {w: p for w, _, c, p in entries if c == 1}
    words = sample("de")
    wrong, jobs = {}, []
    for kinds, w in words:
        if w not in classes:
            wrong[w] = "not in the dictionary"
            continue
        kind = kind_of(classes[w])
        if kind not in kinds:
            wrong[w] = f"class {classes[w]}, hunspell: {','.join(kinds)}"
            continue
        jobs.append((w, kind))
    commands = []
    for w, kind in jobs:
        if kind == "noun":
            commands += [f"noun {w} {f}" for f in german_hunspell.NOUN_FORMS]
        else:
            codes = german_hunspell.VERB_CODES if kind == "verb" else german_hunspell.ADJ_CODES
            commands += [f"{kind} {w} {a} {b}" for a, b in codes]
    answers = inflect(build, "de", commands)
    forms = []
    for command in commands:
        fields = command.split()
        kind, w, a = fields[0], fields[1], int(fields[2])
        b = int(fields[3]) if kind != "noun" else 0
        form = answers[command][-1] if answers[command] else "none"
        if form == "none":
            due = ((kind == "verb" and (a <= 2 or a == 7)) or (kind == "adj" and b == 1) or
                   (kind == "noun" and a == 1 and plural_of.get(w, 0) != 15))
            if due and w not in wrong:
                wrong[w] = f"{command}: no form"
            continue
        forms.append((command, w, kind, form))

    def asked(command, form):
        words = form.split()
        return words + [words[0] + "e"] if command.endswith(" 5 7") else words

    unknown = german_hunspell.refused(x for command, _, _, f in forms for x in asked(command, f))
    for command, w, kind, form in forms:
        bad = [x for x in form.split() if x in unknown]
        if bad and command.endswith(" 5 7") and form + "e" not in unknown:
            bad = []
        if bad and w not in wrong:
            wrong[w] = f"{command}: {form}"
    return len(words), wrong


def main():
    build = sys.argv[1]
    listing = sys.argv[sys.argv.index("--list") + 1] if "--list" in sys.argv else None
    report, failed = [], False
    for lang, check in (("fr", check_french), ("de", check_german)):
        total, wrong = check(build)
        listed = split_listed(lang, wrong, {w: k for k, w in sample(lang)})
        share = 100.0 * len(wrong) / total
        failed |= share >= LIMIT[lang]
        report.append(f"{lang}: {total} words, {len(wrong)} wrong ({share:.2f} %, under {LIMIT[lang]:.0f} % wanted), "
                      f"{len(listed)} with a form hunspell lacks")
        report += [f"  {w}: {why}" for w, why in wrong.items()]
        report += [f"  hunspell lacks, {w}: {why}" for w, why in listed.items()]
    for lang in ("fr", "de"):
        rows = [(c, want) for l, c, want in TABLE if l == lang]
        answers = inflect(build, lang, [c for c, _ in rows])
        for command, want in rows:
            got = answers[command][-1] if answers[command] else "none"
            if got != want:
                failed = True
                report.append(f"inflect --lang {lang} {command}: {got}, want {want}")
    if listing:
        with open(listing, "w", encoding="utf-8") as f:
            f.write("\n".join(report) + "\n")
    print("\n".join(report))
    return 1 if failed else 0


SOURCE = __file__.rsplit("/tests/", 1)[0]
if __name__ == "__main__":
    sys.exit(main())
