// Reading the device screen back in tests: pixels, colour words, whole snapshots and counts
// of a colour, and the reports a call makes.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/screen.h"

namespace screen_probe {

inline uint16_t Px(int x, int y) { return plat::screen().pixels()[y * plat::kScreenWidth + x]; }
inline uint16_t C(uint32_t colour_word) { return plat::Screen::from_colorword(colour_word); }
// The whole screen, read under the screen lock (another thread may be drawing).
inline std::vector<uint16_t> Snapshot() {
    auto lk = plat::screen().lock();
    const uint16_t* p = plat::screen().pixels();
    return std::vector<uint16_t>(p, p + plat::kScreenWidth * plat::kScreenHeight);
}
// Pixels of one colour in the rectangle x, y, width, height.
inline int Count(int x, int y, int w, int h, uint16_t colour) {
    int n = 0;
    for (int yy = y; yy < y + h; ++yy)
        for (int xx = x; xx < x + w; ++xx) n += Px(xx, yy) == colour;
    return n;
}

// The reports made while f runs (they go to standard error with reporting off).
inline std::string Reports(const std::function<void()>& f) {
    testing::internal::CaptureStderr();
    f();
    return testing::internal::GetCapturedStderr();
}

}  // namespace screen_probe
