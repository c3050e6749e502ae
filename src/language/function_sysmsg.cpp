// The system message line: a short notice shown in a yellow panel over the top strip by the
// logic loop when it is idle, and taken away by a software timer five seconds later.
//
// Threads: the text is set and shown on the logic thread; the timer's callback runs on the
// timer thread with ProgramLock held. Both sides take ProgramLock, then the scan highlight's
// lock, then (inside each drawing call) the screen guard, the order every timer-thread drawing
// keeps, so the two never wait on each other in reverse. The saved screen area is touched only
// under ProgramLock.
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

#include "access/scan.h"
#include "frame/Settings.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "frame/timers.h"
#include "function.h"
#include "platform/trace.h"
#include "ui/display.h"
#include "ui/fonts.h"
#include "ui/texts.h"
#include "wp_displ.h"

namespace language {

namespace {

// The screen area under the panel that is saved before it is drawn and put back after.
constexpr int kSaveX = 4, kSaveY = 73, kSaveWidth = 670, kSaveHeight = 70;
// The panel: from (x + 4, 73) to (x + 246, 134), edges inclusive.
constexpr int kPanelTop = 73, kPanelBottom = 134, kPanelLeft = 4, kPanelRight = 246;
constexpr int kTextInset = 5;
constexpr int kPanelFont = 3;
constexpr int kLeftPlain = 139, kLeftBesidePrediction = 420;
constexpr uint32_t kPanelColour = 65535;   // red and green full, blue 0
constexpr int kToolboxPage = 3;

char sysmsgbuf[SYSMSG_SIZE] = "";
std::atomic<bool> pending{false};
std::atomic<bool> shown{false};
// The panel up shows the pending text (a new text set since is drawn by the next show).
std::atomic<bool> drawn{false};
ui::SavedArea saved;   // ProgramLock

// A text for a trace line, quoted characters escaped.
std::string Escaped(const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        switch (*p) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        default: out += *p;
        }
    }
    return out;
}

int PanelTimer() {
    // The display's start-up takes the timer; a caller before it (a test) takes one here.
    if (ui::SysMsgTimer < 0) {
        const int timer = frame::TimerAlloc();
        if (timer >= 0 && timer < frame::TIMERS) ui::SysMsgTimer = timer;
    }
    return ui::SysMsgTimer;
}

}  // namespace

void SetSystemMessage(const char* text) {
    if (!text) text = "";
    // The buffer holds 256 characters: a longer text is reported and its first 256 are kept.
    size_t n = strnlen(text, SYSMSG_SIZE);
    if (n >= SYSMSG_SIZE) {
        frame::AssertFailed("strlen(str) < sizeof(sysmsgbuf)", __FILE__, __LINE__);
        n = SYSMSG_SIZE - 1;
    }
    memcpy(sysmsgbuf, text, n);
    sysmsgbuf[n] = 0;
    pending = true;
    drawn = false;
    plat::trace("sysmsg", "set \"%s\"", Escaped(sysmsgbuf).c_str());
}

void SetSystemMessageId(int prompt) {
    SetSystemMessage(prompt > 0 && prompt < ui::MAX_PROMPTS ? ui::TXT[prompt] : "");
}

void CancelSystemMessage() { pending = false; }

bool SystemMessagePending() { return pending; }
const char* SystemMessageText() { return sysmsgbuf; }
bool SystemMessageShown() { return shown; }

int ShowSystemMessage() {
    if (!pending) return 0;
    if (shown && drawn) return 1;   // the panel is up with this text; its timer runs on
    frame::ProgramLockGuard program;
    std::lock_guard<plat::RecursiveLock> highlight(access_methods::HighlightLock());
    // A panel still up keeps the screen saved under it; saving again would keep the panel.
    if (!shown) ui::ScreenAreaSave(saved, kSaveX, kSaveY, kSaveWidth, kSaveHeight);
    const int x = bPredListShown && frame::status.CrntPage != kToolboxPage ? kLeftBesidePrediction : kLeftPlain;
    ui::FillRectColor(x + kPanelLeft, kPanelTop, x + kPanelRight, kPanelBottom, kPanelColour);
    // The text routine takes fewer than 255 bytes; the panel shows no more than that anyway.
    char text[ui::BUF256 - 1];
    const size_t n = strnlen(sysmsgbuf, sizeof text - 1);
    memcpy(text, sysmsgbuf, n);
    text[n] = 0;
    const plat::Rect rect{x + kPanelLeft + kTextInset, kPanelTop, x + kPanelRight + 1 - kTextInset, kPanelBottom + 1};
    ui::DrawTextInRect(kPanelColour, 0, kPanelFont, text, rect, plat::DT_CENTER | plat::DT_VCENTER | plat::DT_WORDBREAK);
    shown = true;
    drawn = true;
    plat::trace("sysmsg", "show \"%s\"", Escaped(sysmsgbuf).c_str());
    const int timer = PanelTimer();
    if (timer >= 0) {
        frame::TimerSet(timer, SYSMSG_PERIOD, HideSystemMessage);
        frame::TimerStart(timer, SYSMSG_PERIOD);
    }
    return 1;
}

void HideSystemMessage() {
    frame::ProgramLockGuard program;
    std::lock_guard<plat::RecursiveLock> highlight(access_methods::HighlightLock());
    pending = false;
    if (ui::SysMsgTimer >= 0) frame::TimerStop(ui::SysMsgTimer);
    if (!shown) return;
    shown = false;
    ui::ScreenAreaRestore(saved, kSaveX, kSaveY);
    plat::trace("sysmsg", "hide");
}

}  // namespace language
