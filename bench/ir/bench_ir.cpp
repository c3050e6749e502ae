// Infrared signal benchmark (run by hand; not a test): a full capture of 57,600 words, as the
// receiver records an NEC frame, encoded as carrier bursts (38 kHz) and as runs (no carrier),
// each code decoded back into the sample buffer; and a signal of short random runs that only
// compressed samples hold.
//   bench_ir [ROUNDS]     (default 200; targets: encoding and decoding under 2 ms each)
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "comm/ir_signal.h"
#include "platform/ir_board.h"
#include "stats.h"

namespace {

plat::IrSignal Nec(uint32_t carrier) {
    plat::IrSignal s;
    s.carrier_hz = carrier;
    s.durations = {9000, 4500};
    for (int byte : {0x04, 0xFB, 0x08, 0xF7})
        for (int i = 0; i < 8; ++i) s.durations.insert(s.durations.end(), {560, (byte >> i) & 1 ? 1690u : 560u});
    s.durations.push_back(560);
    return s;
}

plat::IrSignal Noise() {
    plat::IrSignal s;
    s.carrier_hz = 0;
    uint32_t x = 12345;
    for (int i = 0; i < 2400; ++i) {
        x = x * 1103515245u + 12345u;
        s.durations.push_back(i == 11 ? 5000 : 120 + (x >> 16) % 200);
    }
    return s;
}

void Run(const char* name, const plat::IrSignal& s, int rounds) {
    const std::vector<uint32_t> words = plat::ir_signal_capture_words(s);
    bench::Stats enc, dec;
    std::vector<uint8_t> code;
    for (int r = 0; r < rounds; ++r) {
        auto t0 = bench::Clock::now();
        code = comm::IrEncodeSignal(words.data(), static_cast<int>(words.size()));
        enc.add(bench::ms_since(t0));
        int count = 0;
        t0 = bench::Clock::now();
        comm::IrDecodeSignal(code.data(), code.size(), &count);
        dec.add(bench::ms_since(t0));
        if (code.empty() || count == 0) {
            fprintf(stderr, "bench_ir: %s did not encode and decode\n", name);
            exit(1);
        }
    }
    const unsigned type = code[0];
    printf("%s: type %u, %zu bytes\n", name, type, code.size());
    enc.print((std::string(name) + " encode").c_str());
    dec.print((std::string(name) + " decode").c_str());
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? atoi(argv[1]) : 200;
    Run("NEC 38 kHz", Nec(38000), rounds);
    Run("NEC unmodulated", Nec(0), rounds);
    Run("short random runs", Noise(), rounds > 20 ? 20 : rounds);
    return 0;
}
