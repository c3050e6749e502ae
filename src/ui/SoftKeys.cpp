/*
 * Defines the pad's shown flag, initially 0, and routines that only trace; the hit test claims no
 * point.
 */
#include "SoftKeys.h"

#include "platform/trace.h"

namespace ui {

std::atomic<int32_t> bSoftKeyPadShown{0};

void SoftKeyPadShow() { plat::trace_stub("SoftKeyPadShow"); }

void SoftKeyPadClose() { plat::trace_stub("SoftKeyPadClose"); }

bool SoftKeyPadHitTest(int, int) {
    plat::trace_stub_once("SoftKeyPadHitTest");
    return false;
}

}  // namespace ui
