// The word-prediction list in the top strip: giving the strip to the list or back to the status
// line and clock, drawing the entries in their cells, the entry under a touched point, and the
// text a chosen entry puts into the message.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>

#include "wordpred.h"

namespace language {

// The strip's geometry: the list area inside its frame, the row the words are drawn on, the
// cell pitch of the 15 x 25 bitmap font and the first cell's left edge.
constexpr int WP_LIST_LEFT = 4, WP_LIST_TOP = 73, WP_LIST_RIGHT = 665, WP_LIST_BOTTOM = 134;
constexpr int WP_TEXT_Y = 91;
constexpr int WP_CELL_WIDTH = 15;
constexpr int WP_FIRST_X = 13;
// A row holds fewer than this many character cells (a word of n takes max(n, 5) and one gap).
constexpr int WP_ROW_CELLS = 38;

// The prediction list's display flags.
struct WpDisplayState {
    // The enabled flag: set while prediction may show its list (WpSetVisible). Written by the logic
    // thread; read by the input loop, the gauges, the sequence bar and scanning.
    std::atomic<int32_t> bPredListShown{0};
    // Set while the strip holds the prediction list rather than the status line (logic thread).
    int32_t bStripShown = 0;
    // Set while entries are drawn in the strip (logic thread).
    int32_t bPredListDrawn = 0;
};
extern WpDisplayState wpDisplay;
// Guards the entries' texts and screen columns: the logic thread holds it while it fills or
// draws the list, touch input (UI thread) while it hit-tests them.
std::mutex& WpEntriesLock();

// The entry under a screen point: key code 240 + index, -1 when none (touch input, UI thread).
int WpHitTest(int x, int y);
// The text to insert for prediction entry code (240 to 261), or null when nothing is to be
// inserted. The text lives in a buffer of this module, valid until the next call.
const char* WpSelectWord(int code);
// Gives the top strip to the prediction list, or back to the status line and clock.
void WpShowArea();
void WpHideArea();
// Decides whether the prediction list is shown (wanted: 1 show when allowed, 0 hide) and shows
// or hides the strip.
void WpSetVisible(int wanted);

// Shows (1) or hides (0) the prediction list (WORD-PREDICTION-ON, -OFF, -ON/OFF).
void WpShowPredList(int on);
// Draws the entries from the first shown one; traces `wp list "W1" ...`.
void WpDrawList();

// Registers the touch input's hit-test layers of the prediction list and of the on-screen
// keyboard (start-up).
void RegisterTouchLayers();

}  // namespace language
