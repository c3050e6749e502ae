// German adjectives (MORPH-ADJECTIVE): base form, comparative and superlative with the six
// endings, over the irregular adjective list, and the adjustments of the "+"-marked forms.
#include <cstdio>
#include <cstring>
#include <string>

#include "frame/crt.h"
#include "german.h"
#include "langdisp.h"
#include "morph.h"
#include "wpdbase.h"

namespace language {

namespace {

bool IsAdjectiveClass(int cls) { return cls == 6 || cls == 7 || cls == 8 || cls == 12 || cls == 13; }

}  // namespace

std::string GerAdjustAdjective(std::string s) {
    // 1. An adjective ending in "a" takes "n" before an ending (rosa: rosane).
    if (s.size() >= 2) {
        const size_t at = s.find("a+");
        if (at != std::string::npos) s.replace(at, 2, "an");
    }
    // 2. "e" before the superlative's "st" after a hissing or dental sound; not after the
    //    unstressed "-isch" and the participles' "-end" (am komischsten, am dringendsten).
    if (s.size() >= 5) {
        const size_t at = s.find("+st");
        if (at != std::string::npos && at > 0) {
            // The adjective alone: "am " before it is not part of its length.
            const size_t blank = s.rfind(' ', at);
            const std::string before = s.substr(blank == std::string::npos ? 0 : blank + 1, at - (blank == std::string::npos ? 0 : blank + 1));
            const bool longer = before.size() >= 3;
            const bool unstressed = (GerEndsWith(before, "isch") && before.size() >= 7) ||
                                    (GerEndsWith(before, "end") && before.size() >= 6);
            if (!unstressed &&
                ((GerEndsWith(before, "sk") && longer) || (GerEndsWith(before, "sch") && before.size() >= 4) ||
                 (GerEndsWith(before, "haft") && before.size() >= 5) ||
                 (!before.empty() && before.back() != '\0' && strchr("sztd\xDFx", before.back()))))
                s.insert(at, "e");
        }
    }
    // 3. dunkel+e: dunkle.
    if (s.size() >= 6) {
        const size_t at = s.find('e');
        if (at != std::string::npos && at >= 2 && s[at - 1] != '+' && s[at - 1] != 'i' &&
            s.compare(at + 1, 2, "l+") == 0 && at + 3 < s.size() && s[at + 3] != 's')
            s.erase(at, 1);
    }
    // 4. teuer+er: teurer, sauer+e: saure.
    if (s.size() >= 6) {
        const size_t at = s.find("uer+");
        if (at != std::string::npos && at >= 2 && (s[at - 1] == 'a' || s[at - 1] == 'e') &&
            (at + 4 >= s.size() || s[at + 4] != 's'))
            s.erase(at + 1, 1);
    }
    // 5. leise+e: leise.
    if (s.size() >= 4) {
        const size_t at = s.find("e+e");
        if (at != std::string::npos) s.erase(at, 1);
    }
    if (s.size() < 2) return "";
    std::string out;
    for (char c : s)
        if (c != '+') out += c;
    return out;
}

std::string GerAdjectiveForm(const std::string& word, int ending, int degree, int adj_class) {
    if (word.empty() || ending < 1 || ending > 6) return "";
    std::string w;
    for (char c : word) w += static_cast<char>(frame::tolower(static_cast<uint8_t>(c)));
    int cls = adj_class;
    if (cls == 0) {
        if (w.size() >= static_cast<size_t>(MORPH_RESULT_MAX)) return "";
        char probe[MORPH_RESULT_MAX];
        snprintf(probe, sizeof probe, "%s", w.c_str());
        int ordinal = WpFindWord(probe);
        if (ordinal == 0) ordinal = WpFindExactWord(probe);
        uint32_t info = 0;
        char text[WP_MAX_WORD + 1];
        if (ordinal <= 0 || !WpGetWordText(ordinal, &info, text)) return "";
        cls = GerClass(info);
        if (!IsAdjectiveClass(cls)) return "";
    }
    const size_t tilde = w.find('~');
    if (tilde != std::string::npos) w.resize(tilde);
    const GerEntry* entry = GerFindIrregularAdj(w);
    const char* endings[7] = {"", "", "+er", "+e", "+es", "+em", "+en"};
    std::string base, cmp, sup;
    bool comparison = true;
    if (!entry && (w == "niemand" || w == "jemand") && ending >= 2 && ending <= 4) return w;
    if (entry && (*entry)[1].empty()) {
        comparison = false;
        base = !(*entry)[3].empty() ? (*entry)[3] : (*entry)[0];
    } else if (entry) {
        base = !(*entry)[3].empty() ? (*entry)[3] : (*entry)[0];
        cmp = (*entry)[1];
        if (GerEndsWith(cmp, "er")) cmp.insert(cmp.size() - 2, "+");
        sup = (*entry)[2];
    } else if (w.size() > 4 && GerEndsWith(w, "tens")) {
        comparison = false;
        base = w.substr(0, w.size() - 3);
    } else {
        base = w;
        cmp = w + "+er";
        sup = w + "+st";
    }
    if (cls == 7 || cls == 13) comparison = false;
    std::string form;
    if (!comparison) {
        if (degree == 1) form = base + endings[ending];
    } else if (degree == 2) {
        form = cmp + endings[ending];
    } else if (degree == 3) {
        form = ending == 1 ? "am " + sup + "+en" : sup + endings[ending];
    } else {
        form = base + endings[ending];
    }
    if (form.empty()) return "";
    // Without an ending the base form is the adjective itself, not the stem of its inflected
    // forms (hoch, not hoh).
    if (entry && ending == 1 && degree == 1) form = (*entry)[0];
    return GerAdjustAdjective(form);
}

void GermanAdjective(const char* word, int ending, int degree, int adj_class) {
    const std::string form = GerAdjectiveForm(word, ending, degree, adj_class);
    if (!form.empty()) MorphSetResult(form.c_str());
}

}  // namespace language
