// Fuzz target over the speech engine's letter-to-sound word path: words of any bytes go
// through the letter rules and the stages after them directly, and the whole input is spoken
// (without in-text commands) so that the number, date, time, fraction, money and spelling
// readers and the capitals decision meet it too. The sanitizers catch reads past a table.
// Built with libFuzzer under clang (TOLVERN_FUZZ=ON); otherwise a main() replays the files
// named on the command line, which the corpus test uses.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../tts_harness.h"
#include "tts/lts_letters.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    // The rules alone, a word at a time (words split at blanks, at most 200 bytes each).
    static auto work = std::make_unique<tts::LtsRuleWork>();
    std::vector<uint16_t> word;
    std::vector<uint8_t> codes;
    for (size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == ' ' || word.size() == 200) {
            codes.clear();
            tts::LtsConvertWord(*work, word.data(), static_cast<int>(word.size()), &codes);
            word.clear();
            continue;
        }
        word.push_back(data[i]);
    }
    // The whole LTS task: commands left out, so the text reaches the word path.
    std::string text;
    for (size_t i = 0; i < size; ++i)
        if (data[i] && data[i] != '[' && data[i] != ']') text += static_cast<char>(data[i]);
    tts::TtsHandle* h = fuzz_tts::Engine();
    fuzz_tts::RunOrReset(h, [&] {
        tts::TextToSpeechSpeakA(h, text.c_str(), tts::TTS_FORCE);
        tts::TextToSpeechSync(h);
    });
    fuzz_tts::RunOrReset(h, [&] { tts::TextToSpeechReset(h, 1); });
    return 0;
}

#ifndef TOLVERN_LIBFUZZER
#include "../replay_main.h"
#endif
