#!/usr/bin/env python3
"""Checks the German word rules' forms against Debian's hunspell-de-de.

Usage: german_hunspell.py BUILD_DIR [--list FILE]

Takes the entries of the German word lists (every irregular and modal verb, every irregular
adjective) and from the default German dictionary (wptool dump) the 300 most used verbs, 300
nouns and 300 adjectives, has build/inflect build their forms as the program does (verbs:
present and past in six persons, imperative, both participles; nouns: plural, genitive, dative
plural; adjectives: the six endings in three degrees, "am" apart) and asks `hunspell -d de_DE
-l` about every form; first it checks the fields FIELDS names. The subjunctives are left
aside: hunspell holds few of them. A form the rules do not give where one is due (a finite
form of any verb, the imperative and present participle of a verb that is not modal, the
positive of an adjective, the plural of a noun whose plural field is set) counts as a
deviation as well.

Every deviation must be of a word KNOWN below lists, with the reason its forms stand; any other
fails the check, as does a known word whose forms all pass (the table then says too much).
"""
import collections
import subprocess
import sys

# Words whose forms hunspell refuses although the rules give them on purpose: the reason, the
# kind and the words.
KNOWN = [
    ("hunspell lacks these forms of rarer strong verbs that the grammar tables give (gor, glomm, "
     "molk, sott, wob, bliesest; gedurft, gesollt, gefochten; drischst, geschiehst, birst)", "verb",
     "bersten blasen dreschen dürfen erlöschen fechten gären genesen geschehen gleiten glimmen kneifen "
     "melken quellen rinnen scheren schwellen sieden sollen sprießen stinken trügen waschen weben "
     "verbrechen erwachsen bestehen verwenden"),
    ("a separable verb's finite forms and imperative written as one word, as prediction offers them "
     "(zurückkam, ansieh); hunspell holds them split", "verb",
     "umbringen fernsehen herausfinden mitnehmen aufgeben hingehen annehmen zurückkommen reinkommen "
     "aufnehmen loswerden wehtun zusehen reingehen zugeben abgeben abnehmen ansehen aussehen"),
    ("wieder is separable in wiedersehen and inseparable in wiederholen, so the prefix lists leave it "
     "out: wiedersehen conjugates as a regular verb, wiederholen takes ge in front", "verb",
     "wiedersehen wiederholen"),
    ("verbs hunspell holds with few of their forms (herzt, postet, weihnachtet, getränt, artend, "
     "gekugelt, gelächelt, gealbert)", "verb", "herzen posten weihnachten tränen arten kugeln lächeln albern"),
    ("present participles hunspell lacks (gefallend, begrabend, geratend, antuend, ausziehend)", "verb",
     "gefallen begraben geraten antun ausziehen"),
    ("comparison hunspell lacks (am härtesten, schwärzer, am frischesten)", "adj", "hart schwarz frisch"),
    ("gern is an adverb whose comparison (lieber, am liebsten) the adjective list gives; hunspell lacks "
     "the declined positive the rules build", "adj", "gern"),
    ("dative plural Toden, which hunspell lacks", "noun", "tod"),
]

# Fields the generator must give words of the default dictionary (plural index 2 "en", 7 "e",
# 8 "er"): word -> (class, plural index); a plural of None is not checked.
FIELDS = {
    "museum": (1, 2),        # Museen: "-um" gives "en", which hunspell knows as Muse's plural
    "geld": (1, 8),          # Gelder: flag R goes before E, which is also the old dative
    "geist": (1, 8),
    "tag": (1, 7),
    "gesehen": (7, None),    # a participle of sehen, not a verb
    "anzurufen": (0, None),  # an infinitive with zu
    "fernsehen": (5, None),  # fern + sehen
    "begleiten": (4, None),  # not be + gleiten
    "hübsch": (6, None),     # hübscher, am hübschesten: hunspell holds them as words, not by flag C
    "konkret": (6, None),
}

VERB_CODES = [(t, p) for t in (1, 2) for p in range(1, 7)] + [(5, 7), (6, 7), (7, 7)]
ADJ_CODES = [(c, d) for c in range(1, 7) for d in range(1, 4)]
NOUN_FORMS = (1, 2, 3)
TAKEN = 300


def run(cmd, stdin=None):
    return subprocess.run(cmd, input=stdin, capture_output=True, text=True, check=True).stdout


def refused(words):
    """The words hunspell does not know."""
    text = run(["hunspell", "-i", "UTF-8", "-d", "de_DE", "-l"], "\n".join(sorted(set(words))) + "\n")
    return set(text.split())


def inflect(build, commands):
    """Runs inflect once over all commands: command -> answer lines."""
    text = run([f"{build}/inflect", "--lang", "de", "-"], "\n".join(commands) + "\n")
    answers, current = collections.defaultdict(list), None
    for line in text.splitlines():
        if line.startswith("= "):
            current = line[2:]
        elif current is not None:
            answers[current].append(line)
    return answers


def dictionary(build):
    """(word as the rules take it, use count, class, plural index) of the dictionary's words."""
    dump = run([f"{build}/wptool", "dump", f"{build}/image/Storage Card/VOC/DEFAULT/WP_DICT.GER", "--lang", "ger"])
    words = []
    for line in dump.splitlines():
        parts = line.split()
        # A verb's stem entry ("tag~" of "tag~en") is no word of its own.
        if len(parts) >= 7 and parts[5].startswith("class=") and not parts[1].endswith("~"):
            words.append((parts[1].replace("~", ""), int(parts[2][4:]), int(parts[5][6:]), int(parts[6][7:])))
    return words


def list_entries(name):
    entries = []
    for line in open(f"{SOURCE}/data/lang/{name}", encoding="utf-8"):
        line = line.rstrip("\n")
        if line and not line.startswith("#"):
            entries.append(line.split(","))
    return entries


def main():
    build = sys.argv[1]
    listing = sys.argv[sys.argv.index("--list") + 1] if "--list" in sys.argv else None
    words = dictionary(build)
    fields = {w: (c, p) for w, _, c, p in words}
    wrong = [f"{w}: class and plural {fields.get(w)}, not {want}" for w, want in FIELDS.items()
             if fields.get(w) is None or fields[w][0] != want[0] or (want[1] is not None and fields[w][1] != want[1])]
    if wrong:
        print("\n".join(["fields of the German dictionary:"] + wrong))
        return 1
    by_use = sorted(words, key=lambda w: -w[1])
    modal = [e[0] for e in list_entries("de_modal_verbs.txt")]
    irregular = list_entries("de_irregular_verbs.txt")
    adjectives_listed = list_entries("de_irregular_adjectives.txt")
    plural_of = {w: p for w, _, c, p in words if c == 1}

    # (kind, word, class for inflect or 0 for the dictionary's)
    jobs = [("verb", e[0], 5) for e in irregular] + [("verb", m, 5) for m in modal]
    jobs += [("adj", e[0], 8) for e in adjectives_listed]
    listed = {w for _, w, _ in jobs}
    seen = set()
    for kind, classes in (("verb", (4, 5)), ("noun", (1,)), ("adj", (6, 7, 8))):
        picked = [w for w, _, c, _ in by_use if c in classes and w not in listed and (kind, w) not in seen][:TAKEN]
        seen.update((kind, w) for w in picked)
        jobs += [(kind, w, 0) for w in picked]

    commands = []
    for kind, word, cls in jobs:
        if kind == "noun":
            commands += [f"noun {word} {f}" for f in NOUN_FORMS]
        else:
            codes = VERB_CODES if kind == "verb" else ADJ_CODES
            commands += [f"{kind} {word} {a} {b}" + (f" --class {cls}" if cls else "") for a, b in codes]
    answers = inflect(build, commands)

    checked, missing, forms = 0, [], []   # forms: (what, form)
    for command in commands:
        fields = command.split()
        kind, word, a = fields[0], fields[1], int(fields[2])
        b = int(fields[3]) if kind != "noun" else 0
        form = answers[command][0] if answers[command] else "none"
        what = f"{kind} {word} {a}" + (f" {b}" if kind != "noun" else "")
        if form == "none":
            due = ((kind == "verb" and (a <= 2 or (a in (5, 6) and word not in modal) or a == 7)) or
                   (kind == "adj" and b == 1) or (kind == "noun" and a == 1 and plural_of.get(word, 0) != 15))
            if due:
                missing.append(f"{what}: no form")
            continue
        checked += 1
        forms.append((what, form))

    # hunspell holds few short imperatives ("find", "lies"): the long one it holds as the first
    # person ("finde") stands for it.
    def asked(what, form):
        words = form.split()
        return words + [words[0] + "e"] if what.endswith(" 5 7") else words

    known = {(kind, w): reason for reason, kind, words in KNOWN for w in words.split()}
    unknown = refused(w for what, f in forms for w in asked(what, f))
    deviations, known_seen, known_forms = list(missing), set(), 0
    for what, form in forms:
        bad = [w for w in form.split() if w in unknown]
        if bad and what.endswith(" 5 7") and form + "e" not in unknown:
            bad = []
        if not bad:
            continue
        kind, word = what.split()[:2]
        if (kind, word) in known:
            known_seen.add((kind, word))
            known_forms += 1
            continue
        deviations.append(f"{what}: {form}")
    stale = sorted(set(known) - known_seen)
    deviations += [f"known deviation no longer occurs: {kind} {word}" for kind, word in stale]

    kinds = collections.Counter(kind for kind, _, cls in jobs if not cls)
    report = [f"{len(irregular) + len(modal)} listed verbs, {len(adjectives_listed)} listed adjectives, "
              f"{kinds['verb']} verbs, {kinds['noun']} nouns, {kinds['adj']} adjectives of the dictionary: "
              f"{checked} forms, {known_forms} known deviations of {len(known_seen)} words "
              f"({100.0 * known_forms / max(checked, 1):.2f} %), {len(deviations)} other"]
    report += [f"known {kind} {word}: {known[(kind, word)]}" for kind, word in sorted(known_seen)]
    report += deviations
    if listing:
        with open(listing, "w", encoding="utf-8") as f:
            f.write("\n".join(report) + "\n")
    print("\n".join(report) if deviations or not listing else report[0])
    return 1 if deviations else 0


SOURCE = __file__.rsplit("/tests/", 1)[0]
if __name__ == "__main__":
    sys.exit(main())
