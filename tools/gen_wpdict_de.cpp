// The German default dictionary's word classes and fields, from Debian's hunspell-de-de: its
// de_DE.dic stems with their affix flags, and `hunspell -d de_DE -m` analyses of candidate
// plurals. A word of the dictionary (lower case) is
//   a verb when de_DE.dic holds it in lower case with a conjugation flag (I, W, X, Y) or it is
//       an infinitive of the irregular verb list, alone or after listed prefixes, and it is not
//       a past plural or participle of a listed verb or an infinitive with "zu" that hunspell
//       lacks as an infinitive (no flag I: "gesehen", "verloren", "waren", "anzurufen"):
//       class 5 when
//       listed, else 4; sein, haben, werden and the modal verbs ask for subjunctive forms
//       (bit 5); a regular verb is stored stem-marked (present stem, "~", the rest: "mach~en")
//       after its stem entry ("mach~", class 0), which the stem look-ups find first; a listed
//       one stays whole, as its list entry is found by the infinitive;
//   an adjective when held in lower case with the declension flag A or listed as an irregular
//       adjective (hoch): class 8 when listed, 6 with the comparison flag C, else 7;
//   a noun when held with a capital: class 1. Its plural is the first that hunspell knows as a
//       plural of the noun: an umlaut plural ("e", "er" or no ending after the umlaut, the
//       vowel nearest the end first) that hunspell analyses with the noun as its stem or holds
//       as a word of its own with a dative (the flag N, or the word in "-en" known: Gründe) and
//       no genitive flag (S, T: Zähler is no plural of Zahl); else by the noun's flags R ("er"), E ("e"), P ("en"), N ("n", or
//       no ending after "-er" and "-el"), q ("se"); else "en" replacing "-um", "-us" or "-a"
//       when hunspell knows that word; no ending after "-chen" and "-lein"; "s" after a
//       final vowel with the flag S; else no plural (index 15). Genitive "es" with the flag T,
//       else "s" with S, else "ses" with Q, else none.
// Other words stay 0. data/lang/de_fixes.tsv then sets the fields of the words it lists.
#include "gen_wpdict_de.h"

#include "hunspell_run.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "platform/files.h"

namespace {

[[noreturn]] void DeFail(const std::string& what) {
    fprintf(stderr, "gen_wpdict: %s\n", what.c_str());
    exit(1);
}

// The noun fields of the information word (bytes 0 and 1) and the class (byte 3 bits 1 to 4).
uint32_t DeFields(int cls, int umlaut, int plural, int genitive) {
    return (static_cast<uint32_t>(cls & 0xF) << 25) | (static_cast<uint32_t>(umlaut & 0xF) << 5) |
           (static_cast<uint32_t>(plural & 0xF) << 9) | (static_cast<uint32_t>(genitive & 0x7) << 13);
}
constexpr uint32_t kDeSubjunctiveBit = 1u << 5;
constexpr int kDeNoPlural = 15;
const char* const kDeEndings[] = {"", "n", "en", "ns", "s", "es", "ses", "e", "er", "se", "nen", "ien"};

bool DeEnds(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

std::string DeCapital(std::string w) {
    const unsigned char c = static_cast<unsigned char>(w[0]);
    if (c >= 'a' && c <= 'z') w[0] = static_cast<char>(c - 32);
    else if (c >= 0xE0 && c <= 0xFE && c != 0xF7) w[0] = static_cast<char>(c - 32);
    return w;
}

char DeUmlaut(char c) {
    switch (c) {
        case 'a': return '\xE4';
        case 'o': return '\xF6';
        case 'u': return '\xFC';
        case 'A': return '\xC4';
        case 'O': return '\xD6';
        case 'U': return '\xDC';
        default: return 0;
    }
}

// de_DE.dic: Latin-1 stem (case kept) -> its affix flags (all entries of the stem joined).
std::map<std::string, std::string> ReadDic(const std::string& path) {
    std::ifstream in(path);
    if (!in) DeFail("cannot read " + path + ": install hunspell-de-de (scripts/setup.sh)");
    std::map<std::string, std::string> dic;
    std::string line;
    std::getline(in, line);   // the count
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '\t' || line[0] == '#') continue;
        const size_t end = line.find_first_of(" \t");
        if (end != std::string::npos) line.resize(end);
        const size_t slash = line.find('/');
        bool lossless = true;
        const std::string word = plat::utf8_to_latin1(line.substr(0, slash), &lossless);
        if (!lossless || word.empty()) continue;
        dic[word] += slash == std::string::npos ? "" : line.substr(slash + 1);
    }
    return dic;
}

// hunspell's analyses of each Latin-1 word asked: word -> analysis lines.
std::map<std::string, std::vector<std::string>> DeAnalyse(const std::set<std::string>& words, const std::string& dir) {
    std::set<std::string> utf8;
    for (const std::string& w : words) utf8.insert(plat::latin1_to_utf8(w));
    std::map<std::string, std::vector<std::string>> analyses;
    for (const auto& [word, analysis] : HunspellAnalyses(utf8, dir + "/de_DE", "hunspell-de-de"))
        analyses[plat::utf8_to_latin1(word)].push_back(plat::utf8_to_latin1(analysis));
    return analyses;
}

// The comma-separated fields (Latin-1) of each entry line of a German list file (UTF-8, "#"
// comments).
std::vector<std::vector<std::string>> Fields(const std::string& path) {
    std::ifstream in(path);
    if (!in) DeFail("cannot read " + path);
    std::vector<std::vector<std::string>> out;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        std::istringstream split(plat::utf8_to_latin1(line));
        for (std::string f; std::getline(split, f, ',');) fields.push_back(f);
        out.push_back(fields);
    }
    return out;
}

// The first field of each entry line of a German list file.
std::vector<std::string> FirstFields(const std::string& path) {
    std::vector<std::string> out;
    for (const auto& fields : Fields(path)) out.push_back(fields.empty() ? "" : fields[0]);
    return out;
}

struct DeFix {
    int cls, plural, umlaut, genitive;
};

std::map<std::string, DeFix> ReadDeFixes(const std::string& path) {
    std::ifstream in(path);
    if (!in) DeFail("cannot read " + path);
    std::map<std::string, DeFix> fixes;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string word;
        DeFix f{};
        if (!std::getline(fields, word, '\t') || !(fields >> f.cls >> f.plural >> f.umlaut >> f.genitive) || f.cls < 0 ||
            f.cls > 13 || f.plural < 0 || f.plural > 15 || f.umlaut < 0 || f.umlaut > 15 || f.genitive < 0 || f.genitive > 7)
            DeFail(path + ":" + std::to_string(number) + ": want WORD<TAB>CLASS<TAB>PLURAL<TAB>UMLAUT<TAB>GENITIVE");
        fixes[plat::utf8_to_latin1(word)] = f;
    }
    return fixes;
}

bool HasFlag(const std::string& flags, const char* any) { return flags.find_first_of(any) != std::string::npos; }

struct DeLists {
    std::set<std::string> irregular, modal, adjectives;
    // The past plurals and past participles of the listed verbs ("kamen", "gesehen").
    std::set<std::string> past_forms;
    std::vector<std::string> prefixes, separable;
    // The word is a listed infinitive, alone or after listed prefixes.
    bool IrregularVerb(const std::string& w) const { return AfterPrefixes(w, irregular); }
    // The word is a past plural or past participle of a listed verb, alone or after listed
    // prefixes: "angerufen", "verloren", "waren".
    bool PastForm(const std::string& w) const { return AfterPrefixes(w, past_forms); }
    // A separable prefix, "zu" and an infinitive: "anzurufen", "herauszufinden".
    bool ZuInfinitive(const std::string& w, const std::map<std::string, std::string>& dic) const {
        for (const std::string& p : separable) {
            if (w.size() < p.size() + 5 || w.compare(0, p.size(), p) != 0 || w.compare(p.size(), 2, "zu") != 0) continue;
            const std::string rest = w.substr(p.size() + 2);
            const auto it = dic.find(rest);
            if (irregular.count(rest) || (it != dic.end() && HasFlag(it->second, "I"))) return true;
        }
        return false;
    }
    bool AfterPrefixes(const std::string& w, const std::set<std::string>& set) const {
        if (set.count(w)) return true;
        for (const std::string& p : prefixes)
            if (w.size() > p.size() + 2 && w.compare(0, p.size(), p) == 0 && AfterPrefixes(w.substr(p.size()), set))
                return true;
        return false;
    }
};


struct NounCandidate {
    std::string form;
    int plural, umlaut;
};

// The umlaut plurals to ask hunspell about, the vowel nearest the end first.
std::vector<NounCandidate> UmlautCandidates(const std::string& noun) {
    std::vector<NounCandidate> out;
    const int n = static_cast<int>(noun.size());
    for (int pos = 1; pos <= n && pos <= 15; ++pos) {
        const char u = DeUmlaut(noun[n - pos]);
        if (!u) continue;
        for (int plural : {7, 8, 0}) {
            std::string form = noun;
            form[n - pos] = u;
            out.push_back({form + kDeEndings[plural], plural, pos});
        }
    }
    return out;
}

std::string DeEnPlural(const std::string& noun) {
    if (noun.size() > 2 && (DeEnds(noun, "um") || DeEnds(noun, "us"))) return noun.substr(0, noun.size() - 2) + "en";
    if (noun.size() > 2 && DeEnds(noun, "a")) return noun.substr(0, noun.size() - 1) + "en";
    return "";
}

}  // namespace

std::vector<std::vector<std::pair<std::string, uint32_t>>> GermanEntries(const std::vector<std::string>& words,
                                                                       const std::string& hunspell_dir,
                                                                       const std::string& lists_dir,
                                                                       const std::string& fixes_path) {
    const std::map<std::string, std::string> dic = ReadDic(hunspell_dir + "/de_DE.dic");
    DeLists lists;
    for (const std::string& v : FirstFields(lists_dir + "/de_irregular_verbs.txt")) lists.irregular.insert(v);
    for (const auto& fields : Fields(lists_dir + "/de_irregular_verbs.txt")) {
        if (fields.size() < 3) continue;
        const std::string& past = fields[1];
        lists.past_forms.insert(past + (DeEnds(past, "e") ? "n" : "en"));
        lists.past_forms.insert(fields[2]);
    }
    for (const std::string& v : FirstFields(lists_dir + "/de_modal_verbs.txt")) lists.modal.insert(v);
    for (const std::string& a : FirstFields(lists_dir + "/de_irregular_adjectives.txt")) lists.adjectives.insert(a);
    for (const char* file : {"/de_insep_prefixes.txt", "/de_sep_prefixes.txt"})
        for (const std::string& p : FirstFields(lists_dir + file)) lists.prefixes.push_back(p);
    lists.separable = FirstFields(lists_dir + "/de_sep_prefixes.txt");
    const std::map<std::string, DeFix> fixes = ReadDeFixes(fixes_path);

    enum Kind { kNone, kVerb, kAdjective, kNoun };
    std::vector<Kind> kinds(words.size(), kNone);
    std::set<std::string> asked;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (w.find('~') != std::string::npos) continue;
        const auto lower = dic.find(w);
        const auto capital = dic.find(DeCapital(w));
        // A past plural or participle of a listed verb ("gesehen", "verloren/AWX") or an
        // infinitive with "zu" ("anzurufen") is a verb only when hunspell holds it as an
        // infinitive too ("bekommen/DIX", "gefallen/IA", "hinzuziehen/DI").
        const bool infinitive = lower != dic.end() && HasFlag(lower->second, "I");
        if (DeEnds(w, "n") && w.size() >= 4 &&
            ((lower != dic.end() && HasFlag(lower->second, "IWXY")) || lists.IrregularVerb(w)) &&
            (infinitive || lists.irregular.count(w) || (!lists.PastForm(w) && !lists.ZuInfinitive(w, dic))))
            kinds[i] = kVerb;
        else if ((lower != dic.end() && HasFlag(lower->second, "A")) || lists.adjectives.count(w))
            kinds[i] = kAdjective;   // hoch: held without A, its declined stem being "hoh"
        else if (capital != dic.end()) {
            kinds[i] = kNoun;
            for (const NounCandidate& c : UmlautCandidates(capital->first)) {
                asked.insert(c.form);
                asked.insert(c.form + "n");
            }
            const std::string en = DeEnPlural(capital->first);
            if (!en.empty()) asked.insert(en);
        }
    }
    const auto analyses = DeAnalyse(asked, hunspell_dir);
    // hunspell derives the form from the noun, or holds it as a word of its own with a dative
    // ("Väter/N", or "Gründe" beside "Gründen"; a form held only for compounds, "Küchen", is
    // another noun's) and no genitive of a singular ("Zähler/NS" is a noun of its own, not a
    // plural of Zahl).
    auto plural_of = [&](const std::string& form, const std::string& noun) {
        const auto own = dic.find(form);
        if (own != dic.end() && !HasFlag(own->second, "ST") &&
            (HasFlag(own->second, "N") || (form.back() == 'e' && analyses.count(form + "n"))))
            return true;
        const auto it = analyses.find(form);
        if (it == analyses.end()) return false;
        for (const std::string& a : it->second) {
            std::istringstream in(a);
            for (std::string f; in >> f;)
                if (f == "st:" + noun) return true;
        }
        return false;
    };

    std::vector<std::vector<std::pair<std::string, uint32_t>>> out(words.size());
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        const auto fix = fixes.find(w);
        if (fix != fixes.end()) {
            kinds[i] = kNone;
            const DeFix& f = fix->second;
            if (f.cls == 4 || f.cls == 5) kinds[i] = kVerb;
            else out[i].push_back({w, DeFields(f.cls, f.umlaut, f.plural, f.genitive)});
        }
        switch (kinds[i]) {
            case kVerb: {
                const int cls = fix != fixes.end() ? fix->second.cls : lists.IrregularVerb(w) ? 5 : 4;
                uint32_t fields = DeFields(cls, 0, 0, 0);
                if (w == "sein" || w == "haben" || w == "werden" || lists.modal.count(w)) fields |= kDeSubjunctiveBit;
                // A listed verb stays whole: its forms come from its list entry, found by the
                // infinitive.
                if (cls == 5) {
                    out[i].push_back({w, fields});
                    break;
                }
                const size_t stem = DeEnds(w, "en") ? w.size() - 2 : w.size() - 1;
                out[i].push_back({w.substr(0, stem) + "~", 0});
                out[i].push_back({w.substr(0, stem) + "~" + w.substr(stem), fields});
                break;
            }
            case kAdjective: {
                const auto flags = dic.find(w);
                const int cls = lists.adjectives.count(w) ? 8 : HasFlag(flags->second, "C") ? 6 : 7;
                out[i].push_back({w, DeFields(cls, 0, 0, 0)});
                break;
            }
            case kNoun: {
                const std::string noun = DeCapital(w);
                const std::string& flags = dic.at(noun);
                int plural = -1, umlaut = 0;
                for (const NounCandidate& c : UmlautCandidates(noun))
                    if (plural_of(c.form, noun)) {
                        plural = c.plural, umlaut = c.umlaut;
                        break;
                    }
                if (plural < 0) {
                    const std::string en = DeEnPlural(noun);
                    // R gives the plural in "er"; E alone is also the old dative singular
                    // ("dem Gelde"), so R goes first: Gelder, Geister.
                    if (HasFlag(flags, "R")) plural = 8;
                    else if (HasFlag(flags, "E")) plural = 7;
                    else if (HasFlag(flags, "P")) plural = 2;
                    else if (HasFlag(flags, "N")) plural = DeEnds(noun, "er") || DeEnds(noun, "el") ? 0 : 1;
                    else if (HasFlag(flags, "q")) plural = 9;
                    else if (!en.empty() && analyses.count(en)) plural = 2;   // Museen, Firmen
                    else if (DeEnds(noun, "chen") || DeEnds(noun, "lein")) plural = 0;
                    else if (HasFlag(flags, "S") && std::string("aiouy").find(noun.back()) != std::string::npos) plural = 4;
                    else plural = kDeNoPlural;
                }
                const int genitive = HasFlag(flags, "T") ? 5 : HasFlag(flags, "S") ? 4 : HasFlag(flags, "Q") ? 6 : 0;
                out[i].push_back({w, DeFields(1, umlaut, plural, genitive)});
                break;
            }
            case kNone:
                if (out[i].empty()) out[i].push_back({w, 0});
                break;
        }
    }
    return out;
}
