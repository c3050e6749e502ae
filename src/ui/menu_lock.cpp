// The system lock and the hidden test menus. Not built yet: the lock routines are placeholders
// that leave a "stub" line in the trace, and the SQP mode stays off until its menu exists.
#include "menu.h"
#include "platform/trace.h"

namespace ui {

std::atomic<int32_t> bSqpMode{0};

bool IsSystemLocked() {
    plat::trace_stub("IsSystemLocked");
    return false;
}

void ShowSystemLocked() { plat::trace_stub("ShowSystemLocked"); }

void ClearSystemLockSettings() { plat::trace_stub("ClearSystemLockSettings"); }

}  // namespace ui
