// Writes the FPGA configuration file "SB2.BIT" of the device image: a header of tagged
// fields (design name, part, date, time) without any 0xFF byte, then the configuration data,
// which begins with the first 0xFF (the dummy word and the synchronisation word) and is
// followed by a few kilobytes of repeatable configuration frames.
//
// usage: gen_bitstream OUT [DATA_BYTES]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void field(std::vector<uint8_t>& out, char tag, const std::string& text) {
    out.push_back(static_cast<uint8_t>(tag));
    const size_t n = text.size() + 1;
    out.push_back(static_cast<uint8_t>(n >> 8));
    out.push_back(static_cast<uint8_t>(n & 0xFF));
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        fprintf(stderr, "usage: gen_bitstream OUT [DATA_BYTES]\n");
        return 2;
    }
    const long data_bytes = argc == 3 ? strtol(argv[2], nullptr, 10) : 4096;
    if (data_bytes < 8 || data_bytes > (1 << 24)) {
        fprintf(stderr, "gen_bitstream: DATA_BYTES must be 8 to 16777216\n");
        return 2;
    }
    std::vector<uint8_t> out = {0x00, 0x09, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x00, 0x00, 0x01};
    field(out, 'a', "tolvern_sb2.ncd");
    field(out, 'b', "xc2s50tq144");
    field(out, 'c', "2011/12/27");
    field(out, 'd', "12:00:00");
    const size_t length_at = out.size();
    out.push_back('e');
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<unsigned long>(data_bytes) >> (24 - 8 * i)));
    // Four length bytes may not hold 0xFF before the data starts.
    for (size_t i = length_at; i < out.size(); ++i)
        if (out[i] == 0xFF) out[i] = 0xFE;
    // The data: dummy word and synchronisation word, then frames of a linear congruential
    // sequence, so that the file is the same on every build.
    static const uint8_t kSync[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xAA, 0x99, 0x55, 0x66};
    out.insert(out.end(), kSync, kSync + 8);
    uint32_t x = 0x2011u;
    for (long i = 8; i < data_bytes; ++i) {
        x = x * 1103515245u + 12345u;
        out.push_back(static_cast<uint8_t>(x >> 16));
    }
    FILE* f = fopen(argv[1], "wb");
    if (!f || fwrite(out.data(), 1, out.size(), f) != out.size() || fclose(f) != 0) {
        fprintf(stderr, "gen_bitstream: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
