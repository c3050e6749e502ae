// Fuzz target over the text normaliser and its rule engine with the built-in rules: random
// text in random punctuation, skip and instance modes, with index marks parked between the
// characters. Every write must stay inside the line, work and output texts, and the
// normaliser must hand on every mark it was given. Built with libFuzzer under clang
// (TOLVERN_FUZZ=ON); otherwise a main() replays the files named on the command line.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "tts/cmd.h"
#include "tts/kernel.h"
#include "tts/norm_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3 || size > 1 << 14) return 0;
    auto kernel = std::make_unique<tts::TtsKernel>();
    auto handle = std::make_unique<tts::TtsHandle>();
    auto cmd = std::make_unique<tts::CmdState>();
    handle->kernel = kernel.get();
    handle->cmd_state = cmd.get();
    // First bytes: punctuation mode, skip mode, the instance's mode bits.
    cmd->punct_mode = data[0] & 3;
    cmd->skip_mode = (data[1] & 7) % 6;
    static const uint32_t kModes[] = {0x100, 0x1100, 0x500, 0x1500, 0x104, 0x108};
    kernel->mode_word = kModes[data[2] % 6];
    uint32_t marks_in = 0, marks_out = 0;
    tts::NormSetSink(handle.get(), [&](const uint16_t* w, uint32_t n, bool) {
        for (uint32_t i = 0; i < n; ++i)
            if (w[i] == (tts::CTL_INDEX | tts::kCtlTwoArgs)) ++marks_out;
    });
    // 0xFF parks an index mark; everything else is text.
    for (size_t i = 3; i < size; ++i) {
        if (data[i] == 0xFF) {
            const uint16_t e[3] = {tts::CTL_INDEX | tts::kCtlTwoArgs, static_cast<uint16_t>(i), 0};
            tts::NormaliserParkElement(handle.get(), e, 3);
            ++marks_in;
        } else {
            tts::TextNormaliserPutChar(handle.get(), data[i], 0);
        }
    }
    tts::TextNormaliserPutChar(handle.get(), tts::kForceChar, 0);
    // In pass mode marks go straight to the pipe without the normaliser (the CMD task does).
    if (cmd->punct_mode != 3 && cmd->skip_mode != 4 && marks_in != marks_out) std::abort();
    return 0;
}

#ifndef TOLVERN_LIBFUZZER
#include "../replay_main.h"
#endif
