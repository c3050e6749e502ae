// sed-style substitution and matching over POSIX regcomp/regexec.
#include "regex_subst.h"

#include <regex.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace language {

namespace {

// The index of the "]" that closes the bracket expression opening at `open`, the pattern's
// size when none does. "[]...]" and "[^]...]" hold a literal "]" first.
size_t BracketEnd(const std::string& pattern, size_t open) {
    size_t i = open + 1;
    if (i < pattern.size() && pattern[i] == '^') ++i;
    if (i < pattern.size() && pattern[i] == ']') ++i;
    while (i < pattern.size() && pattern[i] != ']') ++i;
    return i;
}

// Turns the pattern into what regcomp's extended syntax reads as egrep does: an unescaped "{"
// outside a bracket expression is a plain character (egrep has no interval braces), a newline
// alternates like "|".
std::string EgrepPattern(const std::string& pattern) {
    std::string out;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '\\' && i + 1 < pattern.size()) {
            out += c;
            out += pattern[++i];
        } else if (c == '[') {
            const size_t end = std::min(BracketEnd(pattern, i), pattern.size() - 1);
            out.append(pattern, i, end - i + 1);
            i = end;
        } else if (c == '{') {
            out += "\\{";
        } else if (c == '\n') {
            out += '|';
        } else {
            out += c;
        }
    }
    return out;
}

// regcomp's time and memory grow exponentially with repeats nested in repeats: it copies an
// atom for every "+" after it ("a+" is "aa*"), and its closure over empty matches multiplies at
// each level ("(((($)+)+)+)+)+" takes seconds, twenty nested "(a)+" gigabytes). A pattern whose
// repeats ("+", "*", "?") nest deeper than kRepeatDepthMax is refused before it is compiled; the
// word rules' patterns nest one deep at most.
constexpr int kRepeatDepthMax = 3;

bool RepeatsTooDeep(const std::string& pattern) {
    std::vector<int> open{0};   // the deepest repeat in each open group so far, the whole pattern first
    int last = -1;              // the depth of the item just read, which a repeat deepens; -1 none
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '(') {
            open.push_back(0);
            last = -1;
            continue;
        }
        if (c == ')' && open.size() > 1) {
            last = open.back();
            open.pop_back();
        } else if (c == '+' || c == '*' || c == '?') {
            if (last < 0) continue;
            ++last;
        } else {
            if (c == '\\') ++i;
            else if (c == '[') i = BracketEnd(pattern, i);
            last = 0;
        }
        open.back() = std::max(open.back(), last);
        if (last > kRepeatDepthMax) return true;
    }
    return false;
}

// The end of a command field: the next "/" not preceded by a backslash, npos when none.
size_t FieldEnd(const std::string& command, size_t from) {
    for (size_t i = from; i < command.size(); ++i) {
        if (command[i] == '\\' && i + 1 < command.size()) {
            ++i;
            continue;
        }
        if (command[i] == '/') return i;
    }
    return std::string::npos;
}

// The replacement text for one match: "\N" the group's text, "\" and another character that
// character.
std::string Expand(const std::string& replacement, const std::string& text, const regmatch_t* sub, size_t groups) {
    std::string out;
    for (size_t i = 0; i < replacement.size(); ++i) {
        const char c = replacement[i];
        if (c != '\\' || i + 1 >= replacement.size()) {
            out += c;
            continue;
        }
        const char next = replacement[++i];
        const size_t n = static_cast<size_t>(next - '0');
        if (next >= '1' && next <= '9' && n <= groups) {
            if (sub[n].rm_so >= 0) out.append(text, static_cast<size_t>(sub[n].rm_so), static_cast<size_t>(sub[n].rm_eo - sub[n].rm_so));
        } else {
            out += next;
        }
    }
    return out;
}

}  // namespace

int RegexSubstitute(std::string& text, const char* command) {
    if (!command || command[0] != '/') return -1;
    const std::string cmd = command;
    const size_t p_end = FieldEnd(cmd, 1);
    if (p_end == std::string::npos) return -1;
    const size_t r_end = FieldEnd(cmd, p_end + 1);
    if (r_end == std::string::npos) return -1;
    const std::string pattern = cmd.substr(1, p_end - 1), replacement = cmd.substr(p_end + 1, r_end - p_end - 1);
    const bool global = cmd.find('g', r_end + 1) != std::string::npos;
    if (pattern.size() >= static_cast<size_t>(REGEX_TEXT_MAX) || replacement.size() >= static_cast<size_t>(REGEX_TEXT_MAX))
        return -1;
    if (text.empty()) return 0;
    if (RepeatsTooDeep(pattern)) return -1;
    regex_t re;
    if (regcomp(&re, EgrepPattern(pattern).c_str(), REG_EXTENDED | REG_ICASE) != 0) return -1;
    const size_t groups = re.re_nsub;
    std::string sub_text;
    regmatch_t* sub = new regmatch_t[groups + 1];
    int done = 0;
    // Each round starts from the beginning of the changed text; the rounds are bounded, so a
    // replacement that recreates its pattern ends too.
    for (int round = 0; round < REGEX_TEXT_MAX; ++round) {
        if (text.size() >= static_cast<size_t>(REGEX_TEXT_MAX) || memchr(text.data(), 0, text.size())) break;
        if (regexec(&re, text.c_str(), groups + 1, sub, 0) != 0) break;
        const size_t so = static_cast<size_t>(sub[0].rm_so), eo = static_cast<size_t>(sub[0].rm_eo);
        std::string changed = text.substr(0, so) + Expand(replacement, text, sub, groups) + text.substr(eo);
        if (changed.size() >= static_cast<size_t>(REGEX_TEXT_MAX)) break;
        const bool same = changed == text;
        text.swap(changed);
        ++done;
        if (!global || same) break;
    }
    delete[] sub;
    regfree(&re);
    return done;
}

int RegexSubstitute(char* text, int size, const char* command) {
    if (!text || size <= 0) return -1;
    std::string s(text, strnlen(text, static_cast<size_t>(size)));
    const int n = RegexSubstitute(s, command);
    if (n > 0 && s.size() < static_cast<size_t>(size)) memcpy(text, s.c_str(), s.size() + 1);
    else if (n > 0) return 0;
    return n;
}

int RegexMatch(const char* text, const char* pattern, int flags) {
    if (!text || !pattern) return 0;
    if (RepeatsTooDeep(pattern)) return 0;
    regex_t re;
    if (regcomp(&re, EgrepPattern(pattern).c_str(), REG_EXTENDED | REG_NOSUB | ((flags & 2) ? REG_ICASE : 0)) != 0) return 0;
    const int hit = regexec(&re, text, 0, nullptr, 0) == 0;
    regfree(&re);
    return hit;
}

}  // namespace language
