// Fuzz target over the texts a user types that the language engine reads word by word: the
// parameter texts of the grammar functions (LangNounCase, LangVerbParam, LangAdjParam), the
// abbreviation candidate before a caret (AbbrevCandidate) and PLURAL's ending rules
// (PluralEnding). The first byte of an input chooses the language (its value modulo 5); the
// rest, up to its first NUL, is the text, which lies in a heap block of exactly its size so
// that the sanitizer sees a read past it. Results must stay in their ranges and the candidate
// within its buffer (canary bytes after it must stay).
// Built with libFuzzer under clang (TOLVERN_FUZZ=ON); otherwise a main() replays the files
// named on the command line, which the corpus test uses.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "frame/Settings.h"
#include "frame/crt.h"
#include "language/abbrev.h"
#include "language/function.h"
#include "ui/texts.h"

namespace {

void Check(bool ok, const char* what) {
    if (ok) return;
    fprintf(stderr, "fuzz_grammar: %s\n", what);
    abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    if (!ready) {
        frame::bReportingOff = 1;
        ready = true;
    }
    if (size < 1 || size > 600) return 0;
    const int language = data[0] % 5;
    ui::SetScreenLanguage(ui::ScreenLanguage, language);
    frame::IntSettingSet(frame::status.Language, language);
    const size_t n = strnlen(reinterpret_cast<const char*>(data + 1), size - 1);
    std::unique_ptr<char[]> text(new char[n + 1]);
    memcpy(text.get(), data + 1, n);
    text[n] = 0;

    const int noun = language::LangNounCase(text.get());
    Check(noun >= 1 && noun <= 4, "LangNounCase out of range");
    for (int which = 0; which <= 3; ++which) {
        const int verb = language::LangVerbParam(which, text.get());
        Check(verb >= 1 && verb <= 8, "LangVerbParam out of range");
        const int adj = language::LangAdjParam(which, text.get());
        Check(adj >= 1 && adj <= 6, "LangAdjParam out of range");
    }

    char word[language::MAX_AE_ABBREV_LEN + 1 + 8];
    memset(word, 0x5A, sizeof word);
    int start = -1;
    const int len = language::AbbrevCandidate(text.get(), static_cast<int>(n), &start, word);
    Check(len >= 0 && len <= language::MAX_AE_ABBREV_LEN, "AbbrevCandidate length");
    if (len > 0) Check(start >= 0 && static_cast<size_t>(start + len) <= n && word[len] == 0, "AbbrevCandidate place");
    for (size_t i = language::MAX_AE_ABBREV_LEN + 1; i < sizeof word; ++i) Check(word[i] == 0x5A, "AbbrevCandidate wrote past its buffer");

    int remove = -1;
    const std::string added = language::PluralEnding(text.get(), static_cast<int>(n), language, &remove);
    Check(remove >= 0 && remove <= 3 && static_cast<size_t>(remove) <= n && added.size() <= 3, "PluralEnding out of range");
    return 0;
}

#ifndef TOLVERN_LIBFUZZER
#include "../replay_main.h"
#endif
