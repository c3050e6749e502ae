// Pointer devices and head-pointer gestures: the pointer cursor flag, and placeholders for
// start-up, the dwell timer, buttons, clicks and mouse messages that leave a "stub" line.
#include "headptr.h"

#include "platform/trace.h"

namespace access_methods {

std::atomic<int32_t> bPointerCursor{0};

void PointerInit() { plat::trace_stub("PointerInit"); }

void PointerTimerStart() { plat::trace_stub("PointerTimerStart"); }

void GestureInit() { plat::trace_stub("GestureInit"); }

bool PointerMethodActive() {
    plat::trace_stub_once("PointerMethodActive");
    return false;
}

void PointerButton(int, int, uint32_t) { plat::trace_stub_once("PointerButton"); }

void PointerClick(int, int) { plat::trace_stub_once("PointerClick"); }

void PointerHitsClear() { plat::trace_stub_once("PointerHitsClear"); }

bool PointerMouseMessage(uint32_t, uintptr_t) {
    plat::trace_stub_once("PointerMouseMessage");
    return false;
}

void PointerSetCursorColor() { plat::trace_stub("PointerSetCursorColor"); }

int PointerZoneKey(int) {
    plat::trace_stub("PointerZoneKey");
    return -1;
}

int HeadPointerDisableMessage() {
    plat::trace_stub("HeadPointerDisableMessage");
    return 1;
}

void CCHPModeOn() { plat::trace_stub("CCHPModeOn"); }

void CCHPModeOff() { plat::trace_stub("CCHPModeOff"); }

}  // namespace access_methods
