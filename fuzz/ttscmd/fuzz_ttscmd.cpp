// Fuzz target over the speech engine's CMD text path: spoken text is untrusted, with its
// in-text commands, control sequences, bracket phonemes, voice definitions and play names.
// Each input is spoken as 8-bit text (without NUL bytes, at most 4 KB) by an instance without
// audio and synced; an input that keeps the engine busy must end with a reset. The sanitizers
// catch reads past a buffer. Built with libFuzzer under clang (TOLVERN_FUZZ=ON); otherwise a
// main() replays the files named on the command line, which the corpus test uses.
#include <cstdint>
#include <string>

#include "../tts_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    tts::TtsHandle* h = fuzz_tts::Engine();
    std::string text;
    for (size_t i = 0; i < size; ++i)
        if (data[i]) text += static_cast<char>(data[i]);
    fuzz_tts::RunOrReset(h, [&] {
        tts::TextToSpeechSpeakA(h, text.c_str(), tts::TTS_FORCE);
        tts::TextToSpeechSync(h);
    });
    // The next input starts from the same state.
    fuzz_tts::RunOrReset(h, [&] {
        tts::TextToSpeechSpeakA(h, "[:error speak][:phoneme arpabet speak on][:say clause][:debug 0][:log dbglog off]",
                                tts::TTS_FORCE);
        tts::TextToSpeechSync(h);
        tts::TextToSpeechReset(h, 1);
    });
    return 0;
}

#ifndef TOLVERN_LIBFUZZER
#include "../replay_main.h"
#endif
