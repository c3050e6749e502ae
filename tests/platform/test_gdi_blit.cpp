// Raster operations, pattern brushes and the three kinds of blit (platform/gdi.cpp).
#include <functional>

#include "test_gdi_util.h"

using namespace gdi_test;

namespace {

// ---------------------------------------------------------------- raster operations

using RopFn = std::function<uint32_t(uint32_t p, uint32_t s, uint32_t d)>;

// One raster operation together with a plain formula for its result. The formula works on whole
// 32-bit words, so a complement also sets bits above the pixel format, and callers have to mask
// the result.
struct RopCase {
    const char* name;
    uint32_t rop;
    RopFn f;
};

// Bits 16 to 23 of an operation are its truth table, found by applying the formula to P = 0xF0, S
// = 0xCC and D = 0xAA. Pattern AND destination gives 0xF0 & 0xAA = 0xA0, and ~(P | S | D) gives
// 0x01. A new entry needs a formula that agrees with this byte.
const RopCase kRops[] = {
    {"SRCCOPY", SRCCOPY, [](uint32_t, uint32_t s, uint32_t) { return s; }},
    {"SRCPAINT", SRCPAINT, [](uint32_t, uint32_t s, uint32_t d) { return s | d; }},
    {"SRCAND", SRCAND, [](uint32_t, uint32_t s, uint32_t d) { return s & d; }},
    {"SRCINVERT", SRCINVERT, [](uint32_t, uint32_t s, uint32_t d) { return s ^ d; }},
    {"SRCERASE", SRCERASE, [](uint32_t, uint32_t s, uint32_t d) { return s & ~d; }},
    {"NOTSRCCOPY", NOTSRCCOPY, [](uint32_t, uint32_t s, uint32_t) { return ~s; }},
    {"NOTSRCERASE", NOTSRCERASE, [](uint32_t, uint32_t s, uint32_t d) { return ~(s | d); }},
    {"MERGECOPY", MERGECOPY, [](uint32_t p, uint32_t s, uint32_t) { return p & s; }},
    {"MERGEPAINT", MERGEPAINT, [](uint32_t, uint32_t s, uint32_t d) { return ~s | d; }},
    {"PATCOPY", PATCOPY, [](uint32_t p, uint32_t, uint32_t) { return p; }},
    {"PATPAINT", PATPAINT, [](uint32_t p, uint32_t s, uint32_t d) { return p | ~s | d; }},
    {"PATINVERT", PATINVERT, [](uint32_t p, uint32_t, uint32_t d) { return p ^ d; }},
    {"DSTINVERT", DSTINVERT, [](uint32_t, uint32_t, uint32_t d) { return ~d; }},
    {"BLACKNESS", BLACKNESS, [](uint32_t, uint32_t, uint32_t) { return 0u; }},
    {"WHITENESS", WHITENESS, [](uint32_t, uint32_t, uint32_t) { return ~0u; }},
    // The grey checker's operation as the program writes it, with an unusual low word.
    {"pattern AND destination", 0xA00049, [](uint32_t p, uint32_t, uint32_t d) { return p & d; }},
    // Operations without a name: (S & P) | (~S & D), and ~(P | S | D).
    {"0xCA: source where pattern, else destination", 0xE20746,
     [](uint32_t p, uint32_t s, uint32_t d) { return (s & p) | (~s & d); }},
    {"0x01", 0x010289, [](uint32_t p, uint32_t s, uint32_t d) { return ~(p | s | d); }},
};

TEST(GdiBlit, EveryRasterOperationCombinesBitsInTheTargetFormat) {
    // 0xE20746 is D ^ (S & (P ^ D)): the same as (S & P) | (~S & D).
    const Colour brush = rgb(0x08, 0x84, 0xF8);
    // mask cuts the formula's result to the bits of a pixel. For 32 bits it includes the fourth
    // byte, so the operations are expected to work on that byte too, with the brush supplying 0
    // there.
    struct Target {
        PixelFormat format;
        uint32_t mask;
        uint32_t p;   // the brush as a native value
    } const targets[] = {
        {PixelFormat::Rgb565, 0xFFFF, to565(brush)},
        {PixelFormat::Bgr24, 0xFFFFFF, 0x0884F8},
        {PixelFormat::Bgrx32, 0xFFFFFFFF, 0x0884F8},
        {PixelFormat::Indexed8, 0xFF, 0x84},   // grey ramp: nearest grey to the brush
    };
    for (const auto& t : targets) {
        for (const auto& c : kRops) {
            SCOPED_TRACE(testing::Message() << c.name << " on " << bits_per_pixel(t.format) << " bits");
            Bitmap dst = Bitmap::create(5, 3, t.format);
            // The source has the target's format, so its pixel values enter the formula as they
            // are, without a colour conversion in between.
            Bitmap src = Bitmap::create(5, 3, t.format);
            fill_distinct(dst, 7);
            fill_distinct(src, 99);
            // Both contents are recorded before the blit, because the formula needs the old target
            // values and the blit overwrites them.
            const auto d0 = pixels(dst), s0 = pixels(src);
            DC dc(dst);
            // The 8-bit target gets a brush that is exactly a grey of its ramp, so the native
            // value 0x84 is certain and does not depend on how a colour is matched to a grey.
            dc.set_brush(Brush::solid(t.format == PixelFormat::Indexed8 ? rgb(0x84, 0x84, 0x84) : brush));
            dc.blit(0, 0, 5, 3, src, 0, 0, c.rop);
            const auto d1 = pixels(dst);
            for (size_t i = 0; i < d1.size(); ++i)
                ASSERT_EQ(d1[i], c.f(t.p, s0[i], d0[i]) & t.mask) << "pixel " << i;
        }
    }
}

TEST(GdiBlit, OperationsWithoutSourceWorkAsPatternBlits) {
    for (const auto& c : kRops) {
        // The truth table byte alone tells which inputs an operation reads; the low word plays no
        // part in it.
        const uint8_t code = static_cast<uint8_t>(c.rop >> 16);
        // Shifting by two sets the results for a set source bit against those for a clear one, and
        // 0x33 keeps one of each pair. PATCOPY, 0xF0, gives 0x3C ^ 0xF0 = 0xCC and nothing under
        // the mask, so it stays. SRCCOPY, 0xCC, gives 0xFF and is passed over.
        if (((code >> 2) ^ code) & 0x33) continue;   // needs a source
        SCOPED_TRACE(c.name);
        Bitmap dst = Bitmap::create(4, 4, PixelFormat::Rgb565);
        fill_distinct(dst);
        const auto d0 = pixels(dst);
        DC dc(dst);
        dc.set_brush(Brush::solid(rgb(0x40, 0x80, 0xC0)));
        dc.pattern_blit(1, 1, 2, 2, c.rop);
        const auto d1 = pixels(dst);
        for (int i = 0; i < 16; ++i) {
            const int x = i % 4, y = i / 4;
            const bool inside = x >= 1 && x < 3 && y >= 1 && y < 3;
            // The source argument can be any number, since the operations left in the loop do not
            // depend on it. Pixels outside the 2 x 2 area in the middle must keep their old value.
            EXPECT_EQ(d1[i], inside ? c.f(to565(rgb(0x40, 0x80, 0xC0)), 0, d0[i]) & 0xFFFF : d0[i]) << "pixel " << i;
        }
        // A blit whose operation reads no source needs none.
        Bitmap dst2 = Bitmap::create(4, 4, PixelFormat::Rgb565);
        fill_distinct(dst2);
        DC dc2(dst2);
        dc2.set_brush(Brush::solid(rgb(0x40, 0x80, 0xC0)));
        // An empty bitmap stands in for the source. The blit must not give up because of it, and
        // has to produce the same pixels as the pattern blit from the same starting contents.
        dc2.blit(1, 1, 2, 2, Bitmap(), 0, 0, c.rop);
        EXPECT_EQ(pixels(dst2), d1);
    }
}

TEST(GdiBlit, PatternBlitsWithoutWhatTheyNeedDrawNothing) {
    Bitmap dst = Bitmap::create(4, 4, PixelFormat::Rgb565);
    fill_distinct(dst);
    const auto d0 = pixels(dst);
    DC dc(dst);
    // Both operations that follow read the pattern, and a null brush has none, so the target must
    // stay as it is instead of being painted with some default colour.
    dc.set_brush(Brush::null());
    dc.pattern_blit(0, 0, 4, 4, PATCOPY);
    dc.pattern_blit(0, 0, 4, 4, PATINVERT);
    EXPECT_EQ(pixels(dst), d0);
    // A pattern blit has no source argument at all, so operations that read one are dropped,
    // whatever brush is selected.
    dc.pattern_blit(0, 0, 4, 4, SRCCOPY);     // there is no source to read
    dc.pattern_blit(0, 0, 4, 4, SRCAND);
    EXPECT_EQ(pixels(dst), d0);
    // The null brush is still selected. It stops just those operations that read the pattern, so
    // the inversion goes ahead.
    dc.pattern_blit(0, 0, 4, 4, DSTINVERT);   // needs no pattern
    // The complement is taken in 32 bits and has to be cut back to the 16 bits of the pixel.
    EXPECT_EQ(dst.pixel(0, 0), ~d0[0] & 0xFFFF);
}

// ---------------------------------------------------------------- pattern brushes

Bitmap checker_mask() {
    Bitmap m = Bitmap::create(8, 8, PixelFormat::Mono1);
    // Eight pixels fill exactly one byte, the leftmost in the highest bit. 0x55 sets the odd
    // columns of even rows and 0xAA the even columns of odd rows.
    for (int y = 0; y < 8; ++y) m.row(y)[0] = (y % 2 == 0) ? 0x55 : 0xAA;
    return m;
}

TEST(GdiBlit, PatternLiesOnTheTargetsPixelGrid) {
    // The grey checker: white text colour, 0x3F3F3F background, pattern AND destination.
    const Brush checker = Brush::pattern(checker_mask());
    // Row order must not change the picture. With 20 rows, row y lies at memory row 19 - y, which
    // is odd when y is even, so a pattern laid along memory rows would come out inverted in the
    // bottom-up target.
    for (RowOrder order : {RowOrder::TopDown, RowOrder::BottomUp}) {
        for (int start : {0, 3, 5}) {
            SCOPED_TRACE(testing::Message() << "start " << start << (order == RowOrder::BottomUp ? " bottom-up" : ""));
            Bitmap dst = Bitmap::create(24, 20, PixelFormat::Rgb565, order);
            // On a white target the AND leaves just the pattern's own colour: pixels under clear
            // bits take the white text colour and stay 0xFFFF, and pixels under set bits become
            // the grey background colour.
            dst.clear(0xFFFF);
            DC dc(dst);
            dc.set_brush(checker);
            dc.set_text_colour(rgb(255, 255, 255));
            dc.set_background_colour(rgb(0x3F, 0x3F, 0x3F));
            dc.pattern_blit(start, start + 2, 13, 11, 0xA00049);
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 24; ++x) {
                    // The area is 13 wide and 11 high and starts two rows lower than start, hence
                    // the end of start + 13 in both directions.
                    const bool inside = x >= start && x < start + 13 && y >= start + 2 && y < start + 13;
                    // Row y of the pattern is 0x55 for even y: bit set at odd x.
                    const bool set = ((y % 2 == 0) ? 0x55 : 0xAA) >> (7 - (x % 8)) & 1;
                    // The expected value is worked out from the target's coordinates, not from the
                    // corner of the filled area. Pixel (1, 0) of the grid has 0x55 >> 6 & 1 = 1
                    // and is grey wherever the area around it begins.
                    const uint32_t want = inside && set ? to565(rgb(0x3F, 0x3F, 0x3F)) : 0xFFFF;
                    ASSERT_EQ(dst.pixel(x, y), want) << x << "," << y;
                }
        }
    }
}

TEST(GdiBlit, ColourPatternBrushRepeatsASmallBitmap) {
    Bitmap tile = Bitmap::create(2, 2, PixelFormat::Bgr24);
    tile.set_pixel(0, 0, 0xFF0000);
    tile.set_pixel(1, 0, 0x00FF00);
    tile.set_pixel(0, 1, 0x0000FF);
    tile.set_pixel(1, 1, 0xFFFFFF);
    Bitmap dst = Bitmap::create(10, 10, PixelFormat::Rgb565);
    DC dc(dst);
    // The fill starts at (1, 1), and that pixel shows tile pixel (1, 1), white, not the tile's
    // first pixel, red. The channels are 0 or 255, so they pass through 5-6-5 unchanged and
    // colours can be compared directly.
    dc.fill_rect(Rect{1, 1, 9, 9}, Brush::pattern(tile));
    for (int y = 1; y < 9; ++y)
        for (int x = 1; x < 9; ++x) EXPECT_EQ(dst.colour_at(x, y), tile.colour_at(x % 2, y % 2)) << x << "," << y;
    // The corners just outside the rectangle keep the 0 of a new bitmap. Pixel (9, 9) also shows
    // that right and bottom are exclusive.
    EXPECT_EQ(dst.pixel(0, 0), 0u);
    EXPECT_EQ(dst.pixel(9, 9), 0u);
}

// ---------------------------------------------------------------- plain blits

TEST(GdiBlit, SourceOutsideItsBitmapLeavesTheTargetAlone) {
    Bitmap src = Bitmap::create(4, 4, PixelFormat::Rgb565);
    fill_distinct(src);
    Bitmap dst = Bitmap::create(6, 6, PixelFormat::Rgb565);
    dst.clear(0x1111);
    // The requested source area is 6 x 6 from (-1, 2), and the bitmap has 4 x 4 pixels. Target
    // columns 1 to 4 and rows 0 and 1 find a source; the rest must keep 0x1111 and not turn black.
    DC(dst).blit(0, 0, 6, 6, src, -1, 2);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            const int sx = x - 1, sy = y + 2;
            // sy needs no lower bound, because y + 2 cannot be negative here.
            const uint32_t want = (sx >= 0 && sx < 4 && sy < 4) ? src.pixel(sx, sy) : 0x1111;
            EXPECT_EQ(dst.pixel(x, y), want) << x << "," << y;
        }
}

TEST(GdiBlit, ScreenSizedTargetScrollsOntoItself) {
    // Moving an area over itself in every direction gives what a copy would.
    const struct {
        // Moves in opposite directions need opposite copying orders, or pixels would be
        // overwritten before they are read. Some also push the area over the edge: -7 starts at
        // column -3, 7 ends one column past the right edge, and a move of 5 down ends one row
        // below the bitmap.
        int dx, dy;
    } moves[] = {{3, 2}, {-3, -2}, {0, 5}, {0, -5}, {7, 0}, {-7, 0}, {1, -1}};
    // One bit a pixel is the delicate format here, since distances such as 3 or 7 shift pixels to
    // other bit positions within their bytes.
    for (PixelFormat f : {PixelFormat::Rgb565, PixelFormat::Mono1, PixelFormat::Bgr24}) {
        for (const auto& m : moves) {
            SCOPED_TRACE(testing::Message() << bits_per_pixel(f) << " bits, move " << m.dx << "," << m.dy);
            Bitmap b = Bitmap::create(20, 16, f);
            fill_distinct(b, 3);
            // The copy preserves the picture from before the move. Reading the expected values
            // from b itself would compare the result with already moved pixels.
            Bitmap copy = Bitmap::create(20, 16, f);
            DC(copy).blit(0, 0, 20, 16, b, 0, 0);
            DC dc(b);
            // The same device context is target and source, which is how a window's contents are
            // scrolled.
            dc.blit(4 + m.dx, 4 + m.dy, 10, 8, dc, 4, 4);
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 20; ++x) {
                    // The limits are those of the 10 x 8 area from (4, 4) after the move, so its
                    // ends are 14 and 12 plus the distance. Pixels it leaves behind keep their old
                    // value; nothing is cleared.
                    const bool moved = x >= 4 + m.dx && x < 14 + m.dx && y >= 4 + m.dy && y < 12 + m.dy;
                    const uint32_t want = moved ? copy.pixel(x - m.dx, y - m.dy) : copy.pixel(x, y);
                    ASSERT_EQ(b.pixel(x, y), want) << x << "," << y;
                }
        }
    }
}

TEST(GdiBlit, BitmapFontGlyphsAreCutFromATallMask) {
    // An 8 x 12 glyph strip: glyph 97 occupies rows 1164..1175, glyph 98 rows 1176..1187.
    Bitmap font = Bitmap::create(8, 256 * 12, PixelFormat::Mono1);
    for (int r = 0; r < 12; ++r) {
        // Glyph 97 is a diagonal that starts again after eight rows, and glyph 98 a line in the
        // last column. A wrong glyph, row or bit order would therefore show in the result.
        font.row(97 * 12 + r)[0] = static_cast<uint8_t>(0x80 >> (r % 8));
        font.row(98 * 12 + r)[0] = 0x01;
    }
    Bitmap screenish = Bitmap::create(40, 40, PixelFormat::Rgb565);
    DC dc(screenish);
    dc.set_text_colour(rgb(0xDD, 0xDD, 0xDD));
    dc.set_background_colour(rgb(0, 0, 0));
    const char* text = "ab";
    // A character's code times 12 is its first row in the strip, 97 * 12 = 1164 for "a". The cast
    // to unsigned char keeps codes above 127 from becoming negative rows.
    for (int i = 0; i < 2; ++i)
        dc.blit(10 + 8 * i, 20, 8, 12, font, 0, static_cast<unsigned char>(text[i]) * 12, SRCCOPY);
    const uint32_t ink = 0, paper = to565(rgb(0xDD, 0xDD, 0xDD));
    for (int r = 0; r < 12; ++r)
        for (int x = 0; x < 16; ++x) {
            // Columns 0 to 7 belong to "a", with its set bit at r % 8. Columns 8 to 15 belong to
            // "b", whose set bit is the last one, column 15.
            const bool glyph = x < 8 ? x == r % 8 : x == 15;
            ASSERT_EQ(screenish.pixel(10 + x, 20 + r), glyph ? ink : paper) << x << "," << r;
        }
    // The two cells cover columns 10 to 25, so 9 and 26 are the neighbours that must not receive
    // any paper colour.
    EXPECT_EQ(screenish.pixel(9, 20), 0u);
    EXPECT_EQ(screenish.pixel(26, 20), 0u);
}

// ---------------------------------------------------------------- stretched blits

TEST(GdiBlit, StretchPicksTheNearestSourcePixel) {
    // Target pixel i takes source pixel (2i + 1) * src_len / (2 * dst_len), rounded down, which is
    // the source pixel under its centre. For 4 -> 2 this gives 1 * 4 / 4 = 1 and 3 * 4 / 4 = 3;
    // for 3 -> 5 it gives 0, 0, 1, 2, 2.
    struct Case {
        int src_len, dst_len;
        std::vector<int> picks;   // source column of each target column
    } const cases[] = {
        {4, 8, {0, 0, 1, 1, 2, 2, 3, 3}},
        {4, 2, {1, 3}},
        {3, 5, {0, 0, 1, 2, 2}},
        {5, 3, {0, 2, 4}},
        {1, 4, {0, 0, 0, 0}},
        {4, 4, {0, 1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.src_len << " -> " << c.dst_len);
        Bitmap src = Bitmap::create(c.src_len, c.src_len, PixelFormat::Indexed8);
        // Each pixel value holds its own position, row in the high four bits and column in the low
        // ones, so a mismatch shows which source pixel was taken. This works for sides of up to
        // 16.
        for (int y = 0; y < c.src_len; ++y)
            for (int x = 0; x < c.src_len; ++x) src.set_pixel(x, y, static_cast<uint32_t>(y * 16 + x));
        Bitmap dst = Bitmap::create(c.dst_len, c.dst_len, PixelFormat::Indexed8);
        DC(dst).stretch_blit(0, 0, c.dst_len, c.dst_len, src, 0, 0, c.src_len, c.src_len);
        // The same list of picks serves for rows and columns, because source and target are
        // square.
        for (int y = 0; y < c.dst_len; ++y)
            for (int x = 0; x < c.dst_len; ++x)
                ASSERT_EQ(dst.pixel(x, y), static_cast<uint32_t>(c.picks[y] * 16 + c.picks[x])) << x << "," << y;
    }
}

TEST(GdiBlit, StretchConvertsAndClips) {
    // A 74 x 62 icon drawn into a 53 x 44 cell of a 16-bit target, partly off the target.
    Bitmap icon = Bitmap::create(74, 62, PixelFormat::Indexed8, RowOrder::TopDown,
                                 {rgb(255, 0, 0), rgb(0, 0, 255)});
    // The left half keeps index 0, red, and the right half from column 37 on becomes blue, so the
    // border shows whether the columns are scaled correctly.
    for (int y = 0; y < 62; ++y)
        for (int x = 37; x < 74; ++x) icon.set_pixel(x, y, 1);
    Bitmap dst = Bitmap::create(40, 40, PixelFormat::Rgb565);
    dst.clear(0x1234);
    DC dc(dst);
    dc.set_clip(Rect{0, 0, 40, 30});
    // Ten columns fall off the left edge, but the scale still comes from the full width of 53, not
    // from the part that is visible.
    dc.stretch_blit(-10, 0, 53, 44, icon, 0, 0, 74, 62);
    // Column x of the target shows icon column (2(x + 10) + 1) * 74 / 106.
    for (int x = 0; x < 40; ++x) {
        // Target column 15 shows icon column 51 * 74 / 106 = 35, still red, and column 16 shows 53
        // * 74 / 106 = 37, the first blue one.
        const int sx = (2 * (x + 10) + 1) * 74 / 106;
        EXPECT_EQ(dst.colour_at(x, 5), sx >= 37 ? rgb(0, 0, 255) : rgb(255, 0, 0)) << x;
        EXPECT_EQ(dst.pixel(x, 30), 0x1234u) << x;   // below the clip
    }
    // Sizes below 1 draw nothing.
    Bitmap before = Bitmap::create(40, 40, PixelFormat::Rgb565);
    // Keeps the picture as it stands after the first stretch, so that the calls below can be shown
    // to change nothing.
    DC(before).blit(0, 0, 40, 40, dst, 0, 0);
    dc.stretch_blit(0, 0, 0, 10, icon, 0, 0, 74, 62);
    // Negative sizes do not mirror the picture, whether they are given for the source or for the
    // target.
    dc.stretch_blit(0, 0, 10, 10, icon, 0, 0, -74, 62);
    dc.stretch_blit(0, 0, -10, 10, icon, 0, 0, 74, 62);
    EXPECT_EQ(pixels(dst), pixels(before));
}

// ---------------------------------------------------------------- transparent blits

TEST(GdiBlit, TransparentBlitSkipsTheKeyColourInTheSourcesOwnTerms) {
    struct Case {
        const char* name;
        PixelFormat format;
        std::vector<Colour> palette;
        Colour key;
    } const cases[] = {
        {"16-bit source, white key", PixelFormat::Rgb565, {}, rgb(255, 255, 255)},
        // 0xDDDDDD does not survive 5-6-5 exactly; it is compared as a 16-bit value.
        {"16-bit source, grid grey key", PixelFormat::Rgb565, {}, rgb(0xDD, 0xDD, 0xDD)},
        {"24-bit source", PixelFormat::Bgr24, {}, rgb(0xDD, 0xDD, 0xDD)},
        {"32-bit source with a fourth byte", PixelFormat::Bgrx32, {}, rgb(255, 255, 255)},
        {"palette with the key twice", PixelFormat::Indexed8,
         {rgb(1, 2, 3), rgb(255, 255, 255), rgb(9, 9, 9), rgb(255, 255, 255)}, rgb(255, 255, 255)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap src = Bitmap::create(4, 2, c.format, RowOrder::BottomUp, c.palette);
        DC sdc(src);
        if (c.format == PixelFormat::Indexed8) {
            // The indexes are set directly because a fill takes the first of two equal entries and
            // would never produce index 3. Both 1 and 3 are the key colour and have to be skipped.
            const uint32_t idx[8] = {0, 1, 2, 3, 3, 2, 1, 0};
            for (int i = 0; i < 8; ++i) src.set_pixel(i % 4, i / 4, idx[i]);
        } else {
            sdc.fill_rect(Rect{0, 0, 4, 2}, Brush::solid(c.key));
            sdc.fill_rect(Rect{0, 0, 1, 1}, Brush::solid(rgb(1, 2, 3)));
            sdc.fill_rect(Rect{2, 0, 3, 2}, Brush::solid(rgb(9, 9, 9)));
            // This pixel has the key colour but 0xFF in its fourth byte. It must still count as
            // transparent, so the comparison has to leave that byte out.
            if (c.format == PixelFormat::Bgrx32) src.set_pixel(1, 0, 0xFF000000u | src.pixel(1, 0));
        }
        Bitmap dst = Bitmap::create(4, 2, PixelFormat::Rgb565);
        // The value marks untouched pixels: where the source shows the key, the target has to keep
        // it.
        dst.clear(0x0F0F);
        DC(dst).transparent_blit(0, 0, 4, 2, src, 0, 0, 4, 2, c.key);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x) {
                const Colour sc = src.colour_at(x, y);
                // A grey of 0xDD is stored in 5-6-5 as 0xDEFB and reads back as 0xDE, 0xDF, 0xDE,
                // which is not equal to the key. With both sides narrowed to 16 bits they match,
                // and the pixel is skipped.
                const bool is_key = c.format == PixelFormat::Rgb565 ? to565(sc) == to565(c.key) : sc == c.key;
                EXPECT_EQ(dst.pixel(x, y), is_key ? 0x0F0Fu : to565(sc)) << x << "," << y;
            }
    }
}

TEST(GdiBlit, TransparentBlitStretches) {
    Bitmap src = Bitmap::create(2, 1, PixelFormat::Rgb565);
    src.set_pixel(0, 0, 0xFFFF);
    src.set_pixel(1, 0, 0x001F);
    Bitmap dst = Bitmap::create(4, 1, PixelFormat::Rgb565);
    // Two source pixels spread over four columns. The left two come from the white key pixel and
    // keep the 0 of the new bitmap, and the right two are blue.
    DC(dst).transparent_blit(0, 0, 4, 1, src, 0, 0, 2, 1, rgb(255, 255, 255));
    EXPECT_EQ(pixels(dst), (std::vector<uint32_t>{0, 0, 0x1F, 0x1F}));
}

// ---------------------------------------------------------------- device contexts as sources

TEST(GdiBlit, DcWithoutBitmapDrawsAndGivesNothing) {
    // A device context without a bitmap reports an empty size, ignores drawing, and gives no
    // pixels when it serves as a source, so it does not blacken the target.
    DC none;
    EXPECT_EQ(none.size(), (Size{0, 0}));
    none.fill_rect(Rect{0, 0, 10, 10}, Brush::solid(0));   // nothing to draw on
    Bitmap dst = Bitmap::create(2, 2, PixelFormat::Rgb565);
    dst.clear(5);
    DC(dst).blit(0, 0, 2, 2, none, 0, 0);
    // The round brackets make a vector of four fives; braces would make one that holds 4 and 5.
    EXPECT_EQ(pixels(dst), (std::vector<uint32_t>(4, 5)));

    Bitmap a = Bitmap::create(2, 2, PixelFormat::Rgb565), b = Bitmap::create(3, 3, PixelFormat::Indexed8);
    DC dc;
    // select returns the bitmap that was selected before, null the first time, so a caller can put
    // it back later.
    EXPECT_EQ(dc.select(&a), nullptr);
    EXPECT_EQ(dc.size(), (Size{2, 2}));
    EXPECT_EQ(dc.select(&b), &a);
    EXPECT_EQ(dc.format(), PixelFormat::Indexed8);
    // A compatible bitmap takes its format and palette from the selected bitmap but its size from
    // the arguments.
    Bitmap compatible = dc.create_compatible_bitmap(5, 4);
    EXPECT_EQ(compatible.format(), PixelFormat::Indexed8);
    EXPECT_EQ(compatible.palette(), b.palette());
    EXPECT_EQ(DC::screen().create_compatible_bitmap(5, 4).format(), PixelFormat::Rgb565);
    // Selecting null detaches the bitmap and still reports which one it was.
    EXPECT_EQ(dc.select(nullptr), &b);
}

}  // namespace
