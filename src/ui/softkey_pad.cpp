// The toolkit's side of the soft key pad: the shown flag and the pad's routines the roof
// installs (softkey_pad.h).
#include "softkey_pad.h"

namespace ui {

std::atomic<int32_t> bSoftKeyPadShown{0};

namespace {

std::atomic<void (*)()> g_close{nullptr};
std::atomic<int (*)(int, int)> g_key_at_point{nullptr};

}  // namespace

void InstallSoftKeyPad(void (*close)(), int (*key_at_point)(int x, int y)) {
    g_close = close;
    g_key_at_point = key_at_point;
}

bool SoftKeyPadShown() { return bSoftKeyPadShown.load() != 0; }

void SoftKeyPadClose() {
    if (auto* close = g_close.load()) close();
}

int SoftKeyAtPoint(int x, int y) {
    auto* at = g_key_at_point.load();
    return at ? at(x, y) : -1;
}

}  // namespace ui
