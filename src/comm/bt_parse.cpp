// The Bluetooth modules' protocol text: reply keywords and words, the configuration dump's
// lines, class of device, banner, inquiry and switch-report parsing, and the line trace.
#include "bt_parse.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "platform/trace.h"

namespace comm {

namespace {

// Turns single lines of the Bluetooth modules' protocol into values a caller can act on, with
// nothing kept between calls. BtClassifyReply matches the start of a line against the keyword
// table; the reply it finds goes back into BtSplitReply, which cuts that keyword off and splits
// the rest into words. Inquiry, banner, configuration and switch-report lines have parsers of
// their own, whose results stay invalid, zero or empty when the text does not fit. The helpers for
// blanks, words and numbers are shared, so a change to one shifts what several parsers accept.
struct ReplyKeyword {
    const char* text;
    BtReply reply;
};
// Longer keywords that begin with a shorter one come first ("HFP-AG" before "HFP").
constexpr ReplyKeyword kReplyKeywords[] = {
    {"AUTH", BtReply::Auth},
    {"CALL", BtReply::Call},
    {"CONNECT", BtReply::Connect},
    {"HFP-AG", BtReply::HfpAg},
    {"HFP", BtReply::Hfp},
    {"INQUIRY_PARTIAL", BtReply::InquiryPartial},
    {"INQUIRY", BtReply::Inquiry},
    {"NAME ERROR", BtReply::NameError},
    {"NAME", BtReply::Name},
    {"NO CARRIER", BtReply::NoCarrier},
    {"PAIR", BtReply::Pair},
    {"READY", BtReply::Ready},
    {"RING", BtReply::Ring},
    {"SYNTAX ERROR", BtReply::SyntaxError},
    {"WRAP", BtReply::Wrap},
};

bool starts_nocase(std::string_view line, std::string_view prefix) {
    if (line.size() < prefix.size()) return false;
    // The casts to unsigned char are needed because toupper is undefined for negative values,
    // which bytes above 127 give where char is signed. An empty prefix matches each line.
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(line[i])) != std::toupper(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The line without its CR LF ending.
std::string_view trim_end(std::string_view s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
    return s;
}

// Splits at blanks into at most max words; returns the count.
int split_words(std::string_view s, std::string* out, int max) {
    int n = 0;
    size_t i = 0;
    while (i < s.size() && n < max) {
        while (i < s.size() && blank(s[i])) ++i;
        if (i >= s.size()) break;
        std::string w;
        // A quoted word runs to the next quote or, when that is missing, to the end of the text.
        // An empty pair of quotes still counts as a word.
        if (s[i] == '"') {
            ++i;
            while (i < s.size() && s[i] != '"') w += s[i++];
            if (i < s.size()) ++i;
        } else {
            while (i < s.size() && !blank(s[i])) w += s[i++];
        }
        out[n++] = w;
    }
    return n;
}

// Reads up to max decimal numbers separated by blanks; returns how many were read. A word that
// begins with digits counts with them ("11B0" reads 11), as the module's own reader would.
int read_numbers(std::string_view s, long* out, int max, int base = 10) {
    int n = 0;
    size_t i = 0;
    while (n < max) {
        while (i < s.size() && blank(s[i])) ++i;
        if (i >= s.size()) break;
        long v = 0;
        bool any = false;
        while (i < s.size() && !blank(s[i])) {
            const int c = std::toupper(static_cast<unsigned char>(s[i]));
            int d = -1;
            if (c >= '0' && c <= '9') d = c - '0';
            else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
            if (d < 0) break;
            // Growth stops once the value reaches 0x7FFFFFF, while further digits are still
            // consumed. The largest result is 0x7FFFFFE * 16 + 15 = 0x7FFFFFEF, which fits a
            // 32-bit long, so a long run of digits cannot overflow.
            if (v < 0x7FFFFFF) v = v * base + d;
            any = true;
            ++i;
        }
        if (!any) break;
        out[n++] = v;
        // A number followed directly by other characters ends the reading.
        if (i < s.size() && !blank(s[i])) break;
    }
    return n;
}

}  // namespace

// Only the start of the line counts: a longer word that merely begins with a keyword, such as
// RINGS, is classified by that keyword too.
BtReply BtClassifyReply(std::string_view line) {
    for (const ReplyKeyword& k : kReplyKeywords)
        if (starts_nocase(line, k.text)) return k.reply;
    return BtReply::None;
}

const char* BtReplyKeyword(BtReply reply) {
    for (const ReplyKeyword& k : kReplyKeywords)
        if (k.reply == reply) return k.text;
    return "";
}

BtWords BtSplitReply(std::string_view line, BtReply reply) {
    BtWords w;
    // BtReply::None has the empty keyword, so nothing is skipped and the whole line is split. The
    // length test below covers a line shorter than the keyword, for which substr would throw.
    const size_t skip = std::string_view(BtReplyKeyword(reply)).size();
    std::string_view rest = trim_end(line.size() >= skip ? line.substr(skip) : std::string_view());
    w.count = split_words(rest, w.word, BtWords::kMax);
    // The text after the first word.
    size_t i = 0;
    while (i < rest.size() && blank(rest[i])) ++i;
    while (i < rest.size() && !blank(rest[i])) ++i;
    while (i < rest.size() && blank(rest[i])) ++i;
    w.rest_after_first = std::string(rest.substr(i));
    return w;
}

int BtLinkId(const std::string& word) {
    // At most three digits are taken, so v stays below 1000. 254 is accepted, 255 gives -1, and
    // leading zeros are allowed: 007 reads as 7.
    if (word.empty() || word.size() > 3) return -1;
    int v = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
    }
    return v < 255 ? v : -1;
}

bool BtSameAddress(std::string_view a, std::string_view b) {
    // Only the first 17 characters are compared, so text after an address does not spoil the
    // match.
    if (a.size() < BT_ADDR_LEN || b.size() < BT_ADDR_LEN) return false;
    return starts_nocase(a.substr(0, BT_ADDR_LEN), b.substr(0, BT_ADDR_LEN));
}

bool BtIsAddress(std::string_view w) {
    if (w.size() != BT_ADDR_LEN) return false;
    for (size_t i = 0; i < w.size(); ++i) {
        // Counted from 0, the colons belong at 2, 5, 8, 11 and 14.
        if (i % 3 == 2) {
            if (w[i] != ':') return false;
        } else if (!std::isxdigit(static_cast<unsigned char>(w[i]))) {
            return false;
        }
    }
    return true;
}

uint16_t BtClassProfiles(uint32_t cod) {
    // These two values are tested first, since their bits 8 to 11 hold 0xF and would otherwise end
    // as BT_SERIAL. For other values only those four bits count: 0x5A020C gives 2 and so BT_PHONE.
    if (cod == 0x21FBA) return BT_COMPUTER;
    if (cod == 0x21FB5) return BT_SWITCH;
    switch ((cod >> 8) & 0xF) {
    case 2: return BT_PHONE;
    case 4: return BT_SPEAKER;
    default: return BT_SERIAL;
    }
}

bool BtParseBanner(std::string_view line, int version[4]) {
    for (int i = 0; i < 4; ++i) version[i] = 0;
    const size_t open = line.find('(');
    if (open == std::string_view::npos) return false;
    const size_t close = line.find(')', open);
    if (close == std::string_view::npos) return false;
    const std::string inside(line.substr(open + 1, close - open - 1));
    int v[4] = {0, 0, 0, 0};
    // All four numbers have to be read, as in (1.2.3 build 4). They go to v first, so text that
    // breaks off half way leaves version at zero.
    if (std::sscanf(inside.c_str(), "%d.%d.%d build %d", &v[0], &v[1], &v[2], &v[3]) != 4) return false;
    for (int i = 0; i < 4; ++i) version[i] = v[i];
    return true;
}

BtInquiryLine BtParseInquiry(std::string_view line) {
    BtInquiryLine out;
    if (!starts_nocase(line, "INQUIRY") || starts_nocase(line, "INQUIRY_PARTIAL")) return out;
    std::string_view rest = line.substr(7);
    size_t i = 0;
    while (i < rest.size() && rest[i] == ' ') ++i;
    rest = rest.substr(i);
    // A count: one digit and at most 3 characters after it (CR LF included).
    if (!rest.empty() && rest[0] >= '0' && rest[0] <= '9' && rest.size() - 1 <= 3) {
        // An address may begin with a digit too, so the length and the blanks after the digit tell
        // the two forms apart. INQUIRY 3 with CR LF leaves 3 characters here and gives a count of
        // 3; INQUIRY 12 is neither form and stays Invalid.
        bool only_end = true;
        for (size_t k = 1; k < rest.size(); ++k)
            if (!blank(rest[k])) only_end = false;
        if (only_end) {
            out.kind = BtInquiryLine::Count;
            out.count = rest[0] - '0';
            return out;
        }
    }
    std::string words[2];
    if (split_words(trim_end(rest), words, 2) < 2 || !BtIsAddress(words[0])) return out;
    char* end = nullptr;
    const unsigned long cod = std::strtoul(words[1].c_str(), &end, 16);
    // The class has to be hexadecimal to its last character and fit 24 bits. kind is set only
    // after this test, so a Device result has both its fields filled.
    if (end == words[1].c_str() || *end != '\0' || cod > 0xFFFFFF) return out;
    out.kind = BtInquiryLine::Device;
    out.address = words[0];
    out.class_of_device = static_cast<uint32_t>(cod);
    return out;
}

BtConfigLine BtParseConfigLine(std::string_view line, std::string_view model_name) {
    // With one line of each scored setting the points add up to 22, the value of
    // BT_MOD_NUM_CONFIG. BT gives 1 for C, 1 for N, 3 for PAGEMODE, 3 for R and 4 for S; CONTROL
    // gives 2 for C, 1 for ECHO and 3 for ESCAPE; the four profiles give 1 each. A change to the
    // points here has to keep that sum in step with the constant.
    BtConfigLine out;
    line = trim_end(line);
    if (line.size() < 6 || !starts_nocase(line, "SET ")) return out;
    std::string_view rest = line.substr(4);
    enum { Bt, Control, Profile } group;
    if (starts_nocase(rest, "BT ")) {
        group = Bt;
        rest = rest.substr(3);
    } else if (starts_nocase(rest, "CONTROL ")) {
        group = Control;
        rest = rest.substr(8);
    } else if (starts_nocase(rest, "PROFILE ")) {
        group = Profile;
        rest = rest.substr(8);
    } else {
        return out;
    }
    if (group == Profile) {
        if (starts_nocase(rest, "HFP ") || starts_nocase(rest, "HFP-AG") || starts_nocase(rest, "A2DP SOURCE") ||
            starts_nocase(rest, "SPP "))
            out.points = 1;
        return out;
    }
    // The setting's name and what follows it.
    size_t sp = rest.find(' ');
    const std::string_view name = rest.substr(0, sp);
    std::string_view args = sp == std::string_view::npos ? std::string_view() : rest.substr(sp + 1);
    if (name.empty()) return out;
    const auto letter = [&](size_t i) {
        return i < name.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(name[i]))) : '\0';
    };
    long n[4] = {0, 0, 0, 0};
    if (group == Bt) {
        switch (letter(0)) {
        case 'A': {   // AUTH * PIN
            std::string w[2];
            if (split_words(args, w, 2) == 2 && w[0] == "*" && w[1].size() >= 4) out.pin = w[1].substr(0, 4);
            break;
        }
        case 'B': {   // BDADDR: the module's own address
            std::string w[1];
            if (split_words(args, w, 1) == 1 && w[0].size() >= BT_ADDR_LEN) out.address = w[0].substr(0, BT_ADDR_LEN);
            break;
        }
        case 'C':
            if (read_numbers(args, n, 1) == 1 && n[0] == 200408) out.points = 1;
            break;
        case 'N':
            if (!args.empty()) {
                out.name = std::string(args.substr(0, BT_NAME_MAX));
                // The comparison respects case, and a name shorter than the model name fails
                // because substr returns only what is there.
                if (!model_name.empty() && args.substr(0, model_name.size()) == model_name) out.points = 1;
            }
            break;
        case 'P':
            if (letter(2) == 'G') {   // PAGEMODE
                const int k = read_numbers(args, n, 3);
                // k guards the tests for zero: n starts as zeros, so a missing number would
                // otherwise earn a point. PAGEMODE 0 2800 0 scores 3, PAGEMODE 0 alone scores 1.
                out.points = (k > 0 && n[0] == 0) + (k > 1 && n[1] == 2800) + (k > 2 && n[2] == 0);
            } else if (letter(2) == 'I') {   // PAIR ADDRESS KEY
                std::string w[2];
                if (split_words(args, w, 2) == 2 && BtIsAddress(w[0])) out.paired = w[0];
            }
            break;
        case 'R': {
            const int k = read_numbers(args, n, 3);
            out.points = (k > 0 && n[0] == 0) + (k > 1 && n[1] == 0) + (k > 2 && n[2] == 2800);
            break;
        }
        case 'S': {
            const int k = read_numbers(args, n, 4);
            out.points = (k > 0 && n[0] == 0) + (k > 1 && n[1] == 20) + (k > 2 && n[2] == 1) + (k > 3 && n[3] == 8);
            break;
        }
        default: break;
        }
        return out;
    }
    switch (letter(0)) {
    case 'C': {   // CD, and every name that begins with its letter
        const int k = read_numbers(args, n, 2);
        out.points = (k > 0 && n[0] == 100) + (k > 1 && n[1] == 1);
        break;
    }
    case 'E':
        if (letter(1) == 'C') {   // ECHO
            out.points = read_numbers(args, n, 1) == 1 && n[0] == 5;
        } else if (letter(1) == 'S') {   // ESCAPE
            const int k = read_numbers(args, n, 3);
            out.points = (k > 0 && n[0] == 43) + (k > 1 && n[1] == 80) + (k > 2 && n[2] == 1);
        }
        break;
    case 'G':
        // Both gains have to be readable; one alone leaves has_gain false and both values at 0.
        if (read_numbers(args, n, 2, 16) == 2) {
            out.has_gain = true;
            out.gain_in = static_cast<int>(n[0]);
            out.gain_out = static_cast<int>(n[1]);
        }
        break;
    default: break;
    }
    return out;
}

bool BtConfigDumpEnd(std::string_view line) { return line.size() < 4 || starts_nocase(line, "SET\r"); }

BtSwitchReport BtParseSwitchReport(std::string_view line) {
    BtSwitchReport r;
    // The cast is needed because char may be signed, and the byte 0xFF would then compare as -1.
    if (line.size() < 9 || static_cast<uint8_t>(line[0]) != 0xFF) return r;
    const auto hex = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return 0;
    };
    r.valid = true;
    r.state = hex(line[2]) & 7;
    const int reading = hex(line[5]) * 16 + hex(line[6]);
    // A reading of 194 gives 0 percent and 235 gives 100, since 235 - 194 = 41; values outside are
    // clamped below. The digits D6 are 214, which gives 20 * 100 / 41 = 48.
    int percent = (reading - 194) * 100 / 41;
    if (percent < 0) percent = 0;
    if (percent > 100) percent = 100;
    r.battery = percent;
    r.text = std::string(line.substr(1, 8));
    return r;
}

std::string BtProfileText(uint16_t bits) {
    static const char* const kNames[8] = {"Serial", "Phone", "Speaker", "Remote", "HID", "Computer Access", "Switch", "Headset"};
    if (bits == 0) return "None";
    std::string out;
    for (int i = 0; i < 8; ++i) {
        // Only the low eight bits have names: 6 gives Phone | Speaker, while BT_PHONE_SERIAL alone
        // leaves out empty and ends as None.
        if (!(bits & (1u << i))) continue;
        if (!out.empty()) out += " | ";
        out += kNames[i];
    }
    return out.empty() ? "None" : out;
}

std::string BtLineForTrace(std::string_view bytes) {
    return plat::trace_quoted(bytes, {.cut = 120, .line_ends = true});
}

void BtTraceLine(const std::string& port, bool tx, const char* bytes, size_t n) {
    if (!plat::trace_enabled()) return;
    std::string name = port;
    if (!name.empty() && name.back() == ':') name.pop_back();
    plat::trace("line", "%s %s \"%s\"", name.c_str(), tx ? "tx" : "rx", BtLineForTrace(std::string_view(bytes, n)).c_str());
}

}  // namespace comm
