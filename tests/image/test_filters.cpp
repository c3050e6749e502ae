// Rotation, resampling and colour quantization (image/PicFilter.cpp,
// image/PicQuantizeFilter.cpp).
#include <gtest/gtest.h>

#include <vector>

#include "image/PicFilter.h"
#include "image/PicQuantizeFilter.h"
#include "ImageTestUtil.h"

using namespace imgtest;

namespace {

// Blue holds the column and green the row, so a pixel tells which source position it came from.
// The casts keep this unique up to 255.
BGRA Mark(int x, int y) { return BGRA{uint8_t(x), uint8_t(y), 7, 255}; }

// Reads four bytes per pixel, so the picture must be a 32-bit one; channel 0 is blue and 3 is
// alpha.
std::vector<uint8_t> Row(const PicImage& bmp, int channel = 0) {
    std::vector<uint8_t> v;
    for (int x = 0; x < bmp.GetWidth(); ++x) v.push_back(bmp.GetLine(0)[4 * x + channel]);
    return v;
}

}  // namespace

// The source is 3 x 2, so a quarter turn must swap the sides, and two opposite corners are enough
// to tell a clockwise turn from a counter-clockwise one.
TEST(PicRotateFilter, QuarterHalfAndThreeQuarterTurns) {
    PicMemImage src, dst;
    Fill32(src, 3, 2, "X8R8G8B8", Mark);
    struct Case {
        int turn, w, h;
        BGRA topLeft, bottomRight;
    };
    // Turn 0 is a clockwise quarter: the source's bottom left pixel, Mark(0, 1), arrives at the
    // top left. Turn 1 is the half turn and turn 2 the three-quarter one.
    const Case cases[] = {
        {0, 2, 3, Mark(0, 1), Mark(2, 0)},
        {1, 3, 2, Mark(2, 1), Mark(0, 0)},
        {2, 2, 3, Mark(2, 0), Mark(0, 1)},
    };
    for (const Case& c : cases) {
        PicRotateFilter rotate(c.turn);
        // The same dst serves all three turns, so Apply has to replace the size left by the turn
        // before.
        rotate.Apply(src, dst);
        EXPECT_EQ(dst.GetWidth(), c.w);
        EXPECT_EQ(dst.GetHeight(), c.h);
        EXPECT_EQ(Pixel32(dst, 0, 0), c.topLeft) << c.turn;
        EXPECT_EQ(Pixel32(dst, c.w - 1, c.h - 1), c.bottomRight) << c.turn;
    }
    PicRotateFilter quarter(0);
    src.ApplyFilter(quarter);  // in place, the format kept
    EXPECT_EQ(src.GetWidth(), 2);
    EXPECT_EQ(src.GetPixelFormat().GetName(), "X8R8G8B8");
    PicMemImage pal;
    pal.Create(2, 1, PicFormat("I8"));
    pal.GetPalette()[9] = {1, 2, 3, 255};
    // Pixel (1, 0) uses entry 9. The clockwise quarter makes the 2 x 1 picture 1 x 2 and moves
    // that pixel to (0, 1); its colour is right only if the palette travels with the indices.
    pal.GetLine(0)[1] = 9;
    quarter.Apply(pal, dst);
    EXPECT_EQ(ColourAt(dst, 0, 1), (BGRA{1, 2, 3, 255}));
    PicMemImage bits;
    bits.Create(8, 8, PicFormat("L1"));
    ExpectPicError([&] { quarter.Apply(bits, dst); }, 6);
    // Construction accepts the out-of-range turn; the error comes from Apply, with the same code 6
    // as for the 1-bit picture.
    PicRotateFilter bad(3);
    ExpectPicError([&] { bad.Apply(pal, dst); }, 6);
}

TEST(PicResizeFilter, Weights) {
    struct Case {
        std::vector<uint8_t> source;
        int newWidth;
        std::vector<uint8_t> expected;
    };
    // In the halving case the first result is (10 * 128 + 20 * 128) >> 8 = 15. Doubling repeats
    // pixels instead of blending them, so no value between 0 and 200 appears.
    const Case cases[] = {
        {{10, 20, 30, 40}, 4, {10, 20, 30, 40}},  // the same size: unchanged
        {{0, 200}, 4, {0, 0, 200, 200}},          // doubling: centre -0.25, first equals first
        {{10, 20, 30, 40}, 2, {15, 35}},          // halving: weights 128 and 128
        {std::vector<uint8_t>(400, 255), 2, {0, 0}},  // every weight rounds to 0
    };
    for (const Case& c : cases) {
        PicMemImage src, dst;
        const int w = int(c.source.size());
        // The same value goes into all four channels, so one expected list serves for both blue
        // and alpha.
        Fill32(src, w, 1, "A8R8G8B8", [&](int x, int) {
            uint8_t v = c.source[size_t(x)];
            return BGRA{v, v, v, v};
        });
        // The height stays 1, which leaves the horizontal weights as the thing under test.
        PicResizeFilter resize(c.newWidth, 1);
        resize.Apply(src, dst);
        EXPECT_EQ(Row(dst), c.expected);
        EXPECT_EQ(Row(dst, 3), c.expected);  // alpha is resampled too
    }
}

TEST(PicResizeFilter, FormatsAndSizes) {
    PicMemImage src, dst;
    Fill32(src, 8, 6, "X8R8G8B8", Mark);
    src.SetResolution(72, 72);
    PicResizeFilter resize(4, 3);
    // In place: src is both input and result, and must keep its format and its resolution of 72
    // while the size halves.
    src.ApplyFilter(resize);
    EXPECT_EQ(src.GetWidth(), 4);
    EXPECT_EQ(src.GetHeight(), 3);
    EXPECT_EQ(src.GetPixelFormat().GetName(), "X8R8G8B8");
    EXPECT_EQ(src.GetXResolution(), 72);
    PicMemImage rgb;  // 24 bits: three channels of a 3-byte pixel
    rgb.Create(2, 1, PicFormat("R8G8B8"));
    // Byte 3 is the blue of the second pixel. Code stepping by four bytes would miss it.
    rgb.GetLine(0)[3] = 90;
    PicResizeFilter same(2, 1);
    same.Apply(rgb, dst);
    EXPECT_EQ(dst.GetPixelFormat().GetName(), "R8G8B8");
    EXPECT_EQ(dst.GetLine(0)[3], 90);
    PicMemImage pal;  // palette pictures are resampled as 32-bit pixels
    pal.Create(2, 2, PicFormat("I8"));
    // The new picture's indices are 0, so changing this entry turns the whole picture red.
    pal.GetPalette()[0] = {0, 0, 250, 255};
    PicResizeFilter bigger(4, 4);
    bigger.Apply(pal, dst);
    EXPECT_EQ(dst.GetPixelFormat().GetName(), "X8R8G8B8");
    EXPECT_EQ(Pixel32(dst, 3, 3).r, 250);
    // A zero width is accepted by the constructor and refused by Apply with code 2.
    PicResizeFilter zero(0, 5);
    ExpectPicError([&] { zero.Apply(pal, dst); }, 2);
}

TEST(PicQuantizeFilter, MedianCutOfOneColour) {
    PicMemImage src, dst;
    Fill32(src, 4, 4, "X8R8G8B8", [](int, int) { return BGRA{200, 150, 100, 255}; });
    PicQuantizeFilter q(PicQuantizeFilter::MEDIAN_CUT, PicQuantizeFilter::DITHER_NONE);
    q.Apply(src, dst);
    EXPECT_EQ(dst.GetPixelFormat().GetName(), "I8");
    const PicPaletteEntry* p = dst.GetPalette();
    EXPECT_EQ(p[7].red, 255);                                   // the corners first
    // Colours are counted in cells of 5 bits a channel and scaled back by 255 / 31. Red 100 is
    // level 12, and 12 * 255 / 31 = 98; green 150 gives level 18 and 148; blue 200 gives level 25
    // and 205.
    EXPECT_EQ((std::vector<int>{p[8].red, p[8].green, p[8].blue}), (std::vector<int>{98, 148, 205}));
    // The entries are unsigned bytes, so the sum is 0 just when all four are 0.
    EXPECT_EQ(p[9].red + p[9].green + p[9].blue + p[200].blue, 0);  // cleared boxes are black
    EXPECT_EQ(Index8(dst, 3, 3), 8);
}

TEST(PicQuantizeFilter, CellsShareTheirIndex) {
    PicMemImage src, dst;
    // Red 1 and grey 7 differ, but 1 >> 3 and 7 >> 3 are both 0, so the two colours fall into the
    // same cell and must get the same index.
    Fill32(src, 2, 1, "X8R8G8B8", [](int x, int) { return x ? BGRA{7, 7, 7, 255} : BGRA{0, 0, 1, 255}; });
    PicQuantizeFilter q(PicQuantizeFilter::FIXED_PALETTE, PicQuantizeFilter::DITHER_NONE);
    q.Apply(src, dst);
    EXPECT_EQ(Index8(dst, 0, 0), Index8(dst, 1, 0));
}

TEST(PicQuantizeFilter, FixedAndUserPalettes) {
    const PicPaletteEntry* f = PicQuantizeFilter::FixedPalette();
    // The vectors list blue, green, red. Entries 16 and 17 differ in blue alone, so a swapped
    // channel order in the table shows up here.
    EXPECT_EQ((std::vector<int>{f[1].blue, f[1].green, f[1].red}), (std::vector<int>{191, 0, 0}));
    EXPECT_EQ((std::vector<int>{f[16].blue, f[16].green, f[16].red}), (std::vector<int>{0, 81, 0}));
    EXPECT_EQ((std::vector<int>{f[17].blue, f[17].green, f[17].red}), (std::vector<int>{81, 81, 0}));
    EXPECT_EQ((std::vector<int>{f[224].blue, f[224].green, f[224].red}), (std::vector<int>{217, 255, 255}));
    EXPECT_EQ(f[225].red, 196);
    EXPECT_EQ(f[244].red, 253);
    EXPECT_EQ((std::vector<int>{f[255].blue, f[255].green, f[255].red}), (std::vector<int>{255, 255, 255}));
    PicMemImage src, dst;
    Fill32(src, 1, 1, "X8R8G8B8", [](int, int) { return BGRA{1, 1, 1, 255}; });
    PicQuantizeFilter user(PicQuantizeFilter::USER_PALETTE, PicQuantizeFilter::DITHER_NONE);
    user.Apply(src, dst);  // without a user palette: the fixed one
    // Entry 16 with green 81 is the mark of the fixed palette checked above.
    EXPECT_EQ(dst.GetPalette()[16].green, 81);
}

TEST(PicQuantizeFilter, OrderedDithering) {
    // With a palette of every grey, the index is the dithered value itself.
    std::vector<PicPaletteEntry> greys(256);
    for (int i = 0; i < 256; ++i) greys[size_t(i)] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
    PicMemImage src, dst;
    Fill32(src, 4, 1, "X8R8G8B8", [](int x, int) {
        // The ends of the range, 255 and 3, sit where the offset would push them out: 255 + 8 and
        // 3 - 7 must be clamped to 255 and 0, not wrap round.
        const uint8_t v = x == 0 ? 255 : (x == 3 ? 3 : 100);
        return BGRA{v, v, v, 255};
    });
    PicQuantizeFilter q(PicQuantizeFilter::USER_PALETTE, PicQuantizeFilter::DITHER_ORDERED);
    // The vector outlives Apply, so the pointer handed over stays valid while the filter works.
    q.SetUserPalette(greys.data());
    q.Apply(src, dst);
    EXPECT_EQ(Index8(dst, 0, 0), 255);  // m = 8: 255 stays 255
    EXPECT_EQ(Index8(dst, 3, 0), 0);    // m = -7: 3 becomes 0
    EXPECT_EQ(Index8(dst, 1, 0), 100 - 8);
    EXPECT_EQ(Index8(dst, 2, 0), 100 + 10);
}

TEST(PicQuantizeFilter, ErrorDiffusionMixesTwoColours) {
    std::vector<PicPaletteEntry> bw(256, PicPaletteEntry{0, 0, 0, 0});
    // Entry 1 is the one white; the other 255 are black. The sum below counts white pixels only if
    // black pixels get index 0, the first of the equal entries.
    bw[1] = {255, 255, 255, 0};
    PicMemImage src, dst;
    Fill32(src, 16, 16, "X8R8G8B8", [](int, int) { return BGRA{128, 128, 128, 255}; });
    PicQuantizeFilter q(PicQuantizeFilter::USER_PALETTE, PicQuantizeFilter::DITHER_DIFFUSION);
    q.SetUserPalette(bw.data());
    q.Apply(src, dst);
    int white = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) white += Index8(dst, x, y);
    // Grey 128 should give about 256 * 128 / 255 = 128 white pixels. The margin allows for error
    // lost at the edges; without diffusion the count would be 0 or 256.
    EXPECT_GT(white, 100);
    EXPECT_LT(white, 156);
}

TEST(PicQuantizeFilter, PopularityLeavesOutTheTopLevel) {
    PicMemImage src, dst;
    // White covers 48 of the 64 pixels and grey 16, so white would come first if its cell were
    // counted.
    Fill32(src, 8, 8, "X8R8G8B8", [](int x, int) { return x < 6 ? BGRA{255, 255, 255, 255} : BGRA{64, 64, 64, 255}; });
    PicQuantizeFilter q(PicQuantizeFilter::POPULARITY, PicQuantizeFilter::DITHER_NONE);
    q.Apply(src, dst);
    const PicPaletteEntry* p = dst.GetPalette();
    // Grey 64 is level 64 >> 3 = 8, which scales back to 65.
    EXPECT_EQ(p[8].red, 8 * 255 / 31);  // the grey cell; white (cell 31) is only a corner
    EXPECT_EQ(p[9].red, 0);
    EXPECT_EQ(ColourAt(dst, 0, 0).r, 255);
}

TEST(PicQuantizeFilter, EachApplicationStartsAfresh) {
    // In the first picture the split puts A (red 200) into box 9; the second picture holds
    // only A, whose box is then 8 while 9 is cleared to black.
    PicMemImage first, second, dst;
    Fill32(first, 2, 1, "X8R8G8B8", [](int x, int) { return x ? BGRA{50, 100, 200, 255} : BGRA{50, 100, 40, 255}; });
    Fill32(second, 1, 1, "X8R8G8B8", [](int, int) { return BGRA{50, 100, 200, 255}; });
    // One filter object serves both pictures, so counts, boxes or cell indices kept from the first
    // would show in the second.
    PicQuantizeFilter q(PicQuantizeFilter::MEDIAN_CUT, PicQuantizeFilter::DITHER_NONE);
    q.Apply(first, dst);
    EXPECT_EQ(Index8(dst, 1, 0), 9);
    q.Apply(second, dst);
    EXPECT_EQ(Index8(dst, 0, 0), 8);
    // Red 200 comes back as 25 * 255 / 31 = 205, hence the margin of 8. A stale index 9 would give
    // black.
    EXPECT_NEAR(ColourAt(dst, 0, 0).r, 200, 8);
}
