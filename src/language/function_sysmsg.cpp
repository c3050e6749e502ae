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

// The panel, edges inclusive. Beside the prediction list, which takes the left of the top
// strip, it stands right of the list over the gauges. Otherwise it stands in the strip's free
// room below the clock, right of the gauges and left of the lamps, so that the page title
// stays readable while it shows.
struct PanelPlace {
    int left, top, right, bottom;
};
constexpr PanelPlace kPanelBesidePrediction{424, 73, 666, 134};
constexpr PanelPlace kPanelPlain{520, 95, 764, 134};
constexpr int kTextInset = 5;
constexpr uint32_t kPanelColour = 65535;   // red and green full, blue 0
constexpr int kToolboxPage = 3;

char sysmsgbuf[SYSMSG_SIZE] = "";
std::atomic<bool> pending{false};
std::atomic<bool> shown{false};
// The panel up shows the pending text (a new text set since is drawn by the next show).
std::atomic<bool> drawn{false};
ui::SavedArea saved;   // ProgramLock
PanelPlace panel = kPanelPlain;   // where the panel up stands; ProgramLock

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
    plat::trace("sysmsg", "set \"%s\"", plat::trace_quoted(sysmsgbuf, {.latin1 = true, .line_ends = true}).c_str());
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
    // A panel still up keeps the screen saved under it, and its place; saving again would
    // keep the panel.
    if (!shown) {
        panel = wpDisplay.bPredListShown && frame::status.CrntPage != kToolboxPage ? kPanelBesidePrediction : kPanelPlain;
        ui::ScreenAreaSave(saved, panel.left, panel.top, panel.right - panel.left + 1, panel.bottom - panel.top + 1);
    }
    ui::FillRectColor(panel.left, panel.top, panel.right, panel.bottom, kPanelColour);
    // The text routine takes fewer than 255 bytes; the panel shows no more than that anyway.
    char text[ui::BUF256 - 1];
    const size_t n = strnlen(sysmsgbuf, sizeof text - 1);
    memcpy(text, sysmsgbuf, n);
    text[n] = 0;
    // A text too long for the panel takes a smaller font, broken at words.
    plat::Rect rect{panel.left + kTextInset, panel.top, panel.right + 1 - kTextInset, panel.bottom + 1};
    const int font = ui::FitWrappedText({3, 9, 8}, text, sizeof text, &rect);
    ui::DrawTextInRect(kPanelColour, 0, font, text, rect, plat::DT_CENTER | plat::DT_VCENTER | plat::DT_WORDBREAK);
    shown = true;
    drawn = true;
    plat::trace("sysmsg", "show \"%s\"", plat::trace_quoted(sysmsgbuf, {.latin1 = true, .line_ends = true}).c_str());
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
    ui::ScreenAreaRestore(saved, panel.left, panel.top);
    plat::trace("sysmsg", "hide");
}

}  // namespace language
