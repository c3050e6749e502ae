// The error report the user sees (error_report.h): the red panel drawn in the small bitmap
// font and answered with the device's buttons, the "Error Report" message box, and the reports
// that wait for the logic thread.
#include "error_report.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "frame/crt.h"
#include "frame/globals.h"
#include "input.h"
#include "platform/files.h"
#include "platform/gdi.h"
#include "platform/msgbox.h"
#include "platform/power.h"
#include "platform/screen.h"
#include "platform/sync.h"
#include "platform/trace.h"
#include "ui/softkey_pad.h"
#include "ui/display.h"
#include "ui/display_keys.h"
#include "ui/fonts.h"
#include "ui/texts.h"
#include "ui/toolkit_hooks.h"

namespace ui {

using namespace frame;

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

// The reports the panel showed and the person continued from since the last input. A check
// that fails again before any input came (the code after it ran straight back into it) is
// not shown again: every Continue would bring the same panel back and hold the person there.
// The logic thread alone shows panels, so only it reads and writes this.
struct AnsweredReports {
    uint32_t inputs = 0;              // InputsTaken when they were answered
    std::vector<std::string> keys;    // file, line and expression of each
};
AnsweredReports g_answered;
constexpr size_t kMaxAnswered = 16;

std::string report_key(const std::string& file, const std::string& line, const std::string& expr) {
    return file + '\n' + line + '\n' + expr;
}

// Whether the report was answered with Continue and no input came since.
bool answered_since_last_input(const std::string& key) {
    if (g_answered.inputs != InputsTaken.load()) g_answered.keys.clear();
    for (const std::string& k : g_answered.keys)
        if (k == key) return true;
    return false;
}

void note_answered(const std::string& key) {
    const uint32_t inputs = InputsTaken.load();
    if (g_answered.inputs != inputs) g_answered.keys.clear();
    g_answered.inputs = inputs;
    if (g_answered.keys.size() < kMaxAnswered) g_answered.keys.push_back(key);
}

// The panel of the error report, its colour and the small bitmap font's glyph width.
constexpr int kPanelX = 230, kPanelY = 200, kPanelW = 340, kPanelH = 170;
constexpr uint32_t kPanelColour = 0x0033FF;
constexpr uint32_t kPanelInk = 0xFFFFFF;
constexpr int kGlyphWidth = BitmapFontShapes[FONT_SM].width;

const char* prompt(int id) { return TXT[id] ? TXT[id] : ""; }

int text_width(const char* text) { return kGlyphWidth * static_cast<int>(strlen(text)); }

// A text of the panel at a screen position, drawn into the panel's picture.
void panel_text(plat::DC& dc, int x, int y, const char* text) {
    DrawBitmapText(x - kPanelX, y - kPanelY, kPanelColour, kPanelInk, FONT_SM, text, plat::SRCCOPY, &dc);
}

// A label and its value right after it.
void panel_label(plat::DC& dc, int y, const char* label, const std::string& value) {
    panel_text(dc, 250, y, label);
    panel_text(dc, 250 + text_width(label), y, value.c_str());
}

// The panel is drawn off the screen and then put on it whole: a text longer than the panel
// is cut at the panel's edge instead of being left on the screen when the area under the
// panel is put back.
SavedArea draw_panel(const std::string& file, const std::string& line, const std::string& expr) {
    SavedArea panel;
    panel.bitmap = plat::Bitmap::create(kPanelW, kPanelH, plat::PixelFormat::Rgb565);
    panel.width = kPanelW;
    panel.height = kPanelH;
    if (!panel.bitmap.valid()) return panel;
    {
        plat::DC dc(panel.bitmap);
        FillRectColor(0, 0, kPanelW - 1, kPanelH - 1, kPanelColour, &dc);
        const char* title = prompt(1708);
        panel_text(dc, 400 - text_width(title) / 2, 220, title);
        panel_label(dc, 250, prompt(1703), file);
        panel_label(dc, 270, prompt(1704), line);
        panel_label(dc, 290, prompt(1705), expr);
        panel_label(dc, 310, prompt(1702), CardVersion());
        panel_text(dc, 250, 340, prompt(1706));
        dc.select(nullptr);
    }
    ScreenAreaRestore(panel, kPanelX, kPanelY);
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
    SavedArea under;
    ScreenAreaSave(under, kPanelX, kPanelY, kPanelW, kPanelH);
    SavedArea panel = draw_panel(file, line, expr);
    ToneStop();
    set_reporting_off(false);
    plat::trace("report", "panel %s %s %s", file.c_str(), line.c_str(), expr.c_str());
    bool showing_panel = true;
    int answer = REPORT_NOT_ASKED;
    // A modal panel is up: while it waits for input, the key context menu stays away.
    ++keyDraw.ModalPanelCount;
    for (int round = 0;; ++round) {
        // Waiting here is waiting for input, as in the pump, once the panel is up.
        LogicWaitingForInput = round > 0 ? 1 : 0;
        if (WakeEvent) WakeEvent->wait(100);
        else plat::sleep_ms(100);
        LogicWaitingForInput = 0;
        if (StopFlag) break;
        if (ExitRequested || Exiting()) {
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
            ScreenAreaRestore(showing_panel ? panel : under, kPanelX, kPanelY);
            continue;
        }
        if (code == KEY_POWER) {
            plat::trace("report", "restart");
            plat::restart_device();
        }
    }
    --keyDraw.ModalPanelCount;
    ScreenAreaRestore(under, kPanelX, kPanelY);
    if (answer == KEY_MENU) note_answered(report_key(file, line, expr));
    return answer;
}

// Before the logic loop runs and during shutdown: the "Error Report" message box.
int report_box(const std::string& file, const std::string& line, const std::string& expr) {
    char text[2048];
    snprintf(text, sizeof text, "%s\n\n%s %s\n%s %s\n%s %s\n%s %s\n\n%s", prompt(1709), prompt(1703), file.c_str(),
             prompt(1704), line.c_str(), prompt(1705), expr.c_str(), prompt(1702), CardVersion(), prompt(1710));
    int answer = plat::message_box(text, "Error Report", plat::MB_YESNO | plat::MB_ICONHAND);
    // No suspends the device; the answer still tells the caller what the user chose.
    if (answer == plat::IDNO) PowerOff(0, 1, 0, 1, 0);
    return answer;
}

int report_now(const std::string& file, const std::string& line, const std::string& expr) {
    if (SoftKeyPadShown() || bReportingOff) return REPORT_NOT_ASKED;
    // Once the close request has come the program is shutting down and the panel, which only
    // the device's buttons answer, would keep it from ending: the message box instead.
    if (bHalted || ExitRequested || Exiting()) return report_box(file, line, expr);
    if (answered_since_last_input(report_key(file, line, expr))) {
        plat::trace("report", "again %s %s %s: not shown", file.c_str(), line.c_str(), expr.c_str());
        return REPORT_NOT_ASKED;
    }
    return report_panel(file, line, expr);
}

}  // namespace

void SetReportingOff(bool off) { set_reporting_off(off); }

int AskAboutReport(const char* expression, const char* file, const char* line_text) {
    if (SoftKeyPadShown()) return REPORT_NOT_ASKED;
    std::string expr(expression, strnlen(expression, 32));
    // The panel waits for the user: only the logic thread, and only when it holds neither
    // the lock that touch input and the timers need nor the screen lock, waits here. Other reports are shown
    // by the logic thread when it is next idle.
    bool here = bHalted || (plat::current_thread_id() == LogicThreadId.load() && !ProgramLock.held_by_me() &&
                            !ScreenLockHeldByMe());
    if (here) return report_now(file, line_text, expr);
    std::lock_guard lk(g_pending_mutex);
    if (g_pending.size() < kMaxPending) g_pending.push_back(PendingReport{expr, file, line_text});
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

void InstallErrorReport() { SetReportHandler(AskAboutReport); }

}  // namespace ui
