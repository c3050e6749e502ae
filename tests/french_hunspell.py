#!/usr/bin/env python3
"""Checks the French word rules' forms against Debian's hunspell-fr.

Usage: french_hunspell.py BUILD_DIR [--list FILE]

Takes from the default French dictionary (wptool dump) the verbs that carry an infinitive of
the irregular verb table (the first dictionary verb for a table row that is an ending only),
400 other verbs, 400 nouns and 400 adjectives (the most used), has build/fr_forms build
their forms and asks `hunspell -d fr_FR -m` about each: a verb form must be analysed as that
infinitive with the tense (ipre, iimp, ifut, cond, spre, ppre, ppas, impe) and person (1sg to
3pl) it was built for, a plural as the noun's plural (is:pl or is:inv), an adjective form as
that adjective with its gender and number. Imperative persons without a form (first and third)
give the infinitive by design and are not asked. Prints every deviation with the rule that
built it (the irregular table's row or the regular group; the noun's plural rule; the
adjective's class and code) and fails when 5 % or more of the forms deviate.
"""
import collections
import subprocess
import sys

TENSES = {1: "ipre", 2: "iimp", 3: "ifut", 4: "cond", 5: "spre", 6: "ppre", 7: "ppas", 8: "impe"}
PERSONS = {1: "1sg", 2: "1pl", 3: "2sg", 4: "2pl", 5: "3sg", 6: "3pl"}
IRREGULAR_TABLE_ROWS = 92


def run(cmd, stdin=None):
    return subprocess.run(cmd, input=stdin, capture_output=True, text=True, check=True).stdout


def analyses(words):
    """hunspell's analyses of each word: word -> list of field sets."""
    out = collections.defaultdict(list)
    text = run(["hunspell", "-d", "fr_FR", "-m"], "\n".join(sorted(set(words))) + "\n")
    for line in text.splitlines():
        parts = line.split()
        if len(parts) > 1:
            out[parts[0]].append({f.rstrip("!") for f in parts[1:]})
    return out


def forms(build, kind, words):
    lines = []
    for i in range(0, len(words), 200):
        lines += run([f"{build}/fr_forms", kind] + words[i:i + 200]).splitlines()
    return [line.split(" ") for line in lines]


def dictionary(build):
    dump = run([f"{build}/wptool", "dump", f"{build}/image/Storage Card/VOC/DEFAULT/WP_DICT.FRE", "--lang", "fre"])
    words = []
    for line in dump.splitlines():
        parts = line.split()
        if len(parts) >= 6 and parts[5].startswith("class="):
            words.append((parts[1], int(parts[2][4:]), int(parts[5][6:]), int(parts[4][4:], 16)))
    return words


def table_rows():
    """The irregular table's infinitives (column 0), read from the rules' table."""
    rows = []
    for line in open(f"{SOURCE}/src/language/french_tables.cpp", encoding="utf-8"):
        line = line.strip()
        if line.startswith('{"') and line.count('"') >= 24:
            rows.append(line.split('"')[1])
    return rows


def to_oe(word):
    return word.replace("oe", "œ")


def main():
    build = sys.argv[1]
    listing = sys.argv[sys.argv.index("--list") + 1] if "--list" in sys.argv else None
    words = dictionary(build)
    by_use = sorted(words, key=lambda w: -w[1])
    verbs = [w for w, _, c, _ in by_use if c in (4, 5)]
    verb_class = {w: c for w, _, c, _ in by_use if c in (4, 5)}
    rows = table_rows()
    assert len(rows) == IRREGULAR_TABLE_ROWS, len(rows)
    table_verbs = []
    for row in rows:
        pick = row if row in verbs else next((v for v in verbs if v.endswith(row)), None)
        if pick and pick not in table_verbs:
            table_verbs.append(pick)
    other_verbs = [v for v in verbs if v not in table_verbs][:400]
    nouns = [w for w, _, c, _ in by_use if c == 1][:400]
    adjectives = [(w, c, (h >> 5) & 0xF) for w, _, c, h in by_use if c in (6, 7)][:400]

    checked, deviations = 0, []
    # Verbs.
    vforms = forms(build, "verb", [f"{v}:{verb_class[v]}" for v in table_verbs + other_verbs])
    asked = [f for f in vforms if not (int(f[1]) == 8 and int(f[2]) in (1, 5, 6))]
    known = analyses([f[3] for f in asked])
    row_of = {}
    for v in table_verbs + other_verbs:
        row = next((r for r in rows if v.endswith(r)), None) if verb_class[v] == 5 else None
        row_of[v] = f"irregular row \"{row}\"" if row else (
            "regular group 1" if v.endswith("er") else "regular group 2" if v.endswith("ir") else "regular group 0")
    for word, tense, person, form in asked:
        tense, person = int(tense), int(person)
        want = {"st:" + word, "po:" + TENSES[tense]}
        if person in PERSONS:
            want.add("po:" + PERSONS[person])
        ok = any(want <= a or (tense == 7 and {"st:" + word, "po:ppas"} <= a) for a in known.get(form, []))
        checked += 1
        if not ok:
            deviations.append(f"verb {word} {TENSES[tense]} {PERSONS.get(person, '-')}: {form} ({row_of[word]})")
    # Nouns.
    nforms = forms(build, "noun", nouns)
    known = analyses([to_oe(f[1]) for f in nforms] + [f[1] for f in nforms])
    for word, plural in nforms:
        ok = any(("st:" + word in a or "st:" + to_oe(word) in a) and ({"is:pl", "is:inv"} & a)
                 for p in (plural, to_oe(plural)) for a in known.get(p, []))
        checked += 1
        if not ok:
            deviations.append(f"noun {word}: {plural} (plural rules, mode 0)")
    # Adjectives.
    aforms = forms(build, "adj", [w if c == 6 else f"{w}:{code}" for w, c, code in adjectives])
    want_tags = {2: ({"is:fem", "is:epi"}, {"is:sg", "is:inv"}), 3: ({"is:mas", "is:epi"}, {"is:pl", "is:inv"}),
                 4: ({"is:fem", "is:epi"}, {"is:pl", "is:inv"})}
    known = analyses([f[2] for f in aforms])
    rule_of = {w: ("regular adjective" if c == 6 else f"adjective code {code}") for w, c, code in adjectives}
    for word, form_code, form in aforms:
        form_code = int(form_code)
        if form_code not in want_tags:
            continue
        gender, number = want_tags[form_code]
        ok = any("st:" + word in a and "po:adj" in a and gender & a and number & a for a in known.get(form, []))
        checked += 1
        if not ok:
            deviations.append(f"adjective {word} form {form_code}: {form} ({rule_of[word]})")

    share = 100.0 * len(deviations) / max(checked, 1)
    report = [f"{len(table_verbs)} table verbs, {len(other_verbs)} other verbs, {len(nouns)} nouns, "
              f"{len(adjectives)} adjectives: {checked} forms, {len(deviations)} deviations ({share:.2f} %)"]
    report += deviations
    if listing:
        with open(listing, "w", encoding="utf-8") as f:
            f.write("\n".join(report) + "\n")
    print("\n".join(report) if share >= 5.0 or not listing else report[0])
    return 0 if share < 5.0 else 1


SOURCE = __file__.rsplit("/tests/", 1)[0]
if __name__ == "__main__":
    sys.exit(main())
