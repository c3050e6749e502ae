// The decoders that parse their formats themselves (image/PicBMPDecoder.cpp, PicTGADecoder.cpp,
// PicPCXDecoder.cpp, PicSGIDecoder.cpp, PicPNMDecoder.cpp, PicIFF85Decoder.cpp,
// PicPSDDecoder.cpp, PicPICTDecoder.cpp): BMP, TGA, PCX, SGI, PPM/PGM, IFF-85, PSD and PICT, on
// small crafted files (hostile ones included).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "image/PicPICTDecoder.h"
#include "image/PicPNMDecoder.h"
#include "image/PicPSDDecoder.h"
#include "ImageTestUtil.h"

using namespace imgtest;

namespace {

// ---- BMP ------------------------------------------------------------------------------------

struct BmpLayout {
    uint32_t headerSize = 40;
    int32_t width = 2, height = 1;
    uint16_t bpp = 24;
    uint32_t compression = 0;
    uint32_t colorsUsed = 0;
    int32_t ppm = 2835;
    std::vector<uint8_t> palette;  // as stored
    std::vector<uint8_t> extra;    // between header (and palette) and pixels
    std::vector<uint8_t> pixels;
    bool offsetFromLayout = true;
    uint32_t offset = 0;
};

std::vector<uint8_t> Bmp(const BmpLayout& s) {
    Bytes b;
    const uint32_t offset =
        s.offsetFromLayout ? 14 + s.headerSize + static_cast<uint32_t>(s.palette.size() + s.extra.size()) : s.offset;
    b.str("BM").le32(0).le32(0).le32(offset);
    b.le32(s.headerSize);
    if (s.headerSize == 12) {
        b.le16(static_cast<uint32_t>(s.width)).le16(static_cast<uint32_t>(s.height)).le16(1).le16(s.bpp);
    } else {
        b.le32(static_cast<uint32_t>(s.width)).le32(static_cast<uint32_t>(s.height)).le16(1).le16(s.bpp);
        b.le32(s.compression).le32(0).le32(static_cast<uint32_t>(s.ppm)).le32(static_cast<uint32_t>(s.ppm));
        b.le32(s.colorsUsed).le32(0);
        if (s.headerSize > 40) b.fill(s.headerSize - 40);
    }
    b.raw(s.palette).raw(s.extra).raw(s.pixels);
    return b.data;
}

std::vector<uint8_t> Palette4(int n, uint8_t seed = 0) {
    std::vector<uint8_t> p;
    for (int i = 0; i < n; ++i) p.insert(p.end(), {uint8_t(i + seed), uint8_t(2 * i), uint8_t(255 - i), 0});
    return p;
}

}  // namespace

TEST(PicBMPDecoder, DepthsAndLayouts) {
    PicMemImage out;
    {  // 24-bit rows are padded to 4 bytes and stored bottom-up; 2835 pixels per metre is 72 dpi
        BmpLayout s;
        s.width = 3;
        s.height = 2;
        s.pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 0, 0};
        Decode(Bmp(s), out);
        EXPECT_EQ(Pixel32(out, 0, 1), (BGRA{1, 2, 3, 255}));
        EXPECT_EQ(Pixel32(out, 2, 0), (BGRA{17, 18, 19, 255}));
        EXPECT_EQ(out.GetXResolution(), 72);
    }
    {  // negative height: rows top-down
        BmpLayout s;
        s.height = -2;
        s.pixels = {1, 1, 1, 2, 2, 2, 0, 0, 3, 3, 3, 4, 4, 4, 0, 0};
        Decode(Bmp(s), out);
        EXPECT_EQ(out.GetHeight(), 2);
        EXPECT_EQ(Pixel32(out, 0, 0).b, 1);
    }
    {  // 4 bits: palette of 16 entries although 10 are used; an odd width takes a high nibble
        BmpLayout s;
        s.bpp = 4;
        s.width = 3;
        s.colorsUsed = 10;
        s.palette = Palette4(16);
        s.pixels = {0x12, 0x30, 0, 0};
        Decode(Bmp(s), out);
        EXPECT_EQ(out.GetPixelFormat().GetName(), "I8");
        EXPECT_EQ(Index8(out, 0, 0), 1);
        EXPECT_EQ(Index8(out, 2, 0), 3);
        EXPECT_EQ(out.GetPalette()[15].red, 240);
    }
    {  // 8 bits with 10 colours used reads 10 entries; the offset leads to the pixels
        BmpLayout s;
        s.bpp = 8;
        s.width = 1;
        s.colorsUsed = 10;
        s.palette = Palette4(10, 100);
        s.pixels = {9, 0, 0, 0};
        Decode(Bmp(s), out);
        EXPECT_EQ(out.GetPalette()[9].blue, 109);
        EXPECT_EQ(Index8(out, 0, 0), 9);
    }
    {  // 1 bit
        BmpLayout s;
        s.bpp = 1;
        s.width = 10;
        s.palette = {0, 0, 0, 0, 255, 255, 255, 0};
        s.pixels = {0xA0, 0x40, 0, 0};
        Decode(Bmp(s), out);
        EXPECT_EQ(Index8(out, 0, 0), 1);
        EXPECT_EQ(Index8(out, 1, 0), 0);
        EXPECT_EQ(Index8(out, 9, 0), 1);
    }
    {  // 32 bits are copied with their alpha
        BmpLayout s;
        s.bpp = 32;
        s.width = 1;
        s.pixels = {1, 2, 3, 4};
        Decode(Bmp(s), out);
        EXPECT_EQ(out.GetPixelFormat().GetName(), "A8R8G8B8");
        EXPECT_EQ(Pixel32(out, 0, 0), (BGRA{1, 2, 3, 4}));
    }
    {  // resolution: 3780 gives 96, 39 gives 0
        BmpLayout s;
        s.ppm = 3780;
        s.pixels = {0, 0, 0, 0, 0, 0, 0, 0};
        Decode(Bmp(s), out);
        EXPECT_EQ(out.GetXResolution(), 96);
        s.ppm = 39;
        Decode(Bmp(s), out);
        EXPECT_EQ(out.GetXResolution(), 0);
    }
}

TEST(PicBMPDecoder, FourthByteOf32BitPixels) {
    // Alpha only when the masks give an alpha mask, or, without masks, when some pixel's
    // fourth byte is not 0; otherwise the pixels are opaque.
    const std::vector<uint8_t> rgbMasks = {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0};
    std::vector<uint8_t> argbMasks = rgbMasks;
    argbMasks.insert(argbMasks.end(), {0, 0, 0, 0xFF});
    struct Case {
        const char* what;
        uint32_t compression;
        std::vector<uint8_t> masks;
        std::vector<uint8_t> pixels;  // two pixels
        uint8_t alpha0, alpha1;
    };
    const Case cases[] = {
        {"no masks, all 0", 0, {}, {1, 2, 3, 0, 4, 5, 6, 0}, 255, 255},
        {"no masks, one used", 0, {}, {1, 2, 3, 0, 4, 5, 6, 128}, 0, 128},
        {"masks without alpha", 3, rgbMasks, {1, 2, 3, 9, 4, 5, 6, 0}, 255, 255},
        {"alpha mask", 6, argbMasks, {1, 2, 3, 0, 4, 5, 6, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BmpLayout s;
        s.bpp = 32;
        s.compression = c.compression;
        s.extra = c.masks;
        s.pixels = c.pixels;
        PicMemImage out;
        Decode(Bmp(s), out);
        EXPECT_EQ(Pixel32(out, 0, 0), (BGRA{1, 2, 3, c.alpha0}));
        EXPECT_EQ(Pixel32(out, 1, 0), (BGRA{4, 5, 6, c.alpha1}));
    }
    // A zero fourth byte in the first rows, a used one only in the last stored row.
    BmpLayout s;
    s.bpp = 32;
    s.width = 1;
    s.height = 3;
    s.pixels = {1, 1, 1, 0, 2, 2, 2, 0, 3, 3, 3, 7};
    PicMemImage out;
    Decode(Bmp(s), out);
    EXPECT_EQ(Pixel32(out, 0, 2).a, 0);
    EXPECT_EQ(Pixel32(out, 0, 0).a, 7);
}

TEST(PicBMPDecoder, SixteenBitLayouts) {
    struct Case {
        uint32_t compression;
        std::vector<uint32_t> masks;
        uint16_t pixel;
        BGRA expected;
    };
    const Case cases[] = {
        {0, {}, 0xFFFF, {0xF8, 0xF8, 0xF8, 255}},
        {3, {0x7C00, 0x03E0, 0x001F}, 0xFFFF, {0xF8, 0xF8, 0xF8, 255}},
        {3, {0xF800, 0x07E0, 0x001F}, 0xFFFF, {0xF8, 0xF8, 0xF8, 255}},
        {3, {0xF800, 0x07E0, 0x001F}, 0x07E0, {0, 0xF8, 0, 255}},
        {3, {0x7C00, 0x03E0, 0x001F}, 0x03E0, {0, 0xF8, 0, 255}},
        {3, {0x0F00, 0x00F0, 0x000F}, 0x0F00, {0, 0, 0xF0, 255}},  // other masks
    };
    for (const Case& c : cases) {
        BmpLayout s;
        s.bpp = 16;
        s.width = 1;
        s.compression = c.compression;
        Bytes masks;
        for (uint32_t m : c.masks) masks.le32(m);
        s.extra = masks.data;
        s.pixels = {uint8_t(c.pixel), uint8_t(c.pixel >> 8), 0, 0};
        PicMemImage out;
        Decode(Bmp(s), out);
        EXPECT_EQ(Pixel32(out, 0, 0), c.expected) << std::hex << c.pixel;
    }
}

TEST(PicBMPDecoder, HeadersOfOtherSizes) {
    PicMemImage out;
    {  // OS/2 core header with a gap between palette and pixels: read from the stated offset
        BmpLayout s;
        s.headerSize = 12;
        s.bpp = 8;
        s.width = 1;
        s.palette.resize(256 * 3);
        s.palette[3 * 7] = 0x42;
        s.extra = {0xAB, 0xAB, 0xAB, 0xAB, 0xAB};
        s.pixels = {7, 0, 0, 0};
        Decode(Bmp(s), out);
        EXPECT_EQ(Index8(out, 0, 0), 7);
        EXPECT_EQ(out.GetPalette()[7].blue, 0x42);
    }
    {  // a version 5 header keeps 4-byte palette entries
        BmpLayout s;
        s.headerSize = 124;
        s.bpp = 8;
        s.width = 1;
        s.colorsUsed = 2;
        s.palette = {10, 20, 30, 0, 40, 50, 60, 0};
        s.pixels = {1, 0, 0, 0};
        Decode(Bmp(s), out);
        EXPECT_EQ(ColourAt(out, 0, 0), (BGRA{40, 50, 60, 255}));
    }
}

TEST(PicBMPDecoder, RunLengthData) {
    struct Case {
        uint16_t bpp;
        int width, height;
        std::vector<uint8_t> data;
        std::vector<uint8_t> expectedRow0;  // bottom row in the file = bitmap line height - 1
    };
    const Case cases[] = {
        {8, 4, 1, {0x03, 0x41, 0x00, 0x00, 0x00, 0x01}, {0x41, 0x41, 0x41, 0}},
        {8, 3, 1, {0x00, 0x03, 7, 8, 9, 0x00, 0x00, 0x01}, {7, 8, 9}},  // absolute run, pad byte
        {8, 2, 1, {0xFF, 0x55, 0x00, 0x01}, {0x55, 0x55}},             // run past the row is cut
        {8, 2, 1, {0x00, 0x05, 1, 2, 3, 4, 5, 0, 0x00, 0x01}, {1, 2}},  // absolute run past the row
        {8, 1, 1, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x09}, {0}},  // rows past the picture
        {4, 5, 1, {0x05, 0x12, 0x00, 0x01}, {1, 2, 1, 2, 1}},
        {4, 3, 1, {0x00, 0x03, 0x12, 0x30, 0x00, 0x01}, {1, 2, 3}},
        {4, 2, 1, {0x7F, 0x12, 0x00, 0x01}, {1, 2}},
    };
    for (const Case& c : cases) {
        BmpLayout s;
        s.bpp = c.bpp;
        s.width = c.width;
        s.height = c.height;
        s.compression = c.bpp == 8 ? 1 : 2;
        s.palette = Palette4(c.bpp == 8 ? 256 : 16);
        s.pixels = c.data;
        PicMemImage out;
        Decode(Bmp(s), out);
        for (int x = 0; x < c.width; ++x) EXPECT_EQ(Index8(out, x, c.height - 1), c.expectedRow0[size_t(x)]) << x;
    }
    BmpLayout delta;
    delta.bpp = 8;
    delta.width = 2;
    delta.compression = 1;
    delta.palette = Palette4(256);
    delta.pixels = {0x00, 0x02, 1, 1};
    PicMemImage out;
    ExpectPicError([&] { Decode(Bmp(delta), out); }, 6, "Encountered delta escape.");
}

TEST(PicBMPDecoder, DamagedFiles) {
    PicMemImage out;
    BmpLayout ok;
    ok.pixels = {0, 0, 0, 0, 0, 0, 0, 0};
    std::vector<uint8_t> file = Bmp(ok);
    file[0] = 'X';
    ExpectPicError([&] { Decode(file, out); }, 8);  // not recognised at all
    PicDispatchDecoder d(0);
    file[0] = 'B';
    file[1] = 'Z';
    ExpectPicError([&] { Decode(file, out); }, 8);
    BmpLayout bad = ok;
    bad.bpp = 12;
    ExpectPicError([&] { Decode(Bmp(bad), out); }, 2, "Decoding bmp: Illegal bpp value.");
    bad = ok;
    bad.headerSize = 13;
    ExpectPicError([&] { Decode(Bmp(bad), out); }, 2, "Unexpected header size.");
    bad = ok;
    bad.pixels.resize(5);  // short pixel data
    ExpectPicError([&] { Decode(Bmp(bad), out); }, 11);
    bad = ok;
    bad.width = 0;
    ExpectPicError([&] { Decode(Bmp(bad), out); }, 2);
    bad = ok;
    bad.width = 70000;
    ExpectPicError([&] { Decode(Bmp(bad), out); }, 7);
    bad = ok;  // a palette said to hold 300 colours in an 8-bit file
    bad.bpp = 8;
    bad.colorsUsed = 300;
    bad.palette = Palette4(300);
    bad.pixels = {255, 0, 0, 0, 0, 0, 0, 0};
    Decode(Bmp(bad), out);
    EXPECT_EQ(Index8(out, 0, 0), 255);
    bad.colorsUsed = 0xFFFFFFF0u;  // far more than the file holds
    ExpectPicError([&] { Decode(Bmp(bad), out); }, 11);
    bad = ok;  // an OS/2 header whose pixel offset points into the headers
    bad.headerSize = 12;
    bad.bpp = 8;
    bad.width = 1;
    bad.palette.assign(256 * 3, 1);
    bad.pixels = {5, 0, 0, 0};
    bad.offsetFromLayout = false;
    bad.offset = 4;
    Decode(Bmp(bad), out);
    EXPECT_EQ(Index8(out, 0, 0), 5);
}

// ---- TGA ------------------------------------------------------------------------------------

namespace {

std::vector<uint8_t> Tga(uint8_t mapType, uint8_t type, uint16_t first, uint16_t mapLength, uint8_t entrySize,
                         uint16_t w, uint16_t h, uint8_t bpp, uint8_t descriptor, const std::vector<uint8_t>& rest,
                         const std::string& id = "") {
    Bytes b;
    b.u8(static_cast<uint32_t>(id.size())).u8(mapType).u8(type).le16(first).le16(mapLength).u8(entrySize);
    b.le16(0).le16(0).le16(w).le16(h).u8(bpp).u8(descriptor).str(id).raw(rest);
    return b.data;
}

}  // namespace

TEST(PicTGADecoder, LayoutsAndPackets) {
    PicMemImage out;
    // 24 bits, descriptor 0: bottom-up; 0x20: top-down
    const std::vector<uint8_t> rows = {1, 1, 1, 2, 2, 2};
    Decode(Tga(0, 2, 0, 0, 0, 1, 2, 24, 0x00, rows, "id!"), out);
    EXPECT_EQ(Pixel32(out, 0, 1).b, 1);
    Decode(Tga(0, 2, 0, 0, 0, 1, 2, 24, 0x20, rows), out);
    EXPECT_EQ(Pixel32(out, 0, 0).b, 1);
    // run packet 0x83 gives four equal pixels; raw packet 0x01 two pixels
    Decode(Tga(0, 10, 0, 0, 0, 6, 1, 24, 0x20, {0x83, 9, 8, 7, 0x01, 1, 1, 1, 2, 2, 2}), out);
    EXPECT_EQ(Pixel32(out, 3, 0), (BGRA{9, 8, 7, 255}));
    EXPECT_EQ(Pixel32(out, 5, 0), (BGRA{2, 2, 2, 255}));
    // a run that goes on into the next row
    Decode(Tga(0, 10, 0, 0, 0, 2, 2, 24, 0x20, {0x83, 5, 5, 5}), out);
    EXPECT_EQ(Pixel32(out, 1, 1).b, 5);
    // greyscale is L8 with the grey palette
    Decode(Tga(0, 3, 0, 0, 0, 2, 1, 8, 0x20, {0, 200}), out);
    EXPECT_EQ(out.GetPixelFormat().GetName(), "L8");
    EXPECT_EQ(ColourAt(out, 1, 0).r, 200);
    // a colour map starting at 16 with 4 entries of 24 bits
    std::vector<uint8_t> map = {10, 11, 12, 20, 21, 22, 30, 31, 32, 40, 41, 42, 18};
    Decode(Tga(1, 1, 16, 4, 24, 1, 1, 8, 0x20, map), out);
    EXPECT_EQ(ColourAt(out, 0, 0), (BGRA{30, 31, 32, 255}));
    // 15 bits: 0x7FFF is 0xF8 in every channel, alpha 255
    Decode(Tga(0, 2, 0, 0, 0, 1, 1, 15, 0x20, {0xFF, 0x7F}), out);
    EXPECT_EQ(Pixel32(out, 0, 0), (BGRA{0xF8, 0xF8, 0xF8, 255}));
    // 16 bits: the attribute bit is alpha when the descriptor announces attribute bits
    Decode(Tga(0, 2, 0, 0, 0, 2, 1, 16, 0x21, {0xFF, 0x7F, 0xFF, 0xFF}), out);
    EXPECT_EQ(Pixel32(out, 0, 0).a, 0);
    EXPECT_EQ(Pixel32(out, 1, 0).a, 255);
    // 32 bits: the fourth byte is alpha with attribute bits, else the pixel is opaque
    // (also in a run packet and in a colour map of 32-bit entries)
    Decode(Tga(0, 2, 0, 0, 0, 1, 1, 32, 0x28, {1, 2, 3, 4}), out);
    EXPECT_EQ(Pixel32(out, 0, 0), (BGRA{1, 2, 3, 4}));
    Decode(Tga(0, 2, 0, 0, 0, 1, 1, 32, 0x20, {1, 2, 3, 0}), out);
    EXPECT_EQ(Pixel32(out, 0, 0), (BGRA{1, 2, 3, 255}));
    Decode(Tga(0, 10, 0, 0, 0, 2, 1, 32, 0x20, {0x81, 1, 2, 3, 0}), out);
    EXPECT_EQ(Pixel32(out, 1, 0), (BGRA{1, 2, 3, 255}));
    Decode(Tga(1, 1, 0, 1, 32, 1, 1, 8, 0x20, {5, 6, 7, 0, 0}), out);
    EXPECT_EQ(ColourAt(out, 0, 0), (BGRA{5, 6, 7, 255}));
}

TEST(PicTGADecoder, DamagedFiles) {
    PicMemImage out;
    // a colour map in a true-colour picture is read past
    Decode(Tga(1, 2, 0, 2, 24, 1, 1, 24, 0x20, {1, 1, 1, 2, 2, 2, 7, 8, 9}), out);
    EXPECT_EQ(Pixel32(out, 0, 0), (BGRA{7, 8, 9, 255}));
    // map entries of an odd size and indices beyond 255 do no harm
    Decode(Tga(1, 1, 250, 10, 8, 1, 1, 8, 0x20, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 3}), out);
    EXPECT_EQ(ColourAt(out, 0, 0).r, 10);  // entries 250 to 259 wrap to 250 to 255 and 0 to 3
    ExpectPicError([&] { Decode(Tga(0, 2, 0, 0, 0, 1, 1, 24, 0x20, {1, 2}), out); }, 11);
    ExpectPicError([&] { Decode(Tga(0, 10, 0, 0, 0, 4, 4, 24, 0x20, {0x8E, 1, 1, 1}), out); }, 11);
    ExpectPicError([&] { Decode(Tga(0, 0, 0, 0, 0, 1, 1, 24, 0x20, {1, 2, 3}), out); }, 2, "Unknown TGA image type.");
}

// ---- PCX ------------------------------------------------------------------------------------

namespace {

std::vector<uint8_t> Pcx(uint8_t bpp, uint8_t planes, uint16_t w, uint16_t h, uint16_t bpl,
                         const std::vector<uint8_t>& data, const std::vector<uint8_t>& tail = {}) {
    Bytes b;
    b.u8(10).u8(5).u8(1).u8(bpp).le16(0).le16(0).le16(w - 1u).le16(h - 1u).le16(300).le16(300);
    for (int i = 0; i < 16; ++i) b.u8(i * 16).u8(i * 8).u8(i);
    b.u8(0).u8(planes).le16(bpl).le16(1).fill(58).raw(data).raw(tail);
    return b.data;
}

}  // namespace

TEST(PicPCXDecoder, DepthsAndPalettes) {
    PicMemImage out;
    // 256 colours: palette after the image data; 0xC5 0x20 gives five bytes 0x20
    std::vector<uint8_t> tail = {12};
    for (int i = 0; i < 256; ++i) tail.insert(tail.end(), {uint8_t(i), 0, 0});
    Decode(Pcx(8, 1, 5, 1, 6, {0xC5, 0x20, 0x07}, tail), out);
    EXPECT_EQ(out.GetPixelFormat().GetName(), "X8R8G8B8");
    EXPECT_EQ(out.GetXResolution(), 300);
    EXPECT_EQ(Pixel32(out, 4, 0), (BGRA{0, 0, 0x20, 255}));
    // 4 planes of 1 bit combine into indices of the header palette
    Decode(Pcx(1, 4, 8, 1, 2, {0x80, 0, 0x80, 0, 0, 0, 0x80, 0}), out);
    EXPECT_EQ(Pixel32(out, 0, 0), (BGRA{11, 88, 176, 255}));  // index 1 + 2 + 8 = 11
    // monochrome: 0 black, 1 white
    Decode(Pcx(1, 1, 2, 1, 2, {0x40, 0}), out);
    EXPECT_EQ(Pixel32(out, 0, 0), (BGRA{0, 0, 0, 255}));
    EXPECT_EQ(Pixel32(out, 1, 0), (BGRA{255, 255, 255, 255}));
    // 24 bits in three planes
    Decode(Pcx(8, 3, 1, 1, 2, {9, 0, 8, 0, 7, 0}), out);
    EXPECT_EQ(Pixel32(out, 0, 0), (BGRA{7, 8, 9, 255}));
    // a file cut inside the run-length data still decodes, the rest black
    Decode(Pcx(8, 3, 2, 2, 2, {9, 9}), out);
    EXPECT_EQ(Pixel32(out, 0, 0).r, 9);
    EXPECT_EQ(Pixel32(out, 1, 1), (BGRA{0, 0, 0, 255}));
}

TEST(PicPCXDecoder, DamagedFiles) {
    PicMemImage out;
    ExpectPicError([&] { Decode(Pcx(8, 3, 1, 1, 2, {0xFF, 1}), out); }, 7, "repeat count spans end of image.");
    ExpectPicError([&] { Decode(Pcx(8, 1, 100, 1, 2, {}), out); }, 2);  // lines shorter than the width
    ExpectPicError([&] { Decode(Pcx(1, 5, 8, 1, 1, {}), out); }, 2, "Can't handle image with more than 4 planes.");
    ExpectPicError([&] { Decode(Pcx(4, 2, 8, 1, 4, {}), out); }, 2, "Can't handle bits per pixel image with planes.");
    ExpectPicError([&] { Decode(Pcx(4, 3, 2, 1, 1, {1, 2, 3}), out); }, 7, "Can't handle more than 1 bit per pixel.");
    ExpectPicError([&] { Decode(Pcx(8, 1, 60000, 60000, 60000, {}), out); }, 7);
}

// ---- SGI ------------------------------------------------------------------------------------

namespace {

std::vector<uint8_t> SgiHeader(uint8_t storage, uint16_t dim, uint16_t x, uint16_t y, uint16_t z, uint8_t bpc = 1) {
    Bytes b;
    b.be16(474).u8(storage).u8(bpc).be16(dim).be16(x).be16(y).be16(z).be32(0).be32(255).fill(4).fill(80).be32(0).fill(404);
    return b.data;
}

}  // namespace

TEST(PicSGIDecoder, VerbatimAndRunLength) {
    PicMemImage out;
    Bytes v;
    v.raw(SgiHeader(0, 2, 2, 2, 1)).raw({1, 2, 3, 4});  // bottom row first
    Decode(v.data, out);
    EXPECT_EQ(out.GetPixelFormat().GetName(), "L8");
    EXPECT_EQ(Index8(out, 0, 0), 3);
    EXPECT_EQ(Index8(out, 1, 1), 2);
    // four channels, run-length: each row "0x82 a b" or "0x02 v" then 0
    Bytes r;
    r.raw(SgiHeader(1, 3, 2, 1, 4));
    const uint32_t base = 512 + 4 * 4 * 2;
    for (uint32_t c = 0; c < 4; ++c) r.be32(base + 4 * c);
    for (uint32_t c = 0; c < 4; ++c) r.be32(4);
    r.raw({0x02, 10, 0, 0}).raw({0x80, 0x82, 20, 21}).raw({0x02, 30, 0, 0}).raw({0x02, 40, 0, 0});
    Decode(r.data, out);
    EXPECT_EQ(out.GetPixelFormat().GetName(), "A8R8G8B8");
    EXPECT_EQ(Pixel32(out, 1, 0), (BGRA{30, 21, 10, 40}));
}

TEST(PicSGIDecoder, DamagedFiles) {
    PicMemImage out;
    Bytes two;
    two.raw(SgiHeader(0, 3, 1, 1, 2));
    ExpectPicError([&] { Decode(two.data, out); }, 6, "Two-channel SGI RGB files are not supported.");
    Bytes one;
    one.raw(SgiHeader(0, 1, 1, 1, 1));
    ExpectPicError([&] { Decode(one.data, out); }, 6, "One-dimensional SGI RGB files are not supported.");
    Bytes five;
    five.raw(SgiHeader(0, 3, 1, 1, 5));
    ExpectPicError([&] { Decode(five.data, out); }, 6);
    Bytes deep;
    deep.raw(SgiHeader(0, 3, 1, 1, 3, 2));
    ExpectPicError([&] { Decode(deep.data, out); }, 6);
    Bytes storage;
    storage.raw(SgiHeader(2, 2, 1, 1, 1)).u8(0);
    ExpectPicError([&] { Decode(storage.data, out); }, 6, "Unknown SGI RGB file compression format.");
    Bytes farRow;  // a row offset beyond the file
    farRow.raw(SgiHeader(1, 2, 1, 1, 1)).be32(100000).be32(2).raw({0x01, 5});
    ExpectPicError([&] { Decode(farRow.data, out); }, 11);
    Bytes longRun;  // runs longer than the row are cut
    longRun.raw(SgiHeader(1, 2, 2, 1, 1)).be32(520).be32(6).raw({0x7F, 9, 0xFF, 1, 2, 3});
    Decode(longRun.data, out);
    EXPECT_EQ(Index8(out, 1, 0), 9);
}

// ---- PPM and PGM ----------------------------------------------------------------------------

namespace {
std::vector<uint8_t> Text(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }
}  // namespace

TEST(PicPNMDecoders, HeadersAndSamples) {
    PicMemImage out;
    std::vector<uint8_t> p6 = Text("P6 2 1 255 ");
    p6.insert(p6.end(), {1, 2, 3, 4, 5, 6});
    Decode(p6, out);
    EXPECT_EQ(Pixel32(out, 0, 0), (BGRA{3, 2, 1, 255}));
    EXPECT_EQ(Pixel32(out, 1, 0), (BGRA{6, 5, 4, 255}));
    Decode(Text("P2\n# comment\n2\n# between\n1\t15\n15 7\n"), out);  // comments, a tab
    EXPECT_EQ(Index8(out, 0, 0), 255);
    EXPECT_EQ(Index8(out, 1, 0), 119);
    Decode(Text("P3 1 1 255\n300 20 10"), out);  // values above the maximum are clamped
    EXPECT_EQ(Pixel32(out, 0, 0), (BGRA{10, 20, 255, 255}));
    std::vector<uint8_t> p5 = Text("P5 2 1 65535\n");  // two bytes per sample, big-endian
    p5.insert(p5.end(), {0xFF, 0xFF, 0x80, 0x00});
    Decode(p5, out);
    EXPECT_EQ(Index8(out, 0, 0), 255);
    EXPECT_EQ(Index8(out, 1, 0), 127);
}

TEST(PicPNMDecoders, DamagedHeaders) {
    PicMemImage out;
    ExpectPicError([&] { Decode(Text("P6 2 x 255 "), out); }, 2, "PPM decoder: Bad character in header.");
    ExpectPicError([&] { Decode(Text("P5 2 1"), out); }, 11);  // the header never ends
    ExpectPicError([&] { Decode(Text("P5 99999999999 1 255 "), out); }, 2);
    ExpectPicError([&] { Decode(Text("P5 2 1 70000 "), out); }, 2);
    ExpectPicError([&] { Decode(Text("P5 0 1 255 "), out); }, 2);
    ExpectPicError([&] { Decode(Text("P6 2 2 255 \x01\x02"), out); }, 11);
    ExpectPicError([&] { Decode(Text("P2 2 1 255 1 x"), out); }, 2);
    PicPPMDecoder ppm;
    const std::vector<uint8_t> p4 = Text("P4 1 1 ");
    ExpectPicError([&] { ppm.DecodeMemory(p4.data(), 7, out, PicPixelFormat()); }, 2,
                   "PPM decoder: Is not the correct identifier P3 or P6.");
}

// ---- IFF-85 ---------------------------------------------------------------------------------

namespace {

struct IffLayout {
    std::string type = "ILBM";
    uint16_t width = 8, height = 1;
    uint8_t planes = 1, masking = 0, compression = 0;
    uint16_t transparent = 0;
    int bmhdLength = 20;
    std::vector<uint8_t> cmap = {0, 0, 0, 255, 255, 255};
    bool withCmap = true;
    int32_t camg = -1;
    std::vector<uint8_t> body;
    std::vector<uint8_t> extraChunk;  // an odd-length chunk before BODY
};

std::vector<uint8_t> Iff(const IffLayout& s) {
    Bytes b;
    b.str("FORM").be32(0).str(s.type);
    if (!s.extraChunk.empty()) {
        b.str("ANNO").be32(static_cast<uint32_t>(s.extraChunk.size())).raw(s.extraChunk);
        if (s.extraChunk.size() & 1) b.u8(0);
    }
    b.str("BMHD").be32(static_cast<uint32_t>(s.bmhdLength)).be16(s.width).be16(s.height).be16(0).be16(0);
    b.u8(s.planes).u8(s.masking).u8(s.compression).u8(0).be16(s.transparent).u8(1).u8(1).be16(s.width).be16(s.height);
    b.fill(static_cast<size_t>(s.bmhdLength - 20));
    if (s.withCmap) {
        b.str("CMAP").be32(static_cast<uint32_t>(s.cmap.size())).raw(s.cmap);
        if (s.cmap.size() & 1) b.u8(0);
    }
    if (s.camg >= 0) b.str("CAMG").be32(4).be32(static_cast<uint32_t>(s.camg));
    b.str("BODY").be32(static_cast<uint32_t>(s.body.size())).raw(s.body);
    b.put_be32(4, static_cast<uint32_t>(b.size() - 8));
    return b.data;
}

std::vector<uint8_t> Map(int entries) {
    std::vector<uint8_t> m;
    for (int i = 0; i < entries; ++i) m.insert(m.end(), {uint8_t(i), uint8_t(i * 2), uint8_t(i * 3)});
    return m;
}

}  // namespace

TEST(PicIFF85Decoder, PlanarChunkyAndHoldAndModify) {
    PicMemImage out;
    {  // PBM, 16 wide, 256-entry map
        IffLayout s;
        s.type = "PBM ";
        s.width = 16;
        s.planes = 8;
        s.cmap = Map(256);
        for (int i = 0; i < 16; ++i) s.body.push_back(uint8_t(i * 10));
        Decode(Iff(s), out);
        EXPECT_EQ(out.GetPixelFormat().GetName(), "I8");
        EXPECT_EQ(Index8(out, 15, 0), 150);
    }
    {  // PBM rows of an odd width are padded to even
        IffLayout s;
        s.type = "PBM ";
        s.width = 3;
        s.height = 2;
        s.planes = 8;
        s.cmap = Map(256);
        s.body = {1, 2, 3, 0, 4, 5, 6, 0};
        Decode(Iff(s), out);
        EXPECT_EQ(Index8(out, 0, 1), 4);
    }
    {  // 5 planes with 32 entries; plane p gives bit p; an odd chunk before is padded
        IffLayout s;
        s.planes = 5;
        s.cmap = Map(32);
        s.extraChunk = {'x', 'y', 'z'};
        s.body = {0x80, 0, 0, 0, 0x80, 0, 0, 0, 0x80, 0};  // pixel 0: planes 0, 2 and 4
        Decode(Iff(s), out);
        EXPECT_EQ(Index8(out, 0, 0), 21);
        EXPECT_EQ(Index8(out, 1, 0), 0);
    }
    {  // ByteRun1: a run of -3 repeats 4 times, -128 does nothing, literals; runs are cut at the row
        IffLayout s;
        s.type = "PBM ";
        s.width = 6;
        s.planes = 8;
        s.compression = 1;
        s.cmap = Map(256);
        s.body = {0xFD, 9, 0x80, 0x05, 1, 2, 3, 4, 5, 6};
        Decode(Iff(s), out);
        EXPECT_EQ(Index8(out, 3, 0), 9);
        EXPECT_EQ(Index8(out, 5, 0), 2);
    }
    {  // hold-and-modify, 6 planes: control in the top two planes
        IffLayout s;
        s.planes = 6;
        s.camg = 0x800;
        s.cmap = Map(16);
        // pixel 0: control 0, entry 3; pixel 1: control 2 (red) data 15; pixel 2: control 1 (blue) data 1
        std::vector<uint8_t> planes(12, 0);
        planes[0] = 0x80 | 0x40 | 0x20;  // plane 0: pixels 0, 1, 2
        planes[2] = 0x80 | 0x40;          // plane 1: pixels 0, 1
        planes[4] = 0x40;                 // plane 2: pixel 1
        planes[6] = 0x40;                 // plane 3: pixel 1
        planes[8] = 0x20;                 // plane 4: pixel 2 (control bit 0)
        planes[10] = 0x40;                // plane 5: pixel 1 (control bit 1)
        s.body = planes;
        Decode(Iff(s), out);
        EXPECT_EQ(out.GetPixelFormat().GetName(), "X8R8G8B8");
        EXPECT_EQ(Pixel32(out, 0, 0), (BGRA{9, 6, 3, 255}));
        EXPECT_EQ(Pixel32(out, 1, 0), (BGRA{9, 6, 0xF0, 255}));
        EXPECT_EQ(Pixel32(out, 2, 0), (BGRA{0x10, 6, 0xF0, 255}));
    }
    {  // transparent colour 0 gives alpha 0 where index 0 was
        IffLayout s;
        s.masking = 2;
        s.body = {0x80, 0};
        Decode(Iff(s), out);
        EXPECT_EQ(out.GetPixelFormat().GetName(), "A8R8G8B8");
        EXPECT_EQ(Pixel32(out, 0, 0).a, 255);
        EXPECT_EQ(Pixel32(out, 1, 0).a, 0);
    }
    {  // a mask plane is part of each row
        IffLayout s;
        s.masking = 1;
        s.height = 2;
        s.body = {0x80, 0, 0xFF, 0xFF, 0x40, 0, 0xFF, 0xFF};
        Decode(Iff(s), out);
        EXPECT_EQ(Index8(out, 1, 1), 1);
        EXPECT_EQ(Index8(out, 0, 1), 0);
    }
    {  // 24 planes: red, green, blue
        IffLayout s;
        s.planes = 24;
        s.withCmap = false;
        s.body.assign(48, 0);
        s.body[0] = 0x80;       // red bit 0
        s.body[2 * 15] = 0x80;  // green bit 7
        Decode(Iff(s), out);
        EXPECT_EQ(Pixel32(out, 0, 0), (BGRA{0, 0x80, 1, 255}));
    }
}

TEST(PicIFF85Decoder, DamagedFiles) {
    PicMemImage out;
    IffLayout s;
    s.body = {0, 0};
    IffLayout t = s;
    t.planes = 8;
    t.cmap = Map(257);  // more entries than a palette holds
    t.body.assign(16, 0);
    ExpectPicError([&] { Decode(Iff(t), out); }, 2, "Too many CMAP entries.");
    t = s;
    t.planes = 5;
    t.cmap = Map(33);
    t.body.assign(10, 0);
    ExpectPicError([&] { Decode(Iff(t), out); }, 2, "Too many CMAP entries.");
    t = s;
    t.bmhdLength = 22;
    ExpectPicError([&] { Decode(Iff(t), out); }, 2, "Unexpected header size.");
    for (int planes : {9, 15, 16, 31}) {  // direct colour other than 24 or 32 planes is refused
        t = s;
        t.planes = uint8_t(planes);
        t.withCmap = false;
        t.body.assign(size_t(2 * planes), 0);
        ExpectPicError([&] { Decode(Iff(t), out); }, 2, "Unexpected number of planes.");
    }
    t = s;
    t.withCmap = false;
    ExpectPicError([&] { Decode(Iff(t), out); }, 2, "Palette not found.");
    t = s;
    t.body = {0};
    ExpectPicError([&] { Decode(Iff(t), out); }, 2, "Unexpected body size.");
    t = s;
    t.planes = 0;
    ExpectPicError([&] { Decode(Iff(t), out); }, 2);
    t = s;
    t.type = "ANIM";
    ExpectPicError([&] { Decode(Iff(t), out); }, 2, "Unknown form type.");
    t = s;
    t.compression = 1;
    t.body = {0x7F, 1};  // a literal run longer than the data
    ExpectPicError([&] { Decode(Iff(t), out); }, 11);
    std::vector<uint8_t> cut = Iff(s);
    cut.resize(cut.size() - 1);
    ExpectPicError([&] { Decode(cut, out); }, 11);
}

// ---- PSD ------------------------------------------------------------------------------------

namespace {

struct PsdLayout {
    uint16_t channels = 3, depth = 8, mode = 3;
    uint32_t width = 2, height = 1;
    std::vector<uint8_t> modeData;
    std::vector<uint8_t> resources;
    std::vector<uint8_t> layers;  // the whole layer and mask section, length included
    uint16_t compression = 0;
    std::vector<uint8_t> data;
};

std::vector<uint8_t> Psd(const PsdLayout& s) {
    Bytes b;
    b.str("8BPS").be16(1).fill(6).be16(s.channels).be32(s.height).be32(s.width).be16(s.depth).be16(s.mode);
    b.be32(static_cast<uint32_t>(s.modeData.size())).raw(s.modeData);
    b.be32(static_cast<uint32_t>(s.resources.size())).raw(s.resources);
    if (s.layers.empty())
        b.be32(0);
    else
        b.raw(s.layers);
    b.be16(s.compression).raw(s.data);
    return b.data;
}

}  // namespace

TEST(PicPSDDecoder, ModesAndCompression) {
    PicMemImage out;
    {  // RGB, 3 channels raw, resolution resource 72 dpi
        PsdLayout s;
        Bytes res;
        res.str("8BIM").be16(1005).u8(0).u8(0).be32(16).be32(72 << 16).be32(0).be32(72 << 16).be32(0);
        s.resources = res.data;
        s.data = {10, 11, 20, 21, 30, 31};
        Decode(Psd(s), out);
        EXPECT_EQ(out.GetPixelFormat().GetName(), "X8R8G8B8");
        EXPECT_EQ(out.GetXResolution(), 72);
        EXPECT_EQ(Pixel32(out, 1, 0), (BGRA{31, 21, 11, 255}));
    }
    {  // RGB with 4 channels: the fourth is alpha; RLE rows (narrow ones too)
        PsdLayout s;
        s.channels = 4;
        s.compression = 1;
        Bytes d;
        for (int c = 0; c < 4; ++c) d.be16(2);
        for (int c = 0; c < 4; ++c) d.u8(0xFF).u8(uint8_t(50 + c));
        s.data = d.data;
        Decode(Psd(s), out);
        EXPECT_EQ(out.GetPixelFormat().GetName(), "A8R8G8B8");
        EXPECT_EQ(Pixel32(out, 1, 0), (BGRA{52, 51, 50, 53}));
    }
    {  // greyscale with an alpha channel keeps it, raw or RLE; asked for "L8" it is dropped
        PsdLayout s;
        s.mode = 1;
        s.channels = 2;
        s.data = {7, 8, 100, 200};
        Decode(Psd(s), out);
        EXPECT_EQ(out.GetPixelFormat().GetName(), "A8R8G8B8");
        EXPECT_EQ(Pixel32(out, 1, 0), (BGRA{8, 8, 8, 200}));
        Decode(Psd(s), out, "L8");
        EXPECT_EQ(out.GetPixelFormat().GetName(), "L8");
        EXPECT_EQ(ColourAt(out, 1, 0), (BGRA{8, 8, 8, 255}));
        s.compression = 1;
        s.data = {0, 2, 0, 2, 0xFF, 7, 0xFF, 99};
        Decode(Psd(s), out);
        EXPECT_EQ(Pixel32(out, 1, 0), (BGRA{7, 7, 7, 99}));
    }
    {  // indexed: the palette is three planes of 256
        PsdLayout s;
        s.mode = 2;
        s.channels = 1;
        s.modeData.assign(768, 0);
        s.modeData[5] = 200;        // red of entry 5
        s.modeData[256 + 5] = 100;  // green
        s.modeData[512 + 5] = 50;   // blue
        s.data = {5, 0};
        Decode(Psd(s), out);
        EXPECT_EQ(ColourAt(out, 0, 0), (BGRA{50, 100, 200, 255}));
    }
}

TEST(PicPSDDecoder, Layers) {
    PsdLayout s;
    s.channels = 3;
    Bytes layers;
    Bytes info;
    info.be16(static_cast<uint32_t>(-1));  // a negative count stands for its absolute value
    info.be32(1).be32(2).be32(2).be32(4).be16(3);  // top 1, left 2, bottom 2, right 4: 2 x 1
    for (int c = 0; c < 3; ++c) info.be16(static_cast<uint32_t>(c)).be32(2 + 2 + 2);
    info.str("8BIMnorm").u8(255).u8(0).u8(0).u8(0).be32(0);
    for (int c = 0; c < 3; ++c) info.be16(1).be16(2).u8(0xFF).u8(uint8_t(60 + c));
    layers.be32(static_cast<uint32_t>(info.size() + 4)).be32(static_cast<uint32_t>(info.size())).raw(info.data);
    s.layers = layers.data;
    s.data = {1, 1, 2, 2, 3, 3};
    const std::vector<uint8_t> file = Psd(s);
    PicPSDDecoder d;
    d.AttachMemory(file.data(), static_cast<uint32_t>(file.size()));
    EXPECT_EQ(d.GetNumLayers(), 1);
    PicMemImage layer, merged;
    d.GetNextLayer(layer);
    EXPECT_EQ(layer.GetWidth(), 2);
    EXPECT_EQ(Pixel32(layer, 1, 0), (BGRA{62, 61, 60, 255}));
    int32_t left = 0, top = 0;
    d.GetLayerOffset(left, top);
    EXPECT_EQ(left, 2);
    EXPECT_EQ(top, 1);
    ExpectPicError([&] { d.GetNextLayer(layer); }, 2);
    d.DecodeTo(merged, PicPixelFormat());
    EXPECT_EQ(Pixel32(merged, 0, 0), (BGRA{3, 2, 1, 255}));
}

TEST(PicPSDDecoder, DamagedFiles) {
    PicMemImage out;
    PsdLayout s;
    s.data = {1, 1, 2, 2, 3, 3};
    PsdLayout t = s;
    t.mode = 4;
    ExpectPicError([&] { Decode(Psd(t), out); }, 6, "This PSD color mode is not supported.");
    t = s;  // bitmap mode (1 bit deep) is refused for its mode, not its depth
    t.mode = 0;
    t.depth = 1;
    t.channels = 1;
    ExpectPicError([&] { Decode(Psd(t), out); }, 6, "This PSD color mode is not supported.");
    t = s;
    t.depth = 16;
    ExpectPicError([&] { Decode(Psd(t), out); }, 6, "This PSD depth is not supported.");
    t = s;
    t.mode = 2;
    t.channels = 1;
    t.modeData.assign(100, 0);
    ExpectPicError([&] { Decode(Psd(t), out); }, 2);
    t = s;
    t.channels = 60000;  // the row-length table would take gigabytes
    t.height = 60000;
    t.compression = 1;
    ExpectPicError([&] { Decode(Psd(t), out); }, 2);
    t = s;
    t.resources = {'8', 'B', 'X', 'M', 0, 0, 0, 0};
    ExpectPicError([&] { Decode(Psd(t), out); }, 2, "PSD decoder: Wrong signature in resource data block.");
    t = s;
    t.compression = 2;
    ExpectPicError([&] { Decode(Psd(t), out); }, 2, "PSD decoder: Compression type not supported.");
    t = s;
    t.compression = 9;
    ExpectPicError([&] { Decode(Psd(t), out); }, 2, "PSD decoder: Compression unknown.");
    t = s;  // RLE rows that would unpack far past the width are cut
    t.compression = 1;
    t.data = {0, 4, 0, 4, 0, 4, 0x81, 1, 0x81, 1, 0x81, 2, 0x81, 2, 0x81, 3, 0x81, 3};
    Decode(Psd(t), out);
    EXPECT_EQ(Pixel32(out, 1, 0), (BGRA{3, 2, 1, 255}));
    t = s;
    t.data.resize(3);
    ExpectPicError([&] { Decode(Psd(t), out); }, 11);
}

// ---- PICT -----------------------------------------------------------------------------------

namespace {

// A version 2 picture: 512-byte file header, size, frame, version op and header op.
Bytes PictStart(int16_t w, int16_t h) {
    Bytes b;
    b.fill(512).be16(0).be16(0).be16(0).be16(static_cast<uint32_t>(h)).be16(static_cast<uint32_t>(w));
    b.be16(0x0011).be16(0x02FF).be16(0x0C00).fill(24);
    return b;
}

void PixMapHeader(Bytes& b, int16_t w, int16_t h, uint16_t packType, uint16_t pixelSize, uint16_t cmpCount,
                  uint16_t cmpSize) {
    b.be16(0).be16(0).be16(static_cast<uint32_t>(h)).be16(static_cast<uint32_t>(w));  // bounds
    b.be16(0).be16(packType).be32(0).be32(72 << 16).be32(72 << 16).be16(pixelSize == 32 || pixelSize == 16 ? 16 : 0);
    b.be16(pixelSize).be16(cmpCount).be16(cmpSize).be32(0).be32(0).be32(0);
}

void Rects(Bytes& b, int16_t w, int16_t h) {
    for (int i = 0; i < 2; ++i) b.be16(0).be16(0).be16(static_cast<uint32_t>(h)).be16(static_cast<uint32_t>(w));
    b.be16(0);  // mode
}

}  // namespace

TEST(PicPICTDecoder, BitmapKinds) {
    PicMemImage out;
    {  // 8-bit PixMap with rows under 8 bytes stored unpacked; a colour table of two entries
        Bytes b = PictStart(2, 1);
        b.be16(0x0098).be16(0x8000 | 2);
        PixMapHeader(b, 2, 1, 0, 8, 1, 8);
        b.be32(0).be16(0).be16(1);
        b.be16(0).be16(0xFF00).be16(0).be16(0);
        b.be16(1).be16(0).be16(0x8000).be16(0xFFFF);
        Rects(b, 2, 1);
        b.raw({1, 0});
        b.be16(0x00FF);
        Decode(b.data, out);
        EXPECT_EQ(out.GetPixelFormat().GetName(), "I8");
        EXPECT_EQ(out.GetXResolution(), 72);
        EXPECT_EQ(ColourAt(out, 0, 0), (BGRA{0xFF, 0x80, 0, 255}));
        EXPECT_EQ(ColourAt(out, 1, 0), (BGRA{0, 0, 0xFF, 255}));
    }
    {  // version 1 bitmap, 1 bit, after a clip region: set bits are black; rowBytes 2 < 8: unpacked
        Bytes c;
        c.fill(512).be16(0).be16(0).be16(0).be16(1).be16(8);
        c.u8(0x11).u8(0x01).u8(0x01).be16(10).be16(0).be16(0).be16(1).be16(8);
        c.u8(0xA0).be16(0);  // a short comment
        c.u8(0x98).be16(2).be16(0).be16(0).be16(1).be16(8);
        for (int i = 0; i < 2; ++i) c.be16(0).be16(0).be16(1).be16(8);
        c.be16(0).raw({0xA0, 0x00}).u8(0xFF);
        Decode(c.data, out);
        EXPECT_EQ(ColourAt(out, 0, 0), (BGRA{0, 0, 0, 255}));
        EXPECT_EQ(ColourAt(out, 1, 0), (BGRA{255, 255, 255, 255}));
        EXPECT_EQ(ColourAt(out, 2, 0), (BGRA{0, 0, 0, 255}));
    }
    {  // 32-bit DirectBitsRect, 4 components packed in planes: alpha, red, green, blue
        Bytes b = PictStart(8, 1);
        b.be16(0x009A).be32(0xFF).be16(0x8000 | 32);
        PixMapHeader(b, 8, 1, 4, 32, 4, 8);
        Rects(b, 8, 1);
        b.u8(8).raw({0xF9, 200, 0xF9, 10, 0xF9, 20, 0xF9, 30});
        b.be16(0x00FF);
        Decode(b.data, out);
        EXPECT_EQ(out.GetPixelFormat().GetName(), "A8R8G8B8");
        EXPECT_EQ(Pixel32(out, 7, 0), (BGRA{30, 20, 10, 200}));
    }
    {  // 16-bit PixMap: PackBits in 16-bit units, each component times 8
        Bytes b = PictStart(4, 1);
        b.be16(0x009A).be32(0xFF).be16(0x8000 | 8);
        PixMapHeader(b, 4, 1, 3, 16, 3, 5);
        Rects(b, 4, 1);
        b.u8(3).raw({0xFD, 0x7C, 0x1F});  // 0x7C1F repeated 4 times: red 31, blue 31
        b.be16(0x00FF);
        Decode(b.data, out);
        EXPECT_EQ(out.GetPixelFormat().GetName(), "X8R8G8B8");
        EXPECT_EQ(Pixel32(out, 3, 0), (BGRA{0xF8, 0, 0xF8, 255}));
    }
    {  // opcodes skipped on the way: 0x2000 skips 64 bytes, 0x8100 has a 32-bit length, text
        Bytes b = PictStart(1, 1);
        b.be16(0x2000).fill(64).be16(0x8100).be32(5).fill(5).u8(0);
        b.be16(0x0028).be32(0).u8(3).str("abc");
        b.be16(0x0081).be16(10).fill(8);
        b.be16(0x00A1).be16(1).be16(4).fill(4);
        b.be16(0x0098).be16(0x8000 | 1);
        PixMapHeader(b, 1, 1, 0, 8, 1, 8);
        b.be32(0).be16(0).be16(0).be16(0).be16(0).be16(0).be16(0xFFFF);
        Rects(b, 1, 1);
        b.u8(0);
        b.be16(0x00FF);
        Decode(b.data, out);
        EXPECT_EQ(ColourAt(out, 0, 0), (BGRA{0xFF, 0, 0, 255}));
    }
}

TEST(PicPICTDecoder, DamagedFiles) {
    PicMemImage out;
    Bytes vector = PictStart(4, 4);
    vector.be16(0x0031).fill(8).be16(0x0051).fill(8).be16(0x00FF);
    ExpectPicError([&] { Decode(vector.data, out); }, 6, "PICT contained only vector data!");
    Bytes table = PictStart(1, 1);  // a colour table place beyond its size
    table.be16(0x0098).be16(0x8000 | 1);
    PixMapHeader(table, 1, 1, 0, 8, 1, 8);
    table.be32(0).be16(0).be16(0).be16(5).fill(6);
    Rects(table, 1, 1);
    table.u8(0).be16(0x00FF);
    ExpectPicError([&] { Decode(table.data, out); }, 2, "pixel value greater than colour table size.");
    Bytes big = PictStart(1, 1);  // 300 entries in order: places past 255 are not stored
    big.be16(0x0098).be16(0x8000 | 1);
    PixMapHeader(big, 1, 1, 0, 8, 1, 8);
    big.be32(0).be16(0x8000).be16(299);
    for (int i = 0; i < 300; ++i) big.be16(0).be16(0x1200).be16(0).be16(0);
    Rects(big, 1, 1);
    big.u8(7).be16(0x00FF);
    Decode(big.data, out);
    EXPECT_EQ(ColourAt(out, 0, 0).r, 0x12);
    Bytes runs = PictStart(8, 1);  // PackBits runs far past the row are cut
    runs.be16(0x0098).be16(0x8000 | 8);
    PixMapHeader(runs, 8, 1, 0, 8, 1, 8);
    runs.be32(0).be16(0).be16(0).be16(0).be16(0).be16(0).be16(0);
    Rects(runs, 8, 1);
    runs.u8(6).raw({0x81, 0, 0x81, 0, 0x81, 0}).be16(0x00FF);
    Decode(runs.data, out);
    EXPECT_EQ(out.GetWidth(), 8);
    Bytes region = PictStart(1, 1);
    region.be16(0x0001).be16(1);
    ExpectPicError([&] { Decode(region.data, out); }, 2);
    Bytes pattern = PictStart(1, 1);
    pattern.be16(0x0012).be16(7);
    ExpectPicError([&] { Decode(pattern.data, out); }, 2, "Unknown pattern type in pixPat.");
    Bytes depth = PictStart(1, 1);
    depth.be16(0x009A).be32(0).be16(0x8000 | 4);
    PixMapHeader(depth, 1, 1, 0, 24, 3, 8);
    Rects(depth, 1, 1);
    depth.fill(8);
    ExpectPicError([&] { Decode(depth.data, out); }, 2, "Illegal bpp value in unpackbits: 24");
    Bytes noVersion;  // the version opcode is missing
    noVersion.fill(512 + 10).u8(0x12).fill(40);
    PicPICTDecoder pict(nullptr);
    ExpectPicError([&] { pict.DecodeMemory(noVersion.data.data(), 600, out, PicPixelFormat()); }, 1,
                   "Error decoding pict: Version number missing.");
    Bytes quick = PictStart(1, 1);
    quick.be16(0x8200).be32(10).fill(10);
    ExpectPicError([&] { Decode(quick.data, out); }, 6, "PICT file contains unrecognized quicktime data.");
    Bytes cut = PictStart(1, 1);
    cut.be16(0x0098);
    ExpectPicError([&] { Decode(cut.data, out); }, 11);
}
