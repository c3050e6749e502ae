// The English word forms of one form rule: a rule string is a list of groups separated by ',',
// a group up to 6 suffix numbers (1 to 128) joined by '+'; each group gives one form. A suffix
// that begins with '@' is marked: a group whose first suffix is marked changes the stem first
// by the word's stem-change mode (1 doubles the last letter, 2 drops it, 3 drops it and
// appends the replacement ending, 4 drops two letters and appends it). A suffix's letters are
// appended; before a marked suffix '*' and '&' delete the last letter written and '+' doubles
// it, otherwise '&' ends the suffix and other characters are skipped. Header only: the device
// and the dictionary generator (tools/gen_wpdict) compute forms with the same code.
#pragma once
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

namespace language {

constexpr int WP_EN_SUFFIXES = 128;

inline std::vector<std::string> WpApplyEnglishRule(const std::string& base, const std::string& replacement, int mode,
                                                   const char* rule, const char* const* suffixes) {
    std::vector<std::string> forms;
    const char* r = rule;
    while (*r) {
        int nums[6], n = 0;
        while (*r && *r != ',') {
            char* end = nullptr;
            const long v = strtol(r, &end, 10);
            if (end == r) {
                ++r;
                continue;
            }
            r = end;
            if (v >= 1 && v <= WP_EN_SUFFIXES && n < 6) nums[n++] = static_cast<int>(v);
            if (*r == '+') ++r;
        }
        if (*r == ',') ++r;
        if (n == 0) continue;
        std::string form = base;
        if (suffixes[nums[0] - 1][0] == '@') {
            const size_t len = form.size();
            if (mode == 1 && len) form += form.back();
            if ((mode == 2 || mode == 3) && len) form.pop_back();
            if (mode == 4) form.resize(len >= 2 ? len - 2 : 0);
            if (mode == 3 || mode == 4) form += replacement;
        }
        for (int i = 0; i < n; ++i) {
            const char* s = suffixes[nums[i] - 1];
            if (*s == '@') ++s;
            const bool next_marked = i + 1 < n && suffixes[nums[i + 1] - 1][0] == '@';
            for (; *s; ++s) {
                const char c = *s;
                if (isalpha(static_cast<unsigned char>(c)) || c == '\'') {
                    form += c;
                } else if (next_marked) {
                    if ((c == '*' || c == '&') && !form.empty()) form.pop_back();
                    else if (c == '+' && !form.empty()) form += form.back();
                } else if (c == '&') {
                    break;
                }
            }
        }
        forms.push_back(form);
    }
    return forms;
}

}  // namespace language
