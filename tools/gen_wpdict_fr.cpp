// The French default dictionary's word classes and fields. Each word is analysed by Debian's
// hunspell-fr (`hunspell -d fr_FR -m`, run once for all words, with "oe" also asked as "œ",
// the letter the dictionary writes and Latin-1 lacks). A word hunspell gives as its own stem:
//   po:v1 to po:v3 with po:infi: a verb, class 5 when it ends with an infinitive of the
//       irregular verb table of the French word rules and hunspell knows the forms that row
//       gives it (present je and ils, future je, past participle) or not those of its regular
//       group, else 4 (a regular verb that only ends like a table verb: installer);
//   po:adj: an adjective, class 7 with its code when the rules' adjective exceptions list it;
//       else regular (6), unless hunspell marks it is:inv and does not know the feminine the
//       regular rules give it as this adjective's: then class 7 with the invariable code 15
//       (hunspell's is:inv is about the number only: heureux, heureuse), an adjective even
//       when it is a noun too, whose plural would be the word itself; an adjective without
//       forms that is also a noun with a plural (photo, bien, standard) is stored as the noun,
//       with the invariable code 15 for its adjective forms;
//   po:nom: a noun, class 1, with plural mode 3 when hunspell marks it is:inv, else the first
//       of the modes 0, 1 and 2 (whole word, first part, every part) whose plural by the
//       rules hunspell knows (0 when none). A word that is a noun and a regular adjective
//       (ami, animal, bleu) is stored as the noun: the rules give its plural only for a noun,
//       and its adjective forms to any word when a form is asked for; unless its feminine is
//       used at least half as often as the word itself (social, sociale: an adjective first).
// Other words stay 0. data/lang/fr_fixes.tsv then sets the fields of the words it lists.
#include "gen_wpdict_fr.h"

#include "hunspell_run.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "language/french.h"
#include "platform/files.h"

namespace {

[[noreturn]] void FrFail(const std::string& what) {
    fprintf(stderr, "gen_wpdict: %s\n", what.c_str());
    exit(1);
}

// hunspell's analyses of each word asked: word (UTF-8) -> analysis lines.
std::map<std::string, std::vector<std::string>> Analyse(const std::set<std::string>& words, const std::string& dir) {
    std::map<std::string, std::vector<std::string>> analyses;
    for (const auto& [word, analysis] : HunspellAnalyses(words, dir + "/fr_FR", "hunspell-fr"))
        analyses[word].push_back(analysis);
    return analyses;
}

bool Has(const std::string& analysis, const std::string& field) {
    std::istringstream in(analysis);
    std::string f;
    while (in >> f)
        if (f == field || (field.back() == '*' && f.compare(0, field.size() - 1, field, 0, field.size() - 1) == 0)) return true;
    return false;
}

// The UTF-8 spellings hunspell is asked for a Latin-1 word ("_" a blank is not asked).
std::vector<std::string> Spellings(const std::string& latin1) {
    std::vector<std::string> out = {plat::latin1_to_utf8(latin1)};
    std::string oe = out[0];
    for (size_t at; (at = oe.find("oe")) != std::string::npos;) oe.replace(at, 2, "\xC5\x93");
    if (oe != out[0]) out.push_back(oe);
    return out;
}

struct Fix {
    int cls, mode, code;
};

std::map<std::string, Fix> ReadFixes(const std::string& path) {
    std::ifstream in(path);
    if (!in) FrFail("cannot read " + path);
    std::map<std::string, Fix> fixes;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string word;
        Fix f{};
        if (!std::getline(fields, word, '\t') || !(fields >> f.cls >> f.mode >> f.code) || f.cls < 0 || f.cls > 7 ||
            f.mode < 0 || f.mode > 3 || f.code < 0 || f.code > 15)
            FrFail(path + ":" + std::to_string(number) + ": want WORD<TAB>CLASS<TAB>PLURAL_MODE<TAB>ADJ_CODE");
        fixes[plat::utf8_to_latin1(word)] = f;
    }
    return fixes;
}

// The verb forms that tell a table verb from a regular one: tense and person.
const std::pair<int, int> kVerbProbes[] = {{1, 1}, {1, 6}, {3, 1}, {7, 7}};

}  // namespace

std::vector<uint32_t> FrenchFields(const std::vector<std::string>& words, const std::vector<int>& uses,
                                   const std::string& hunspell_dir, const std::string& fixes_path) {
    using namespace language;
    std::map<std::string, int> use_of;
    for (size_t i = 0; i < words.size(); ++i) use_of.emplace(words[i], uses[i]);
    // A noun that is also a regular adjective is an adjective first when its feminine is used at
    // least half as often as it (a use count at most 6 lower: social, sociale).
    auto adjective_first = [&](size_t i) {
        const std::string feminine = FrenchAdjectiveForm(words[i], 2, FR_REGULAR_ADJECTIVE, 0);
        auto it = use_of.find(feminine);
        return feminine != words[i] && it != use_of.end() && it->second >= uses[i] - 6;
    };
    std::set<std::string> asked;
    for (const std::string& w : words)
        for (const std::string& s : Spellings(w)) asked.insert(s);
    const auto analyses = Analyse(asked, hunspell_dir);
    auto own = [&](const std::string& w) {   // the analyses that give the word as its own stem
        std::vector<std::string> out;
        for (const std::string& s : Spellings(w)) {
            auto it = analyses.find(s);
            if (it == analyses.end()) continue;
            for (const std::string& a : it->second)
                if (Has(a, "st:" + s)) out.push_back(a);
        }
        return out;
    };
    std::vector<uint32_t> fields(words.size(), 0);
    // Nouns: the plurals of their modes, and the verbs' probe forms, asked in a second run.
    std::map<size_t, std::vector<std::string>> plurals, verb_probes;
    std::map<size_t, std::string> feminines;   // of the adjectives hunspell marks is:inv
    std::set<size_t> invariable_nouns;         // nouns unless such an adjective has a feminine
    std::set<std::string> plural_words;
    // A noun's plural mode: 3 when invariable, else asked below.
    auto noun_plurals = [&](size_t i, bool invariable) {
        if (invariable) return FrSetPluralMode(FrSetClass(0, FR_NOUN), 3);
        const int modes = words[i].find_first_of("-_") == std::string::npos ? 1 : 3;
        for (int mode = 0; mode < modes; ++mode) {
            plurals[i].push_back(FrenchPluralForm(words[i], mode));
            for (const std::string& s : Spellings(plurals[i].back())) plural_words.insert(s);
        }
        return FrSetClass(0, FR_NOUN);
    };
    for (size_t i = 0; i < words.size(); ++i) {
        const std::vector<std::string> mine = own(words[i]);
        bool verb = false, adjective = false, noun = false, adjective_invariable = false, noun_invariable = false;
        for (const std::string& a : mine) {
            verb |= Has(a, "po:v*") && Has(a, "po:infi");
            adjective |= Has(a, "po:adj");
            noun |= Has(a, "po:nom");
            adjective_invariable |= Has(a, "po:adj") && Has(a, "is:inv");
            noun_invariable |= Has(a, "po:nom") && Has(a, "is:inv");
        }
        uint32_t f = 0;
        if (verb) {
            f = FrSetClass(0, FR_REGULAR_VERB);
            if (FrenchIrregularRow(words[i]) >= 0) {
                f = FrSetClass(0, FR_IRREGULAR_VERB);
                for (int cls : {FR_IRREGULAR_VERB, FR_REGULAR_VERB})
                    for (const auto& [tense, person] : kVerbProbes) {
                        verb_probes[i].push_back(FrenchVerbForm(words[i], tense, person, cls));
                        for (const std::string& s : Spellings(verb_probes[i].back())) plural_words.insert(s);
                    }
            }
        } else if (adjective && FrenchAdjectiveCode(words[i]) >= 0) {
            f = FrSetAdjCode(FrSetClass(0, FR_CODED_ADJECTIVE), FrenchAdjectiveCode(words[i]));
        } else if (adjective && adjective_invariable) {
            // Regular when hunspell knows the regular feminine as this word's, else invariable
            // or, as a noun with a plural, the noun (photo); decided below.
            const std::string feminine = FrenchAdjectiveForm(words[i], 2, FR_REGULAR_ADJECTIVE, 0);
            if (!feminine.empty() && feminine != words[i]) {
                feminines[i] = feminine;
                for (const std::string& s : Spellings(feminine)) plural_words.insert(s);
            }
            f = FrSetAdjCode(FrSetClass(0, FR_CODED_ADJECTIVE), FR_ADJ_INVARIABLE);
            if (noun && !noun_invariable) {
                invariable_nouns.insert(i);
                f = FrSetAdjCode(FrSetClass(noun_plurals(i, false), FR_CODED_ADJECTIVE), FR_ADJ_INVARIABLE);
            }
        } else if (adjective && (!noun || adjective_first(i))) {
            f = FrSetClass(0, FR_REGULAR_ADJECTIVE);
        } else if (noun) {
            f = noun_plurals(i, noun_invariable);
        }
        fields[i] = f;
    }
    const auto known = Analyse(plural_words, hunspell_dir);
    for (const auto& [i, forms] : plurals)
        for (size_t mode = 0; mode < forms.size(); ++mode) {
            bool is_known = false;
            for (const std::string& s : Spellings(forms[mode])) is_known |= known.count(s) > 0;
            if (is_known) {
                fields[i] = FrSetPluralMode(fields[i], static_cast<int>(mode));
                break;
            }
        }
    std::set<size_t> with_feminine;
    for (const auto& [i, feminine] : feminines) {
        bool is_feminine = false;
        for (const std::string& s : Spellings(feminine)) {
            auto it = known.find(s);
            if (it == known.end()) continue;
            for (const std::string& a : it->second)
                for (const std::string& stem : Spellings(words[i]))
                    is_feminine |= Has(a, "st:" + stem) && Has(a, "po:adj") && Has(a, "is:fem");
        }
        // Regular; an adjective also as a noun, whose plural is the word itself (heureux).
        if (is_feminine) {
            fields[i] = FrSetClass(0, FR_REGULAR_ADJECTIVE);
            with_feminine.insert(i);
        }
    }
    for (size_t i : invariable_nouns)
        if (!with_feminine.count(i)) fields[i] = FrSetAdjCode(FrSetClass(fields[i], FR_NOUN), FR_ADJ_INVARIABLE);
    auto all_known = [&](const std::vector<std::string>& forms, size_t from, size_t to) {
        for (size_t k = from; k < to; ++k)
            if (!known.count(plat::latin1_to_utf8(forms[k]))) return false;
        return true;
    };
    for (const auto& [i, forms] : verb_probes) {
        const size_t n = forms.size() / 2;
        if (!all_known(forms, 0, n) && all_known(forms, n, forms.size())) fields[i] = FrSetClass(fields[i], FR_REGULAR_VERB);
    }
    const std::map<std::string, Fix> fixes = ReadFixes(fixes_path);
    for (size_t i = 0; i < words.size(); ++i) {
        auto it = fixes.find(words[i]);
        if (it != fixes.end())
            fields[i] = FrSetAdjCode(FrSetPluralMode(FrSetClass(0, it->second.cls), it->second.mode), it->second.code);
    }
    return fields;
}

std::vector<std::pair<std::string, size_t>> FrenchStems(const std::vector<std::string>& words,
                                                              const std::string& hunspell_dir) {
    std::set<std::string> asked;
    for (const std::string& w : words)
        for (const std::string& s : Spellings(w)) asked.insert(s);
    const auto analyses = Analyse(asked, hunspell_dir);
    std::vector<std::pair<std::string, size_t>> out;
    std::set<std::string> seen;
    for (size_t i = 0; i < words.size(); ++i)
        for (const std::string& s : Spellings(words[i])) {
            auto it = analyses.find(s);
            if (it == analyses.end()) continue;
            for (const std::string& a : it->second) {
                if (!Has(a, "po:v*") && !Has(a, "po:nom") && !Has(a, "po:adj")) continue;
                std::istringstream fields(a);
                for (std::string f; fields >> f;) {
                    if (f.compare(0, 3, "st:") != 0) continue;
                    std::string stem = f.substr(3);
                    for (size_t at; (at = stem.find("\xC5\x93")) != std::string::npos;) stem.replace(at, 2, "oe");
                    bool lossless = false;
                    const std::string latin1 = plat::utf8_to_latin1(stem, &lossless);
                    if (lossless && seen.insert(latin1).second) out.push_back({latin1, i});
                }
            }
        }
    return out;
}
