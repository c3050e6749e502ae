#include "crt.h"

#include <mutex>
#include <string>
#include <vector>

#include "globals.h"
#include "io.h"
#include "power.h"
#include "tones.h"
#include "apps/version.h"
#include "platform/files.h"
#include "platform/gdi.h"
#include "platform/msgbox.h"
#include "platform/power.h"
#include "platform/screen.h"
#include "ui/SoftKeys.h"
#include "ui/display.h"
#include "ui/fonts.h"
#include "ui/texts.h"

#include <array>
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
    if (path == nullptr) return "";
    const char* base = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/') base = p + 1;
    return base;
}
}  // namespace

namespace {

// Reports raised where the panel cannot wait for its answer (another thread, or the logic
// thread holding ProgramLock, which touch input and the timers need) wait here until the
// logic thread shows them from its idle work.
struct PendingReport {
    std::string expression, file, line;
};
std::mutex g_pending_mutex;
std::vector<PendingReport> g_pending;
constexpr size_t kMaxPending = 8;

// The panel of the error report, its colour and the small bitmap font's glyph width.
constexpr int kPanelX = 230, kPanelY = 200, kPanelW = 340, kPanelH = 170;
constexpr uint32_t kPanelColour = 0x0033FF;
constexpr uint32_t kPanelInk = 0xFFFFFF;
constexpr int kGlyphWidth = ui::BitmapFontShapes[ui::FONT_SM].width;

const char* prompt(int id) { return ui::TXT[id] ? ui::TXT[id] : ""; }

int text_width(const char* text) { return kGlyphWidth * static_cast<int>(strlen(text)); }

// A text of the panel at a screen position, drawn into the panel's picture.
void panel_text(plat::DC& dc, int x, int y, const char* text) {
    ui::DrawBitmapText(x - kPanelX, y - kPanelY, kPanelColour, kPanelInk, ui::FONT_SM, text, plat::SRCCOPY, &dc);
}

// A label and its value right after it.
void panel_label(plat::DC& dc, int y, const char* label, const std::string& value) {
    panel_text(dc, 250, y, label);
    panel_text(dc, 250 + text_width(label), y, value.c_str());
}

// The panel is drawn off the screen and then put on it whole: a text longer than the panel
// is cut at the panel's edge instead of being left on the screen when the area under the
// panel is put back.
ui::SavedArea draw_panel(const std::string& file, const std::string& line, const std::string& expr) {
    ui::SavedArea panel;
    panel.bitmap = plat::Bitmap::create(kPanelW, kPanelH, plat::PixelFormat::Rgb565);
    panel.width = kPanelW;
    panel.height = kPanelH;
    if (!panel.bitmap.valid()) return panel;
    {
        plat::DC dc(panel.bitmap);
        ui::FillRectColor(0, 0, kPanelW - 1, kPanelH - 1, kPanelColour, &dc);
        const char* title = prompt(1708);
        panel_text(dc, 400 - text_width(title) / 2, 220, title);
        panel_label(dc, 250, prompt(1703), file);
        panel_label(dc, 270, prompt(1704), line);
        panel_label(dc, 290, prompt(1705), expr);
        panel_label(dc, 310, prompt(1702), apps::CardVersion);
        panel_text(dc, 250, 340, prompt(1706));
        dc.select(nullptr);
    }
    ui::ScreenAreaRestore(panel, kPanelX, kPanelY);
    return panel;
}

void set_reporting_off(bool off) {
    bReportingOff = off ? 1 : 0;
    if (off) {
        plat::File f;
        f.open(kReportingOffFile, plat::kFileWrite, plat::Disposition::CreateAlways);
    } else {
        plat::delete_file(kReportingOffFile);
    }
}

// The report's own input read: the next ring code unfiltered, else a keyboard word mapped
// to the report's answers, else -1.
int read_input_raw() {
    int code = -1;
    {
        ProgramLockGuard guard;
        int r = (InputQueue.index >> 3) & 7, w = InputQueue.index & 7;
        if (r != w) {
            code = InputQueue.ring[r];
            InputQueue.index = static_cast<uint8_t>((InputQueue.index & ~(7 << 3)) | (((r + 1) & 7) << 3));
            if (code < KEY_MENU) InputQueue.key_activity = 1;
        }
    }
    if (code >= 0) return code;
    uint32_t word = MailboxTake();
    if (!word) return -1;
    KeyboardWord = word;
    switch (word) {
    case 0x3B00: return KEY_MENU;
    case 0x3C00: return KEY_UDK1;
    case 0x3D00: return KEY_POWER;
    case 0x4100: return KEY_UDK2;
    default: return 0;
    }
}

// The red panel on the screen, answered with the device's buttons: the answer's code.
int report_panel(const std::string& file, const std::string& line, const std::string& expr) {
    set_reporting_off(true);   // a failure while drawing is not reported again
    ui::SavedArea under;
    ui::ScreenAreaSave(under, kPanelX, kPanelY, kPanelW, kPanelH);
    ui::SavedArea panel = draw_panel(file, line, expr);
    ToneStop();
    set_reporting_off(false);
    plat::trace("report", "panel %s %s %s", file.c_str(), line.c_str(), expr.c_str());
    bool showing_panel = true;
    int answer = REPORT_NOT_ASKED;
    for (;;) {
        if (WakeEvent) WakeEvent->wait(100);
        else plat::sleep_ms(100);
        if (StopFlag) break;
        if (ExitRequested || bExiting) {
            // The close request ends the wait: the program goes on to end.
            plat::trace("report", "close request");
            break;
        }
        int code = read_input_raw();
        if (code == KEY_MENU) {
            plat::trace("report", "continue");
            answer = code;
            break;
        }
        if (code == KEY_UDK1) {
            plat::trace("report", "reporting off");
            set_reporting_off(true);
            answer = code;
            break;
        }
        if (code == KEY_UDK2) {
            showing_panel = !showing_panel;
            ui::ScreenAreaRestore(showing_panel ? panel : under, kPanelX, kPanelY);
            continue;
        }
        if (code == KEY_POWER) plat::restart_device();
    }
    ui::ScreenAreaRestore(under, kPanelX, kPanelY);
    return answer;
}

// Before the logic loop runs and during shutdown: the "Error Report" message box.
int report_box(const std::string& file, const std::string& line, const std::string& expr) {
    char text[2048];
    snprintf(text, sizeof text, "%s\n\n%s %s\n%s %s\n%s %s\n%s %s\n\n%s", prompt(1709), prompt(1703), file.c_str(),
             prompt(1704), line.c_str(), prompt(1705), expr.c_str(), prompt(1702), apps::CardVersion.c_str(), prompt(1710));
    int answer = plat::message_box(text, "Error Report", plat::MB_YESNO | plat::MB_ICONHAND);
    // No suspends the device; the answer still tells the caller what the user chose.
    if (answer == plat::IDNO) PowerOff(0, 1, 0, 1, 0);
    return answer;
}

int report_now(const std::string& file, const std::string& line, const std::string& expr) {
    if (ui::bSoftKeyPadShown || bReportingOff) return REPORT_NOT_ASKED;
    // Once the close request has come the program is shutting down and the panel, which only
    // the device's buttons answer, would keep it from ending: the message box instead.
    if (bHalted || ExitRequested || bExiting) return report_box(file, line, expr);
    return report_panel(file, line, expr);
}

}  // namespace

int32_t bReportingOff = 0;
const char* const kReportingOffFile = "\\Storage Card\\VOC\\REPORTING.OFF";

void ReportingInit() { bReportingOff = plat::file_exists(kReportingOffFile) ? 1 : 0; }

int ErrorReport(const char* expression, const char* file, const char* line_text) {
    if (expression == nullptr) expression = "";
    if (line_text == nullptr) line_text = "";
    const char* base = base_name(file);
    fprintf(stderr, "assertion failed: %s (%s, line %s)\n", expression, base, line_text);
    plat::trace("assert", "%s %s %s", expression, base, line_text);
    if (ui::bSoftKeyPadShown || bReportingOff) return REPORT_NOT_ASKED;
    std::string expr(expression, strnlen(expression, 32));
    // The panel waits for the user: only the logic thread, and only when it holds neither
    // the lock that touch input and the timers need nor the screen lock, waits here. Other reports are shown
    // by the logic thread when it is next idle.
    bool here = bHalted || (plat::current_thread_id() == LogicThreadId.load() && !ProgramLock.held_by_me() &&
                            !ui::ScreenLockHeldByMe());
    if (here) return report_now(base, line_text, expr);
    std::lock_guard lk(g_pending_mutex);
    if (g_pending.size() < kMaxPending) g_pending.push_back(PendingReport{expr, base, line_text});
    if (WakeEvent) WakeEvent->set();
    return REPORT_NOT_ASKED;
}

void ShowPendingReports() {
    for (;;) {
        PendingReport r;
        {
            std::lock_guard lk(g_pending_mutex);
            if (g_pending.empty()) return;
            r = g_pending.front();
            g_pending.erase(g_pending.begin());
        }
        report_now(r.file, r.line, r.expression);
    }
}

int ErrorReport(const char* expression, const char* file, int line) {
    char line_text[16];
    snprintf(line_text, sizeof line_text, "%d", line);
    return ErrorReport(expression, file, line_text);
}

int AssertFailed(const char* expression, const char* file, int line) { return ErrorReport(expression, file, line); }

// ---------------------------------------------------------------- character classes

namespace {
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

inline unsigned char uc(int c) { return static_cast<unsigned char>(c); }

// Folding used by the case-insensitive comparisons.
inline int fold(unsigned char c) {
    if ((c >= 65 && c <= 90) || (c >= 192 && c <= 220 && c != 215)) return c + 32;
    return c;
}
}  // namespace

constinit const std::array<uint16_t, 256> CharClass = make_class_table();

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

int strnicmp(const char* a, const char* b, size_t n) {
    if (n == 0 || a == b) return 0;
    if (a == nullptr) a = "";
    if (b == nullptr) b = "";
    for (size_t i = 0; i < n; ++i) {
        int fa = fold(uc(a[i])), fb = fold(uc(b[i]));
        if (fa != fb) return fa - fb;
        if (fa == 0) return 0;
    }
    return 0;
}

int stricmp(const char* a, const char* b) { return strnicmp(a, b, SIZE_MAX); }

const char* strnchr(const char* s, int c, size_t n) {
    if (s == nullptr) return nullptr;
    for (size_t i = 0; i < n && s[i]; ++i)
        if (s[i] == static_cast<char>(c)) return s + i;
    return nullptr;
}

char* strnchr(char* s, int c, size_t n) {
    return const_cast<char*>(strnchr(static_cast<const char*>(s), c, n));
}

double atof(const char* s) {
    double v = 0;
    if (s == nullptr || sscanf(s, "%lf", &v) != 1) return 0;
    return v;
}

int RoundToInt(double x) {
    if (std::isnan(x)) return 0;
    double r = std::round(x);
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
    if (n > static_cast<size_t>(INT_MAX)) return -1;
    if (n > 0 && !file.write(s, n)) return -1;
    return static_cast<int>(n);
}

char* ReadLine(char* buffer, size_t size, plat::File& file) {
    if (buffer == nullptr || size == 0) return nullptr;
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

void PutShort(void* p, int v) {
    auto* b = static_cast<uint8_t*>(p);
    b[0] = static_cast<uint8_t>(v & 0xFF);
    b[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

int16_t GetShort(const void* p) {
    const auto* b = static_cast<const uint8_t*>(p);
    return static_cast<int16_t>(static_cast<uint16_t>(b[0] | (b[1] << 8)));
}

void PutLong(const void* src, void* dst) {
    const auto* s = static_cast<const uint8_t*>(src);
    auto* d = static_cast<uint8_t*>(dst);
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
    d[3] = s[3];
}

void CopyWpLink6(void* dst, const void* src) { memmove(dst, src, 6); }
void CopyWpLink6B(void* dst, const void* src) { memmove(dst, src, 6); }
void CopyMainLink(void* dst, const void* src) { memmove(dst, src, 6); }
void CopyRecord36(void* dst, const void* src) { memmove(dst, src, 36); }

void MemMoveUp(void* dest, const void* source, int n) {
    if (n <= 0) return;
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
    unsigned char x1 = *static_cast<const unsigned char*>(source);
    memmove(dest, source, static_cast<size_t>(n));
    FRAME_CHECK(x1 == *(unsigned char *)dest);
}

void ShiftShortsFrom(int16_t* array, int n, int threshold) {
    if (array == nullptr) return;
    for (int i = 0; i < n; ++i)
        if (array[i] >= threshold) array[i] = static_cast<int16_t>(array[i] + 1);
}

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
    if (lang == 0 || lang == 3 || lang == 4) v = (v & 0x1FFFFu) | ((v >> 17) & 0xFFFu) << 18;
    auto* d = static_cast<uint8_t*>(dst);
    d[0] = static_cast<uint8_t>(v);
    d[1] = static_cast<uint8_t>(v >> 8);
    d[2] = static_cast<uint8_t>(v >> 16);
    d[3] = static_cast<uint8_t>(v >> 24);
}

// ---------------------------------------------------------------- interrupt-off sections

plat::RecursiveLock InterruptLock;

void IrqDisable() { InterruptLock.lock(); }

void IrqEnable() {
    if (!FRAME_CHECK(InterruptLock.held_by_me())) return;
    InterruptLock.unlock();
}

}  // namespace frame
