// Reading the device screen back in the toolkit's tests: pixels, colour words and whole
// snapshots, and the reports a call makes.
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
inline std::vector<uint16_t> Snapshot() {
    const uint16_t* p = plat::screen().pixels();
    return std::vector<uint16_t>(p, p + plat::kScreenWidth * plat::kScreenHeight);
}

// The reports made while f runs (they go to standard error with reporting off).
inline std::string Reports(const std::function<void()>& f) {
    testing::internal::CaptureStderr();
    f();
    return testing::internal::GetCapturedStderr();
}

}  // namespace screen_probe
