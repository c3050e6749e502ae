// The letter-to-sound readers and rules as the LTS task calls them: a word part that no
// dictionary claimed goes through the letter rules (lts_letters.cpp, lts_phones.cpp).
#include <cstdio>
#include <string>
#include <vector>

#include "lts.h"

namespace tts {

std::string LtsCodesText(const std::vector<uint8_t>& codes) {
    std::string out;
    char mark = 0;
    for (uint8_t c : codes) {
        if (c == SYM_PRIMARY || c == SYM_SECONDARY) {
            mark = c == SYM_PRIMARY ? '\'' : '`';
            continue;
        }
        std::string name = SymbolName2(c);
        while (!name.empty() && name.back() == ' ') name.pop_back();
        if (name.empty()) continue;
        if (!out.empty()) out += ' ';
        if (mark) out += mark;
        out += name;
        mark = 0;
    }
    return out;
}




void LtsRulesPart(TtsHandle* h, const LtsChar* w, int first, int end) {
    LtsState* st = LtsStateOf(h);
    uint16_t chars[kLtsWordMax + 1];
    int n = 0;
    for (int i = first; i < end && n < kLtsWordMax; ++i) chars[n++] = w[i].ch;
    if (FILE* out = h->kernel->rules_words_out) {
        std::string word;
        for (int i = 0; i < n; ++i) word += chars[i] < 256 ? static_cast<char>(chars[i]) : '?';
        std::fprintf(out, "rules: %s\n", word.c_str());
        std::fflush(out);
    }
    std::vector<uint8_t> codes;
    LtsConvertWord(st->rules, chars, n, &codes);
    for (uint8_t c : codes) LtsWriteCode(h, c);
}


}  // namespace tts
