// Fuzz target over the WAV reader (plat::wav_parse): WAV files are untrusted. The input is a
// file; it is parsed whole, as every leading part of it (the player reads a file's start), and
// with a file size larger than the bytes given (a header read from a longer file). A result must
// never point past the file, and a parse must never read past the bytes given (AddressSanitizer
// catches that: the bytes are copied into a buffer of exactly their size).
// Built with libFuzzer under clang (TOLVERN_FUZZ=ON); otherwise a main() replays the files
// named on the command line, which the corpus test uses.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/audio.h"

namespace {

void Check(bool ok, const char* what) {
    if (ok) return;
    fprintf(stderr, "fuzz_wav: %s\n", what);
    abort();
}

void ParseOne(const uint8_t* data, size_t n, uint64_t file_size) {
    std::vector<uint8_t> exact(data, data + n);   // no slack after the bytes given
    plat::WavInfo w;
    const int r = plat::wav_parse(exact.data(), exact.size(), file_size, &w);
    Check(r >= plat::WAV_OK && r <= plat::WAV_NO_DATA, "unknown result");
    Check(plat::wav_result_text(r) != nullptr, "no text for a result");
    if (r != plat::WAV_OK) return;
    Check(w.data_offset <= n && w.data_offset <= file_size, "data starts past the header given");
    Check(w.data_offset + w.data_size <= file_size, "data runs past the file");
    Check(w.channels >= 1 && w.block_align >= 1 && w.samples_per_sec >= 1, "a format no player can use");
    Check(w.fmt_size >= 16, "a format chunk under 16 bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    ParseOne(data, size, size);
    ParseOne(data, size, uint64_t{size} + 100000);
    ParseOne(data, size, 0xFFFFFFFFull);
    for (size_t n = 0; n < size && n < 512; ++n) ParseOne(data, n, size);
    return 0;
}

#ifndef TOLVERN_LIBFUZZER
#include "../replay_main.h"
#endif
