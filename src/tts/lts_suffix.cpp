// Suffix analysis (a word whose stem a dictionary holds: the stem from the dictionary, the
// suffix from the table below), the choice between the two readings of a homograph from the
// form classes of the neighbouring words, and the log line of a clause's form classes.
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_set>

#include "dict.h"
#include "lts.h"

namespace tts {

namespace {

// Form-class bits.
enum : uint32_t {
    ADJ = 1u << 0, ADV = 1u << 1, ART = 1u << 2, AUX = 1u << 3, BE = 1u << 4, BEV = 1u << 5, ED = 1u << 7,
    HAVE = 1u << 8, ING = 1u << 9, NOUN = 1u << 10, POS = 1u << 11, PREP = 1u << 12, PRON = 1u << 13, TO = 1u << 16,
    VERB = 1u << 17, WHO = 1u << 18, INTR = 1u << 20, CHAR = 1u << 25, HOMO = 1u << 31
};

// One step of a strippable suffix: a stem variant (the letters that must end the stem are
// replaced; `further` strips another suffix from the new stem), or a group of sounds chosen
// when the last phoneme written has features AND mask equal to value.
struct Step {
    enum Kind { Variant, Sounds } kind;
    const char* ends;          // Variant: letters ending the stem ("" any)
    const char* replacement;   // Variant
    bool further;              // Variant
    uint16_t mask, value;      // Sounds
    const char* phonemes;      // Sounds: two-letter names
};
constexpr Step V(const char* ends, const char* repl, bool further = false) {
    return {Step::Variant, ends, repl, further, 0, 0, nullptr};
}
constexpr Step S(uint16_t mask, uint16_t value, const char* phonemes) {
    return {Step::Sounds, nullptr, nullptr, false, mask, value, phonemes};
}

struct Suffix {
    const char* letters;   // as written
    uint32_t form_class;
    const Step* steps;     // null: the suffix only tells the form class
    int count;
};

#define ED_VARIANTS                                                                                            \
    V("", "e"), V("", ""), V("i", "y"), V("bb", "b"), V("cc", "c"), V("dd", "d"), V("gg", "g"), V("hh", "h"), \
        V("jj", "j"), V("kk", "k"), V("mm", "m"), V("nn", "n"), V("pp", "p"), V("rr", "r"), V("tt", "t"),     \
        V("vv", "v"), V("xx", "x"), V("zz", "z")
#define ING_VARIANTS                                                                                           \
    V("", "e"), V("", ""), V("i", "y"), V("bb", "b"), V("cc", "c"), V("dd", "d"), V("gg", "g"), V("hh", "h"), \
        V("jj", "j"), V("kk", "k"), V("mm", "m"), V("nn", "n"), V("pp", "p"), V("tt", "t"), V("vv", "v"),     \
        V("xx", "x"), V("zz", "z")
#define S_SOUNDS S(0x11, 0x11, "ix z"), S(0x09, 0x01, "s"), S(0, 0, "z")

const Step kEd[] = {ED_VARIANTS, S(0x40, 0x40, "ix d"), S(0x09, 0x01, "t"), S(0, 0, "d")};
const Step kIng[] = {ING_VARIANTS, S(0, 0, "ix nx")};
const Step kIngs[] = {ED_VARIANTS, S(0, 0, "ix nx z")};
const Step kEr[] = {ED_VARIANTS, S(0, 0, "rr")};
const Step kOr[] = {V("", "e"), S(0, 0, "rr")};
const Step kErs[] = {V("", "e"), V("", ""), V("i", "y"), S(0, 0, "rr z")};
const Step kS[] = {V("", ""), V("", "", true), S_SOUNDS};
const Step kEs[] = {V("", "e"), V("", ""), S_SOUNDS};
const Step kIes[] = {V("", "y"), S(0, 0, "z"), V("", ""), S(0, 0, "iy z")};
const Step kHood[] = {V("", ""), S(0, 0, "hx uh d")};
const Step kAble[] = {V("", ""), V("", "e"), S(0, 0, "ax b el")};
const Step kIze[] = {V("", ""), S(0, 0, "ay z")};
const Step kIsh[] = {V("", ""), S(0, 0, "ix sh")};
const Step kFul[] = {V("", ""), V("i", "y"), S(0, 0, "f el")};
const Step kDom[] = {V("", ""), S(0, 0, "d ax m")};
const Step kIsm[] = {V("", ""), S(0, 0, "ix z ax m")};
const Step kShip[] = {V("", ""), S(0, 0, "sh ix p")};
const Step kLess[] = {V("", ""), S(0, 0, "l ix s")};
const Step kNess[] = {V("", ""), V("i", "y"), S(0, 0, "n ix s")};
const Step kMent[] = {V("", ""), V("i", "y"), S(0, 0, "m ax n t")};
const Step kIfy[] = {V("", ""), S(0, 0, "ix f ay")};
const Step kLy[] = {V("", ""), V("b", "ble"), S(0, 0, "l iy")};
const Step kOdd[] = {V("", ""), S(0, 0, "k 'ao p iy")};

#define N(a) static_cast<int>(sizeof(a) / sizeof(a[0]))

// The strippable suffixes, then the suffixes that only tell the form class.
const Suffix kSuffixes[] = {
    {"ed", ED, kEd, N(kEd)},
    {"ing", ING, kIng, N(kIng)},
    {"ings", NOUN, kIngs, N(kIngs)},
    {"er", ADJ | ADV | NOUN, kEr, N(kEr)},
    {"or", ADJ | NOUN, kOr, N(kOr)},
    {"ers", NOUN | VERB, kErs, N(kErs)},
    {"s", NOUN | VERB, kS, N(kS)},
    {"'s", ADJ | VERB, kS, N(kS)},
    {"s'", ADJ, kS, N(kS)},
    {"es", NOUN | VERB, kEs, N(kEs)},
    {"ies", NOUN | VERB, kIes, N(kIes)},
    {"hood", NOUN, kHood, N(kHood)},
    {"able", ADJ, kAble, N(kAble)},
    {"ize", VERB, kIze, N(kIze)},
    {"ish", ADJ | VERB, kIsh, N(kIsh)},
    {"ful", ADJ, kFul, N(kFul)},
    {"dom", NOUN, kDom, N(kDom)},
    {"ism", NOUN, kIsm, N(kIsm)},
    {"ship", NOUN, kShip, N(kShip)},
    {"less", ADJ, kLess, N(kLess)},
    {"ness", NOUN, kNess, N(kNess)},
    {"ment", NOUN, kMent, N(kMent)},
    {"ify", VERB, kIfy, N(kIfy)},
    {"ly", ADV, kLy, N(kLy)},
    {"uuihss", NOUN, kOdd, N(kOdd)},   // the letters s s h i u u, from the last backwards
};

// The form-class-only suffixes: a form class and the suffixes that carry it.
struct FormSuffixes {
    uint32_t form_class;
    const char* list;
};
const FormSuffixes kFormSuffixes[] = {
    {ADJ | NOUN, "ic id al cial an tian ent ant ident ty cy gy chy tuary"},
    {NOUN | VERB, "ain"},
    {ADJ | VERB, "fy"},
    {VERB, "cede pose cur fer pel mit"},
    {PRON, "soever selves body"},
    {NOUN,
     "a otic obic ostic istic atric scopic metric graphic yard ward hand wald feld gaard chord cle edge some wise "
     "ware trouble uble ture tude time sure stle otte oire like iqe iere ible iate iage hole ette esse ence dale cake "
     "kopf dorf berg tsch ghth vich path ieth fish bach augh vitch graph burgh baugh evitch borough ski uchi olli ishi "
     "etti elli mark szek neck czyk czuk czek czak book beck cal will tual tial tail sual mail inal hill bell ball "
     "tural gonal ional mental icidal ennial ational cultural sm gram heim baum ingham men man ion teen sten sohn sian "
     "mann lian ican geon cian lein bahn auen ghlin arian stein ington vanden hausen children moto illo etto enko "
     "ello eiro boro pseudo shop oir tor euer eier ular izer iour auer meter maker liter color aier meyer meier coeur "
     "vander ometer hoffer hauser felder dorfer burger berger becker ous us is ics polos poulos iest uent uant stat "
     "port iett cient ient iant crat cast ault uplet sight qist qent olent eault veldt stadt horst plicit logist "
     "thought schmidt ieau chau eaux flex ogy ity pathy thy tory mony iety ency ancy bury scopy metry berry archy "
     "ansky ocracy graphy ography country szcz witz wicz vitz fitz iewicz kiewicz dell'"},
};

char fold(char c) { return static_cast<char>(LtsFold(static_cast<uint8_t>(c))); }

// True when the word ends with the suffix and at least one character stays before it.
bool ends_with(const std::string& word, const char* suffix) {
    const size_t n = std::strlen(suffix);
    if (word.size() <= n) return false;
    for (size_t i = 0; i < n; ++i)
        if (fold(word[word.size() - n + i]) != suffix[i]) return false;
    return true;
}

void say_names(TtsHandle* h, const char* text) {
    for (const char* p = text; *p;) {
        while (*p == ' ') ++p;
        if (!*p) break;
        if (*p == '\'') {
            LtsWriteCode(h, SYM_PRIMARY);
            ++p;
            continue;
        }
        char name[3] = {p[0], p[1] && p[1] != ' ' ? p[1] : ' ', 0};
        int code = 0;
        if (SymbolFromPair(name[0], name[1], &code) > 0) LtsWriteCode(h, code);
        while (*p && *p != ' ') ++p;
    }
}

int suffix_hits(TtsHandle* h, std::string& word, int mode, int depth);

// Looks the stem up: the user dictionary first, then the main dictionary.
int stem_lookup(TtsHandle* h, const std::string& stem) {
    LtsState* st = LtsStateOf(h);
    if (stem.empty() || stem.size() > kLtsWordMax) return 0;
    std::memcpy(st->lookup, stem.c_str(), stem.size() + 1);
    TtsLanguageSlot& slot = h->kernel->slots[0];
    {
        std::lock_guard lk(UserDictLock(h));
        if (slot.user.count && UserDictLookup(h, st, slot.user)) return 1;
    }
    return ls_dict_find_word(h, st, slot.main) ? 1 : 0;
}

// True when the final e of a word ending in a consonant letter and e is sounded: its reading
// ends in a plain vowel ("wante": w ' aa n - t ax; "be": b iy). A word that adds a suffix to
// such a spelling is not made of it with a silent e: "wanted" is want + ed, not wante + d.
// After a vowel letter the e belongs to that vowel ("free", "tie", "continue"), and a reading
// that ends in rr or el ("massacre", "table") leaves it silent too.
bool sounded_final_e(const std::string& spelling, const char* reading) {
    if (!reading || spelling.size() < 2 || std::strchr("aeiouyAEIOUY", spelling[spelling.size() - 2])) return false;
    int last = -1;
    for (int i = 0; reading[i]; ++i)
        if (static_cast<uint8_t>(reading[i]) < 100) last = static_cast<uint8_t>(reading[i]);
    return (last >= 1 && last <= 14) || last == 17 || last == 18;   // iy .. uw, ax, ix
}

int try_suffix(TtsHandle* h, std::string& word, const Suffix& s, int depth) {
    const std::string saved = word;
    const std::string base = word.substr(0, word.size() - std::strlen(s.letters));
    for (int i = 0; i < s.count; ++i) {
        const Step& v = s.steps[i];
        if (v.kind != Step::Variant) continue;
        const size_t n = std::strlen(v.ends);
        if (base.size() < n || base.compare(base.size() - n, n, v.ends) != 0) continue;
        word = base.substr(0, base.size() - n) + v.replacement;
        if (n == 0 && std::strcmp(v.replacement, "e") == 0 && sounded_final_e(word, LtsDictReading(h, word))) {
            word = saved;
            continue;
        }
        bool found = false;
        if (v.further) {
            found = depth < 3 && suffix_hits(h, word, 0, depth + 1) != 0;
        } else {
            LtsCurrentFormClass(h) = s.form_class;
            found = stem_lookup(h, word) != 0;
            if (found) {
                const uint16_t f = LtsPhoneFeatures(static_cast<uint8_t>(LtsStateOf(h)->last_code));
                for (int j = i + 1; j < s.count; ++j) {
                    const Step& g = s.steps[j];
                    if (g.kind == Step::Sounds && (f & g.mask) == g.value) {
                        say_names(h, g.phonemes);
                        break;
                    }
                }
            } else {
                LtsCurrentFormClass(h) = 0;
            }
        }
        if (found) {
            if (TtsSwitch(h->kernel, 0x4000, 0x1)) TtsTrace(h, "\nHITS(%s)", saved.c_str());
            return 1;
        }
        word = saved;
    }
    return 0;
}

int suffix_hits(TtsHandle* h, std::string& word, int mode, int depth) {
    if (word.empty()) return 0;
    if (mode == 1) {
        for (const FormSuffixes& f : kFormSuffixes) {
            const char* p = f.list;
            while (*p) {
                const char* e = std::strchr(p, ' ');
                const std::string sfx(p, e ? static_cast<size_t>(e - p) : std::strlen(p));
                if (ends_with(word, sfx.c_str())) {
                    LtsCurrentFormClass(h) = f.form_class;
                    return 0;
                }
                p += sfx.size() + (e ? 1 : 0);
            }
        }
    }
    for (const Suffix& s : kSuffixes)
        if (ends_with(word, s.letters) && try_suffix(h, word, s, depth)) return 1;
    return 0;
}

// The form class a word's suffix gives it: a strippable suffix whose stem (by the same stem
// variants as the look-up) the dictionary holds, else a suffix that only tells the form class.
uint32_t suffix_form_class(const std::string& word, const std::function<bool(const std::string&)>& holds, int depth) {
    for (const Suffix& s : kSuffixes) {
        if (!ends_with(word, s.letters)) continue;
        const std::string base = word.substr(0, word.size() - std::strlen(s.letters));
        for (int i = 0; i < s.count; ++i) {
            const Step& v = s.steps[i];
            const size_t n = v.kind == Step::Variant ? std::strlen(v.ends) : 0;
            if (v.kind != Step::Variant || base.size() < n || base.compare(base.size() - n, n, v.ends) != 0) continue;
            const std::string stem = base.substr(0, base.size() - n) + v.replacement;
            if (v.further) {
                if (depth < 3)
                    if (const uint32_t fc = suffix_form_class(stem, holds, depth + 1)) return fc;
            } else if (!stem.empty() && holds(stem)) {
                return s.form_class;
            }
        }
    }
    if (depth > 0) return 0;
    for (const FormSuffixes& f : kFormSuffixes)
        for (const char* p = f.list; *p;) {
            const char* e = std::strchr(p, ' ');
            const std::string sfx(p, e ? static_cast<size_t>(e - p) : std::strlen(p));
            if (ends_with(word, sfx.c_str())) return f.form_class;
            p += sfx.size() + (e ? 1 : 0);
        }
    return 0;
}

}  // namespace

uint32_t SuffixFormClass(const std::string& word, const std::function<bool(const std::string&)>& holds) {
    return suffix_form_class(word, holds, 0);
}

namespace {

const char* const kFormNames[32] = {"adj",  "adv", "art",  "aux",  "be",  "bev",  "conj",   "ed",
                                    "have", "ing", "noun", "pos",  "prep", "pron", "subj",   "that",
                                    "to",   "verb", "who", "neg",  "intr", "ref",  "part",   "func",
                                    "conj", "char", "refr", "unused", "unused", "mark", "cont", "homo"};

struct HomographRow {
    uint32_t current, previous, prefer, avoid;
};
const HomographRow kHomographRules[27] = {
    {ED, 0, 0, NOUN},        {ED, ART, ADJ, 0},   {ING, 0, 0, NOUN},  {ING, ART, ADJ, 0},   {ADV, 0, ADJ, 0},
    {ADJ | VERB, 0, 0, NOUN}, {NOUN | VERB, 0, 0, ADJ}, {ADJ | NOUN, 0, 0, VERB}, {0, BEV, ADJ, 0}, {0, INTR, VERB, 0},
    {0, TO, VERB, 0},        {0, WHO, 0, NOUN},   {0, HAVE, ED, 0},   {0, BEV, ED, 0},      {0, BE, ED, 0},
    {0, AUX, VERB, 0},       {0, HAVE, VERB, 0},  {0, BEV, VERB, 0},  {0, BE, VERB, 0},     {0, PRON, VERB, 0},
    {0, PREP, 0, VERB},      {0, ART, 0, VERB},   {0, ART, NOUN, 0},  {0, ADJ, 0, VERB},    {0, ADJ, NOUN, 0},
    {0, VERB, NOUN, 0},      {0, POS, NOUN, 0}};

}  // namespace

int SuffixStripLookup(TtsHandle* h, const char* word, int flags) {
    std::string w(word ? word : "");
    LtsState* st = LtsStateOf(h);
    const std::string saved(st->lookup);
    const int r = suffix_hits(h, w, flags, 0);
    if (!r) std::snprintf(st->lookup, sizeof st->lookup, "%s", saved.c_str());
    return r;
}

uint32_t HomographRule(TtsHandle* h, uint32_t index) {
    TtsKernel* k = h->kernel;
    const TtsDictionary& d = k->slots[0].main;
    LtsState* st = LtsStateOf(h);
    if (index >= d.count) return index;
    const DictEntryView found = DictionaryEntry(d, index);
    auto same = [&](uint32_t i) {
        return i < d.count && std::strcmp(DictionaryEntry(d, i).spelling, found.spelling) == 0;
    };
    // This instance's view of bit 25 (the default reading until its first use); the shared
    // dictionary itself is never written.
    auto char_bit = [&](uint32_t i) { return (DictionaryEntry(d, i).form_class & CHAR) && !st->homograph_used.count(i); };
    uint32_t first = index, second = index;
    bool pair = false, default_second = false;
    if ((found.form_class & HOMO) && index > 0 && same(index - 1)) {
        first = index - 1;
        pair = true;
    } else if (index + 1 < d.count && (DictionaryEntry(d, index + 1).form_class & HOMO) && same(index + 1)) {
        second = index + 1;
        pair = true;
        default_second = char_bit(index + 1);
    }
    const uint32_t def = pair ? (default_second ? second : first) : index;
    if (char_bit(def)) st->homograph_used.insert(def);
    if (!pair) return index;
    const uint32_t fc1 = DictionaryEntry(d, first).form_class, fc2 = DictionaryEntry(d, second).form_class;
    // The pronounce command's overrides last until a homograph takes them: "primary" the
    // first reading, "alternate" the second.
    if (k->pronounce & 4) {
        k->pronounce &= ~5u;
        return first;
    }
    if (k->pronounce & 1) {
        k->pronounce &= ~1u;
        return second;
    }
    const int cur = st->fc_index;
    if (cur <= 1) return (fc1 & VERB) ? first : (fc2 & VERB) ? second : def;
    uint32_t& prev = st->form_class[cur - 1];
    if (!prev) prev = NOUN;
    const uint32_t current = st->form_class[cur];
    const uint32_t before = cur >= 3 && (prev & ADV) ? st->form_class[cur - 2] : 0;
    for (int r = 0; r < 27; ++r) {
        const HomographRow& row = kHomographRules[r];
        if ((current & row.current) != row.current) continue;
        if (row.previous && !(prev & row.previous) && !(before & row.previous)) continue;
        if (TtsSwitch(k, 0x4000, 0x1)) TtsTrace(h, "\nHOMO:(%d)", r);
        int chosen = -1;
        if (row.prefer) {
            if (fc1 & row.prefer) chosen = 0;
            else if (fc2 & row.prefer) chosen = 1;
        }
        if (chosen < 0 && row.avoid) {
            if (fc2 & row.avoid) chosen = 0;
            else if (fc1 & row.avoid) chosen = 1;
        }
        if (chosen < 0) continue;
        const uint32_t pick = chosen == 0 ? first : second;
        if (row.current) st->form_class[cur] = DictionaryEntry(d, pick).form_class;
        return pick;
    }
    return def;
}

void LogFormClasses(TtsHandle* h, const uint32_t* form_classes, int count) {
    if (count <= 1) return;
    std::string file = "\n[:form ", stream = "\n[:form ";
    for (int i = 1; i < count && i < 257; ++i) {
        const uint32_t fc = form_classes[i];
        if (!fc) {
            char b[32];
            std::snprintf(b, sizeof b, "\n  %d : unknown. \n", i);
            file += b;
            stream += b;
        }
        for (int bit = 0; bit < 32; ++bit) {
            if (!(fc & (1u << bit))) continue;
            file += std::string(" ") + kFormNames[bit] + " fc ";
            stream += std::string(kFormNames[bit]) + " fc ";
        }
        if (i + 1 < count) file += "/ ";
    }
    file += "]\n";
    stream += "]\n";
    TtsDebugLogWrite(h, file.c_str());
    if (h->kernel->log_flags & 8) TtsTextLogWrite(h, stream.c_str(), stream.size());
}

}  // namespace tts
