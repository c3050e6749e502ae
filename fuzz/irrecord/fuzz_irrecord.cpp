// Fuzz target over learned infrared function records as the sender reads them: the first byte
// is the device number, the rest the record's message. The split must keep the name, command
// and code inside the message, and the code, whatever its type, lengths and fields, must decode
// into at most 57,600 words (a multiple of 8) and leave the sample buffer released.
// Built with libFuzzer under clang (TOLVERN_FUZZ=ON); otherwise a main() replays the files
// named on the command line, which the corpus test uses.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "comm/ir.h"
#include "comm/ir_signal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    comm::IrFunctionParts parts;
    comm::IrSplitFunction(data[0], std::string(reinterpret_cast<const char*>(data + 1), size - 1), &parts);
    const auto* begin = reinterpret_cast<const uint8_t*>(parts.message.data());
    if (parts.name.size() > parts.message.size() || parts.command.size() > parts.message.size()) abort();
    if (parts.code) {
        if (parts.code < begin || parts.code + parts.code_size != begin + parts.message.size()) abort();
        if ((parts.code - begin) % 4 != 0) abort();
        int count = -1;
        const uint32_t* words = comm::IrDecodeSignal(parts.code, parts.code_size, &count);
        if (words && (count < 0 || count > comm::IR_SAMPLE_WORDS || count % 8 != 0)) abort();
        if (!words && count != 0) abort();
        comm::IrReleaseSamples();
        if (comm::IrSampleBuffer != nullptr) abort();
    }
    return 0;
}

#ifndef TOLVERN_LIBFUZZER
#include "../replay_main.h"
#endif
