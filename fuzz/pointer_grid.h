// What both pointer readers' fuzz targets start each input from: the program clock virtual and
// the settings at their defaults (once), the pointer's state reset, a 5 x 9 key grid as its hit
// test (which aborts when asked about a point off the screen), and HorizAdjust and VertAdjust
// from two input bytes (modulo 11).
#pragma once
#include <cstdint>
#include <cstdlib>

#include "access/headptr.h"
#include "frame/Settings.h"
#include "platform/clock.h"

namespace fuzz_pointer {

inline int GridHit(int x, int y, int* kx, int* ky) {
    if (x < 0 || x > 799 || y < 0 || y > 599) abort();
    *kx = x / 88 * 88, *ky = y;
    return y < 141 ? -1 : (y - 141) / 92 << 4 | x / 89;   // 5 x 9 keys
}

inline void Start(uint8_t horizontal, uint8_t vertical) {
    static const bool ready = [] {
        plat::clock_init(plat::ClockMode::Virtual);
        frame::SettingsReset(frame::status);
        return true;
    }();
    (void)ready;
    access_methods::PointerStateReset();
    access_methods::PointerHost = access_methods::PointerServices{};
    access_methods::PointerHost.hit_test = GridHit;
    frame::IntSettingSet(frame::status.HorizAdjust, horizontal % 11);
    frame::IntSettingSet(frame::status.VertAdjust, vertical % 11);
}

}  // namespace fuzz_pointer
