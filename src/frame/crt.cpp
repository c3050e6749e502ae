// The runtime helpers the whole program shares (crt.h): the report of a failed check, Latin-1
// character classes and case mapping, file helpers, values in records and the interrupt-off
// sections.
#include "crt.h"

#include <array>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Settings.h"
#include "platform/files.h"
#include "platform/sync.h"
#include "platform/trace.h"

namespace frame {

// ---------------------------------------------------------------- reports

namespace {
// The text after the last backslash (device paths) or slash (source paths).
const char* base_name(const char* path) {
    // A null path becomes an empty text, so the result can go straight to "%s".
    if (path == nullptr) return "";
    const char* base = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/') base = p + 1;
    return base;
}
}  // namespace

namespace {
// Without a handler nobody is asked: the report is the standard-error and trace line.
int unanswered(const char*, const char*, const char*) { return REPORT_NOT_ASKED; }
// Never null: it starts as unanswered and SetReportHandler replaces null, so ErrorReport calls it
// without a test. Atomic, because one thread may swap it while another reports.
std::atomic<ReportHandler> report_handler{unanswered};
}  // namespace

int32_t bReportingOff = 0;
const char* const kReportingOffFile = "\\Storage Card\\VOC\\REPORTING.OFF";

// Only the presence of the file counts, not its contents. It is looked up here alone, so creating
// or deleting the file later changes nothing until the next call.
void ReportingInit() { bReportingOff = plat::file_exists(kReportingOffFile) ? 1 : 0; }

// The other report forms end here. Both log lines are written before bReportingOff is tested, so
// switching reports off silences the handler but still leaves a record of the failure.
int ErrorReport(const char* expression, const char* file, const char* line_text) {
    if (expression == nullptr) expression = "";
    if (line_text == nullptr) line_text = "";
    const char* base = base_name(file);
    fprintf(stderr, "assertion failed: %s (%s, line %s)\n", expression, base, line_text);
    plat::trace("assert", "%s %s %s", expression, base, line_text);
    if (bReportingOff) return REPORT_NOT_ASKED;
    return report_handler.load()(expression, base, line_text);
}

// Gives back the handler that was set before, so that a caller can restore it later. Null puts
// back the default that asks nobody.
ReportHandler SetReportHandler(ReportHandler handler) {
    return report_handler.exchange(handler ? handler : unanswered);
}

int ErrorReport(const char* expression, const char* file, int line) {
    // Room for the longest 32-bit value, "-2147483648": 11 characters and the closing zero.
    char line_text[16];
    snprintf(line_text, sizeof line_text, "%d", line);
    return ErrorReport(expression, file, line_text);
}

int AssertFailed(const char* expression, const char* file, int line) { return ErrorReport(expression, file, line); }

// ---------------------------------------------------------------- character classes

namespace {
// Capital first, small letter second. These pairs lie outside the usual distance of 32 (138 and
// 154 are 16 apart), so the case functions look them up before doing arithmetic.
constexpr int kCasePairs[][2] = {{134, 135}, {136, 137}, {138, 154}, {140, 156}, {178, 179}};

constexpr uint16_t ascii_class(int c) {
    if (c == 9) return CC_SPACE | CC_CONTROL;
    if (c >= 10 && c <= 13) return CC_SPACE | CC_CONTROL;
    if (c < 32 || c == 127) return CC_CONTROL;
    if (c == 32) return CC_SPACE | CC_BLANK;
    if (c >= '0' && c <= '9') return CC_DIGIT | CC_HEX;
    if (c >= 'A' && c <= 'Z') return CC_UPPER | (c <= 'F' ? CC_HEX : 0);
    if (c >= 'a' && c <= 'z') return CC_LOWER | (c <= 'f' ? CC_HEX : 0);
    return CC_PUNCT;
}

// The order matters: the letter ranges are filled first, then the two signs inside them are
// overwritten, then the pairs are added. Codes 128 to 191 that are in no pair keep class 0.
constexpr std::array<uint16_t, 256> make_class_table() {
    std::array<uint16_t, 256> t{};
    for (int c = 0; c < 128; ++c) t[c] = ascii_class(c);
    for (int c = 0xC0; c <= 0xDE; ++c) t[c] = CC_UPPER;
    for (int c = 0xDF; c <= 0xFF; ++c) t[c] = CC_LOWER;
    t[0xD7] = CC_PUNCT;   // multiplication sign
    t[0xF7] = CC_PUNCT;   // division sign
    for (const auto& p : kCasePairs) {
        t[p[0]] = CC_UPPER;
        t[p[1]] = CC_LOWER;
    }
    return t;
}

// Where char is signed, byte 0xE9 arrives as -23; the cast makes it 233, a valid index into
// CharClass.
inline unsigned char uc(int c) { return static_cast<unsigned char>(c); }

// Folding used by the case-insensitive comparisons.
inline int fold(unsigned char c) {
    // Narrower than tolower: 221, 222 and the codes in kCasePairs are compared as they are. 'A'
    // (65) folds to 97.
    if ((c >= 65 && c <= 90) || (c >= 192 && c <= 220 && c != 215)) return c + 32;
    return c;
}
}  // namespace

// Built at compile time, so static initialisers in other files can already use it.
constinit const std::array<uint16_t, 256> CharClass = make_class_table();

// Only the low 8 bits of c count and the result is 0 to 255, so -1 comes back as 255. The pairs go
// first because adding 32 would turn 138 into 170 instead of 154.
int tolower(int c) {
    unsigned char u = uc(c);
    for (const auto& p : kCasePairs)
        if (u == p[0] || u == p[1]) return p[1];
    if (CharClass[u] & CC_UPPER) return u + 32;
    return u;
}

int toupper(int c) {
    unsigned char u = uc(c);
    for (const auto& p : kCasePairs)
        if (u == p[0] || u == p[1]) return p[0];
    // Sharp s and y diaeresis have no capital in Latin-1.
    if (u == 223 || u == 255) return u;
    if (CharClass[u] & CC_LOWER) return u - 32;
    return u;
}

// Converts in place; the length never changes, since each character maps to one character.
char* strupr(char* s) {
    if (s == nullptr) return s;
    for (char* p = s; *p; ++p)
        if (!(CharClass[uc(*p)] & CC_UPPER)) *p = static_cast<char>(toupper(*p));
    return s;
}

char* strlwr(char* s) {
    if (s == nullptr) return s;
    for (char* p = s; *p; ++p)
        if (CharClass[uc(*p)] & CC_UPPER) *p = static_cast<char>(tolower(*p));
    return s;
}

// Null compares as an empty string, and two nulls are equal through the a == b test. The result is
// the difference of the first folded codes that differ: "abc" against "ABD" gives 99 - 100 = -1.
int strnicmp(const char* a, const char* b, size_t n) {
    if (n == 0 || a == b) return 0;
    if (a == nullptr) a = "";
    if (b == nullptr) b = "";
    for (size_t i = 0; i < n; ++i) {
        int fa = fold(uc(a[i])), fb = fold(uc(b[i]));
        if (fa != fb) return fa - fb;
        // Both strings end here, so nothing past their closing zeros is read.
        if (fa == 0) return 0;
    }
    return 0;
}

int stricmp(const char* a, const char* b) { return strnicmp(a, b, SIZE_MAX); }

// Works by length and needs no closing zero. An empty prefix matches any text.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (fold(uc(text[i])) != fold(uc(prefix[i]))) return false;
    return true;
}

// The scan stops at the closing zero before comparing it, so searching for 0 returns null.
const char* strnchr(const char* s, int c, size_t n) {
    if (s == nullptr) return nullptr;
    for (size_t i = 0; i < n && s[i]; ++i)
        if (s[i] == static_cast<char>(c)) return s + i;
    return nullptr;
}

char* strnchr(char* s, int c, size_t n) {
    // The cast to const selects the overload above; without it this function would call itself
    // without end.
    return const_cast<char*>(strnchr(static_cast<const char*>(s), c, n));
}

double atof(const char* s) {
    double v = 0;
    // Leading spaces and text after the number are accepted: "2.5x" gives 2.5. Text with no number
    // gives 0.
    if (s == nullptr || sscanf(s, "%lf", &v) != 1) return 0;
    return v;
}

int RoundToInt(double x) {
    // NaN fails every range test below and would reach the cast, whose result is then undefined.
    if (std::isnan(x)) return 0;
    // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
    double r = std::round(x);
    // Limits are applied before the cast, because converting a double outside the int range is
    // undefined.
    if (r >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (r <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(r);
}

// ---------------------------------------------------------------- files

int access(const char* path, int mode) {
    if (!FRAME_CHECK(mode == 0 || mode == 2)) return -1;
    if (!FRAME_CHECK(path != NULL)) return -1;
    if (!FRAME_CHECK(strlen(path) <= MAX_PATH)) return -1;
    plat::File f;
    // The test is a real open: mode 0 for reading, mode 2 for writing. OpenExisting keeps it from
    // creating a missing file.
    if (!f.open(path, mode == 0 ? plat::kFileRead : plat::kFileWrite, plat::Disposition::OpenExisting)) return -1;
    f.close();
    return 0;
}

int unlink(const char* path) {
    if (!FRAME_CHECK(path != NULL)) return -1;
    return plat::delete_file(path) ? 0 : -1;
}

int WriteString(const char* s, plat::File& file) {
    if (!FRAME_CHECK(s != NULL)) return -1;
    if (!file.is_open()) return -1;
    size_t n = strlen(s);
    // The length is also the return value, so it must fit an int. An empty string writes nothing
    // and returns 0, which is not a failure.
    if (n > static_cast<size_t>(INT_MAX)) return -1;
    if (n > 0 && !file.write(s, n)) return -1;
    return static_cast<int>(n);
}

char* ReadLine(char* buffer, size_t size, plat::File& file) {
    if (buffer == nullptr || size == 0) return nullptr;
    // Remembered because the block read below usually runs past the end of the line, and the file
    // must then be moved back.
    int64_t start = file.seek(0, plat::SeekFrom::Current);
    if (start < 0) return nullptr;
    int64_t got = file.read(buffer, size);
    if (got <= 0) return nullptr;
    size_t n = static_cast<size_t>(got);
    const char* cr = static_cast<const char*>(memchr(buffer, '\r', n));
    if (cr == nullptr) {
        buffer[n] = 0;
        return buffer;
    }
    size_t len = static_cast<size_t>(cr - buffer);
    // Counts the bytes the line takes up in the file, line end included. For "ab\r\ncd" len is 2
    // and consumed goes from 3 to 4, so the next call starts at 'c'.
    size_t consumed = len + 1;
    if (consumed < n) {
        if (buffer[consumed] == '\n') ++consumed;
    } else {
        // The CR was the last byte read: skip an LF that follows it in the file.
        char next = 0;
        if (file.read(&next, 1) == 1 && next == '\n') ++consumed;
    }
    buffer[len] = 0;
    file.seek(start + static_cast<int64_t>(consumed), plat::SeekFrom::Begin);
    return buffer;
}

// ---------------------------------------------------------------- values in records

void PutByte(void* p, uint8_t v) { *static_cast<uint8_t*>(p) = v; }

uint8_t GetByte(const void* p) { return *static_cast<const uint8_t*>(p); }

// Low byte first, whatever the machine's order, and no alignment needed: 0x1234 is stored as 34
// 12. Bits above the low 16 are dropped.
void PutShort(void* p, int v) {
    auto* b = static_cast<uint8_t*>(p);
    b[0] = static_cast<uint8_t>(v & 0xFF);
    b[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

int16_t GetShort(const void* p) {
    const auto* b = static_cast<const uint8_t*>(p);
    // The 16-bit cast restores the sign: bytes FF FF give -1.
    return static_cast<int16_t>(static_cast<uint16_t>(b[0] | (b[1] << 8)));
}

// The source comes first here, unlike in the copy helpers below.
void PutLong(const void* src, void* dst) {
    const auto* s = static_cast<const uint8_t*>(src);
    auto* d = static_cast<uint8_t*>(dst);
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
    d[3] = s[3];
}

// memmove lets the two records overlap, as when links shift within one array.
void CopyWpLink6(void* dst, const void* src) { memmove(dst, src, 6); }
void CopyWpLink6B(void* dst, const void* src) { memmove(dst, src, 6); }
void CopyMainLink(void* dst, const void* src) { memmove(dst, src, 6); }
void CopyRecord36(void* dst, const void* src) { memmove(dst, src, 36); }

void MemMoveUp(void* dest, const void* source, int n) {
    if (n <= 0) return;
    // Equal addresses are reported too, and a refused move copies nothing. A count of 0 or less
    // returns before this test.
    if (reinterpret_cast<uintptr_t>(source) >= reinterpret_cast<uintptr_t>(dest)) {
        AssertFailed("source < dest", __FILE__, __LINE__);
        return;
    }
    memmove(dest, source, static_cast<size_t>(n));
}

void MemMoveDown(void* dest, const void* source, int n) {
    if (n <= 0) return;
    if (reinterpret_cast<uintptr_t>(source) <= reinterpret_cast<uintptr_t>(dest)) {
        AssertFailed("source > dest", __FILE__, __LINE__);
        return;
    }
    // Saved before the move, because overlapping ranges may overwrite the first source byte; the
    // check afterwards compares it with what arrived at dest.
    unsigned char x1 = *static_cast<const unsigned char*>(source);
    memmove(dest, source, static_cast<size_t>(n));
    FRAME_CHECK(x1 == *(unsigned char *)dest);
}

// Opens a gap in a numbering: {1, 4, 5} with threshold 4 becomes {1, 5, 6}.
void ShiftShortsFrom(int16_t* array, int n, int threshold) {
    if (array == nullptr) return;
    for (int i = 0; i < n; ++i)
        if (array[i] >= threshold) array[i] = static_cast<int16_t>(array[i] + 1);
}

// Gives the first match when the value occurs more than once, and -1 when it is absent or n is 0.
int FindShort(const int16_t* array, int value, int n) {
    if (array == nullptr) return -1;
    for (int i = 0; i < n; ++i)
        if (array[i] == value) return i;
    return -1;
}

void PackLangField(const void* src, void* dst) {
    const auto* s = static_cast<const uint8_t*>(src);
    uint32_t v = static_cast<uint32_t>(s[0]) | static_cast<uint32_t>(s[1]) << 8 | static_cast<uint32_t>(s[2]) << 16 |
                 static_cast<uint32_t>(s[3]) << 24;
    int lang = status.Language;
    // For these languages the low 17 bits stay, the next 12 (17 to 28) move up by one, and bits
    // 17, 30 and 31 end as 0: 0x20000 becomes 0x40000. For other languages the value is copied
    // unchanged. The source is read completely before dst is written, so both may be the same
    // address.
    if (lang == 0 || lang == 3 || lang == 4) v = (v & 0x1FFFFu) | ((v >> 17) & 0xFFFu) << 18;
    auto* d = static_cast<uint8_t*>(dst);
    d[0] = static_cast<uint8_t>(v);
    d[1] = static_cast<uint8_t>(v >> 8);
    d[2] = static_cast<uint8_t>(v >> 16);
    d[3] = static_cast<uint8_t>(v >> 24);
}

// ---------------------------------------------------------------- interrupt-off sections

plat::RecursiveLock InterruptLock;

// The lock is recursive, so sections may nest on one thread; each call needs its own IrqEnable
// before other threads can enter.
void IrqDisable() { InterruptLock.lock(); }

void IrqEnable() {
    // An unmatched call is reported and leaves the lock alone, since it may belong to another
    // thread.
    if (!FRAME_CHECK(InterruptLock.held_by_me())) return;
    InterruptLock.unlock();
}

}  // namespace frame
