// Helpers shared by the drawing tests.
#pragma once
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi.h"

namespace gdi_test {

using namespace plat;

// RGB565 and RGB555 words of a colour, computed here independently of the library.
inline uint32_t to565(Colour c) { return (red_of(c) >> 3) << 11 | (green_of(c) >> 2) << 5 | blue_of(c) >> 3; }
inline uint32_t to555(Colour c) { return (red_of(c) >> 3) << 10 | (green_of(c) >> 3) << 5 | blue_of(c) >> 3; }

// Every native value of a bitmap, row by row from the top.
inline std::vector<uint32_t> pixels(const Bitmap& b) {
    std::vector<uint32_t> out;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) out.push_back(b.pixel(x, y));
    return out;
}

// Gives every pixel its own value (as far as the format has bits).
inline void fill_distinct(Bitmap& b, uint32_t seed = 1) {
    uint32_t v = seed;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            b.set_pixel(x, y, v);
            v = v * 2654435761u + 12345u;
        }
}

// Counts the pixels outside a box (x0, y0)..(x1, y1) exclusive that differ between two
// pictures of a bitmap of the given width.
inline int changed_outside(const std::vector<uint32_t>& before, const std::vector<uint32_t>& after, int width,
                           int x0, int y0, int x1, int y1) {
    int n = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        const int x = static_cast<int>(i % static_cast<size_t>(width)), y = static_cast<int>(i / static_cast<size_t>(width));
        if (x >= x0 && x < x1 && y >= y0 && y < y1) continue;
        if (before[i] != after[i]) ++n;
    }
    return n;
}

// The folder of the DejaVu fonts (fonts-dejavu-core).
inline const std::string kFontDir = "/usr/share/fonts/truetype/dejavu";

}  // namespace gdi_test
