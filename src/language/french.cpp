// The French word rules as the language dispatch calls them: each reads the word's class from
// the word-prediction dictionary (unless the caller gives one), builds the form with
// french_forms.cpp and leaves it in MorphedWord.
#include <cstdio>
#include <cstring>

#include "french.h"
#include "frame/crt.h"
#include "langdisp.h"
#include "morph.h"
#include "wpdbase.h"

namespace language {

namespace {


std::string Lower(std::string s) {
    for (char& c : s) {
        c = static_cast<char>(frame::tolower(static_cast<uint8_t>(c)));
        if (c == FR_NBSP) c = '_';
    }
    return s;
}

// The result: "_" shown as the non-breaking space; none when empty or too long.
void SetResult(std::string form) {
    for (char& c : form)
        if (c == '_') c = FR_NBSP;
    MorphSetResult(form.c_str());
}

// The dictionary's information word of a word: the word itself, else its stem-marked entry.
bool DictionaryInfo(const std::string& word, uint32_t* info) {
    if (word.size() > FR_WORD_MAX) return false;
    int ordinal = WpFindWord(word.c_str());
    if (ordinal <= 0) ordinal = WpFindExactWord(word.c_str());
    char text[WP_MAX_WORD + 1];
    return ordinal > 0 && WpGetWordText(ordinal, info, text);
}

}  // namespace

void FrenchNounPlural(const char* word) {
    if (!word) return;
    uint32_t info = 0;
    const std::string w = Lower(word);
    if (!DictionaryInfo(w, &info) || FrClass(info) != FR_NOUN) return;
    SetResult(FrenchPluralForm(w, FrPluralMode(info)));
}

void FrenchAdjective(const char* word, int code, int adj_class, int adj_code) {
    if (!word) return;
    const std::string w = Lower(word);
    if (adj_class == FR_CODED_ADJECTIVE && (adj_code < 0 || adj_code > FR_ADJ_INVARIABLE)) {
        frame::AssertFailed("acode < (sizeof(AdjCode) / sizeof(char *))", __FILE__, __LINE__);
        return;
    }
    int cls = FR_REGULAR_ADJECTIVE;
    if (adj_class == FR_CODED_ADJECTIVE) {
        cls = FR_CODED_ADJECTIVE;
    } else if (adj_class == 0) {
        uint32_t info = 0;
        const int found = DictionaryInfo(w, &info) ? FrClass(info) : -1;
        if (found == FR_CODED_ADJECTIVE) {
            cls = FR_CODED_ADJECTIVE;
            const int listed = FrenchAdjectiveCode(w);
            adj_code = listed > 0 ? listed : FrAdjCode(info);
        } else if (found == FR_NOUN && FrAdjCode(info) == FR_ADJ_INVARIABLE) {
            // A noun that is also an adjective invariable in gender and number (standard).
            cls = FR_CODED_ADJECTIVE;
            adj_code = FR_ADJ_INVARIABLE;
        } else if (found != FR_REGULAR_ADJECTIVE && (code < 1 || code > 5)) {
            return;
        }
    }
    SetResult(FrenchAdjectiveForm(w, code, cls, adj_code));
}

void FrenchConjugate(const char* word, int tense, int person, int verb_class) {
    if (!word) return;
    const std::string w = Lower(word);
    if (verb_class == 0) {
        // A dictionary verb: the word as given, else without its reflexive pronoun.
        auto verb = [](const std::string& text, int* cls) {
            uint32_t info = 0;
            *cls = DictionaryInfo(text, &info) ? FrClass(info) : -1;
            return *cls == FR_REGULAR_VERB || *cls == FR_IRREGULAR_VERB;
        };
        const size_t cut = w.compare(0, 2, "s'") == 0 ? 2 : w.compare(0, 3, "se_") == 0 ? 3 : 0;
        if (!verb(w, &verb_class) && !(cut && verb(w.substr(cut), &verb_class))) return;
    }
    SetResult(FrenchVerbForm(w, tense, person, verb_class));
}

}  // namespace language
