// Fuzz target over the French word rules. The first byte chooses what runs (its value modulo
// 5): 0 one of the rules' own substitution commands (the second byte picks it) on the rest of
// the input as text; 1 the input up to its first NUL as a command and the rest as text, both
// on a std::string and in a buffer whose room the second byte gives (canary bytes after it
// must stay); 2 a verb form (tense, person and class from the next three bytes, any values);
// 3 a noun plural (plural mode from the next byte); 4 an adjective form (form, class, code).
// Words go to the pure form builders and to the routines the dispatch calls, which look the
// word up in a small French dictionary; every result must fit the result buffer.
// Built with libFuzzer under clang (TOLVERN_FUZZ=ON); otherwise a main() replays the files
// named on the command line, which the corpus test uses.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frame/Settings.h"
#include "frame/crt.h"
#include "language/french.h"
#include "language/morph.h"
#include "language/regex_subst.h"
#include "language/wpdbase.h"

namespace {

constexpr char kCanary = 0x5A;
constexpr size_t kCanaries = 16;

const std::vector<std::string>& Commands() {
    static const std::vector<std::string> commands = [] {
        const language::FrTables& t = language::FrenchTables();
        std::vector<std::string> all = t.noun_rules;
        all.insert(all.end(), t.coded_adj_rules.begin(), t.coded_adj_rules.end());
        all.insert(all.end(), t.regular_adj_rules.begin(), t.regular_adj_rules.end());
        for (const language::FrRewrite& r : t.verb_rules) all.push_back(r.command);
        return all;
    }();
    return commands;
}

void StartDictionary() {
    static bool started = false;
    if (started) return;
    started = true;
    frame::bReportingOff = 1;
    frame::IntSettingSet(frame::status.Language, 2);
    language::WpInitLanguages();
    language::StartWordPrediction(1, 0);
    const struct {
        const char* word;
        int cls, code;
    } words[] = {{"parler", 4, 0}, {"prendre", 5, 0}, {"cheval", 1, 0}, {"beau", 7, 13}, {"bon", 6, 0}, {"vite", 0, 0}};
    for (const auto& w : words) language::WpAddWord(w.word, language::FrSetAdjCode(language::FrSetClass(0, w.cls), w.code));
}

void CheckResult() {
    if (language::MorphedWord && strnlen(language::MorphedWord, language::MORPHED_WORD_SIZE) >= language::MORPHED_WORD_SIZE)
        abort();
    language::MorphSetResult(nullptr);
}

void Substitute(const std::string& command, const std::string& text, size_t room) {
    std::string s = text;
    language::RegexSubstitute(s, command.c_str());
    if (s.size() >= static_cast<size_t>(language::REGEX_TEXT_MAX) && s != text) abort();
    std::vector<char> buffer(room + kCanaries, kCanary);
    if (room == 0) return;
    const size_t n = std::min(text.size(), room - 1);
    memcpy(buffer.data(), text.data(), n);
    buffer[n] = 0;
    language::RegexSubstitute(buffer.data(), static_cast<int>(room), command.c_str());
    for (size_t i = room; i < buffer.size(); ++i)
        if (buffer[i] != kCanary) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4 || size > 600) return 0;
    StartDictionary();
    const int what = data[0] % 5;
    const std::string rest(reinterpret_cast<const char*>(data + 4), size - 4);
    const std::string word(rest.c_str());   // up to the first NUL
    switch (what) {
        case 0: {
            const std::vector<std::string>& commands = Commands();
            Substitute(commands[data[1] % commands.size()], word, data[2] + 1u);
            break;
        }
        case 1: {
            const std::string all(reinterpret_cast<const char*>(data + 2), size - 2);
            const size_t nul = all.find('\0');
            const std::string command = all.substr(0, nul);
            const std::string text = nul == std::string::npos ? std::string() : std::string(all.c_str() + nul + 1);
            Substitute(command, text, data[1] + 1u);
            break;
        }
        case 2: {
            const int tense = data[1] % 10, person = data[2] % 9, cls = data[3] % 8;
            language::FrenchVerbForm(word, tense, person, cls);
            language::FrenchConjugate(word.c_str(), tense, person, cls % 2 ? 0 : cls);
            CheckResult();
            break;
        }
        case 3:
            language::FrenchPluralForm(word, data[1] % 6);
            language::FrenchNounPlural(word.c_str());
            CheckResult();
            break;
        default: {
            const int form = data[1] % 7, cls = data[2] % 9, code = data[3] % 18;
            language::FrenchAdjectiveForm(word, form, cls, code);
            language::FrenchAdjective(word.c_str(), form, cls, code);
            CheckResult();
            break;
        }
    }
    return 0;
}

#ifndef TOLVERN_LIBFUZZER
#include "../replay_main.h"
#endif
