// An MTI file checker written from the format alone (not from the program's reader): the
// header line, then records of a letter, upper-case hexadecimal pairs whose bytes and checksum
// add up to 255, CR LF; each record's counts and lengths agree with its bytes; the chunks of a
// carried file and the pieces of a long message come in order.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace mticheck {

inline int Nibble(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "" when the file is sound, else what is wrong and on which line.
inline std::string Check(const std::string& file) {
    size_t p = file.find("\r\n");
    if (p == std::string::npos) return "no header line";
    const std::string header = file.substr(0, p);
    if (header.size() < 14 || header[0] != 'v' || header.compare(1, 3, "360") != 0 || header[4] != ' ' ||
        header[5] < '1' || header[5] > '6' || header[6] != ' ' || header.compare(7, 7, "TOLVERN") != 0)
        return "bad header \"" + header + "\"";
    size_t at = p + 2;
    int line = 1;
    int chunk_next = -1;   // the next chunk number of the carried file, -1 outside one
    int piece_next = 0;    // the next 'x' offset
    while (at < file.size()) {
        ++line;
        const size_t end = file.find("\r\n", at);
        if (end == std::string::npos) return "line " + std::to_string(line) + " does not end in CR LF";
        const char letter = file[at];
        const std::string hex = file.substr(at + 1, end - at - 1);
        at = end + 2;
        const std::string where = "line " + std::to_string(line) + " (" + letter + "): ";
        if (hex.size() % 2 != 0 || hex.size() < 4) return where + "odd or short hexadecimal";
        std::vector<int> b;
        int sum = 0;
        for (size_t i = 0; i < hex.size(); i += 2) {
            const int hi = Nibble(hex[i]), lo = Nibble(hex[i + 1]);
            if (hi < 0 || lo < 0) return where + "not upper-case hexadecimal";
            b.push_back(hi * 16 + lo);
            sum += hi * 16 + lo;
        }
        if (sum % 256 != 255) return where + "wrong checksum";
        b.pop_back();   // the checksum
        const int n = static_cast<int>(b.size());
        switch (letter) {
        case 'a':
            if (n != 27 || b[0] != 26 || b[1] < 1 || b[1] > 6) return where + "bad area record";
            chunk_next = -1;
            break;
        case 'N': {
            const int expected = b[1] == 92 ? b[0] + 2 : b[0] + 1;
            if (n < 2 || expected != n) return where + "count does not fit";
            chunk_next = 0;
            break;
        }
        case 'n':
            if (n < 4 || b[0] != n - 1 || n - 3 > 32 || chunk_next < 0) return where + "bad chunk";
            if ((b[1] << 8 | b[2]) != chunk_next) return where + "chunk out of order";
            ++chunk_next;
            break;
        case 'm':
            if (n < 3 || b[0] != 0 || b[1] < 1 || b[1] > 5 || n < 3 + b[1] || b[2 + b[1]] > 128 ||
                n != 3 + b[1] + b[2 + b[1]])
                return where + "bad vocabulary record";
            chunk_next = -1;
            break;
        case 'x':
            if (n < 4 || b[2] > 128 || n != 3 + b[2] || (b[0] << 8 | b[1]) != piece_next) return where + "bad piece";
            piece_next += b[2];
            break;
        case 'X':
            if (n < 3 || b[0] != 0 || b[1] < 1 || b[1] > 5 || n != 2 + b[1] || piece_next <= 128)
                return where + "bad end of a long record";
            piece_next = 0;
            chunk_next = -1;
            break;
        case 'P':
        case 'd':
            if (n < 2 || b[0] < 1 || n < 2 + b[0] || n != 2 + b[0] + b[1 + b[0]]) return where + "bad word record";
            chunk_next = -1;
            break;
        default: return where + "letter this system does not write";
        }
    }
    return "";
}

}  // namespace mticheck
