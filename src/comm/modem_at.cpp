// The modem card's AT lines: classification and the fields of the answers the phone uses.
#include "modem_at.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/trace.h"

namespace comm {

namespace {

// Turns single lines of modem text into a line class or into checked values, keeping no state
// between calls. Most parsers test the answer's name, cut the parameters into text fields with
// ModemSplitFields and convert numbers with ModemFieldInt, which bounds them. Bracketed lists and
// version texts are scanned by hand, since commas, dashes or dots mean something else there. The
// ModemParse functions write their results only after the last check, so on false the caller's
// variables keep their old values. The remaining functions convert signal, volume and band numbers
// with integer arithmetic and one lookup table.
bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// The fields of a line that must begin with name (such as "+CSQ:").
bool FieldsAfter(std::string_view line, std::string_view name, std::vector<std::string>* fields) {
    // The name carries its colon, so a longer name with the same beginning does not match. The
    // whole line is passed on because the split finds the colon itself.
    if (!StartsWith(line, name)) return false;
    return ModemSplitFields(line, fields);
}

constexpr int kBandAuto = 65535;

}  // namespace

ModemLine ModemClassify(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    if (line.empty()) return ModemLine::Empty;
    if (line == "OK") return ModemLine::Ok;
    // Matched by prefix because an error number follows. Fixed answers are compared whole, so "OK
    // 1" ends up as Info.
    if (line == "ERROR" || StartsWith(line, "+CME ERROR") || StartsWith(line, "+CMS ERROR")) return ModemLine::Error;
    if (line == "NO CARRIER") return ModemLine::NoCarrier;
    if (line == "BUSY") return ModemLine::Busy;
    if (line == "NO ANSWER") return ModemLine::NoAnswer;
    if (line == "NO DIALTONE" || line == "NO DIAL TONE") return ModemLine::NoDialtone;
    if (line == "RING" || StartsWith(line, "+CRING:")) return ModemLine::Ring;
    if (StartsWith(line, "+CLIP:")) return ModemLine::Clip;
    if (StartsWith(line, "+CMTI:")) return ModemLine::Cmti;
    // Only line ends are stripped above, not blanks, so the prompt has to be accepted with and
    // without its blank.
    if (line == ">" || line == "> ") return ModemLine::Prompt;
    return ModemLine::Info;
}

// On success there is at least one field, since the text after the last comma is added even when
// empty. For example, +CSQ: 17,0 gives "17" and "0".
bool ModemSplitFields(std::string_view line, std::vector<std::string>* fields) {
    fields->clear();
    // The parameters follow the first ':' of a "+NAME:" answer; a quoted ':' does not count.
    size_t start = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        // A quote before any colon means there is no name to skip, so start stays 0 and a colon
        // inside the quoted text survives.
        if (line[i] == '"') break;
        if (line[i] == ':') {
            start = i + 1;
            break;
        }
    }
    std::string cur;
    bool quoted = false;
    for (size_t i = start; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            // Counts the field being closed plus the one that must follow it. With 39 fields
            // stored, one more comma would lead to 41, so the line is refused.
            if (fields->size() + 1 >= kModemMaxFields) return false;
            while (!cur.empty() && cur.back() == ' ') cur.pop_back();
            fields->push_back(cur);
            cur.clear();
        } else if (c == '\r' || c == '\n') {
            // The line end counts even inside quotes; the quote is then still open and the check
            // after the loop fails the line.
            break;
        } else if (quoted || c != ' ' || !cur.empty()) {
            // Outside quotes a blank is kept only once the field has text, so the blank after the
            // colon vanishes while one between two words stays.
            cur += c;
        }
    }
    if (quoted) return false;
    while (!cur.empty() && cur.back() == ' ') cur.pop_back();
    fields->push_back(cur);
    return true;
}

bool ModemFieldInt(const std::string& field, long lo, long hi, long* out) {
    // Nine digits give at most 999999999, which fits a 32-bit long, so the sum below cannot
    // overflow. A sign is not a digit, so negative numbers are refused.
    if (field.empty() || field.size() > 9) return false;
    long v = 0;
    for (char c : field) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v < lo || v > hi) return false;
    *out = v;
    return true;
}

bool ModemParseCsq(std::string_view line, int* rssi) {
    std::vector<std::string> f;
    long r = 0, ber = 0;
    if (!FieldsAfter(line, "+CSQ:", &f) || f.size() != 2) return false;
    // 99 stands apart from the scale, so 32 to 98 are refused although they pass the range check.
    if (!ModemFieldInt(f[0], 0, 99, &r) || (r > 31 && r != 99)) return false;
    if (!ModemFieldInt(f[1], 0, 99, &ber) || (ber > 7 && ber != 99)) return false;
    *rssi = static_cast<int>(r);
    return true;
}

int ModemRssiBars(int rssi) {
    // This test must come first: 99 would otherwise satisfy the next one and show five bars.
    if (rssi < 2 || rssi > 31) return 0;   // below -109 dBm, or not known
    if (rssi >= 18) return 5;              // -77 dBm and more
    if (rssi >= 14) return 4;              // -85 dBm
    if (rssi >= 10) return 3;              // -93 dBm
    if (rssi >= 6) return 2;               // -101 dBm
    return 1;                              // -109 dBm
}

bool ModemParseClip(std::string_view line, std::string* number) {
    std::vector<std::string> f;
    // The number may be empty but the field after it must exist.
    if (!FieldsAfter(line, "+CLIP:", &f) || f.size() < 2 || f[0].size() > 40) return false;
    *number = f[0];
    return true;
}

bool ModemParseClcc(std::string_view line, ModemCall* call) {
    std::vector<std::string> f;
    long v[5];
    if (!FieldsAfter(line, "+CLCC:", &f) || f.size() < 5) return false;
    // Upper limits of ID, DIR, STAT, MODE and MPTY in that order. The lower limit is 0 except for
    // ID, which starts at 1; MPTY is checked but not kept.
    static constexpr long kHi[5] = {99, 1, 5, 9, 1};
    for (int i = 0; i < 5; ++i)
        if (!ModemFieldInt(f[i], i == 0 ? 1 : 0, kHi[i], &v[i])) return false;
    ModemCall c;
    c.id = static_cast<int>(v[0]);
    c.dir = static_cast<int>(v[1]);
    c.stat = static_cast<int>(v[2]);
    c.mode = static_cast<int>(v[3]);
    // The number is optional. Without it the fresh record's empty string replaces whatever number
    // the caller's record held.
    if (f.size() >= 6) {
        if (f[5].size() > 40) return false;
        c.number = f[5];
    }
    *call = c;
    return true;
}

bool ModemParseCmti(std::string_view line, int* index) {
    std::vector<std::string> f;
    long i = 0;
    if (!FieldsAfter(line, "+CMTI:", &f) || f.size() != 2 || !ModemFieldInt(f[1], 0, 65535, &i)) return false;
    *index = static_cast<int>(i);
    return true;
}

bool ModemParseCpms(std::string_view line, int* used, int* total) {
    std::vector<std::string> f;
    if (!FieldsAfter(line, "+CPMS:", &f) || f.size() < 2) return false;
    // The query's answer names the storage first.
    size_t at = 0;
    long u = 0, t = 0;
    // A first field that is not a number is taken as the storage name: "SM",3,20 reads from field
    // 1, while 3,20 reads from field 0.
    if (!f[0].empty() && !ModemFieldInt(f[0], 0, 65535, &u)) at = 1;
    if (f.size() < at + 2) return false;
    if (!ModemFieldInt(f[at], 0, 65535, &u) || !ModemFieldInt(f[at + 1], 0, 65535, &t) || u > t) return false;
    *used = static_cast<int>(u);
    *total = static_cast<int>(t);
    return true;
}

namespace {
// STAT,[ALPHA],LENGTH from field first on.
bool ParseStatLength(const std::vector<std::string>& f, size_t first, ModemListEntry* e) {
    long stat = 0, len = 0;
    if (f.size() < first + 2) return false;
    if (!ModemFieldInt(f[first], 0, 4, &stat)) return false;
    // Taken from the end because ALPHA may be empty or absent: 1,,23 and 1,23 both give 23.
    if (!ModemFieldInt(f.back(), 1, 176, &len)) return false;
    // With more than three fields from first on, the last one could no longer be relied on as
    // LENGTH.
    if (f.size() > first + 3) return false;
    e->stat = static_cast<int>(stat);
    e->length = static_cast<int>(len);
    return true;
}
}  // namespace

bool ModemParseCmgl(std::string_view line, ModemListEntry* entry) {
    std::vector<std::string> f;
    ModemListEntry e;
    long index = 0;
    if (!FieldsAfter(line, "+CMGL:", &f) || f.size() < 3 || !ModemFieldInt(f[0], 0, 65535, &index)) return false;
    if (!ParseStatLength(f, 1, &e)) return false;
    e.index = static_cast<int>(index);
    *entry = e;
    return true;
}

bool ModemParseCmgr(std::string_view line, ModemListEntry* entry) {
    std::vector<std::string> f;
    ModemListEntry e;
    if (!FieldsAfter(line, "+CMGR:", &f) || !ParseStatLength(f, 0, &e)) return false;
    // This answer carries no index, so the one the caller set in the entry beforehand is carried
    // over.
    e.index = entry->index;
    *entry = e;
    return true;
}

bool ModemParseCmgs(std::string_view line, int* reference) {
    std::vector<std::string> f;
    long r = 0;
    if (!FieldsAfter(line, "+CMGS:", &f) || f.empty() || !ModemFieldInt(f[0], 0, 255, &r)) return false;
    *reference = static_cast<int>(r);
    return true;
}

bool ModemParseCsca(std::string_view line, std::string* number) {
    std::vector<std::string> f;
    // 21 characters leave room for a plus sign and 20 digits; the loop allows the plus only in
    // front.
    if (!FieldsAfter(line, "+CSCA:", &f) || f.empty() || f[0].empty() || f[0].size() > 21) return false;
    for (size_t i = 0; i < f[0].size(); ++i)
        if (!isdigit(static_cast<unsigned char>(f[0][i])) && !(i == 0 && f[0][i] == '+')) return false;
    *number = f[0];
    return true;
}

bool ModemParseValue(std::string_view line, std::string_view name, long lo, long hi, long* value) {
    std::vector<std::string> f;
    // Here name comes without its colon, unlike in FieldsAfter, so the colon is checked
    // separately.
    if (!StartsWith(line, name) || line.size() <= name.size() || line[name.size()] != ':') return false;
    if (!ModemSplitFields(line, &f) || f.empty()) return false;
    return ModemFieldInt(f[0], lo, hi, value);
}

bool ModemParseRange(std::string_view line, std::string_view name, long* lo, long* hi) {
    if (!StartsWith(line, name) || line.size() <= name.size() || line[name.size()] != ':') return false;
    size_t i = name.size() + 1;
    while (i < line.size() && line[i] == ' ') ++i;
    if (i >= line.size() || line[i] != '(') return false;
    // -1 in v means that no number is being read; in low it means that none has been seen yet.
    long low = -1, high = -1, v = -1;
    bool closed = false;
    for (++i; i < line.size() && !closed; ++i) {
        const char c = line[i];
        if (c >= '0' && c <= '9') {
            v = (v < 0 ? 0 : v) * 10 + (c - '0');
            // Checked after each digit, so v stays small however long the digit run is.
            if (v > 65535) return false;
            continue;
        }
        if (c != ',' && c != '-' && c != ')' && c != ' ') return false;
        // Any separator ends a number. In (0-100) the dash sets both limits to 0 and the bracket
        // then raises high to 100.
        if (v >= 0) {
            low = low < 0 ? v : std::min(low, v);
            high = std::max(high, v);
            v = -1;
        }
        closed = c == ')';
    }
    if (!closed || low < 0) return false;
    *lo = low;
    *hi = high;
    return true;
}

int ModemLevelToVolume(long level, long lo, long hi) {
    if (hi <= lo) return 10;
    const long d = hi - lo;
    // Clamping keeps x between 0 and d and thus the step between 0 and 9. Level 50 on 0 to 100 is
    // step 4.5, which goes down to 4 and gives volume 50.
    const long x = std::clamp(level, lo, hi) - lo;
    // The nearest of the steps 0 to 9: x * 9 / d rounded, a half rounded down.
    const long step = (2 * x * 9 + d - 1) / (2 * d);
    return static_cast<int>((step + 1) * 10);
}

long ModemVolumeToLevel(int volume, long lo, long hi) {
    if (hi <= lo) return lo;
    const long step = std::clamp(volume / 10 - 1, 0, 9);
    // Adding 9 before dividing by 18 rounds to the nearest level. Volume 50 on 0 to 100 is step 4:
    // 809 / 18 gives 44, which reads back as 50.
    return lo + (2 * step * (hi - lo) + 9) / 18;
}

bool ModemParseBands(std::string_view line, int* current, std::vector<int>* bands) {
    std::vector<std::string> f;
    if (!FieldsAfter(line, "^TVCARD:", &f) || f.size() < 2 || f[0] != "BAND") return false;
    std::vector<int> list;
    long cur = 0;
    // The number check runs first, so v is compared only once it has been set; it then leaves 0 to
    // 10 and the automatic code.
    const auto band = [](const std::string& s, long* v) {
        return ModemFieldInt(s, 0, kBandAuto, v) && (*v <= 10 || *v == kBandAuto);
    };
    if (!band(f[1], &cur)) return false;
    for (size_t i = 2; i < f.size(); ++i) {
        long b = 0;
        if (!band(f[i], &b)) return false;
        list.push_back(static_cast<int>(b));
    }
    *current = static_cast<int>(cur);
    *bands = std::move(list);
    return true;
}

namespace {
// The card's band codes of +WMBS 0 to 7.
constexpr int kWmbsBands[] = {9, 2, 3, 6, 10, 5, 8, kBandAuto};
// Derived from the table, so a new entry also widens the range the parsers below accept.
constexpr long kWmbsMax = static_cast<long>(sizeof kWmbsBands / sizeof kWmbsBands[0]) - 1;
}  // namespace

int ModemWmbsToBand(long wmbs) { return wmbs >= 0 && wmbs <= kWmbsMax ? kWmbsBands[wmbs] : -1; }

// The reverse search of the table; its codes are all different, so each one leads back to a single
// +WMBS value.
int ModemBandToWmbs(int band) {
    for (long i = 0; i <= kWmbsMax; ++i)
        if (kWmbsBands[i] == band) return static_cast<int>(i);
    return -1;
}

bool ModemParseWmbs(std::string_view line, int* band) {
    std::vector<std::string> f;
    long v = 0;
    if (!FieldsAfter(line, "+WMBS:", &f) || f.empty() || !ModemFieldInt(f[0], 0, kWmbsMax, &v)) return false;
    *band = ModemWmbsToBand(v);
    return true;
}

bool ModemParseWmbsList(std::string_view line, std::vector<int>* bands) {
    if (!StartsWith(line, "+WMBS:")) return false;
    size_t i = 6;
    while (i < line.size() && line[i] == ' ') ++i;
    const size_t close = line.find(')', i);
    if (i >= line.size() || line[i] != '(' || close == std::string_view::npos) return false;
    // The first list: items "N" or "A-B" between commas.
    std::vector<int> list;
    std::string_view items = line.substr(i + 1, close - i - 1);
    while (!items.empty()) {
        // The last item has no comma; the limit turns "not found" into the end of the text, and
        // the removal below then empties it and ends the loop.
        const size_t comma = std::min(items.find(','), items.size());
        std::string item(items.substr(0, comma));
        items.remove_prefix(std::min(comma + 1, items.size()));
        item.erase(std::remove(item.begin(), item.end(), ' '), item.end());
        const size_t dash = item.find('-');
        long lo = 0, hi = 0;
        if (!ModemFieldInt(item.substr(0, dash), 0, kWmbsMax, &lo)) return false;
        hi = lo;
        // The lower end serves as the minimum, so a reversed range such as 6-0 is refused.
        if (dash != std::string::npos && (!ModemFieldInt(item.substr(dash + 1), lo, kWmbsMax, &hi))) return false;
        // Ranges are expanded and repeats dropped: (0-2,1) gives the card's codes 9, 2, 3.
        for (long v = lo; v <= hi; ++v)
            if (std::find(list.begin(), list.end(), ModemWmbsToBand(v)) == list.end()) list.push_back(ModemWmbsToBand(v));
    }
    if (list.empty()) return false;
    *bands = std::move(list);
    return true;
}

bool ModemParseVersion(std::string_view text, int* major, int* minor, int* build) {
    long nums[3] = {0, 0, 0};
    int got = 0;
    size_t i = 0;
    while (i < text.size() && got < 3) {
        if (!isdigit(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        long v = 0;
        size_t digits = 0;
        while (i < text.size() && isdigit(static_cast<unsigned char>(text[i]))) {
            // Digits past the sixth are counted but not added, which prevents overflow; the check
            // after the loop then refuses the text.
            if (digits < 6) v = v * 10 + (text[i] - '0');
            ++digits;
            ++i;
        }
        if (digits > 6) return false;
        // Zeros are skipped only until a major number is found: "0.3.2" gives 3, 2, 0, while
        // "3.0.2" keeps its zero.
        if (got == 0 && v == 0) continue;   // the major number is the first non-zero one
        nums[got++] = v;
    }
    if (got == 0) return false;
    *major = static_cast<int>(nums[0]);
    *minor = static_cast<int>(nums[1]);
    *build = static_cast<int>(nums[2]);
    return true;
}

std::string ModemLineForTrace(std::string_view line) { return plat::trace_quoted(line, {.cut = 200}); }

}  // namespace comm
