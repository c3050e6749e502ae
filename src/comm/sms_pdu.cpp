// Text messages on the air: the GSM 7-bit default alphabet against Latin-1, septet packing, and
// the SMS-SUBMIT and SMS-DELIVER PDUs in the hexadecimal form of AT PDU mode.
#include "sms_pdu.h"

#include <algorithm>
#include <cstring>

namespace comm {

namespace {

constexpr uint8_t kNoChar = 0xFF;
constexpr uint8_t kGsmEscape = 27;
constexpr uint8_t kGsmQuestion = 63;

// The GSM 7-bit default alphabet (3GPP TS 23.038 6.2.1) as the device's Latin-1 characters, eight
// codes a row. The device shows c with cedilla for code 9 (the standard's capital), and has no
// characters for the Greek capitals (16, 18 to 26) and the escape (27).
constexpr uint8_t kGsmMainTable[128] = {
    // 0x00: @     £     $     ¥     è     é     ù     ì
    0x40, 0xA3, 0x24, 0xA5, 0xE8, 0xE9, 0xF9, 0xEC,
    // 0x08: ò     ç     LF    Ø     ø     CR    Å     å
    0xF2, 0xE7, 0x0A, 0xD8, 0xF8, 0x0D, 0xC5, 0xE5,
    // 0x10: Δ     _     Φ     Γ     Λ     Ω     Π     Ψ
    0xFF, 0x5F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    // 0x18: Σ     Θ     Ξ     ESC   Æ     æ     ß     É
    0xFF, 0xFF, 0xFF, 0xFF, 0xC6, 0xE6, 0xDF, 0xC9,
    // 0x20: SP    !     "     #     ¤     %     &     '
    0x20, 0x21, 0x22, 0x23, 0xA4, 0x25, 0x26, 0x27,
    // 0x28: (     )     *     +     ,     -     .     /
    0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,
    // 0x30: 0-7
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37,
    // 0x38: 8     9     :     ;     <     =     >     ?
    0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
    // 0x40: ¡     A-G
    0xA1, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47,
    // 0x48: H-O
    0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
    // 0x50: P-W
    0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57,
    // 0x58: X     Y     Z     Ä     Ö     Ñ     Ü     §
    0x58, 0x59, 0x5A, 0xC4, 0xD6, 0xD1, 0xDC, 0xA7,
    // 0x60: ¿     a-g
    0xBF, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67,
    // 0x68: h-o
    0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,
    // 0x70: p-w
    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77,
    // 0x78: x     y     z     ä     ö     ñ     ü     à
    0x78, 0x79, 0x7A, 0xE4, 0xF6, 0xF1, 0xFC, 0xE0,
};

// The extension table (the code after escape 27), the codes the device has characters for:
// form feed, ^ { } \ [ ~ ] | and the euro sign, which the device's fonts draw at 0xF0.
struct GsmExtensionCell {
    uint8_t code;
    uint8_t ch;
};
constexpr GsmExtensionCell kGsmExtensionCells[] = {
    {10, 0x0C}, {20, '^'}, {40, '{'}, {41, '}'}, {47, '\\'}, {60, '['}, {61, '~'}, {62, ']'}, {64, '|'}, {101, 0xF0},
};

// Device character to GSM code: the main table first, then the extension table (code | 0x80);
// 0 for a character with no code ('@' is found as the main table's code 0 separately).
struct GsmReverseTable {
    uint8_t code[256] = {};
    bool found[256] = {};
    constexpr GsmReverseTable() {
        for (const GsmExtensionCell& cell : kGsmExtensionCells) {
            code[cell.ch] = static_cast<uint8_t>(cell.code | 0x80);
            found[cell.ch] = true;
        }
        // Main-table cells win over extension cells; cells without a character are skipped, so
        // the byte 0xFF is not taken for a Greek capital.
        for (int i = 127; i >= 0; --i) {
            if (kGsmMainTable[i] == kNoChar) continue;
            code[kGsmMainTable[i]] = static_cast<uint8_t>(i);
            found[kGsmMainTable[i]] = true;
        }
    }
};
constexpr GsmReverseTable kGsmReverse;

int HexNibble(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

void AppendHexOctet(std::string* s, unsigned v) {
    static const char kDigits[] = "0123456789ABCDEF";
    s->push_back(kDigits[(v >> 4) & 15]);
    s->push_back(kDigits[v & 15]);
}

// A semi-octet of an address as a character ('*', '#', 'a' to 'c' for 10 to 14); 0 for the fill.
char AddressSemiOctet(int v) {
    static const char kChars[] = "0123456789*#abc";
    return v < 15 ? kChars[v] : 0;
}

// Reads octets of a PDU with bounds checks: every read past the end fails.
struct PduReader {
    const std::vector<uint8_t>& bytes;
    size_t pos = 0;
    bool Octet(uint8_t* v) {
        if (pos >= bytes.size()) return false;
        *v = bytes[pos++];
        return true;
    }
    bool Skip(size_t n) {
        if (bytes.size() - pos < n) return false;
        pos += n;
        return true;
    }
    size_t Left() const { return bytes.size() - pos; }
};

bool Fail(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
}

// Semi-octets swapped pairwise ("21 43 F5" is 12345), fill nibbles dropped.
std::string SwappedDigits(const uint8_t* p, size_t octets) {
    std::string s;
    for (size_t i = 0; i < octets; ++i) {
        for (int v : {p[i] & 15, p[i] >> 4})
            if (char c = AddressSemiOctet(v)) s.push_back(c);
    }
    return s;
}

}  // namespace

uint8_t GsmMainChar(int code) { return code >= 0 && code < 128 ? kGsmMainTable[code] : kNoChar; }

uint8_t GsmExtensionChar(int code) {
    for (const GsmExtensionCell& cell : kGsmExtensionCells)
        if (cell.code == code) return cell.ch;
    return kNoChar;
}

int SmsTextToGsm(uint8_t* out, const uint8_t* in, int count) {
    int n = 0;
    for (int i = 0; i < count; ++i) {
        const uint8_t c = in[i];
        if (!kGsmReverse.found[c]) {
            if (n + 1 > kSmsMaxSeptets) break;
            out[n++] = kGsmQuestion;
        } else if (kGsmReverse.code[c] & 0x80) {
            // An escape pair goes whole or not at all.
            if (n + 2 > kSmsMaxSeptets) break;
            out[n++] = kGsmEscape;
            out[n++] = kGsmReverse.code[c] & 0x7F;
        } else {
            if (n + 1 > kSmsMaxSeptets) break;
            out[n++] = kGsmReverse.code[c];
        }
    }
    out[n] = 0;
    return n;
}

void SmsConvertText(char* out, int outSize, const uint8_t* in, int count) {
    if (outSize < 1) return;
    out[0] = 0;
    if (count <= 0) return;
    int n = 0;
    bool full = false;
    // Appends a piece only when it fits whole before the terminator.
    auto put = [&](const char* piece, int len) {
        if (full || n + len > outSize - 1) {
            full = true;
            return;
        }
        memcpy(out + n, piece, static_cast<size_t>(len));
        n += len;
    };
    auto put_char = [&](uint8_t ch) {
        if (ch == kNoChar) ch = '?';
        if (ch == '\n' && (n == 0 || out[n - 1] != '\r')) {
            put("\r\n", 2);
            return;
        }
        const char c = static_cast<char>(ch);
        put(&c, 1);
    };
    int i = 0;
    while (i < count && !full) {
        const uint8_t code = in[i] & 0x7F;
        const bool last = i + 1 >= count;
        if (code == 0) {
            if (last || (in[i + 1] & 0x7F) == 0) {
                put("\r\n", 2);
                i += 2;
            } else {
                put("@", 1);
                i += 1;
            }
        } else if (code == kGsmEscape) {
            if (last) {
                put(" ", 1);
                i += 1;
            } else if (const uint8_t ext = GsmExtensionChar(in[i + 1] & 0x7F); ext != kNoChar) {
                put_char(ext);
                i += 2;
            } else {
                // No extension character: a blank, and the next code read on its own.
                put(" ", 1);
                i += 1;
            }
        } else {
            put_char(kGsmMainTable[code]);
            i += 1;
        }
    }
    out[n] = 0;
}

std::vector<uint8_t> SmsPackSeptets(const uint8_t* septets, int count, int fill_bits) {
    const size_t bits = static_cast<size_t>(fill_bits) + 7u * static_cast<size_t>(count > 0 ? count : 0);
    std::vector<uint8_t> out((bits + 7) / 8, 0);
    for (int i = 0; i < count; ++i) {
        const size_t bit = static_cast<size_t>(fill_bits) + 7u * static_cast<size_t>(i);
        const unsigned v = (septets[i] & 0x7Fu) << (bit % 8);
        out[bit / 8] |= static_cast<uint8_t>(v);
        if (v > 0xFF) out[bit / 8 + 1] |= static_cast<uint8_t>(v >> 8);
    }
    return out;
}

bool SmsUnpackSeptets(const uint8_t* octets, size_t size, int count, int fill_bits, std::vector<uint8_t>* out) {
    if (count < 0 || fill_bits < 0) return false;
    const size_t bits = static_cast<size_t>(fill_bits) + 7u * static_cast<size_t>(count);
    if ((bits + 7) / 8 > size) return false;
    out->assign(static_cast<size_t>(count), 0);
    for (int i = 0; i < count; ++i) {
        const size_t bit = static_cast<size_t>(fill_bits) + 7u * static_cast<size_t>(i);
        unsigned v = octets[bit / 8] >> (bit % 8);
        if (bit % 8 > 1) v |= static_cast<unsigned>(octets[bit / 8 + 1]) << (8 - bit % 8);
        (*out)[static_cast<size_t>(i)] = static_cast<uint8_t>(v & 0x7F);
    }
    return true;
}

bool SmsEncodeAddress(const std::string& number, std::string* hex, std::string* error) {
    bool international = false;
    std::string nibbles;
    for (size_t i = 0; i < number.size(); ++i) {
        const char c = number[i];
        if (c >= '0' && c <= '9') {
            nibbles.push_back(static_cast<char>(c - '0'));
        } else if (c == '*' || c == '#') {
            nibbles.push_back(c == '*' ? 10 : 11);
        } else if (c == '+' && nibbles.empty() && !international) {
            international = true;
        } else if (!strchr(" -.()", c) || c == 0) {
            return Fail(error, "the number holds a character that is not a digit");
        }
    }
    if (nibbles.empty()) return Fail(error, "the number has no digits");
    if (nibbles.size() > static_cast<size_t>(kSmsMaxAddressDigits)) return Fail(error, "the number has more than 20 digits");
    hex->clear();
    AppendHexOctet(hex, static_cast<unsigned>(nibbles.size()));
    AppendHexOctet(hex, international ? 0x91 : 0x81);
    for (size_t i = 0; i < nibbles.size(); i += 2) {
        const unsigned low = static_cast<unsigned>(nibbles[i]);
        const unsigned high = i + 1 < nibbles.size() ? static_cast<unsigned>(nibbles[i + 1]) : 15u;
        AppendHexOctet(hex, high << 4 | low);
    }
    return true;
}

bool SmsBuildSubmit(const std::string& number, const std::string& text, std::string* pdu, int* tpdu_octets,
                    std::string* error) {
    std::string address;
    if (!SmsEncodeAddress(number, &address, error)) return false;
    uint8_t codes[kSmsMaxSeptets + 1];
    const int chars = static_cast<int>(std::min(text.size(), static_cast<size_t>(kSmsMaxTextChars)));
    const int septets = SmsTextToGsm(codes, reinterpret_cast<const uint8_t*>(text.data()), chars);
    const std::vector<uint8_t> packed = SmsPackSeptets(codes, septets);
    std::string out = "001100" + address + "0000FF";
    AppendHexOctet(&out, static_cast<unsigned>(septets));
    for (uint8_t b : packed) AppendHexOctet(&out, b);
    *pdu = out;
    if (tpdu_octets) *tpdu_octets = static_cast<int>(out.size() / 2) - 1;
    return true;
}

bool SmsCodingIsDefaultText(int dcs, std::string* why) {
    const int group = (dcs >> 4) & 15;
    auto refuse = [&](const char* text) { return Fail(why, text); };
    if (group <= 7) {
        // General data coding, and the same marked for automatic deletion (groups 4 to 7).
        if (dcs & 0x20) return refuse("compressed text");
        switch (dcs & 0x0C) {
        case 0x04: return refuse("8-bit data");
        case 0x08: return refuse("UCS2 text");
        default: return true;  // 0x0C is reserved and read as the default alphabet
        }
    }
    if (group <= 0xB) return true;  // reserved groups are read as the default alphabet
    if (group == 0xF) return (dcs & 0x04) ? refuse("8-bit data") : true;
    return refuse(group == 0xE ? "a message-waiting indication in UCS2" : "a message-waiting indication");
}

bool SmsDecodeDeliver(const std::string& hex_in, int tpdu_octets, SmsDeliver* out, std::string* error) {
    std::string hex = hex_in;
    while (!hex.empty() && (hex.back() == '\r' || hex.back() == '\n' || hex.back() == 0)) hex.pop_back();
    if (hex.size() % 2) return Fail(error, "odd number of hexadecimal digits");
    std::vector<uint8_t> bytes(hex.size() / 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
        const int hi = HexNibble(hex[2 * i]), lo = HexNibble(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return Fail(error, "not hexadecimal");
        bytes[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
    PduReader r{bytes};
    uint8_t smsc_len = 0;
    if (!r.Octet(&smsc_len) || !r.Skip(smsc_len)) return Fail(error, "the service-centre address is cut short");
    if (tpdu_octets >= 0 && r.Left() != static_cast<size_t>(tpdu_octets))
        return Fail(error, "the length does not match the listing");

    uint8_t first = 0;
    if (!r.Octet(&first)) return Fail(error, "empty message");
    if ((first & 3) != 0) return Fail(error, "not an SMS-DELIVER");
    const bool has_header = (first & 0x40) != 0;

    uint8_t digits = 0, type = 0;
    if (!r.Octet(&digits) || !r.Octet(&type)) return Fail(error, "the sender is cut short");
    const bool alphanumeric = (type & 0x70) == 0x50;
    // An alphanumeric sender's length counts semi-octets of packed septets; either way at most
    // 10 octets.
    if (digits > kSmsMaxAddressDigits) return Fail(error, "the sender is longer than 20 digits");
    const size_t address_octets = (digits + 1u) / 2u;
    if (r.Left() < address_octets) return Fail(error, "the sender is cut short");
    SmsDeliver msg;
    const uint8_t* address = bytes.data() + r.pos;
    if (alphanumeric) {
        std::vector<uint8_t> septets;
        SmsUnpackSeptets(address, address_octets, static_cast<int>(digits * 4u / 7u), 0, &septets);
        char name[kSmsMaxSeptets * 2 + 1];
        SmsConvertText(name, sizeof name, septets.data(), static_cast<int>(septets.size()));
        msg.number = name;
        while (!msg.number.empty() && (msg.number.back() == ' ' || msg.number.back() == '\r' || msg.number.back() == '\n'))
            msg.number.pop_back();
    } else {
        msg.number = SwappedDigits(address, address_octets);
        if ((type & 0x70) == 0x10 && !msg.number.empty()) msg.number.insert(0, "+");
    }
    r.Skip(address_octets);

    uint8_t pid = 0, dcs = 0;
    if (!r.Octet(&pid) || !r.Octet(&dcs)) return Fail(error, "the message is cut short");
    std::string why;
    if (!SmsCodingIsDefaultText(dcs, &why)) return Fail(error, ("not 7-bit text: " + why).c_str());
    msg.dcs = dcs;
    if (r.Left() < 7) return Fail(error, "the time stamp is cut short");
    msg.stamp = SwappedDigits(bytes.data() + r.pos, 7);
    r.Skip(7);

    uint8_t udl = 0;
    if (!r.Octet(&udl)) return Fail(error, "the user-data length is missing");
    if (udl > kSmsMaxSeptets) return Fail(error, "more than 160 septets");
    const size_t ud_octets = (udl * 7u + 7u) / 8u;
    if (r.Left() < ud_octets) return Fail(error, "the text is shorter than its length");
    if (r.Left() > ud_octets) return Fail(error, "bytes follow the text");
    const uint8_t* ud = bytes.data() + r.pos;
    int skip_septets = 0;
    if (has_header) {
        // The header (its length octet and that many octets) is followed by fill bits up to a
        // septet boundary; the text starts there.
        const size_t header_octets = ud_octets ? ud[0] + 1u : 1u;
        if (ud_octets == 0 || header_octets > ud_octets) return Fail(error, "the user-data header is longer than the data");
        skip_septets = static_cast<int>((header_octets * 8 + 6) / 7);
        if (skip_septets > udl) return Fail(error, "the user-data header is longer than the data");
    }
    std::vector<uint8_t> septets;
    if (!SmsUnpackSeptets(ud, ud_octets, udl, 0, &septets)) return Fail(error, "the text is shorter than its length");
    septets.erase(septets.begin(), septets.begin() + skip_septets);
    char text[kSmsMaxReceivedChars + 1];
    SmsConvertText(text, sizeof text, septets.data(), static_cast<int>(septets.size()));
    msg.text = text;
    while (!msg.text.empty() && strchr("\n\r\t ", msg.text.back())) msg.text.pop_back();
    msg.has_header = has_header;
    *out = msg;
    return true;
}

}  // namespace comm
