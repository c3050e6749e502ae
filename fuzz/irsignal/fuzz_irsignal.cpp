// Fuzz target over infrared signals. The first byte picks what the rest is: even, a stored
// code (any type, length and fields) decoded into the sample buffer, whose count must be a
// multiple of 8 of at most 57,600 words, and the samples encoded again into a code that fits a
// record; odd, a signal file's text, which is either refused with a message or read into
// durations that its mode2 form gives back unchanged, and sampled as a capture would record it.
// Built with libFuzzer under clang (TOLVERN_FUZZ=ON); otherwise a main() replays the files
// named on the command line, which the corpus test uses.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "comm/ir_signal.h"
#include "platform/ir_board.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    if (data[0] % 2 == 0) {
        int count = -1;
        const uint32_t* words = comm::IrDecodeSignal(data + 1, size - 1, &count);
        if (!words) {
            if (count != 0 || comm::IrSampleBuffer != nullptr) abort();
            return 0;
        }
        if (count < 0 || count > comm::IR_SAMPLE_WORDS || count % 8 != 0) abort();
        if (count > 0) {
            const std::vector<uint8_t> code = comm::IrEncodeSignal(words, count);
            if (code.size() > comm::IR_CODE_BUFFER) abort();
            if (!code.empty() && code[0] == comm::IR_TYPE_ZLIB && code.size() > comm::IR_CODE_MAX_BYTES) abort();
        }
        comm::IrReleaseSamples();
        return 0;
    }
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    plat::IrSignal s;
    std::string error;
    if (!plat::ir_signal_parse(text, &s, &error)) {
        if (error.empty()) abort();
        return 0;
    }
    if (s.durations.empty() || s.total_us() > plat::kIrMaxSignalUs) abort();
    plat::IrSignal again;
    if (!plat::ir_signal_parse(plat::ir_signal_mode2(s), &again, &error)) abort();
    if (again.durations != s.durations || again.carrier_hz != s.carrier_hz) abort();
    const std::vector<uint32_t> words = plat::ir_signal_capture_words(s);
    if (words.size() != plat::kIrCaptureWords) abort();
    return 0;
}

#ifndef TOLVERN_LIBFUZZER
#include "../replay_main.h"
#endif
