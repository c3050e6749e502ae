// The toolkit's side of the soft key pad: the shown flag and the pad's routines the roof
// installs in the toolkit's hooks (softkey_pad.h, toolkit_hooks.h).
#include "softkey_pad.h"

#include "toolkit_hooks.h"

namespace ui {

std::atomic<int32_t> bSoftKeyPadShown{0};

bool SoftKeyPadShown() { return bSoftKeyPadShown.load() != 0; }

void SoftKeyPadClose() {
    if (auto* close = ToolkitUpHooks().SoftKeyPadClose.load()) close();
}

int SoftKeyAtPoint(int x, int y) {
    auto* at = ToolkitUpHooks().SoftKeyAtPoint.load();
    return at ? at(x, y) : -1;
}

}  // namespace ui
