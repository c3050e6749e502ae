// Fuzz target over the WordQ server's answer file (WqReadAnswer). The input is the file's
// bytes, handed over in a buffer of exactly its size so that a read past it is caught. An
// accepted answer must hold at most 11 words, each non-empty, terminated inside its entry and
// of printable Latin-1 characters; a refused one must give no word and say why.
// Built with libFuzzer under clang (TOLVERN_FUZZ=ON); otherwise a main() replays the files
// named on the command line, which the corpus test uses.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "language/wordq.h"

namespace {

void Check(bool ok, const char* what) {
    if (ok) return;
    fprintf(stderr, "fuzz_wordq: %s\n", what);
    abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> buf(data, data + size);
    language::WqAnswer answer;
    const std::string why = language::WqReadAnswer(buf.empty() ? nullptr : buf.data(), buf.size(), &answer);
    if (!why.empty()) {
        Check(answer.count == 0, "a refused answer kept words");
        return 0;
    }
    Check(answer.version == language::WQ_VERSION, "version");
    Check(answer.count >= 0 && answer.count <= language::MAX_WP_WORDS, "count");
    for (int i = 0; i < answer.count; ++i) {
        const size_t n = strnlen(answer.words[i], sizeof answer.words[i]);
        Check(n > 0 && n < sizeof answer.words[i], "word length");
        for (size_t k = 0; k < n; ++k) {
            const auto c = static_cast<uint8_t>(answer.words[i][k]);
            Check(c >= 0x20 && !(c >= 0x7F && c < 0xA0), "word character");
        }
    }
    return 0;
}

#ifndef TOLVERN_LIBFUZZER
#include "../replay_main.h"
#endif
