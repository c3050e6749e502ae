// Writes the speech engine's main dictionary (tts_us.dic) for the default device image, a
// full lexicon from CMUdict:
//   - the function words of data/tts/dict_function_words.txt with their form classes, those
//     marked "weak" without stress and those marked "secondary" with secondary stress,
//   - the homograph pairs of data/tts/dict_homographs.txt (two readings from CMUdict's
//     variants, 0.4's and 0.7b's, form classes authored, bit 31 on both),
//   - the abbreviations with "." and the acronyms of data/tts/dict_abbreviations.txt,
//   - the words of the device's own texts that CMUdict lacks (data/tts/dict_device_words.txt),
//   - the words of data/tts/dict_corrections.txt, whose CMUdict 0.4 reading is wrong, with
//     CMUdict 0.7b's,
//   - every word of festlex-cmu's CMUdict 0.4, with its stress and syllables and the form
//     class its suffix gives it,
//   - the words of the npm package cmu-pronouncing-dictionary (CMUdict 0.7b) that festlex-cmu
//     lacks: plain words (suffix form class as above) and words with an apostrophe
//     ("don't", "we're", "I'll", "o'clock", "children's"), which festlex-cmu keeps without it;
//     their syllables are split as CMUdict 0.7b gives none,
//   - not "st" and "dr", which the engine reads itself,
//   - an entry in capitals said letter by letter for each word CMUdict reads by its letters.
// Pronunciations are the engine's codes: 103 primary and 102 secondary stress before the
// vowel, 108 between syllables, 111 between the letters of an acronym. The file is written
// whole (a temporary file renamed) or not at all.
//   gen_tts_dict OUT CMUDICT DATA_DIR NPM_CMUDICT
//   gen_tts_dict --check FILE      verifies a dictionary: counts, offsets, order, pairs
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <chrono>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tts/dict.h"

namespace {

struct Phone {
    std::string name;   // CMUdict's name
    int stress;         // of its syllable
    int syllable;
};
using Pron = std::vector<Phone>;

const char* const kCodes[57] = {
    "",   "iy", "ih", "ey", "eh", "ae", "aa", "ay", "aw", "ah", "ao", "ow", "oy", "uh", "uw", "rr", "yu", "ax", "ix",
    "ir", "er", "ar", "or", "ur", "w",  "yx", "r",  "l",  "hx", "rx", "lx", "m",  "n",  "nx", "el", "dz", "en", "f",
    "v",  "th", "dh", "s",  "z",  "sh", "zh", "p",  "b",  "t",  "d",  "k",  "g",  "dx", "tx", "q",  "ch", "jh", "df"};
const char* const kFormNames[32] = {"adj",  "adv", "art",  "aux",  "be",   "bev",  "conj", "ed",
                                    "have", "ing", "noun", "pos",  "prep", "pron", "subj", "that",
                                    "to",   "verb", "who", "neg",  "intr", "ref",  "part", "func",
                                    "conj2", "char", "refr", "", "", "mark", "cont", "homo"};

int engine_code(const std::string& cmu) {
    std::string n = cmu == "er" ? "rr" : cmu == "y" ? "yx" : cmu == "hh" ? "hx" : cmu == "ng" ? "nx" : cmu;
    for (int i = 1; i < 57; ++i)
        if (n == kCodes[i]) return i;
    return -1;
}

bool is_vowel(const std::string& p) {
    static const std::set<std::string> v = {"iy", "ih", "ey", "eh", "ae", "aa", "ay", "aw", "ah",
                                            "ao", "ow", "oy", "uh", "uw", "er", "ax"};
    return v.count(p) != 0;
}

std::map<std::string, std::vector<Pron>> read_cmudict(const std::string& path) {
    std::map<std::string, std::vector<Pron>> out;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() < 4 || line[0] != '(' || line[1] != '"') continue;
        const size_t q = line.find('"', 2);
        if (q == std::string::npos) continue;
        const std::string word = line.substr(2, q - 2);
        Pron pron;
        int syl = 0;
        // Syllables: ((ph ph ...) stress)
        for (size_t p = line.find("((", q); p != std::string::npos; p = line.find("((", p + 1)) {
            size_t a = p;
            while (a < line.size() && line[a] == '(') ++a;
            const size_t b = line.find(')', a);
            if (b == std::string::npos || b + 2 >= line.size()) break;
            const int stress = line[b + 2] - '0';
            std::istringstream ps(line.substr(a, b - a));
            for (std::string ph; ps >> ph;) pron.push_back({ph, stress, syl});
            ++syl;
            p = b;
        }
        if (pron.empty()) continue;
        auto& list = out[word];
        bool seen = false;
        for (const auto& x : list) {
            bool same = x.size() == pron.size();
            for (size_t i = 0; same && i < x.size(); ++i) same = x[i].name == pron[i].name && x[i].stress == pron[i].stress;
            seen = seen || same;
        }
        if (!seen) list.push_back(pron);
    }
    return out;
}

// The engine codes of a pronunciation.
std::string codes_of(const Pron& p) {
    std::string out;
    for (size_t i = 0; i < p.size(); ++i) {
        if (i > 0 && p[i].syllable != p[i - 1].syllable) out += static_cast<char>(108);
        if (is_vowel(p[i].name) && p[i].stress == 1) out += static_cast<char>(103);
        if (is_vowel(p[i].name) && p[i].stress == 2) out += static_cast<char>(102);
        const int c = engine_code(p[i].name);
        if (c > 0) out += static_cast<char>(c);
    }
    return out;
}

uint32_t form_class(const std::string& names, std::string* error) {
    uint32_t fc = 0;
    std::istringstream ss(names);
    for (std::string n; std::getline(ss, n, '+');) {
        int bit = -1;
        for (int b = 0; b < 32; ++b)
            if (n == kFormNames[b]) bit = b;
        if (bit < 0) *error = "unknown form class '" + n + "'";
        else fc |= 1u << bit;
    }
    return fc;
}

std::vector<std::vector<std::string>> read_lines(const std::string& path) {
    std::vector<std::vector<std::string>> out;
    std::ifstream in(path);
    if (!in) return {{"\x01"}};
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream ss(line);
        std::vector<std::string> f;
        for (std::string t; ss >> t;) f.push_back(t);
        if (!f.empty()) out.push_back(f);
    }
    return out;
}

struct Entry {
    std::string spelling;
    uint32_t form_class;
    std::string pron;
};

std::string upper(const std::string& s) {
    std::string u = s;
    for (auto& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

uint32_t get32(const std::vector<uint8_t>& b, size_t o) {
    return b[o] | b[o + 1] << 8 | b[o + 2] << 16 | static_cast<uint32_t>(b[o + 3]) << 24;
}

int check(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto bad = [&](const std::string& why) {
        std::fprintf(stderr, "%s: %s\n", path, why.c_str());
        return 1;
    };
    if (b.size() < 8) return bad("shorter than its header");
    const uint32_t n = get32(b, 0), size = get32(b, 4);
    if (n == 0) return bad("no entries");
    if (8 + uint64_t{n} * 4 + size != b.size()) return bad("the counts do not add up to the file size");
    const size_t data = 8 + size_t{n} * 4;
    std::vector<Entry> entries;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t off = get32(b, 8 + 4 * i);
        if (uint64_t{off} + 6 > size) return bad("entry " + std::to_string(i) + ": offset past the data");
        const char* base = reinterpret_cast<const char*>(b.data() + data);
        const char* end = base + size;
        const char* sp = base + off + 4;
        const char* spe = static_cast<const char*>(std::memchr(sp, 0, static_cast<size_t>(end - sp)));
        if (!spe) return bad("entry " + std::to_string(i) + ": spelling runs past the data");
        const char* pr = spe + 1;
        const char* pre = pr < end ? static_cast<const char*>(std::memchr(pr, 0, static_cast<size_t>(end - pr))) : nullptr;
        if (!pre || pre == pr || spe == sp) return bad("entry " + std::to_string(i) + ": empty or unended text");
        entries.push_back({std::string(sp, spe), get32(b, data + off), std::string(pr, pre)});
    }
    size_t pairs = 0, abbreviations = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const Entry& e = entries[i];
        if (i > 0 && upper(entries[i - 1].spelling) > upper(e.spelling))
            return bad("out of order at " + e.spelling);
        if (e.spelling.back() == '.') ++abbreviations;
        const bool same_before = i > 0 && entries[i - 1].spelling == e.spelling;
        const bool same_after = i + 1 < n && entries[i + 1].spelling == e.spelling;
        if (e.form_class & 0x80000000u) {
            if (same_before == same_after) return bad("homograph " + e.spelling + " is not one of a pair");
            if (same_after) ++pairs;
        } else if (same_before || same_after) {
            return bad("two entries " + e.spelling + " that are no homograph pair");
        }
        for (unsigned char c : e.pron)
            if (!((c >= 1 && c <= 56) || c == 102 || c == 103 || c == 108 || c == 109 || c == 110 || c == 111))
                return bad("entry " + e.spelling + ": code " + std::to_string(c));
    }
    std::printf("%s: %u entries, %zu bytes of entry data, %zu homograph pairs, %zu abbreviations\n", path, n,
                static_cast<size_t>(size), pairs, abbreviations);
    return 0;
}


// The stressed CMUdict readings of a letter ("a": ey, not ax), as a speller says its name.
std::vector<const Pron*> letter_names(const std::map<std::string, std::vector<Pron>>& cmu, char letter) {
    std::vector<const Pron*> out;
    const auto it = cmu.find(std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(letter)))));
    for (size_t i = 0; it != cmu.end() && i < it->second.size(); ++i)
        if (!it->second[i].empty() && it->second[i][0].stress == 1) out.push_back(&it->second[i]);
    return out;
}

// An acronym said letter by letter: each letter's first stressed reading, a word boundary
// between the letters. Empty when a letter has none.
std::string said_by_letters(const std::map<std::string, std::vector<Pron>>& cmu, const std::string& spelling) {
    std::string pron;
    for (char c : spelling) {
        const auto names = letter_names(cmu, c);
        if (names.empty()) return {};
        if (!pron.empty()) pron += static_cast<char>(111);
        pron += codes_of(*names[0]);
    }
    return pron;
}

// Whether a reading is the names of the word's letters one after another ("bbc": B IY B IY S
// IY), an acronym that CMUdict writes as one word. Stress does not count, nor the difference
// of ah and ax.
bool reads_as_letters(const std::map<std::string, std::vector<Pron>>& cmu, const std::string& word, const Pron& pron) {
    const auto same = [](const std::string& a, const std::string& b) {
        return a == b || ((a == "ah" || a == "ax") && (b == "ah" || b == "ax"));
    };
    // Positions in the reading reachable after each letter.
    std::set<size_t> at = {0};
    for (char c : word) {
        std::set<size_t> next;
        for (const Pron* name : letter_names(cmu, c))
            for (size_t p : at) {
                bool fits = p + name->size() <= pron.size();
                for (size_t i = 0; fits && i < name->size(); ++i) fits = same((*name)[i].name, pron[p + i].name);
                if (fits) next.insert(p + name->size());
            }
        if (next.empty()) return false;
        at = next;
    }
    return at.count(pron.size()) != 0;
}

// The words of the npm CMUdict worth a place: letters, with apostrophes only between letters
// ("don't", "o'clock", "children's"; not "'bout", whose leading mark reads as a quote, nor
// "jones'"), and no single letter (those stay with the speller).
bool is_npm_word(const std::string& w) {
    if (w.size() < 2 || w.find_first_not_of("abcdefghijklmnopqrstuvwxyz'") != std::string::npos) return false;
    return w.front() != '\'' && w.back() != '\'' && w.find("''") == std::string::npos;
}

// A reading in CMUdict 0.7b's notation ("K AH0 M P Y UW1 T ER0"), split into syllables: a
// vowel starts one, and of the consonants between two vowels the last goes with the second.
// Empty without a vowel.
Pron arpabet_pron(const std::string& text) {
    Pron pron;
    std::istringstream ps(text);
    for (std::string ph; ps >> ph;) {
        int stress = -1;
        if (!ph.empty() && std::isdigit(static_cast<unsigned char>(ph.back()))) {
            stress = ph.back() - '0';
            ph.pop_back();
        }
        for (auto& ch : ph) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (ph == "ah" && stress == 0) ph = "ax";
        pron.push_back({ph, stress, 0});
    }
    // Syllables; each consonant takes the stress of its syllable.
    std::vector<size_t> vowels;
    for (size_t i = 0; i < pron.size(); ++i)
        if (pron[i].stress >= 0) vowels.push_back(i);
    if (vowels.empty()) return {};
    for (size_t v = 0; v < vowels.size(); ++v) {
        const size_t from = v == 0 ? 0 : vowels[v] - 1 > vowels[v - 1] ? vowels[v] - 1 : vowels[v];
        const size_t to = v + 1 < vowels.size() ? std::max(vowels[v] + 1, vowels[v + 1] - 1) : pron.size();
        for (size_t j = from; j < to && j < pron.size(); ++j) pron[j].syllable = static_cast<int>(v);
    }
    for (Phone& ph : pron) ph.stress = pron[vowels[static_cast<size_t>(ph.syllable)]].stress;
    return pron;
}

// The npm CMUdict's readings of each of its words in its order (is_npm_word; "word": "PH1 PH0
// ..." lines, a further reading as "word(2)").
std::map<std::string, std::vector<Pron>> read_npm_cmudict(const std::string& path) {
    std::map<std::string, std::vector<Pron>> out;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        const size_t a = line.find('"');
        const size_t b = a == std::string::npos ? a : line.find('"', a + 1);
        const size_t c = b == std::string::npos ? b : line.find('"', b + 1);
        const size_t d = c == std::string::npos ? c : line.find('"', c + 1);
        if (d == std::string::npos) continue;
        std::string word = line.substr(a + 1, b - a - 1);
        if (const size_t paren = word.find('('); paren != std::string::npos && word.back() == ')' &&
            word.find_first_not_of("0123456789", paren + 1) == word.size() - 1)
            word.erase(paren);
        if (!is_npm_word(word)) continue;
        Pron pron = arpabet_pron(line.substr(c + 1, d - c - 1));
        if (pron.empty()) continue;
        out[word].push_back(pron);
    }
    return out;
}

// The reading a selector names among READINGS: a number is the syllable (from 1) that carries
// the primary stress, a phoneme name one the reading holds. The first that fits, or none.
const Pron* select_reading(const std::vector<const Pron*>& readings, const std::string& sel) {
    for (const Pron* p : readings) {
        bool fits = false;
        if (std::isdigit(static_cast<unsigned char>(sel[0]))) {
            for (const Phone& ph : *p) fits = fits || (ph.stress == 1 && ph.syllable + 1 == std::stoi(sel));
        } else {
            for (const Phone& ph : *p) fits = fits || ph.name == sel;
        }
        if (fits) return p;
    }
    return nullptr;
}
// festlex-cmu writes CMUdict's secondary stress as primary ("bathroom": b ae 1, th r uw m 1;
// CMUdict B AE1 TH R UW2 M). A reading of CMUdict 0.7b with the same phonemes whose stressed
// vowels are the same gives each vowel its stress back; 0.4's syllables stay. Returns the
// number of readings changed.
size_t restore_secondary_stress(std::map<std::string, std::vector<Pron>>& cmu,
                                const std::map<std::string, std::vector<Pron>>& npm) {
    size_t changed = 0;
    for (auto& [spelling, prons] : cmu) {
        std::string w = spelling;
        for (auto& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const auto it = npm.find(w);
        if (it == npm.end()) continue;
        for (Pron& pron : prons) {
            for (const Pron& other : it->second) {
                bool same = other.size() == pron.size();
                bool secondary = false;
                for (size_t i = 0; same && i < pron.size(); ++i) {
                    same = pron[i].name == other[i].name &&
                           (!is_vowel(pron[i].name) || (pron[i].stress == 1) == (other[i].stress >= 1));
                    secondary = secondary || (is_vowel(pron[i].name) && other[i].stress == 2);
                }
                if (!same || !secondary) continue;
                // The stress belongs to the syllable: every phone of a vowel's syllable takes it.
                for (size_t i = 0; i < pron.size(); ++i)
                    if (is_vowel(pron[i].name) && other[i].stress == 2)
                        for (Phone& ph : pron)
                            if (ph.syllable == pron[i].syllable) ph.stress = 2;
                ++changed;
                break;
            }
        }
    }
    return changed;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--check") return check(argv[2]);
    if (argc != 5) {
        std::fprintf(stderr, "usage: gen_tts_dict OUT CMUDICT DATA_DIR NPM_CMUDICT | gen_tts_dict --check FILE\n");
        return 2;
    }
    const std::string out = argv[1], data = argv[3];
    auto cmu = read_cmudict(argv[2]);
    if (cmu.empty()) {
        std::fprintf(stderr, "gen_tts_dict: no entries in %s\n", argv[2]);
        return 1;
    }
    const auto npm = read_npm_cmudict(argv[4]);
    if (npm.empty()) {
        std::fprintf(stderr, "gen_tts_dict: no words in %s\n", argv[4]);
        return 1;
    }
    const size_t restored = restore_secondary_stress(cmu, npm);
    // Every reading of a word: CMUdict 0.4's, then 0.7b's.
    const auto readings_of = [&](const std::string& w) {
        std::vector<const Pron*> out;
        if (const auto it = cmu.find(w); it != cmu.end())
            for (const Pron& p : it->second) out.push_back(&p);
        if (const auto it = npm.find(w); it != npm.end())
            for (const Pron& p : it->second) out.push_back(&p);
        return out;
    };
    std::string error;
    auto fail = [&](const std::string& where) {
        std::fprintf(stderr, "gen_tts_dict: %s: %s\n", where.c_str(), error.c_str());
        return 1;
    };
    std::map<std::string, std::vector<Entry>> entries;   // by spelling
    // Function words: CMUdict 0.4's first reading, or the reading a "=" field selects; a weak
    // word without its stress marks, a "secondary" one with its primary stress made secondary.
    for (const auto& f : read_lines(data + "/dict_function_words.txt")) {
        if (f[0] == "\x01") return error = "cannot read", fail(data + "/dict_function_words.txt");
        auto it = cmu.find(f[0]);
        if (it == cmu.end()) return error = "not in CMUdict", fail(f[0]);
        uint32_t fc = 0;
        const Pron* reading = &it->second[0];
        bool weak = false, secondary = false;
        for (size_t i = 1; i < f.size(); ++i) {
            if (f[i] == "weak") {
                weak = true;
            } else if (f[i] == "secondary") {
                secondary = true;
            } else if (f[i][0] == '=' && f[i].size() > 1) {
                reading = select_reading(readings_of(f[0]), f[i].substr(1));
                if (!reading) return error = "no CMUdict reading fits " + f[i].substr(1), fail(f[0]);
            } else {
                fc |= form_class(f[i], &error);
            }
        }
        if (!error.empty()) return fail(f[0]);
        std::string codes = codes_of(*reading);
        if (weak) codes.erase(std::remove_if(codes.begin(), codes.end(), [](char c) { return c == 103 || c == 102; }), codes.end());
        if (secondary) std::replace(codes.begin(), codes.end(), static_cast<char>(103), static_cast<char>(102));
        entries[f[0]] = {{f[0], fc, codes}};
    }
    // Homographs.
    for (const auto& f : read_lines(data + "/dict_homographs.txt")) {
        if (f[0] == "\x01") return error = "cannot read", fail(data + "/dict_homographs.txt");
        const auto readings = readings_of(f[0]);
        if (f.size() != 3 || readings.size() < 2) return error = "needs two CMUdict readings", fail(f[0]);
        std::vector<Entry> pair;
        for (int r = 1; r <= 2; ++r) {
            const auto colon = f[r].find(':');
            if (colon == std::string::npos) return error = "reading without a selector", fail(f[0]);
            const uint32_t fc = form_class(f[r].substr(0, colon), &error) | 0x80000000u;
            if (!error.empty()) return fail(f[0]);
            const std::string sel = f[r].substr(colon + 1);
            const Pron* chosen = sel.empty() ? nullptr : select_reading(readings, sel);
            if (!chosen) return error = "no CMUdict reading fits " + sel, fail(f[0]);
            pair.push_back({f[0], fc, codes_of(*chosen)});
        }
        if (pair[0].pron == pair[1].pron) return error = "both readings are the same", fail(f[0]);
        entries[f[0]] = pair;
    }
    // Abbreviations.
    for (const auto& f : read_lines(data + "/dict_abbreviations.txt")) {
        if (f[0] == "\x01") return error = "cannot read", fail(data + "/dict_abbreviations.txt");
        std::string pron;
        // An acronym: a spelling in capitals alone, said letter by letter (each letter's
        // stressed CMUdict reading, a word boundary between them). It matches only capitals.
        if (f.size() == 1 && f[0].size() >= 2 && f[0].find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos) {
            pron = said_by_letters(cmu, f[0]);
            if (pron.empty()) return error = "no stressed CMUdict reading of a letter", fail(f[0]);
            entries[f[0]] = {{f[0], 0x400, pron}};
            continue;
        }
        for (size_t i = 1; i < f.size(); ++i) {
            auto it = cmu.find(f[i]);
            if (it == cmu.end()) return error = f[i] + " is not in CMUdict", fail(f[0]);
            if (!pron.empty()) pron += static_cast<char>(108);
            pron += codes_of(it->second[0]);
        }
        if (f.size() < 2 || f[0].back() != '.') return error = "an abbreviation ends in \".\" and has a word", fail(f[0]);
        entries[f[0]] = {{f[0], 0x400, pron}};
    }
    // Every word of CMUdict 0.4, in small letters (it writes a few names and acronyms with
    // capitals: "AWOL", "Caltech"), its first reading. Single letters stay with the speller.
    // "st" and "dr" are the engine's own: the word after them makes them saint or street,
    // doctor or drive, and "Dr." before a name keeps its period. CMUdict's one reading
    // ("st" street, "dr" drive) would answer first, and "Dr." would take its period as a
    // clause end.
    const auto engine_reads = [](const std::string& w) { return w == "st" || w == "dr"; };
    std::vector<std::string> words;      // the plain words, which take the suffix form class
    std::vector<std::string> acronyms;   // the words CMUdict reads by their letters
    // The words whose CMUdict 0.4 reading is wrong take CMUdict 0.7b's first reading.
    for (const auto& f : read_lines(data + "/dict_corrections.txt")) {
        if (f[0] == "\x01") return error = "cannot read", fail(data + "/dict_corrections.txt");
        const auto old = cmu.find(f[0]);
        const auto now = npm.find(f[0]);
        if (f.size() != 1 || old == cmu.end() || now == npm.end())
            return error = "a correction is one word of both CMUdicts", fail(f[0]);
        if (entries.count(f[0])) return error = "already in the dictionary", fail(f[0]);
        const std::string pron = codes_of(now->second[0]);
        if (pron == codes_of(old->second[0])) return error = "both CMUdicts read it alike", fail(f[0]);
        entries[f[0]] = {{f[0], 0, pron}};
        words.push_back(f[0]);
    }
    for (const auto& [spelling, prons] : cmu) {
        std::string w = spelling;
        for (auto& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (w.size() < 2 || w.find_first_not_of("abcdefghijklmnopqrstuvwxyz") != std::string::npos) continue;
        if (entries.count(w) || engine_reads(w)) continue;
        entries[w] = {{w, 0, codes_of(prons[0])}};
        words.push_back(w);
        if (reads_as_letters(cmu, w, prons[0])) acronyms.push_back(w);
    }
    // The words of the device's own texts that CMUdict lacks: "spelling = word word ..." says
    // the CMUdict words (a letter by its stressed name), or "spelling PH PH1 ..." gives a
    // reading in CMUdict's notation. The spelling is UTF-8 in the file, Latin-1 in the
    // dictionary; written in small letters it matches either case.
    for (const auto& f : read_lines(data + "/dict_device_words.txt")) {
        if (f[0] == "\x01") return error = "cannot read", fail(data + "/dict_device_words.txt");
        std::string spelling;
        for (size_t i = 0; i < f[0].size(); ++i) {
            const auto c = static_cast<unsigned char>(f[0][i]);
            if ((c == 0xC2 || c == 0xC3) && i + 1 < f[0].size())
                spelling += static_cast<char>(((c & 0x1F) << 6) | (static_cast<unsigned char>(f[0][++i]) & 0x3F));
            else if (c < 0x80) spelling += static_cast<char>(c);
            else return error = "a character outside Latin-1", fail(f[0]);
        }
        if (f.size() < 2) return error = "no reading", fail(f[0]);
        if (entries.count(spelling)) return error = "already in the dictionary", fail(f[0]);
        std::string pron;
        if (f[1] == "=") {
            bool letters = true;
            for (size_t i = 2; i < f.size(); ++i) letters = letters && f[i].size() == 1;
            for (size_t i = 2; i < f.size(); ++i) {
                const Pron* reading = nullptr;
                if (const auto it = cmu.find(f[i]); it != cmu.end()) {
                    reading = &it->second[0];
                    // A letter by its name: its stressed reading.
                    for (size_t r = 0; f[i].size() == 1 && r < it->second.size(); ++r)
                        if (!it->second[r].empty() && it->second[r][0].stress == 1) reading = &it->second[r];
                } else if (const auto jt = npm.find(f[i]); jt != npm.end()) {
                    reading = &jt->second[0];
                }
                if (!reading) return error = f[i] + " is not in CMUdict", fail(f[0]);
                if (!pron.empty()) pron += static_cast<char>(letters ? 111 : 108);
                pron += codes_of(*reading);
            }
        } else {
            std::string text;
            for (size_t i = 1; i < f.size(); ++i) text += f[i] + " ";
            const Pron p = arpabet_pron(text);
            for (const Phone& ph : p)
                if (engine_code(ph.name) < 0) return error = "unknown phone " + ph.name, fail(f[0]);
            pron = codes_of(p);
        }
        if (pron.empty()) return error = "no reading", fail(f[0]);
        entries[spelling] = {{spelling, 0, pron}};
    }
    // The words CMUdict 0.7b adds; one with an apostrophe keeps form class 0.
    size_t added = 0, apostrophes = 0;
    for (const auto& [w, prons] : npm) {
        if (entries.count(w) || engine_reads(w)) continue;
        const Pron& pron = prons[0];
        entries[w] = {{w, 0, codes_of(pron)}};
        ++added;
        if (w.find('\'') == std::string::npos) words.push_back(w);
        else ++apostrophes;
        if (reads_as_letters(cmu, w, pron)) acronyms.push_back(w);
    }
    // An acronym that CMUdict writes as one word of its letters' names ("bbc", "fbi") is
    // said by its letters when it is written in capitals, as the acronyms of
    // dict_abbreviations.txt and the words the letter pairs spell: an entry in capitals
    // beside CMUdict's, which a word in capitals takes ("the BBC." ends its clause after the
    // last letter). Written in small letters it keeps CMUdict's reading.
    size_t capitals = 0;
    for (const std::string& w : acronyms) {
        const std::string caps = upper(w);
        if (entries.count(caps)) continue;
        const std::string pron = said_by_letters(cmu, caps);
        if (pron.empty()) return error = "no stressed CMUdict reading of a letter", fail(w);
        entries[caps] = {{caps, 0x400, pron}};
        ++capitals;
    }
    const auto holds = [&](const std::string& stem) { return entries.count(stem) != 0; };
    for (const std::string& w : words) entries[w][0].form_class = tts::SuffixFormClass(w, holds);
    // The file: sorted by spelling in upper case, a pair in its order.
    std::vector<Entry> all;
    for (auto& [k, v] : entries) all.insert(all.end(), v.begin(), v.end());
    std::stable_sort(all.begin(), all.end(), [](const Entry& a, const Entry& b) { return upper(a.spelling) < upper(b.spelling); });
    std::string body, table;
    for (const Entry& e : all) {
        const auto off = static_cast<uint32_t>(body.size());
        for (int i = 0; i < 4; ++i) table += static_cast<char>(off >> (8 * i));
        for (int i = 0; i < 4; ++i) body += static_cast<char>(e.form_class >> (8 * i));
        body += e.spelling + '\0' + e.pron + '\0';
    }
    std::string file;
    const auto n = static_cast<uint32_t>(all.size()), size = static_cast<uint32_t>(body.size());
    for (int i = 0; i < 4; ++i) file += static_cast<char>(n >> (8 * i));
    for (int i = 0; i < 4; ++i) file += static_cast<char>(size >> (8 * i));
    file += table + body;
    const std::string tmp = out + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f.write(file.data(), static_cast<std::streamsize>(file.size()));
        if (!f.flush()) {
            std::remove(tmp.c_str());
            return error = "cannot write the whole dictionary", fail(out);
        }
    }
    if (std::rename(tmp.c_str(), out.c_str()) != 0) {
        std::remove(tmp.c_str());
        return error = "cannot put the dictionary in place", fail(out);
    }
    std::printf("gen_tts_dict: %u entries (%zu of CMUdict 0.7b, %zu of them with an apostrophe; %zu acronyms in capitals; "
                "%zu readings with their secondary stress from 0.7b), %zu bytes\n",
                n, added, apostrophes, capitals, restored, file.size());
    return 0;
}
