// The language dispatch of the word rules: noun, verb and adjective inflection give no result
// outside German and French, and there are placeholders that leave a "stub" line in the trace.
#include "langdisp.h"

#include "frame/Settings.h"
#include "platform/trace.h"

namespace language {

namespace {

constexpr int LANG_GERMAN = 1, LANG_FRENCH = 2;

// Whether the current language has word rules (German or French).
bool inflecting_language() {
    const int language = frame::status.Language;
    return language == LANG_GERMAN || language == LANG_FRENCH;
}

}  // namespace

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

}  // namespace language
