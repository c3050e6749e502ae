// Fuzz target over the infrared port's frame receiver. The input is what the line carries, one
// byte at a time; every byte whose index is a multiple of 61 comes after a gap (the frame's
// time ran out), and the first byte also names the own station. Whatever the bytes, the receiver
// keeps to its buffer, an accepted frame verifies by its check bytes, a data frame holds 1 to
// 32 bytes and a control frame is 7 bytes long; an accepted frame is handled before the next.
// Built with libFuzzer under clang (TOLVERN_FUZZ=ON); otherwise a main() replays the files
// named on the command line, which the corpus test uses.
#include <cstdint>
#include <cstdlib>

#include "comm/ir_port.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    comm::IrFrameReceiver rx(data && size ? static_cast<uint8_t>(0x80 | (data[0] & 0x0F)) : 0x80);
    int last_seq = -1;
    for (size_t i = 0; i < size; ++i) {
        const bool accepted = rx.Feed(data[i], i % 61 == 0);
        if (rx.pos < 0 || rx.pos > 64) abort();
        if (!accepted) continue;
        if (!rx.complete || rx.status != comm::kIrRxOk || rx.seq == last_seq) abort();
        const size_t n = static_cast<size_t>(rx.pos);
        if (rx.type == comm::kIrTypeData) {
            if (rx.length < 1 || rx.length > comm::kIrMaxData || n != static_cast<size_t>(rx.length) + comm::kIrDataOverhead)
                abort();
        } else if (n != static_cast<size_t>(comm::kIrControlLength)) {
            abort();
        }
        if (!comm::IrSumsZero(rx.bytes, n) || (rx.first & 0xF0) != (rx.own & 0xF0)) abort();
        last_seq = rx.seq;
        rx.ClearFrame();
    }
    return 0;
}

#ifndef TOLVERN_LIBFUZZER
#include "../replay_main.h"
#endif
