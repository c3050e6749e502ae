// The irtool command "frame": the check bytes of an infrared port frame (ir_port.h).
#include <cctype>
#include <cstdio>
#include <vector>

#include "comm/ir_port.h"

// Reads hexadecimal byte values from the arguments and prints the two check bytes that
// IrCheckBytes gives for them, in the order they follow the data in a frame. The result is 0 on
// success, 1 for a malformed argument and 2 when there was no byte at all.
int IrToolFrame(int argc, char** argv) {
    std::vector<uint8_t> bytes;
    for (int a = 0; a < argc; ++a) {
        // Both digits of a byte must stand together in one argument: "1f:20" gives two bytes,
        // while "1 f" is refused.
        int high = -1;
        for (const char* p = argv[a]; *p; ++p) {
            const unsigned char c = static_cast<unsigned char>(*p);
            if (c == ' ' || c == '\t' || c == ':' || c == ',') {
                if (high >= 0) {
                    std::fprintf(stderr, "irtool frame: an odd number of hexadecimal digits\n");
                    return 1;
                }
                continue;
            }
            if (!std::isxdigit(c)) {
                std::fprintf(stderr, "irtool frame: \"%c\" is not a hexadecimal digit\n", c);
                return 1;
            }
            const int v = std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10;
            if (high < 0) {
                high = v;
            } else {
                // "1f" arrives as 1 and then 15, and 1 << 4 | 15 is 31.
                bytes.push_back(static_cast<uint8_t>(high << 4 | v));
                high = -1;
            }
        }
        if (high >= 0) {
            std::fprintf(stderr, "irtool frame: an odd number of hexadecimal digits\n");
            return 1;
        }
    }
    if (bytes.empty()) {
        std::fprintf(stderr, "usage: irtool frame HEX\n");
        return 2;
    }
    uint8_t c1, c2;
    comm::IrCheckBytes(bytes.data(), bytes.size(), &c1, &c2);
    std::printf("%02X %02X\n", c1, c2);
    return 0;
}
