// Fuzz target over the word-prediction dictionary loader (the checks a WP_DICT and WP_REC image
// must pass before it is used) and the operations on a dictionary it accepted. An input is:
// a language byte (modulo 5), the dictionary image's length (two bytes, little-endian, cut at
// the input's end) and the image, the recency image's length (two bytes) and the image, then
// operations, each an operation byte, a length byte and that many bytes of word (cut at the end
// of the input). The images are handed over in buffers of exactly their size, so a read past
// them is caught. Every operation must leave a dictionary and recency lists that pass the same
// checks, and a list of at most 11 candidates.
// Built with libFuzzer under clang (TOLVERN_FUZZ=ON); otherwise a main() replays the files
// named on the command line, which the corpus test uses.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frame/Settings.h"
#include "frame/crt.h"
#include "language/wordpred.h"
#include "language/wpdbase.h"

namespace {

void Check(bool ok, const char* what, const std::string& detail = "") {
    if (ok) return;
    fprintf(stderr, "fuzz_wpdict: %s %s\n", what, detail.c_str());
    abort();
}

size_t Take16(const uint8_t* data, size_t size, size_t* at) {
    if (*at + 2 > size) {
        *at = size;
        return 0;
    }
    const size_t v = data[*at] | static_cast<size_t>(data[*at + 1]) << 8;
    *at += 2;
    return v;
}

void CheckBlocks(int language, const char* after) {
    using namespace language;
    Check(wpDict.wp_mem_used > 0 && wpDict.wp_mem_used <= WP_MAX_MEM, "used size", after);
    const std::string dict = WpCheckDictionary(language, wpDict.wp_user_entries, static_cast<size_t>(wpDict.wp_mem_used));
    Check(dict.empty(), "dictionary refused after", std::string(after) + ": " + dict);
    const std::string rec = WpCheckRecency(language, wpDict.wp_user_entries, static_cast<size_t>(wpDict.wp_mem_used),
                                           reinterpret_cast<const uint8_t*>(wpDict.recency_base), TOTAL_RECENCY_LIST_SIZE);
    Check(rec.empty(), "recency lists refused after", std::string(after) + ": " + rec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace language;
    static bool started = false;
    frame::bReportingOff = 1;
    if (size < 1) return 0;
    const int lang = data[0] % 5;
    frame::IntSettingSet(frame::status.Language, lang);
    frame::IntSettingSet(frame::status.FirstWords, 5);
    frame::IntSettingSet(frame::status.WpEngine, 0);
    if (!started) {
        WpInitLanguages();
        started = true;
    }
    StartWordPrediction(1, 0);
    size_t at = 1;
    size_t n = Take16(data, size, &at);
    if (n > size - at) n = size - at;
    const std::vector<uint8_t> dict(data + at, data + at + n);
    at += n;
    size_t m = Take16(data, size, &at);
    if (m > size - at) m = size - at;
    const std::vector<uint8_t> rec(data + at, data + at + m);
    at += m;

    if (!WpCheckDictionary(lang, dict.data(), dict.size()).empty()) return 0;
    if (!WpCheckRecency(lang, dict.data(), dict.size(), rec.data(), rec.size()).empty()) return 0;
    WpInstall(dict.data(), dict.size(), rec.data(), rec.size());
    CheckBlocks(lang, "install");

    static const char* const kOps[] = {"add", "delete", "use", "promote", "find", "predict", "fill"};
    while (at + 2 <= size) {
        const int op = data[at++] % 7;
        size_t len = data[at++];
        if (len > size - at) len = size - at;
        std::string word(reinterpret_cast<const char*>(data + at), len);
        at += len;
        word = word.substr(0, strnlen(word.c_str(), word.size()));
        switch (op) {
        case 0: WpAddWord(word.c_str(), 0); break;
        case 1: WpDeleteWord(word.c_str()); break;
        case 2: {
            const int ordinal = WpFindWord(word.c_str());
            if (ordinal > 0) WpUseWord(ordinal);
            break;
        }
        case 3: WpPromoteWord(word.c_str()); break;
        case 4: {
            const int ordinal = WpFindWord(word.c_str());
            char text[WP_MAX_WORD + 1];
            if (ordinal > 0) Check(WpGetWordTextOnly(ordinal, text) == 1, "a found word has no text", word);
            WpFirstMatch(word.c_str());
            break;
        }
        case 5:
        case 6:
            if (word.size() > WP_FRAGMENT_MAX) word.resize(WP_FRAGMENT_MAX);
            wpState.WpFormCount = 0;
            WpPredictOwn(word.c_str());
            Check(wpState.WpRecentCount + wpState.WpByUseCount <= MAX_WP_WORDS, "too many candidates", word);
            if (op == 6) Check(WpFillList(word.c_str()) <= TOTAL_WP_WORDS, "too many entries", word);
            break;
        }
        CheckBlocks(lang, kOps[op]);
    }
    return 0;
}

#ifndef TOLVERN_LIBFUZZER
#include "../replay_main.h"
#endif
