// The word-prediction list in the top strip, as placeholders: each routine leaves a "stub" line
// in the trace.
#include "wp_displ.h"

#include "getnext.h"
#include "frame/io_touch.h"
#include "platform/trace.h"
#include "ui/display_keys.h"

namespace language {

std::atomic<int32_t> bPredListShown{0};
int32_t bStripShown = 0;

int WpHitTest(int, int) {
    plat::trace_stub_once("WpHitTest");
    return -1;
}

const char* WpSelectWord(int) {
    plat::trace_stub("WpSelectWord");
    return nullptr;
}

void WpShowArea() { plat::trace_stub_once("WpShowArea"); }

void WpHideArea() { plat::trace_stub_once("WpHideArea"); }

void WpSetVisible(int visible) { plat::trace_stub("WpSetVisible", "%d", visible); }

void WpShowPredList(int on) { plat::trace_stub("WpShowPredList", "%d", on); }

void WpDrawList() { plat::trace_stub_once("WpDrawList"); }

namespace {

// The prediction list's entries above the key grid.
bool prediction_layer(int x, int y, int* code, frame::KeyHit*) {
    if (y >= ui::KEY_GRID_TOP) return false;
    const int entry = WpHitTest(x, y);
    if (entry < 0) return false;
    *code = entry;
    return true;
}

// The on-screen keyboard, while shown, takes every point below the strip above the grid.
bool keyboard_layer(int x, int y, int* code, frame::KeyHit* hit) {
    if (!bQwertyShown) return false;
    *code = frame::HitTestKeyTable(x, y, hit);
    return true;
}

}  // namespace

void RegisterTouchLayers() {
    frame::RegisterTouchLayer({"prediction list", frame::TOUCH_PREDICTION, prediction_layer});
    frame::RegisterTouchLayer({"keyboard", frame::TOUCH_KEYBOARD, keyboard_layer});
}

}  // namespace language
