// Fuzz target over the speech server's replies (AcapelaNotify). An input is a run of replies,
// each a selector byte (its value modulo 8 picks one of the reply codes or, for 7, takes the
// next two bytes as a code of its own), a size byte and that many bytes of data (cut at the end
// of the input). Each reply's data is handed over in a buffer of exactly its size, so that
// a read past it is caught; after each one the voice list must stay within its bounds.
// Built with libFuzzer under clang (TOLVERN_FUZZ=ON); otherwise a main() replays the files
// named on the command line, which the corpus test uses.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "speech/synth.h"

namespace {

void Check(bool ok, const char* what) {
    if (ok) return;
    fprintf(stderr, "fuzz_acapela: %s\n", what);
    abort();
}

constexpr uint32_t kCodes[7] = {speech::ACA_REPLY_STATE,       speech::ACA_REPLY_COUNT,
                                speech::ACA_REPLY_MAIN_VOICE,  speech::ACA_REPLY_PROMPT_VOICE,
                                speech::ACA_REPLY_NAME,        speech::ACA_REPLY_NAME,
                                speech::ACA_REPLY_COUNT};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t at = 0;
    while (at + 2 <= size) {
        const uint8_t selector = data[at++];
        uint32_t code = kCodes[selector % 7];
        if (selector % 8 == 7) {
            if (at + 2 > size) break;
            code = 0xAC00u | data[at] | static_cast<uint32_t>(data[at + 1]) << 8;
            at += 2;
            if (at >= size) break;
        }
        size_t n = data[at++];
        if (n > size - at) n = size - at;
        std::vector<uint8_t> buf(data + at, data + at + n);
        at += n;
        const int taken = speech::AcapelaNotify(code, n ? buf.data() : nullptr, static_cast<uint32_t>(n));
        Check(taken == 0 || taken == 1, "result");
        const int count = speech::AcapelaVoiceCount();
        Check(count >= 0 && count <= static_cast<int>(speech::ACA_MAX_VOICES), "voice count");
        for (int i = 0; i < count; ++i)
            Check(speech::AcapelaVoiceName(i).size() < static_cast<size_t>(speech::ACA_VOICE_NAME_SLOT), "name");
        for (int v = 0; v < 2; ++v) {
            const int index = speech::AcapelaServerVoice(v);
            Check(index >= -1 && index < static_cast<int>(speech::ACA_MAX_VOICES), "server voice");
        }
    }
    return 0;
}

#ifndef TOLVERN_LIBFUZZER
#include "../replay_main.h"
#endif
