#include "wp_displ.h"

#include "platform/trace.h"

namespace language {

std::atomic<int32_t> bPredListShown{0};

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

void WpClearList(int redraw) { plat::trace_stub("WpClearList", "%d", redraw); }

}  // namespace language
