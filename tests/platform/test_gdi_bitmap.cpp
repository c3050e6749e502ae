// Bitmaps (platform/gdi_bitmap.cpp): memory layout, palettes, wrapped memory, packed
// device-independent bitmaps and the conversions between pixel formats.
#include <cstring>

#include "test_gdi_util.h"

using namespace gdi_test;

namespace {

// ---------------------------------------------------------------- layout

TEST(GdiBitmap, StrideRoundsRowsUpToFourBytes) {
    // The expected stride is the row's bits rounded up to whole bytes, then to a multiple of four.
    // For example 33 pixels of 1 bit take 5 bytes and so 8, and 3 pixels of 24 bits take 9 bytes
    // and so 12. Rows that already end on a multiple, such as 4 pixels of 24 bits, gain no
    // padding.
    struct Case {
        PixelFormat format;
        int width;
        size_t stride;
    } const cases[] = {
        {PixelFormat::Mono1, 1, 4},     {PixelFormat::Mono1, 32, 4},   {PixelFormat::Mono1, 33, 8},
        {PixelFormat::Indexed8, 3, 4},  {PixelFormat::Indexed8, 5, 8}, {PixelFormat::Rgb565, 3, 8},
        {PixelFormat::Rgb555, 2, 4},    {PixelFormat::Bgr24, 3, 12},   {PixelFormat::Bgr24, 4, 12},
        {PixelFormat::Bgrx32, 3, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "bits " << bits_per_pixel(c.format) << " width " << c.width);
        // The free function and the bitmap's own stride are compared with the same number, so the
        // two calculations cannot drift apart.
        EXPECT_EQ(bitmap_stride(c.width, c.format), c.stride);
        Bitmap b = Bitmap::create(c.width, 3, c.format);
        ASSERT_TRUE(b.valid());
        EXPECT_EQ(b.stride(), c.stride);
        // The size counts the padding of all three rows, the last one included.
        EXPECT_EQ(b.size_bytes(), c.stride * 3);
    }
}

TEST(GdiBitmap, SizesOutsideTheLimitsAreRefused) {
    // Besides zero and negative sides, the table holds sides that are one past the limit and pairs
    // whose product is too large. A square of kMaxBitmapSide at 32 bits is refused although that
    // side alone is allowed, so checking the sides separately is not enough.
    const struct {
        int w, h;
        PixelFormat f;
    } bad[] = {
        {0, 10, PixelFormat::Rgb565},  {10, 0, PixelFormat::Rgb565},  {-1, 10, PixelFormat::Rgb565},
        {10, INT_MIN, PixelFormat::Rgb565}, {kMaxBitmapSide + 1, 1, PixelFormat::Mono1},
        {1, kMaxBitmapSide + 1, PixelFormat::Mono1}, {kMaxBitmapSide, kMaxBitmapSide, PixelFormat::Bgrx32},
        {INT_MAX, INT_MAX, PixelFormat::Bgrx32},
    };
    for (const auto& c : bad) EXPECT_FALSE(Bitmap::create(c.w, c.h, c.f).valid()) << c.w << " x " << c.h;
    // The limit itself is a permitted side, here at the widest pixel format, as long as the other
    // side is small.
    EXPECT_TRUE(Bitmap::create(kMaxBitmapSide, 1, PixelFormat::Bgrx32).valid());
}

TEST(GdiBitmap, RowOrderDecidesWhereRowZeroLies) {
    // Five pixels of 8 bits are padded to a stride of 8, so in a bitmap of four rows the last one
    // in memory starts at byte 24.
    Bitmap top = Bitmap::create(5, 4, PixelFormat::Indexed8, RowOrder::TopDown);
    Bitmap bottom = Bitmap::create(5, 4, PixelFormat::Indexed8, RowOrder::BottomUp);
    EXPECT_EQ(top.row(0), top.bits());
    EXPECT_EQ(top.row(3), top.bits() + 3 * 8);
    EXPECT_EQ(bottom.row(0), bottom.bits() + 3 * 8);
    EXPECT_EQ(bottom.row(3), bottom.bits());
    // Row numbers outside 0 to 3 give a null pointer instead of an address beyond the pixels, so a
    // caller has to check the result before using it.
    EXPECT_EQ(top.row(4), nullptr);
    EXPECT_EQ(top.row(-1), nullptr);
    // A pixel set through the API lands in the row's memory.
    bottom.set_pixel(2, 0, 0xAB);
    // Row 0 of the bottom-up bitmap is the last in memory, which puts pixel 2 at byte 3 * 8 + 2 =
    // 26.
    EXPECT_EQ(bottom.bits()[3 * 8 + 2], 0xAB);
}

TEST(GdiBitmap, NativeValuesLieInMemoryAsDocumented) {
    Bitmap mono = Bitmap::create(10, 1, PixelFormat::Mono1);
    // The leftmost pixel is the highest bit of its byte. Pixel 0 is therefore 0x80 in byte 0, and
    // pixel 9 is the second bit from the top of byte 1, 0x40.
    mono.set_pixel(0, 0, 1);
    mono.set_pixel(9, 0, 1);
    EXPECT_EQ(mono.bits()[0], 0x80);
    EXPECT_EQ(mono.bits()[1], 0x40);

    Bitmap w16 = Bitmap::create(2, 1, PixelFormat::Rgb565);
    // Pixel 1 starts at byte 2 and is stored low byte first, so 0xF81F lies in memory as 1F F8.
    // Read as a colour, its full five-bit red and blue widen to 255, not to 248.
    w16.set_pixel(1, 0, 0xF81F);
    EXPECT_EQ(w16.bits()[2], 0x1F);
    EXPECT_EQ(w16.bits()[3], 0xF8);
    EXPECT_EQ(w16.colour_at(1, 0), rgb(255, 0, 255));

    Bitmap w24 = Bitmap::create(2, 1, PixelFormat::Bgr24);
    w24.set_pixel(1, 0, 0x112233);   // 0xRRGGBB
    EXPECT_EQ(w24.bits()[3], 0x33);  // blue first
    EXPECT_EQ(w24.bits()[4], 0x22);
    EXPECT_EQ(w24.bits()[5], 0x11);
    EXPECT_EQ(w24.colour_at(1, 0), rgb(0x11, 0x22, 0x33));

    Bitmap w32 = Bitmap::create(1, 1, PixelFormat::Bgrx32);
    // The fourth byte is kept in memory as it was set but takes no part in the colour, so
    // colour_at gives the same result as for the 24-bit pixel above.
    w32.set_pixel(0, 0, 0x80112233);
    EXPECT_EQ(w32.bits()[0], 0x33);
    EXPECT_EQ(w32.bits()[3], 0x80);
    EXPECT_EQ(w32.colour_at(0, 0), rgb(0x11, 0x22, 0x33));

    // Values are cut to the format's bits; positions outside are ignored.
    w16.set_pixel(0, 0, 0x12345678);
    // A 16-bit pixel keeps the low 16 bits of 0x12345678, which are 0x5678.
    EXPECT_EQ(w16.pixel(0, 0), 0x5678u);
    // The bitmap is two pixels wide, so -1 and 2 are the nearest positions outside it on either
    // side. Writing there does nothing and reading gives 0.
    w16.set_pixel(-1, 0, 1);
    w16.set_pixel(2, 0, 1);
    EXPECT_EQ(w16.pixel(-1, 0), 0u);
}

TEST(GdiBitmap, Palettes) {
    // An 8-bit bitmap created without a palette gets a ramp of 256 greys in which the index is
    // also the grey level, so 0x40 reads as 0x404040.
    Bitmap grey = Bitmap::create(2, 2, PixelFormat::Indexed8);
    ASSERT_EQ(grey.palette().size(), 256u);
    grey.set_pixel(0, 0, 0x40);
    EXPECT_EQ(grey.colour_at(0, 0), rgb(0x40, 0x40, 0x40));

    // A 1-bit bitmap without a palette is a mask. Read as colours, its set bits are white and its
    // clear bits black.
    Bitmap mask = Bitmap::create(8, 1, PixelFormat::Mono1);
    EXPECT_TRUE(mask.is_mask());
    mask.set_pixel(0, 0, 1);
    EXPECT_EQ(mask.colour_at(0, 0), rgb(255, 255, 255));
    EXPECT_EQ(mask.colour_at(1, 0), 0u);

    // Two colours of its own turn the mask into an ordinary bitmap. The pixel values stay as they
    // were: pixel 0 still holds 1 and now reads as the second entry, blue.
    EXPECT_TRUE(mask.set_palette({rgb(255, 0, 0), rgb(0, 0, 255)}));
    EXPECT_FALSE(mask.is_mask());
    EXPECT_EQ(mask.colour_at(0, 0), rgb(0, 0, 255));
    // One bit can address two entries, so three are refused. An empty palette is accepted and
    // turns the bitmap back into a mask.
    EXPECT_FALSE(mask.set_palette({1, 2, 3}));
    EXPECT_TRUE(mask.set_palette({}));
    EXPECT_TRUE(mask.is_mask());

    // A short palette reads black past its end.
    Bitmap shortpal = Bitmap::create(2, 1, PixelFormat::Indexed8, RowOrder::TopDown, {rgb(1, 2, 3)});
    // The index 200 is stored although the palette has a single entry; the limit applies when the
    // colour is looked up, not when the pixel is written.
    shortpal.set_pixel(1, 0, 200);
    EXPECT_EQ(shortpal.colour_at(0, 0), rgb(1, 2, 3));
    EXPECT_EQ(shortpal.colour_at(1, 0), 0u);

    // A format whose pixels hold their colour directly takes no palette, and 257 entries are one
    // more than 8 bits can address. The second fault makes the whole creation fail.
    Bitmap direct = Bitmap::create(2, 1, PixelFormat::Rgb565);
    EXPECT_FALSE(direct.set_palette({rgb(1, 2, 3)}));
    EXPECT_FALSE(Bitmap::create(2, 1, PixelFormat::Indexed8, RowOrder::TopDown, std::vector<Colour>(257)).valid());
}

TEST(GdiBitmap, MovedBitmapKeepsItsPixels) {
    Bitmap a = Bitmap::create(3, 3, PixelFormat::Rgb565);
    a.set_pixel(1, 1, 0x1234);
    Bitmap b = std::move(a);
    // The move hands the pixels over and leaves the source invalid, so at no time do two bitmaps
    // own the same memory.
    EXPECT_FALSE(a.valid());
    ASSERT_TRUE(b.valid());
    EXPECT_EQ(b.pixel(1, 1), 0x1234u);
}

// ---------------------------------------------------------------- wrapped memory

TEST(GdiBitmap, WrapDrawsIntoTheCallersMemory) {
    std::vector<uint8_t> mem(4 * 3);   // 2 pixels of 16 bits, 3 rows, stride 4
    Bitmap b = Bitmap::wrap(mem.data(), mem.size(), 2, 3, PixelFormat::Rgb565, RowOrder::BottomUp);
    ASSERT_TRUE(b.valid());
    DC dc(b);
    // Both corners belong to the rectangle, so equal corners fill exactly one pixel, at x 1 of the
    // top row.
    dc.fill_rect_inclusive(1, 0, 1, 0, rgb(255, 255, 255));
    EXPECT_EQ(mem[2 * 4 + 2], 0xFF);   // top row is the last in memory
    EXPECT_EQ(mem[2 * 4 + 3], 0xFF);
    // Byte 0 belongs to the bottom row and must stay clear. A top-down reading of the same memory
    // would have put the white pixel at byte 2.
    EXPECT_EQ(mem[0], 0);
}

TEST(GdiBitmap, WrapRefusesMemoryThatIsTooSmall) {
    std::vector<uint8_t> mem(64);
    // 3 rows of 12 bytes need 36 bytes; the last row needs only its 9 pixel bytes.
    EXPECT_TRUE(Bitmap::wrap(mem.data(), 33, 3, 3, PixelFormat::Bgr24, RowOrder::TopDown).valid());
    // The least size is two full strides plus the pixel bytes of the last row, 2 * 12 + 9 = 33, so
    // 32 is one byte short.
    EXPECT_FALSE(Bitmap::wrap(mem.data(), 32, 3, 3, PixelFormat::Bgr24, RowOrder::TopDown).valid());
    // A stride shorter than a row.
    EXPECT_FALSE(Bitmap::wrap(mem.data(), 64, 3, 3, PixelFormat::Bgr24, RowOrder::TopDown, {}, 8).valid());
    // A caller stride, not rounded.
    Bitmap odd = Bitmap::wrap(mem.data(), 64, 3, 3, PixelFormat::Bgr24, RowOrder::TopDown, {}, 9);
    // A stride given by the caller is taken as it is, provided a row fits into it. Nine bytes hold
    // exactly three 24-bit pixels, and row 1 then starts at byte 9 without padding.
    ASSERT_TRUE(odd.valid());
    EXPECT_EQ(odd.row(1), mem.data() + 9);
    // A null pointer is refused even with a plausible size, and a palette of 300 entries is
    // refused here as it is by create.
    EXPECT_FALSE(Bitmap::wrap(nullptr, 64, 1, 1, PixelFormat::Bgr24, RowOrder::TopDown).valid());
    EXPECT_FALSE(Bitmap::wrap(mem.data(), 64, 1, 1, PixelFormat::Indexed8, RowOrder::TopDown, std::vector<Colour>(300))
                     .valid());
}

TEST(GdiBitmap, ReadOnlyWrapIsNeverWritten) {
    // Two rows of two 8-bit pixels with a stride of 4 fill the 8 bytes, so the comparison below
    // also covers the padding bytes.
    std::vector<uint8_t> mem(8, 0x11);
    Bitmap b = Bitmap::wrap_read_only(mem.data(), mem.size(), 2, 2, PixelFormat::Indexed8, RowOrder::TopDown);
    ASSERT_TRUE(b.valid());
    EXPECT_TRUE(b.read_only());
    // bits and row give out writable memory, so for a read-only bitmap they return null. Code that
    // only reads has to go through pixel or colour_at, or use the bitmap as the source of a blit.
    EXPECT_EQ(b.bits(), nullptr);
    EXPECT_EQ(b.row(0), nullptr);
    // The ways of writing are tried one after the other: a single pixel, a clear, a fill, an
    // inversion and text. They are ignored without an error, and the memory is compared once after
    // all of them.
    b.set_pixel(0, 0, 0);
    b.clear(0);
    DC dc(b);
    dc.fill_rect(Rect{0, 0, 2, 2}, Brush::solid(0));
    dc.invert_rect(Rect{0, 0, 2, 2});
    dc.draw_text("x", Rect{0, 0, 2, 2}, 0);
    EXPECT_EQ(mem, std::vector<uint8_t>(8, 0x11));
    // It is still a source.
    Bitmap target = Bitmap::create(2, 2, PixelFormat::Indexed8);
    // Both bitmaps use the grey ramp, so 0x11 finds its equal in the target and arrives with the
    // same index.
    DC(target).blit(0, 0, 2, 2, b, 0, 0);
    EXPECT_EQ(target.pixel(1, 1), 0x11u);
}

// ---------------------------------------------------------------- packed device-independent bitmaps

std::vector<uint8_t> dib_header(int32_t width, int32_t height, uint16_t bits, uint32_t compression,
                                uint32_t colours_used = 0) {
    // Builds the 40-byte header that stands before the palette or masks: its own size at byte 0,
    // width at 4, height at 8, planes at 12, bits a pixel at 14, compression at 16 and colours
    // used at 32. Other fields stay zero.
    std::vector<uint8_t> h(40, 0);
    // The bytes are written one by one, low byte first, so the layout does not depend on the
    // machine's byte order. A negative height arrives here as its two's complement.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) h[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put32(0, 40);
    put32(4, static_cast<uint32_t>(width));
    put32(8, static_cast<uint32_t>(height));
    h[12] = 1;
    h[14] = static_cast<uint8_t>(bits);
    put32(16, compression);
    put32(32, colours_used);
    return h;
}

// Appends a number in the header's byte order. The tests use it for the three channel masks, which
// follow the header directly in the order red, green, blue.
void add32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

TEST(GdiBitmap, WrapDibReadsHeaderPaletteAndRowOrder) {
    // 8 bits, 2 colours used, bottom-up 3 x 2.
    auto info = dib_header(3, 2, 8, 0, 2);
    // The header announces two colours, so the palette ends after 8 bytes instead of 256 entries.
    // Blue comes first in an entry, which makes 30 20 10 the colour rgb(0x10, 0x20, 0x30).
    info.insert(info.end(), {0x30, 0x20, 0x10, 0, 0xFF, 0xFF, 0xFF, 0});   // B, G, R, 0
    const uint8_t bits[8] = {1, 0, 1, 0, /* top row: */ 0, 1, 0, 0};
    Bitmap b = Bitmap::wrap_dib(info.data(), info.size(), bits, sizeof bits);
    ASSERT_TRUE(b.valid());
    EXPECT_EQ(b.format(), PixelFormat::Indexed8);
    EXPECT_EQ(b.row_order(), RowOrder::BottomUp);
    EXPECT_EQ(b.palette(), (std::vector<Colour>{rgb(0x10, 0x20, 0x30), rgb(255, 255, 255)}));
    // Row 0 is the second group of four bytes, 0 1 0 and padding, and row 1 is the first, 1 0 1
    // and padding. The two checks would fail if the rows were taken in memory order.
    EXPECT_EQ(b.pixel(1, 0), 1u);
    EXPECT_EQ(b.pixel(0, 1), 1u);
    EXPECT_EQ(b.colour_at(0, 0), rgb(0x10, 0x20, 0x30));
    EXPECT_TRUE(b.read_only());

    // 24 bits, negative height: top-down.
    auto info24 = dib_header(1, -2, 24, 0);
    // One 24-bit pixel takes 3 bytes and one byte of padding. With a height of -2 the first four
    // bytes are the top row.
    const uint8_t bits24[8] = {0x33, 0x22, 0x11, 0, 0x66, 0x55, 0x44, 0};
    Bitmap t = Bitmap::wrap_dib(info24.data(), info24.size(), bits24, sizeof bits24);
    ASSERT_TRUE(t.valid());
    EXPECT_EQ(t.row_order(), RowOrder::TopDown);
    EXPECT_EQ(t.colour_at(0, 0), rgb(0x11, 0x22, 0x33));

    // 16 bits: 5-5-5 without masks, 5-6-5 with them.
    auto info555 = dib_header(1, 1, 16, 0);
    EXPECT_EQ(Bitmap::wrap_dib(info555.data(), info555.size(), bits24, 4).format(), PixelFormat::Rgb555);
    // The compression value 3 announces the masks, and these decide the format; without them 16
    // bits mean 5-5-5. One pixel needs 2 bytes, so the 4 bytes of pixel memory are enough in both
    // cases.
    auto info565 = dib_header(1, 1, 16, 3);
    add32(info565, 0xF800);
    add32(info565, 0x07E0);
    add32(info565, 0x001F);
    EXPECT_EQ(Bitmap::wrap_dib(info565.data(), info565.size(), bits24, 4).format(), PixelFormat::Rgb565);
}

TEST(GdiBitmap, WrapDibRefusesWhatItCannotRead) {
    const uint8_t bits[64] = {};
    struct Case {
        const char* name;
        std::vector<uint8_t> info;
        size_t bits_size;
    };
    // A 16-bit header with masks of the caller's choice. 0xF00, 0xF0 and 0xF describe four bits a
    // channel, which matches neither 5-5-5 nor 5-6-5.
    auto masks = [](uint32_t r, uint32_t g, uint32_t b) {
        auto h = dib_header(1, 1, 16, 3);
        add32(h, r);
        add32(h, g);
        add32(h, b);
        return h;
    };
    // Some entries sit right at a limit. INT32_MIN has no positive counterpart in 32 bits, so it
    // cannot be turned into a row count by negation. Four rows of 12 bytes need 48 bytes, and 47
    // are offered.
    std::vector<Case> cases = {
        {"short header", std::vector<uint8_t>(39, 0), 64},
        {"4 bits a pixel", dib_header(2, 2, 4, 0), 64},
        {"run-length data", dib_header(2, 2, 8, 1), 64},
        {"height 0", dib_header(2, 0, 24, 0), 64},
        {"height INT_MIN", dib_header(2, INT32_MIN, 24, 0), 64},
        {"width 0", dib_header(0, 2, 24, 0), 64},
        {"palette missing", dib_header(2, 2, 8, 0), 64},
        {"pixels too short", dib_header(4, 4, 24, 0), 47},
        {"unknown masks", masks(0xF00, 0xF0, 0xF), 64},
        {"masks missing", dib_header(1, 1, 16, 3), 64},
        {"huge width", dib_header(INT32_MAX, 1, 24, 0), 64},
    };
    // The index is that of the "palette missing" entry and has to follow if the table is
    // reordered. With 0 colours used an 8-bit bitmap has 256 entries, so 40 + 4 * 255 = 1060 bytes
    // fall 4 short.
    cases[6].info.resize(40 + 4 * 255);   // one colour short of 256
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Bitmap::wrap_dib(c.info.data(), c.info.size(), bits, c.bits_size).valid());
    }
    // The counterpart of the "pixels too short" entry: the same header is accepted as soon as the
    // 48th byte is there.
    auto ok = dib_header(4, 4, 24, 0);
    EXPECT_TRUE(Bitmap::wrap_dib(ok.data(), ok.size(), bits, 48).valid());
}

// ---------------------------------------------------------------- conversions

const Colour kSamples[] = {rgb(0, 0, 0),       rgb(255, 255, 255), rgb(0x12, 0x34, 0x56), rgb(255, 0, 0),
                           rgb(0, 255, 0),     rgb(0, 0, 255),     rgb(0xDD, 0xDD, 0xDD), rgb(0x80, 0x81, 0x7F),
                           rgb(0x3F, 0x3F, 0x3F)};
constexpr int kSampleCount = static_cast<int>(sizeof kSamples / sizeof kSamples[0]);

// Widens a five-bit channel to eight by repeating its top bits at the bottom, so that 0 stays 0
// and 31 becomes 255. For example 0x11 gives 0x88 | 0x04 = 0x8C.
uint8_t w5(uint32_t v) { return static_cast<uint8_t>(v << 3 | v >> 2); }
// The same for the six-bit green of 5-6-5: 63 becomes 255, and 0x2A gives 0xA8 | 0x02 = 0xAA.
uint8_t w6(uint32_t v) { return static_cast<uint8_t>(v << 2 | v >> 4); }

TEST(GdiBitmap, ConversionRoundTripsThroughEveryFormat) {
    Bitmap src = Bitmap::create(kSampleCount, 1, PixelFormat::Bgr24);
    for (int i = 0; i < kSampleCount; ++i)
        src.set_pixel(i, 0, static_cast<uint32_t>(red_of(kSamples[i])) << 16 | green_of(kSamples[i]) << 8 |
                                blue_of(kSamples[i]));
    const std::vector<Colour> palette(std::begin(kSamples), std::end(kSamples));
    // expect gives the colour a sample should have after the way into the format and back. For
    // black and white the border is half of 3 * 255, that is 382.5: the sample 0x80, 0x81, 0x7F
    // adds up to 384 and turns white, while pure red with 255 turns black.
    struct Case {
        const char* name;
        PixelFormat format;
        std::vector<Colour> palette;
        Colour (*expect)(Colour);
    } const cases[] = {
        {"565", PixelFormat::Rgb565, {},
         [](Colour c) { return rgb(w5(red_of(c) >> 3), w6(green_of(c) >> 2), w5(blue_of(c) >> 3)); }},
        {"555", PixelFormat::Rgb555, {},
         [](Colour c) { return rgb(w5(red_of(c) >> 3), w5(green_of(c) >> 3), w5(blue_of(c) >> 3)); }},
        {"24", PixelFormat::Bgr24, {}, [](Colour c) { return c; }},
        {"32", PixelFormat::Bgrx32, {}, [](Colour c) { return c; }},
        {"8 with the colours in its palette", PixelFormat::Indexed8, palette, [](Colour c) { return c; }},
        {"1 with black and white", PixelFormat::Mono1, {rgb(0, 0, 0), rgb(255, 255, 255)},
         [](Colour c) { return red_of(c) + green_of(c) + blue_of(c) > 382 ? rgb(255, 255, 255) : rgb(0, 0, 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The 1-bit case passes its two colours explicitly so that the bitmap is no mask. As a
        // mask it would mark the pixels equal to the background, and the light grey sample would
        // come back black.
        Bitmap mid = Bitmap::create(kSampleCount, 1, c.format, RowOrder::BottomUp, c.palette);
        Bitmap back = Bitmap::create(kSampleCount, 1, PixelFormat::Bgr24);
        DC(mid).blit(0, 0, kSampleCount, 1, src, 0, 0);
        DC(back).blit(0, 0, kSampleCount, 1, mid, 0, 0);
        for (int i = 0; i < kSampleCount; ++i) EXPECT_EQ(back.colour_at(i, 0), c.expect(kSamples[i])) << "sample " << i;
    }
}

TEST(GdiBitmap, SixteenBitValuesSurviveTheWayThroughTrueColour) {
    // Every 5-6-5 and every 5-5-5 word, widened to 24 bits and narrowed again, is itself.
    for (PixelFormat f : {PixelFormat::Rgb565, PixelFormat::Rgb555}) {
        // The word is spread over the position, low byte as x and high byte as y, which takes 256
        // rows for 5-6-5 and 128 for 5-5-5.
        const int n = f == PixelFormat::Rgb565 ? 65536 : 32768;
        Bitmap words = Bitmap::create(256, n / 256, f);
        for (int i = 0; i < n; ++i) words.set_pixel(i % 256, i / 256, static_cast<uint32_t>(i));
        Bitmap wide = Bitmap::create(256, n / 256, PixelFormat::Bgrx32);
        Bitmap again = Bitmap::create(256, n / 256, f);
        DC(wide).blit(0, 0, 256, n / 256, words, 0, 0);
        DC(again).blit(0, 0, 256, n / 256, wide, 0, 0);
        // This holds because widening leaves the original bits at the top of the byte and
        // narrowing cuts off the rest: 0x11 becomes 0x8C, and 0x8C >> 3 is 0x11 again.
        EXPECT_EQ(pixels(again), pixels(words));
    }
    // And between the two 16-bit formats the five-bit channels are kept.
    Bitmap a = Bitmap::create(1, 1, PixelFormat::Rgb565);
    // Green loses its lowest bit on the way to five bits, 0x2A becoming 0x15, while red 0x1F and
    // blue 0x11 keep their values and red merely moves down one place.
    a.set_pixel(0, 0, 0x1F << 11 | 0x2A << 5 | 0x11);
    Bitmap b = Bitmap::create(1, 1, PixelFormat::Rgb555);
    DC(b).blit(0, 0, 1, 1, a, 0, 0);
    EXPECT_EQ(b.pixel(0, 0), static_cast<uint32_t>(0x1F << 10 | 0x15 << 5 | 0x11));
}

TEST(GdiBitmap, PaletteTargetsTakeTheNearestEntry) {
    const std::vector<Colour> pal = {rgb(0, 0, 0), rgb(200, 0, 0), rgb(0, 0, 200), rgb(200, 0, 0)};
    Bitmap target = Bitmap::create(3, 1, PixelFormat::Indexed8, RowOrder::TopDown, pal);
    Bitmap src = Bitmap::create(3, 1, PixelFormat::Bgr24);
    src.set_pixel(0, 0, 0xF00000);   // red 240: entry 1, the first of two equal entries
    src.set_pixel(1, 0, 0x000010);   // nearly black
    src.set_pixel(2, 0, 0x1010E0);   // bluish
    DC(target).blit(0, 0, 3, 1, src, 0, 0);
    EXPECT_EQ(pixels(target), (std::vector<uint32_t>{1, 0, 2}));

    // Between two palettes the colours, not the indexes, are kept.
    Bitmap other = Bitmap::create(3, 1, PixelFormat::Indexed8, RowOrder::TopDown, {rgb(0, 0, 200), rgb(0, 0, 0), rgb(200, 0, 0)});
    // The target now shows red, black and blue. These lie at entries 2, 1 and 0 of the other
    // palette, so copied indexes 1, 0, 2 would be noticed.
    DC(other).blit(0, 0, 3, 1, target, 0, 0);
    EXPECT_EQ(pixels(other), (std::vector<uint32_t>{2, 1, 0}));
}

TEST(GdiBitmap, MonochromeMaskTakesTheTargetsTextAndBackgroundColours) {
    // Glyph bits (1) come out in the background colour, clear bits in the text colour.
    Bitmap mask = Bitmap::create(8, 1, PixelFormat::Mono1);
    // 0x81 sets the outermost pixels, 0 and 7, and leaves the six between them clear.
    mask.bits()[0] = 0x81;
    const struct {
        PixelFormat format;
        uint32_t paper;   // 0xDDDDDD as a native value
    } targets[] = {{PixelFormat::Rgb565, to565(rgb(0xDD, 0xDD, 0xDD))},
                   {PixelFormat::Bgr24, 0xDDDDDD},
                   {PixelFormat::Indexed8, 0xDD}};
    for (const auto& t : targets) {
        Bitmap target = Bitmap::create(8, 1, t.format);
        // The fill value differs from both expected values in all three formats, so a pixel the
        // blit skipped would show.
        target.clear(0x55);
        DC dc(target);
        // The mask's clear bits are the paper, and clear bits take the text colour. That is why
        // the paper colour goes into the text setting and the ink into the background setting.
        dc.set_text_colour(rgb(0xDD, 0xDD, 0xDD));    // paper
        dc.set_background_colour(rgb(0, 0, 0));      // ink
        dc.blit(0, 0, 8, 1, mask, 0, 0);
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(target.pixel(x, 0), (x == 0 || x == 7) ? 0u : t.paper)
                << "bits " << bits_per_pixel(t.format) << " x " << x;
    }
    // Mask to mask copies the bits as they are.
    Bitmap mask2 = Bitmap::create(8, 1, PixelFormat::Mono1);
    DC(mask2).blit(0, 0, 8, 1, mask, 0, 0);
    EXPECT_EQ(mask2.bits()[0], 0x81);
}

TEST(GdiBitmap, ColourIntoMaskMarksTheSourceBackground) {
    Bitmap src = Bitmap::create(4, 1, PixelFormat::Rgb565);
    DC sdc(src);
    sdc.fill_rect(Rect{0, 0, 4, 1}, Brush::solid(rgb(255, 0, 255)));
    sdc.fill_rect(Rect{1, 0, 3, 1}, Brush::solid(rgb(10, 200, 30)));
    // The background colour of the source's device context picks the pixels that become 1. The
    // right edge of a Rect is exclusive, so the second fill covered pixels 1 and 2 and left
    // magenta at both ends.
    sdc.set_background_colour(rgb(255, 0, 255));
    Bitmap mask = Bitmap::create(4, 1, PixelFormat::Mono1);
    DC(mask).blit(0, 0, 4, 1, sdc, 0, 0);
    EXPECT_EQ(pixels(mask), (std::vector<uint32_t>{1, 0, 0, 1}));
    // A bitmap handed over directly counts as having a white background.
    sdc.fill_rect(Rect{0, 0, 1, 1}, Brush::solid(rgb(255, 255, 255)));
    // Here the bitmap is passed instead of its device context, so the magenta set on sdc has no
    // say. Pixel 0, now white, is marked, and pixel 3, still magenta, is not.
    DC(mask).blit(0, 0, 4, 1, src, 0, 0);
    EXPECT_EQ(pixels(mask), (std::vector<uint32_t>{1, 0, 0, 0}));
}

}  // namespace
