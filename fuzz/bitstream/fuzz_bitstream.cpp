// Fuzz target over the bitstream reader (device::BitstreamSplit): the FPGA file on the card is
// untrusted. The data must begin at the file's first 0xFF and end with the file, the header
// field must come from inside the header, and nothing may be read past the bytes given.
// Built with libFuzzer under clang (TOLVERN_FUZZ=ON); otherwise a main() replays the files
// named on the command line, which the corpus test uses.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "device/osimage.h"

namespace {

void Check(bool ok, const char* what) {
    if (ok) return;
    fprintf(stderr, "fuzz_bitstream: %s\n", what);
    abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> exact(data, data + size);
    const device::Bitstream b = device::BitstreamSplit(exact.data(), exact.size());
    const void* ff = size ? memchr(exact.data(), 0xFF, size) : nullptr;
    Check(b.has_data == (ff != nullptr), "data found without a 0xFF, or missed");
    if (!b.has_data) return 0;
    Check(b.data == ff, "the data does not begin at the first 0xFF");
    Check(b.data + b.size == exact.data() + size, "the data does not end with the file");
    const size_t header = size - b.size;
    Check(b.header_field_len <= 11, "a header field over 11 bytes");
    Check(b.header_field_len == 0 || 46 + b.header_field_len <= header, "a header field past the header");
    if (b.header_field_len) Check(memcmp(b.header_field, exact.data() + 46, b.header_field_len) == 0, "a wrong field");
    return 0;
}

#ifndef TOLVERN_LIBFUZZER
#include "../replay_main.h"
#endif
