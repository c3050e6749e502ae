// The word-prediction list in the top strip: whether it is shown, the entry under a point,
// the text of a chosen entry, and giving the strip to the list or back to the status line.
// Placeholders: each routine leaves a "stub" line in the trace.
#pragma once
#include <atomic>
#include <cstdint>

#include "wordpred.h"

namespace language {

// Set while the prediction list is shown. Written by the logic thread; read by touch input
// (UI thread) and by the gauges and the sequence bar.
extern std::atomic<int32_t> bPredListShown;
// The entry under a screen point: key code 240 + index, -1 when none (touch input, UI thread).
int WpHitTest(int x, int y);
// The text to insert for prediction entry code (240 to 261), or null.
const char* WpSelectWord(int code);
// Gives the top strip to the prediction list, or back to the status line and clock.
void WpShowArea();
void WpHideArea();
// Decides whether the prediction list is shown and shows or hides the strip.
void WpSetVisible(int visible);

// Shows (1) or hides (0) the prediction list (WORD-PREDICTION-ON, -OFF, -ON/OFF).
void WpShowPredList(int on);
// Draws the entries from the first shown one.
void WpDrawList();
// Set while the strip holds the prediction list rather than the status line (logic thread).
extern int32_t bStripShown;

// Registers the touch input's hit-test layers of the prediction list and of the on-screen
// keyboard (start-up).
void RegisterTouchLayers();

}  // namespace language
