// Infrared signal benchmark (run by hand; not a test): a full capture of 57,600 words, as the
// receiver records an NEC frame, encoded as carrier bursts (38 kHz) and as runs (no carrier),
// each code decoded back into the sample buffer; and a signal of short random runs that only
// compressed samples hold.
// The compressed code (type 3) is compared with qpdf's zlib-flate -compress=9 (Debian package
// qpdf) on the same bytes, in CPU time; the time of a run on an empty file is taken off its runs.
//   bench_ir [ROUNDS]     (default 200; targets: encoding and decoding under 2 ms each; type 3
//                         within 1.5 times zlib-flate)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>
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

// Median CPU milliseconds (user and system) of `zlib-flate -compress=9` over a file, ROUNDS
// runs: the child's own time, so that the shell and the machine's load do not count.
double ZlibFlateMs(const std::string& file, int rounds) {
    const std::string command = "exec zlib-flate -compress=9 < " + file + " > /dev/null";
    std::vector<double> t;
    for (int r = 0; r < rounds; ++r) {
        rusage before{}, after{};
        getrusage(RUSAGE_CHILDREN, &before);
        if (system(command.c_str()) != 0) return -1;
        getrusage(RUSAGE_CHILDREN, &after);
        auto ms = [](const rusage& u) {
            return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
        };
        t.push_back(ms(after) - ms(before));
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

// Type 3 against zlib-flate on the bytes it compresses: the sample words in memory order,
// trailing zero bytes dropped.
void CompareZlibFlate(const plat::IrSignal& s, int rounds) {
    if (system("command -v zlib-flate > /dev/null") != 0) {
        printf("type 3 vs zlib-flate: skipped (no zlib-flate; Debian package qpdf)\n");
        return;
    }
    const std::vector<uint32_t> words = plat::ir_signal_capture_words(s);
    size_t n = words.size() * 4;
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(words.data());
    while (n > 0 && raw[n - 1] == 0) --n;
    char data[] = "/tmp/bench_ir_XXXXXX";
    const int fd = mkstemp(data);
    if (fd < 0 || write(fd, raw, n) != static_cast<ssize_t>(n)) return;
    close(fd);
    char empty[] = "/tmp/bench_ir_empty_XXXXXX";
    const int efd = mkstemp(empty);
    if (efd >= 0) close(efd);
    std::vector<double> enc;
    std::vector<uint8_t> code;
    for (int r = 0; r < rounds; ++r) {
        const double t0 = bench::thread_cpu_ms();
        code = comm::IrEncodeSignal(words.data(), static_cast<int>(words.size()));
        enc.push_back(bench::thread_cpu_ms() - t0);
    }
    std::sort(enc.begin(), enc.end());
    const double ours = enc[enc.size() / 2];
    const double flate = ZlibFlateMs(data, rounds);
    const double startup = ZlibFlateMs(empty, rounds);
    const double theirs = flate - startup > 0.001 ? flate - startup : 0.001;
    printf("type 3 vs zlib-flate -compress=9 on %zu bytes (CPU time): encode %.3f ms (type %u, %zu bytes); zlib-flate %.3f ms, "
           "%.3f ms without its start-up; ratio %.2f (target 1.5 or less)\n",
           n, ours, code.empty() ? 0u : static_cast<unsigned>(code[0]), code.size(), flate, theirs, ours / theirs);
    unlink(data);
    unlink(empty);
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? atoi(argv[1]) : 200;
    Run("NEC 38 kHz", Nec(38000), rounds);
    Run("NEC unmodulated", Nec(0), rounds);
    Run("short random runs", Noise(), rounds > 20 ? 20 : rounds);
    CompareZlibFlate(Noise(), rounds > 30 ? 30 : rounds);
    return 0;
}
