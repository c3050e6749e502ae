// The word-prediction list in the top strip. The list area beside the status panel shows the
// entries in one row of cells of the 15 x 25 bitmap font; a cell is at least five characters
// wide, and the entry that would not fit any more becomes the " ->  " cell that pages the
// list on. A touch on a cell (touch input's prediction layer) posts the entry's key code; the
// logic loop turns it into the text that replaces the typed fragment.
#include "wp_displ.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "access/scan.h"
#include "frame/Settings.h"
#include "frame/crt.h"
#include "device/io_touch.h"
#include "device/serial.h"
#include "getnext.h"
#include "platform/files.h"
#include "platform/trace.h"
#include "ui/Editor.h"
#include "ui/display.h"
#include "ui/display_keys.h"
#include "ui/fonts.h"
#include "ui/menu.h"
#include "ui/status.h"
#include "ui/texts.h"

namespace language {

constinit WpDisplayState wpDisplay;

std::mutex& WpEntriesLock() {
    static std::mutex lock;
    return lock;
}

namespace {

constexpr int kTotalCells = 5;                  // the narrowest cell, and the pager's
constexpr const char kPagerText[] = " ->  ";
constexpr int kNoBreakSpace = 160;
constexpr int kHostSendLimit = 8192;            // the scratch buffer the delete keys go out in

// The strip lacks its frames (the status line was drawn there since the list was last shown).
int32_t bStripNeedsClearing = 1;
// The text WpSelectWord hands out: a no-break space, the longest entry, a space.
char SelectedText[WP_TEXT_SIZE + 3];

// The strip flag is read by touch input: it changes under the entries' lock.
void SetStripShown(int shown) {
    std::lock_guard<std::mutex> guard(WpEntriesLock());
    wpDisplay.bStripShown = shown;
}

// A text for the trace: quotes and backslashes escaped, control bytes as \xHH, Latin-1 letters
// as UTF-8.
std::string Quoted(const char* text) { return "\"" + plat::trace_quoted(text, {.latin1 = true}) + "\""; }

// German word classes whose words are written with a capital (nouns and the classes that
// behave as nouns).
bool GermanCapitalClass(uint32_t header) {
    const int cls = static_cast<int>((header >> 25) & 0xF);
    return cls == 1 || cls == 9 || cls == 11 || cls == 12 || cls == 13;
}

// A full-screen mode is up (a modal sub-screen with its status keys): the strip is not touched.
bool FullScreenMode() { return ui::bStatusKeysShown.load() != 0; }

// Sends the computer's delete command k times (the fragment the chosen word replaces).
void SendHostDeletes(int k) {
    const char* del = frame::status.SerialDel;
    const int n = static_cast<int>(strlen(del));
    if (k <= 0 || n == 0 || k * n + 1 >= kHostSendLimit) return;
    std::string run;
    for (int i = 0; i < k; ++i) run += del;
    device::SendToHost(run.data(), static_cast<int>(run.size()), 0);
}

}  // namespace

void WpShowArea() {
    access_methods::LedStateSave();
    ui::Draw3DFrame(0, 69, 670, 70);
    ui::Draw3DFrame(670, 69, 130, 70);
    ui::FillRectColor(WP_LIST_LEFT, WP_LIST_TOP, WP_LIST_RIGHT, WP_LIST_BOTTOM, ui::WHITE);
    SetStripShown(1);
    bStripNeedsClearing = 0;
    ui::bTopStripCovered.store(1);
    access_methods::LedStateRestore();
}

void WpHideArea() {
    ui::FillRectColor(0, 69, 799, 139, ui::WHITE);
    ui::Draw3DFrame(0, 69, 389, 70);
    ui::FillRectColor(4, 73, 384, 134, ui::WHITE);
    ui::bTopStripCovered.store(0);
    ui::DrawStatusPanel();
    SetStripShown(0);
    bStripNeedsClearing = 1;
    ui::DrawClock();
    wpDisplay.bPredListDrawn = 0;
}

void WpSetVisible(int wanted) {
    if (FullScreenMode()) return;
    const int previous = wpDisplay.bStripShown ? 1 : 0;
    if (ui::MenuActive() || (!frame::IconSequenceMode() && frame::status.CrntPage == 3) || !frame::status.WpActive)
        wanted = 0;
    wanted = wanted ? 1 : 0;
    SetStripShown(wanted);
    wpDisplay.bPredListShown.store(wanted);
    if (wanted == previous) {
        if (wanted)
            UpdatePredictionList();
        else
            ui::FillRectColor(4, 73, 384, 134, ui::WHITE);
    } else if (wanted) {
        WpShowArea();
    } else {
        WpHideArea();
    }
    ui::RedrawStatusArea();
}

void WpShowPredList(int on) {
    frame::IntSettingSet(frame::status.WpActive, on ? 1 : 0);
    plat::trace("wp", "active %d", on ? 1 : 0);
    WpSetVisible(frame::status.WpActive);
}

void WpDrawList() {
    if (frame::status.WpBkColor == 0 && frame::status.WpTxtColor == 0) {
        // Both colours black would hide the words: the list falls back to black on a pale cell.
        frame::IntSettingSet(frame::status.WpBkColor, static_cast<int32_t>(ui::PaletteColor(245)));
        frame::IntSettingSet(frame::status.WpTxtColor, 0);
    }
    const uint32_t paper = static_cast<uint32_t>(frame::status.WpBkColor) & ui::RGB_MASK;
    const uint32_t ink = static_cast<uint32_t>(frame::status.WpTxtColor) & ui::RGB_MASK;
    struct Cell {
        int x;
        char text[WP_TEXT_SIZE + 8];
    };
    Cell cells[TOTAL_WP_WORDS];
    int count = 0;
    std::string traced;
    const int first = wpState.WpFirstShown < 0 ? 0 : wpState.WpFirstShown;
    // The strip gets its frames back before the first word is drawn on it.
    if (first < TOTAL_WP_WORDS && wpState.PredEntries[first].text[0] && bStripNeedsClearing) WpShowArea();
    {
        // The cells are laid out under the lock that touch input hit-tests under; they are drawn
        // after it is let go.
        std::lock_guard<std::mutex> guard(WpEntriesLock());
        // Entries before the first shown one are off the strip: neither touch nor scanning
        // may find them where they were drawn before.
        for (int i = 0; i < first && i < TOTAL_WP_WORDS; ++i) wpState.PredEntries[i].left = wpState.PredEntries[i].right = 0;
        int x = WP_FIRST_X, used = 0;
        for (int i = first; i < TOTAL_WP_WORDS; ++i) {
            PredictionEntry& e = wpState.PredEntries[i];
            if (e.text[0] == 0) break;
            char* shown = cells[count].text;
            const int length = static_cast<int>(strnlen(e.text, WP_TEXT_SIZE - 1));
            int n = length > kTotalCells ? length : kTotalCells;
            if (used + n < WP_ROW_CELLS) {
                const int before = length < kTotalCells ? (kTotalCells - length) / 2 : 0;
                const int after = n - length - before;
                memset(shown, ' ', static_cast<size_t>(before));
                memcpy(shown + before, e.text, static_cast<size_t>(length));
                memset(shown + before + length, ' ', static_cast<size_t>(after));
                shown[n] = 0;
                if (frame::status.Language == 2)
                    for (int k = 0; k < n; ++k)
                        if (shown[k] == '_') shown[k] = static_cast<char>(kNoBreakSpace);
                e.more = 0;
                traced += " " + Quoted(e.text);
            } else {
                n = kTotalCells;
                memcpy(shown, kPagerText, sizeof kPagerText);
                e.more = 1;
                traced += " \"->\"";
            }
            e.left = x;
            e.right = x + WP_CELL_WIDTH * n - 1;
            if (frame::status.LowerCase) {
                for (int k = 0; k < n; ++k) shown[k] = static_cast<char>(frame::tolower(static_cast<uint8_t>(shown[k])));
                if (frame::status.Language == 1 && !e.more && GermanCapitalClass(e.header)) {
                    int k = 0;
                    while (shown[k] == ' ') ++k;
                    shown[k] = static_cast<char>(frame::toupper(static_cast<uint8_t>(shown[k])));
                }
            } else {
                for (int k = 0; k < n; ++k) shown[k] = static_cast<char>(frame::toupper(static_cast<uint8_t>(shown[k])));
            }
            cells[count++].x = x;
            if (e.more) break;
            x += WP_CELL_WIDTH * n + WP_CELL_WIDTH;
            used += n + 1;
        }
    }
    access_methods::LedStateSave();
    if (count > 0) wpDisplay.bPredListDrawn = 1;
    for (int i = 0; i < count; ++i)
        ui::DrawBitmapText(cells[i].x, WP_TEXT_Y, paper, ink, ui::FONT_LG, cells[i].text, plat::SRCCOPY);
    plat::trace("wp", "list%s", traced.c_str());
    access_methods::LedStateRestore();
}

int WpHitTest(int x, int y) {
    const int top = frame::status.ExtSelArea ? 5 : 61;
    if (y >= 135 || y < top || x < 5 || x >= 670) return -1;
    std::lock_guard<std::mutex> guard(WpEntriesLock());
    if (!wpDisplay.bStripShown || wpState.PredEntries[0].text[0] == 0) return -1;
    for (int i = 0; i < TOTAL_WP_WORDS; ++i) {
        const PredictionEntry& e = wpState.PredEntries[i];
        if (e.text[0] == 0) return -1;
        if (e.left != 0 && e.left <= x && x <= e.right) return 240 + i;
    }
    return -1;
}

const char* WpSelectWord(int code) {
    const int idx = code - 240;
    if (!FRAME_CHECK(idx >= 0 && idx < TOTAL_WP_WORDS && "idx >= 0 && idx < TOTAL_WP_WORDS")) return nullptr;
    PredictionEntry e;
    {
        std::lock_guard<std::mutex> guard(WpEntriesLock());
        e = wpState.PredEntries[idx];
    }
    e.text[WP_TEXT_SIZE - 1] = 0;
    if (e.left == 0) return nullptr;
    if (e.more) {
        // The pager: the next drawing starts at this entry.
        wpState.WpFirstShown = idx;
        plat::trace("wp", "select %d \"\"", idx);
        return nullptr;
    }
    wpState.WpFirstShown = -1;
    bool forgot = false;
    if (wpState.PredWordIndex <= 0) {
        wpState.PredWordIndex = static_cast<int32_t>(e.ordinal);
        if (wpState.PredWordIndex > 0) WpUseWord(wpState.PredWordIndex);
    } else {
        // A form of the word taken before: that word is done with.
        wpState.PredWordIndex = 0;
        forgot = true;
    }
    wpState.bPredReplace = 0;

    char fragment[WP_FRAGMENT_MAX + 2];
    const int length = WpGetFragment(fragment, WP_FRAGMENT_MAX, nullptr, nullptr, 0, 0);
    wpState.WpFragmentLength = length;
    ui::Editor* ed = ui::edState.crntedit;
    bool replace = true;
    if (frame::WpEngineMode() != 0) {
        char last[4] = "";
        int caret = 0;
        const int n = ed ? ui::EditorTextAroundCaret(ed, last, sizeof last, &caret) : 0;
        const bool empty = n == 0;
        const bool after_space = caret > 0 && last[caret - 1] == ' ';
        if (empty || (after_space && e.kind == 1)) {
            replace = false;
            memset(wpState.WpTypedCaps, 0, sizeof wpState.WpTypedCaps);
        }
    }
    if (replace) {
        ui::EditorReplaceWord(ed, 0);
        if (frame::status.Output && !frame::status.DelayedOutput && device::bOutputEnabled.load())
            SendHostDeletes(length + (forgot && e.kind == 0 ? 1 : 0));
    }

    // The entry's text, whatever its length (up to the 41 characters an entry holds), after a
    // no-break space when one stands before the caret, and a space after it.
    char* out = SelectedText;
    int o = 0;
    if (ed && ui::EditorCharBeforeCaret(ed) == kNoBreakSpace) out[o++] = static_cast<char>(kNoBreakSpace);
    const int start = o;
    const int text_length = static_cast<int>(strlen(e.text));
    memcpy(out + o, e.text, static_cast<size_t>(text_length));
    o += text_length;
    out[o] = 0;
    char* word = out + start;
    const int language = frame::status.Language;
    if (language == 0 && e.kind == 0 && (e.header & 0x8000u) && e.ordinal != 0xFFFFFFFFu) {
        word[0] = static_cast<char>(frame::toupper(static_cast<uint8_t>(word[0])));
    } else if (language == 1) {
        if (o > start && out[o - 1] == '~') {
            out[--o] = 0;
            wpState.WpPendingStem = 1;
        } else if (GermanCapitalClass(e.header)) {
            word[0] = static_cast<char>(frame::toupper(static_cast<uint8_t>(word[0])));
            for (int k = 1; word[k]; ++k)
                if (word[k - 1] == '-') word[k] = static_cast<char>(frame::toupper(static_cast<uint8_t>(word[k])));
        }
    }
    for (int k = 0; word[k]; ++k)
        if (frame::status.CapsLock || (k < WP_FRAGMENT_MAX && k < length && wpState.WpTypedCaps[k]))
            word[k] = static_cast<char>(frame::toupper(static_cast<uint8_t>(word[k])));
    out[o++] = ' ';
    out[o] = 0;

    WpClearList(0);
    if (wpState.PredWordIndex <= 0) memset(wpState.WpTypedCaps, 0, sizeof wpState.WpTypedCaps);
    plat::trace("wp", "select %d %s", idx, Quoted(out).c_str());
    return out;
}

namespace {

// The prediction list's entries above the key grid.
bool prediction_layer(int x, int y, int* code, ui::KeyHit*) {
    if (y >= ui::KEY_GRID_TOP) return false;
    const int entry = WpHitTest(x, y);
    if (entry < 0) return false;
    *code = entry;
    return true;
}

// The on-screen keyboard, while shown, takes every point below the strip above the grid.
bool keyboard_layer(int x, int y, int* code, ui::KeyHit* hit) {
    if (!msgParser.bQwertyShown) return false;
    *code = device::HitTestKeyTable(x, y, hit);
    return true;
}

}  // namespace

void RegisterTouchLayers() {
    ui::RegisterTouchLayer({"prediction list", ui::TOUCH_PREDICTION, prediction_layer});
    ui::RegisterTouchLayer({"keyboard", ui::TOUCH_KEYBOARD, keyboard_layer});
}

}  // namespace language
