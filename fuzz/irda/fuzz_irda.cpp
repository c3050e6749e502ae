// Fuzz target over the line framing of the IrDA sockets: what a device sends, split into lines
// in pieces of varying size, each line parsed, and the DEVICE lines added to a device list as an
// enumeration does. Whatever the bytes, a pending line stays within its bound, a parsed name
// within 22 bytes, the list within its 8 entries and its 228 bytes, and a DATA line's bytes
// are half its hexadecimal.
// Built with libFuzzer under clang (TOLVERN_FUZZ=ON); otherwise a main() replays the files
// named on the command line, which the corpus test uses.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/irda.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string pending;
    bool overlong = false;
    uint8_t list[plat::kIrdaListSize + 16];
    memset(list, 0, plat::kIrdaListSize);
    memset(list + plat::kIrdaListSize, 0xA5, 16);
    size_t pos = 0;
    size_t step = size ? 1 + data[0] % 97 : 1;
    while (pos < size) {
        const size_t n = size - pos < step ? size - pos : step;
        std::vector<std::string> lines;
        plat::irda_split_lines(pending, overlong, reinterpret_cast<const char*>(data + pos), n, lines);
        if (pending.size() > plat::kIrdaMaxLine) abort();
        for (const std::string& l : lines) {
            if (l.size() > plat::kIrdaMaxLine) abort();
            const plat::IrdaPeerLine p = plat::irda_parse_line(l);
            if (p.name.size() > static_cast<size_t>(plat::kIrdaNameLen)) abort();
            if (p.kind == plat::IrdaPeerLine::Data && p.bytes.size() * 2 >= l.size()) abort();
            if (p.kind == plat::IrdaPeerLine::Device) plat::irda_list_add(list, p.id, p.name);
        }
        pos += n;
        step = step % 13 + 1;
    }
    const uint32_t count = list[0] | list[1] << 8 | list[2] << 16 | static_cast<uint32_t>(list[3]) << 24;
    if (count > static_cast<uint32_t>(plat::kIrdaMaxDevices)) abort();
    for (int i = 0; i < 16; ++i)
        if (list[plat::kIrdaListSize + i] != 0xA5) abort();
    return 0;
}

#ifndef TOLVERN_LIBFUZZER
#include "../replay_main.h"
#endif
