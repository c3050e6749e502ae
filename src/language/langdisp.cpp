// The language dispatch of the word rules: noun, verb and adjective inflection give no result
// outside German and French, and there are placeholders that leave a "stub" line in the trace.
#include "langdisp.h"
#include "morph.h"

#include <cstdio>
#include <cstring>

#include "frame/Settings.h"
#include "frame/crt.h"
#include "platform/trace.h"
#include "wpdbase.h"

namespace language {

namespace {

constexpr int LANG_GERMAN = 1, LANG_FRENCH = 2;

// Whether the current language has word rules (German or French).
bool inflecting_language() {
    const int language = frame::status.Language;
    return language == LANG_GERMAN || language == LANG_FRENCH;
}

}  // namespace

char* MorphedWord = nullptr;

bool MorphSetResult(const char* text) {
    delete[] MorphedWord;
    MorphedWord = nullptr;
    if (!text || !text[0] || strnlen(text, MORPHED_WORD_SIZE) >= static_cast<size_t>(MORPHED_WORD_SIZE)) return false;
    MorphedWord = new char[MORPHED_WORD_SIZE]();
    memcpy(MorphedWord, text, strlen(text));
    return true;
}

int LangMorphNoun(char* word, int form) {
    if (!word || !inflecting_language()) return 0;
    plat::trace_stub("LangMorphNoun", "%d", form);
    return 0;
}

int LangMorphVerb(char* word, int tense, int person, int verb_class) {
    if (!word || !inflecting_language()) return 0;
    plat::trace_stub("LangMorphVerb", "%d %d %d", tense, person, verb_class);
    return 0;
}

int LangMorphAdjective(char* word, int code, int degree, int adj_class, int adj_code) {
    if (!word || !inflecting_language()) return 0;
    plat::trace_stub("LangMorphAdjective", "%d %d %d %d", code, degree, adj_class, adj_code);
    return 0;
}

int WpFindStemmedWord(char* word, uint32_t* info, int shortest) {
    // Each round finds the word's longest stem in the dictionary, then the stem with the rest of
    // the word; a miss starts again from the built text with a longer shortest stem. The stem
    // grows by one letter a round, so the rounds end.
    char given[MORPH_RESULT_MAX];
    snprintf(given, sizeof given, "%s", word);
    for (int round = 0; round < 32; ++round) {
        const int n = static_cast<int>(strlen(given));
        if (n > 30 || n < 3 || n <= shortest) return 0;
        char lower[MORPH_RESULT_MAX];
        for (int i = 0; i <= n; ++i) lower[i] = static_cast<char>(frame::tolower(static_cast<uint8_t>(given[i])));
        // The longest stem of the word that the dictionary holds with its mark.
        int stem = n;
        char probe[MORPH_RESULT_MAX];
        int found = 0;
        for (; stem >= shortest - 1 && stem >= 0; --stem) {
            if (stem > 0 && lower[stem - 1] == '~') continue;
            snprintf(probe, sizeof probe, "%.*s~", stem, lower);
            if ((found = WpFindWord(probe)) != 0) break;
        }
        if (!found) return 0;
        // The stem, its mark and the rest of the word (marks the word already holds there
        // are skipped).
        char built[MORPH_RESULT_MAX];
        int b = snprintf(built, sizeof built, "%.*s~", stem, lower);
        for (int i = stem; i < n && b < MORPH_RESULT_MAX - 1; ++i)
            if (lower[i] != '~') built[b++] = lower[i];
        built[b] = 0;
        const int ordinal = WpFindWord(built);
        if (ordinal) {
            uint32_t header = 0;
            char text[WP_MAX_WORD + 1];
            if (!WpGetWordText(ordinal, &header, text)) return 0;
            snprintf(word, MORPH_RESULT_MAX, "%s", text);
            if (info) *info = header;
            return ordinal;
        }
        if (strcmp(built, given) == 0) return 0;
        snprintf(given, sizeof given, "%s", built);
        shortest = stem + 1;
    }
    return 0;
}

int WpFindExactWord(const char* word) {
    char probe[MORPH_RESULT_MAX];
    snprintf(probe, sizeof probe, "%s", word);
    uint32_t info = 0;
    int ordinal = WpFindStemmedWord(probe, &info, 2);
    if (ordinal == 0) return 0;
    for (int guard = 0; guard < WP_MAX_WORDS; ++guard, ++ordinal) {
        char text[WP_MAX_WORD + 1];
        if (!WpGetWordTextOnly(ordinal, text)) return 0;
        const int c = strcmp(text, word);
        if (c == 0) return ordinal;
        if (c > 0) return 0;
    }
    return 0;
}

int WpLookupWord(char* word) {
    int ordinal = WpFindWord(word);
    if (ordinal == 0) ordinal = WpFindExactWord(word);
    if (ordinal == 0) return 0;
    char text[WP_MAX_WORD + 1];
    if (!WpGetWordTextOnly(ordinal, text)) return 0;
    snprintf(word, MORPH_RESULT_MAX, "%s", text);
    return ordinal;
}

}  // namespace language
