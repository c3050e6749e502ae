#!/usr/bin/env python3
"""Writes data/icons.tsv once from Debian's emoji list and CLDR short names.

Run by hand (not by the build):  tools/make_icons_tsv.py > data/icons.tsv
The result is reviewed and kept as data; the build reads only data/.
Sources: /usr/share/unicode/emoji/emoji-test.txt (unicode-data) and
/usr/share/unicode/cldr/common/annotations/{en,de,fr,es}.xml (unicode-cldr-core).
The pictogram rows (icons no emoji fits) are listed at the end of this script and drawn by
data/pictograms.txt.
"""
import re
import sys
import unicodedata
import xml.etree.ElementTree as ET

EMOJI_TEST = "/usr/share/unicode/emoji/emoji-test.txt"
CLDR = "/usr/share/unicode/cldr/common/annotations/%s.xml"
LANGS = ["en", "de", "fr", "es"]

# Icons named by the program itself: name, source, category, labels en, de, fr, es.
FIXED = [
    ("fastfwrd", "U+23E9", "Symbols", "fast forward", "Vorspulen", "avance rapide", "avance r\u00e1pido"),
    ("DEPSEQ", "pict:DEPSEQ", "Symbols", "dependent sequence", "abh\u00e4ngige Folge", "s\u00e9quence d\u00e9pendante", "secuencia dependiente"),
    ("INV1S18L", "U+1F9F0", "Objects", "toolbox", "Werkzeugkasten", "bo\u00eete \u00e0 outils", "caja de herramientas"),
    ("RETURN", "pict:RETURN", "Symbols", "return key", "Eingabetaste", "touche Entr\u00e9e", "tecla Intro"),
    ("BACKSPC", "pict:BACKSPC", "Symbols", "backspace key", "R\u00fccktaste", "touche Retour arri\u00e8re", "tecla Retroceso"),
    ("SPACE", "pict:SPACE", "Symbols", "space key", "Leertaste", "barre d'espace", "barra espaciadora"),
    ("SHIFT", "pict:SHIFT", "Symbols", "shift key", "Umschalttaste", "touche Maj", "tecla May\u00fas"),
    ("TAB", "pict:TAB", "Symbols", "tab key", "Tabulatortaste", "touche Tab", "tecla Tab"),
    ("DELETE", "pict:DELETE", "Symbols", "delete key", "Entfernen-Taste", "touche Suppr", "tecla Supr"),
    ("ESCAPE", "pict:ESCAPE", "Symbols", "escape key", "Escape-Taste", "touche \u00c9chap", "tecla Esc"),
]

# The mouse icons: name, labels en, de, fr, es.
MOUSE = [
    ("SMUP", "mouse up", "Maus hoch", "souris haut", "rat\u00f3n arriba"),
    ("SMU&R", "mouse up right", "Maus hoch rechts", "souris haut droite", "rat\u00f3n arriba derecha"),
    ("SMRIGHT", "mouse right", "Maus rechts", "souris droite", "rat\u00f3n derecha"),
    ("SMD&R", "mouse down right", "Maus runter rechts", "souris bas droite", "rat\u00f3n abajo derecha"),
    ("SMDOWN", "mouse down", "Maus runter", "souris bas", "rat\u00f3n abajo"),
    ("SMD&L", "mouse down left", "Maus runter links", "souris bas gauche", "rat\u00f3n abajo izquierda"),
    ("SMLEFT", "mouse left", "Maus links", "souris gauche", "rat\u00f3n izquierda"),
    ("SMU&L", "mouse up left", "Maus hoch links", "souris haut gauche", "rat\u00f3n arriba izquierda"),
    ("LRGUP", "large up", "weit hoch", "grand haut", "grande arriba"),
    ("LRGU&R1", "up up right", "hoch hoch rechts", "haut haut droite", "arriba arriba derecha"),
    ("LRGU&R2", "large up right", "weit hoch rechts", "grand haut droite", "grande arriba derecha"),
    ("LRGU&R3", "right up right", "rechts hoch rechts", "droite haut droite", "derecha arriba derecha"),
    ("LRGRIGHT", "large right", "weit rechts", "grand droite", "grande derecha"),
    ("LRGD&R1", "right down right", "rechts runter rechts", "droite bas droite", "derecha abajo derecha"),
    ("LRGD&R3", "large down right", "weit runter rechts", "grand bas droite", "grande abajo derecha"),
    ("LRGD&R2", "down down right", "runter runter rechts", "bas bas droite", "abajo abajo derecha"),
    ("LRGDOWN", "large down", "weit runter", "grand bas", "grande abajo"),
    ("LRGD&L3", "down down left", "runter runter links", "bas bas gauche", "abajo abajo izquierda"),
    ("LRGD&L2", "large down left", "weit runter links", "grand bas gauche", "grande abajo izquierda"),
    ("LRGD&L1", "left down left", "links runter links", "gauche bas gauche", "izquierda abajo izquierda"),
    ("LRGLEFT", "large left", "weit links", "grand gauche", "grande izquierda"),
    ("LRGU&L3", "left up left", "links hoch links", "gauche haut gauche", "izquierda arriba izquierda"),
    ("LRGU&L1", "large up left", "weit hoch links", "grand haut gauche", "grande arriba izquierda"),
    ("LRGU&L2", "up up left", "hoch hoch links", "haut haut gauche", "arriba arriba izquierda"),
    ("ULEFT", "upper left", "oben links", "haut gauche", "arriba izquierda"),
    ("UCENTER", "upper centre", "oben Mitte", "haut centre", "arriba centro"),
    ("URIGHT", "upper right", "oben rechts", "haut droite", "arriba derecha"),
    ("MLEFT", "middle left", "Mitte links", "milieu gauche", "centro izquierda"),
    ("CENTER", "centre", "Mitte", "centre", "centro"),
    ("MRIGHT", "middle right", "Mitte rechts", "milieu droite", "centro derecha"),
    ("LLEFT", "lower left", "unten links", "bas gauche", "abajo izquierda"),
    ("LCENTER", "lower centre", "unten Mitte", "bas centre", "abajo centro"),
    ("LRIGHT", "lower right", "unten rechts", "bas droite", "abajo derecha"),
    ("DOWN1", "menu down", "Men\u00fc runter", "menu bas", "men\u00fa abajo"),
    ("DOWN3", "menu down three", "Men\u00fc drei runter", "menu bas trois", "men\u00fa abajo tres"),
    ("LEFT1", "menu left", "Men\u00fc links", "menu gauche", "men\u00fa izquierda"),
    ("RIGHT1", "menu right", "Men\u00fc rechts", "menu droite", "men\u00fa derecha"),
    ("UP1", "menu up", "Men\u00fc hoch", "menu haut", "men\u00fa arriba"),
    ("COMPMENU", "computer menu", "Computermen\u00fc", "menu ordinateur", "men\u00fa del ordenador"),
    ("NUDGEL", "nudge left", "etwas links", "petit pas gauche", "poco a la izquierda"),
    ("NUDGER", "nudge right", "etwas rechts", "petit pas droite", "poco a la derecha"),
    ("BTTNDOWN", "button down", "Taste dr\u00fccken", "bouton enfonc\u00e9", "bot\u00f3n pulsado"),
    ("BTTNUP", "button up", "Taste loslassen", "bouton rel\u00e2ch\u00e9", "bot\u00f3n soltado"),
    ("CLICK", "click", "Klick", "clic", "clic"),
    ("DBLCLICK", "double click", "Doppelklick", "double-clic", "doble clic"),
    ("RTCLICK", "right click", "Rechtsklick", "clic droit", "clic derecho"),
]

# Emoji newer than the CLDR annotations (Unicode 15.0): labels en, de, fr, es written here.
NEWER = {
    0x1FAE8: ("shaking face", "zitterndes Gesicht", "visage tremblant", "cara temblorosa"),
    0x1FA77: ("pink heart", "rosa Herz", "coeur rose", "coraz\u00f3n rosa"),
    0x1FA75: ("light blue heart", "hellblaues Herz", "coeur bleu clair", "coraz\u00f3n azul claro"),
    0x1FA76: ("grey heart", "graues Herz", "coeur gris", "coraz\u00f3n gris"),
    0x1FAF7: ("leftwards pushing hand", "nach links dr\u00fcckende Hand", "main qui pousse vers la gauche", "mano empujando a la izquierda"),
    0x1FAF8: ("rightwards pushing hand", "nach rechts dr\u00fcckende Hand", "main qui pousse vers la droite", "mano empujando a la derecha"),
    0x1FACE: ("moose", "Elch", "\u00e9lan", "alce"),
    0x1FACF: ("donkey", "Esel", "\u00e2ne", "burro"),
    0x1FABD: ("wing", "Fl\u00fcgel", "aile", "ala"),
    0x1FABF: ("goose", "Gans", "oie", "ganso"),
    0x1FABC: ("jellyfish", "Qualle", "m\u00e9duse", "medusa"),
    0x1FABB: ("hyacinth", "Hyazinthe", "jacinthe", "jacinto"),
    0x1FADA: ("ginger root", "Ingwerwurzel", "racine de gingembre", "ra\u00edz de jengibre"),
    0x1FADB: ("pea pod", "Erbsenschote", "cosse de pois", "vaina de guisantes"),
    0x1FAAD: ("folding hand fan", "Faltf\u00e4cher", "\u00e9ventail", "abanico"),
    0x1FAAE: ("hair pick", "Haarkamm", "peigne afro", "peine afro"),
    0x1FA87: ("maracas", "Maracas", "maracas", "maracas"),
    0x1FA88: ("flute", "Fl\u00f6te", "fl\u00fbte", "flauta"),
    0x1FAAF: ("khanda", "Khanda", "khanda", "khanda"),
    0x1F6DC: ("wireless", "WLAN", "sans fil", "inal\u00e1mbrico"),
}

SPECIAL = {"\u0153": "oe", "\u0152": "OE", "\u2019": "'", "\u2018": "'", "\u201c": '"', "\u201d": '"',
           "\u2013": "-", "\u2014": "-", "\u2026": "...", "\u00a0": " ", "\u202f": " "}


def latin1(text):
    """Transliterates to Latin-1: known signs, then accents stripped, then dropped."""
    out = []
    for ch in text:
        if ch in SPECIAL:
            out.append(SPECIAL[ch])
            continue
        try:
            ch.encode("latin-1")
            out.append(ch)
            continue
        except UnicodeEncodeError:
            pass
        base = "".join(c for c in unicodedata.normalize("NFKD", ch) if not unicodedata.combining(c))
        try:
            base.encode("latin-1")
            out.append(base)
        except UnicodeEncodeError:
            pass
    return "".join(out)


# Words a shortened label does not end in.
DANGLING = {"with", "of", "the", "a", "an", "and", "on", "in", "mit", "und", "von", "der", "die", "das",
            "dem", "den", "des", "im", "am", "auf", "avec", "et", "de", "du", "la", "le", "les", "aux",
            "au", "\u00e0", "sur", "un", "une", "d'un", "d'une", "con", "y", "el", "los", "las", "en", "del"}


def shorten(text, limit=32):
    """The label, cut at a word to at most `limit` characters, not ending in a small word."""
    text = latin1(text).replace("\t", " ").strip()
    if len(text) <= limit:
        return text
    words = text[:limit + 1].split(" ")[:-1] or [text[:limit]]
    while len(words) > 1 and latin1(words[-1]).lower().strip(",:") in {latin1(w) for w in DANGLING}:
        words.pop()
    return " ".join(words).rstrip(" ,:-")


def annotations(lang):
    names = {}
    for el in ET.parse(CLDR % lang).getroot().iter("annotation"):
        if el.get("type") == "tts":
            names[el.get("cp")] = el.text or ""
    return names


def emoji_rows():
    group = None
    rows = []
    seen = set()
    for line in open(EMOJI_TEST, encoding="utf-8"):
        m = re.match(r"# group: (.*)", line)
        if m:
            group = m.group(1).strip()
            continue
        if not line.strip() or line.startswith("#"):
            continue
        codes, rest = line.split(";", 1)
        # An emoji that needs the presentation selector U+FE0F is still one code point.
        codes = [c for c in codes.split() if c != "FE0F"]
        if len(codes) != 1 or "fully-qualified" not in rest or group == "Component":
            continue
        if int(codes[0], 16) not in seen:
            seen.add(int(codes[0], 16))
            rows.append((int(codes[0], 16), group, re.sub(r"^.*?E\d+\.\d+ ", "", rest.split("#", 1)[1].strip())))
    return rows


def main():
    cldr = {lang: annotations(lang) for lang in LANGS}
    taken = set()
    out = ["# name\tsource\tcategory\tlabel_en\tlabel_de\tlabel_fr\tlabel_es"]
    for name, src, cat, *labels in FIXED:
        taken.add(name.upper())
        out.append("\t".join([name, src, cat] + labels))
    for name, *labels in MOUSE:
        taken.add(name.upper())
        out.append("\t".join([name, "pict:" + name, "Symbols"] + labels))
    taken.add("TEXTICON")  # reserved by the program: never an icon
    for cp, group, test_name in emoji_rows():
        ch = chr(cp)
        en = cldr["en"].get(ch) or test_name
        labels = [shorten(t) for t in NEWER[cp]] if cp in NEWER else [shorten(cldr[lang].get(ch) or en) for lang in LANGS]
        words = [w for w in re.sub(r"[^A-Za-z0-9]+", " ", latin1(en)).upper().split()
                 if w not in ("WITH", "OF", "THE", "A", "AN", "AND", "ON", "IN")] or ["E%X" % cp]
        base = "".join(words)[:8] or "E%X" % cp
        name = base
        n = 2
        while name in taken:
            suffix = str(n)
            name = base[:8 - len(suffix)] + suffix
            n += 1
        taken.add(name)
        out.append("\t".join([name, "U+%04X" % cp, group] + labels))
    sys.stdout.buffer.write(("\n".join(out) + "\n").encode("latin-1"))


if __name__ == "__main__":
    main()
