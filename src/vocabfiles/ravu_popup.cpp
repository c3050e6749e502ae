// The word echo's pop-up: when the user finishes a word, the keys that say it (the paths of the
// word index) are shown one path after the other in the top strip, a path per timer period;
// and the drawing of a key's small icon cell, a key's label standing in for a missing icon.
//
// Threads: RavuShowWord and RavuHide run on the logic thread, RavuStep on the software-timer
// thread (ProgramLock held). The pop-up's state has a lock of its own; RavuHide stops the
// timer before it takes that lock, so the two never wait for each other's lock.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "frame/Settings.h"
#include "frame/buffer.h"
#include "frame/crt.h"
#include "frame/timers.h"
#include "language/wp_displ.h"
#include "platform/files.h"
#include "platform/trace.h"
#include "ravu.h"
#include "ui/display.h"
#include "ui/display_keys.h"
#include "ui/fonts.h"
#include "ui/status.h"
#include "vocab/seq_bar.h"

namespace vocabfiles {

namespace {

// The pop-up's place: the top strip's row below the message window, as wide as the prediction
// list when that shows on a page other than the spelling page, else as the sequence bar.
constexpr int POPUP_X = 4, POPUP_Y = 73, POPUP_HEIGHT = 70;
constexpr int POPUP_WIDE = 670, POPUP_NARROW = 389;
constexpr int POPUP_SPELL_PAGE = 3;
// The cells: 52 x 43 on a pitch of 56, inside a bevelled frame.
constexpr int POPUP_CELL_W = 52, POPUP_CELL_H = 43, POPUP_PITCH = 56;
constexpr int POPUP_CELL_X = POPUP_X + 8, POPUP_CELL_Y = POPUP_Y + (POPUP_HEIGHT - POPUP_CELL_H) / 2;
constexpr uint32_t POPUP_TIMER_UNITS_PER_SECOND = 100;

struct RavuPopup {
    std::mutex lock;
    bool shown = false;
    std::string word;
    std::string list;       // the word's paths, separated by 0xFF
    size_t next = 0;        // where the next path begins
    int remaining = 0;      // paths still to show
    int step = 0;           // paths shown
    int width = POPUP_NARROW;
    ui::SavedArea saved;
    int timer = -1;         // allocated on first use, kept
};
RavuPopup g_popup;

bool IsLetterOrDigit(uint8_t c) { return (frame::CharClass[c] & (frame::CC_UPPER | frame::CC_LOWER | frame::CC_DIGIT)) != 0; }

void TrimTrailingBlanks(std::string* s) {
    while (!s->empty() && (s->back() == ' ' || s->back() == '\t')) s->pop_back();
}

// Closes the pop-up under its lock: the screen under it comes back.
void HideLocked() {
    if (!g_popup.shown) return;
    g_popup.shown = false;
    ui::ScreenAreaRestore(g_popup.saved, POPUP_X, POPUP_Y);
    g_popup.saved = ui::SavedArea{};
    g_popup.list.clear();
    plat::trace("ravu", "popup closed after %d", g_popup.step);
}

// Shows the next path under the lock; false when none is left to show.
bool StepLocked() {
    if (!g_popup.shown) return false;
    if (g_popup.remaining <= 0 || g_popup.next >= g_popup.list.size()) return false;
    const auto* p = reinterpret_cast<const uint8_t*>(g_popup.list.data());
    const size_t n = g_popup.list.size();
    size_t end = g_popup.next;
    while (end < n && p[end] != RZ_ITEM_SEPARATOR) ++end;
    const size_t fits = static_cast<size_t>((g_popup.width - 16) / POPUP_PITCH);
    std::vector<RavuCell> cells;
    RavuPathCells(p + g_popup.next, static_cast<int>(end - g_popup.next), &cells, fits);
    g_popup.next = end + 1;
    --g_popup.remaining;
    ++g_popup.step;
    ui::ScreenAreaRestore(g_popup.saved, POPUP_X, POPUP_Y);
    const int frame_w = 16 + POPUP_PITCH * static_cast<int>(cells.size()) - (POPUP_PITCH - POPUP_CELL_W);
    ui::FillRectColor(POPUP_X + 4, POPUP_Y + 4, POPUP_X + frame_w - 5, POPUP_Y + POPUP_HEIGHT - 5, ui::WHITE);
    ui::Draw3DFrame(POPUP_X, POPUP_Y, std::max(frame_w, 8), POPUP_HEIGHT);
    for (size_t i = 0; i < cells.size(); ++i) {
        const RavuCell& c = cells[i];
        DrawLabelIcon(c.icon[0] ? c.icon : "TEXTICON", c.text, POPUP_CELL_X + POPUP_PITCH * static_cast<int>(i),
                      POPUP_CELL_Y, c.colour);
    }
    plat::trace("ravu", "popup path %d cells %zu", g_popup.step, cells.size());
    return true;
}

}  // namespace

int RavuShowWord(const char* word) {
    if (!frame::status.RavuZerav || !word || !ravuBlock.RZAreaStart) return 0;
    std::string w(word);
    size_t first = 0;
    while (first < w.size() && !IsLetterOrDigit(static_cast<uint8_t>(w[first]))) ++first;
    w.erase(0, first);
    TrimTrailingBlanks(&w);
    if (w.empty() || w.size() > static_cast<size_t>(RZ_MAX_WORD)) return 0;
    char* list = nullptr;
    const int n = RavuFindWord(w.data(), static_cast<int>(w.size()), &list);
    if (n <= 0 || !list) {
        if (list) frame::BufFree(&list);
        return 0;
    }
    RavuHide();
    int timer = -1;
    {
        std::lock_guard<std::mutex> hold(g_popup.lock);
        g_popup.word = w;
        g_popup.list.assign(list, static_cast<size_t>(n));
        g_popup.next = 0;
        g_popup.step = 0;
        g_popup.remaining = frame::status.NumRavuOnFlySeqs;
        const bool wide = language::wpDisplay.bPredListShown.load() != 0 && frame::status.CrntPage != POPUP_SPELL_PAGE;
        g_popup.width = wide ? POPUP_WIDE : POPUP_NARROW;
        ui::ScreenAreaSave(g_popup.saved, POPUP_X, POPUP_Y, g_popup.width, POPUP_HEIGHT);
        g_popup.shown = true;
        if (g_popup.timer < 0) g_popup.timer = frame::TimerAlloc();
        timer = g_popup.timer;
        plat::trace("ravu", "popup \"%s\" paths of %d bytes", plat::trace_quoted(w, {.latin1 = true}).c_str(), n);
    }
    frame::BufFree(&list);
    if (timer >= 0)
        frame::TimerSet(timer, static_cast<uint32_t>(frame::status.RavuOnFlyDelay) * POPUP_TIMER_UNITS_PER_SECOND,
                        RavuStep);
    RavuStep();
    return 1;
}

void RavuStep() {
    bool more = false;
    int timer = -1;
    {
        std::lock_guard<std::mutex> hold(g_popup.lock);
        if (!g_popup.shown) return;
        more = StepLocked();
        if (!more) HideLocked();
        timer = g_popup.timer;
    }
    if (timer < 0) return;
    if (more)
        frame::TimerRestart(timer);
    else
        frame::TimerStop(timer);
}

void RavuHide() {
    int timer = -1;
    {
        std::lock_guard<std::mutex> hold(g_popup.lock);
        timer = g_popup.timer;
    }
    if (timer >= 0) frame::TimerStop(timer);
    std::lock_guard<std::mutex> hold(g_popup.lock);
    HideLocked();
}

void DrawLabelIcon(const char* iconName, const char* label, int x, int y, uint32_t colour) {
    if (iconName && iconName[0] && frame::stricmp(iconName, "TEXTICON") != 0) {
        const uint32_t rgb = colour & ui::RGB_MASK;
        ui::FillRectColor(x, y, x + POPUP_CELL_W, y + POPUP_CELL_H, rgb ? rgb : ui::WHITE);
        ui::DrawKeyIcon(x, y, iconName, (colour & ui::COLOR_FILL) ? 1 : 0, 5, -1, nullptr, colour);
        return;
    }
    char trimmed[ui::BUF256];
    snprintf(trimmed, sizeof trimmed, "%s", label ? label : "");
    size_t n = strlen(trimmed);
    while (n > 0 && trimmed[n - 1] == ' ') trimmed[--n] = 0;
    char text[ui::BUF256];
    vocab::KeyLabelShownText(trimmed, text, sizeof text);
    ui::FillRectColor(x, y, x + POPUP_CELL_W - 1, y + POPUP_CELL_H - 1, colour);
    ui::DrawTextInRect(colour, ui::ContrastTextColor(colour), 7, text,
                       plat::Rect{x, y, x + POPUP_CELL_W, y + POPUP_CELL_H},
                       plat::DT_CENTER | plat::DT_VCENTER | plat::DT_WORDBREAK, 2);
}

}  // namespace vocabfiles
