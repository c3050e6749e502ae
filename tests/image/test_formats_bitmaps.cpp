// Errors, pixel formats, bitmaps and the conversions between pixel depths (image/PicError.cpp,
// image/PicPixelFormat.cpp, image/PicImage.cpp).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "image/PicImage.h"
#include "image/PicInput.h"
#include "image/PicPixelFormat.h"
#include "ImageTestUtil.h"

using namespace imgtest;

// The original is destroyed before the copy is read, so a copy that shared the message pointer
// would read freed memory. The two-argument form leaves the second code at 0.
TEST(PicTextException, CopyOwnsItsMessage) {
    auto first = std::make_unique<PicTextException>(7, 3, "repeat count spans end of image.");
    PicTextException copy(*first);
    first.reset();
    EXPECT_EQ(copy.GetCode(), 7);
    EXPECT_EQ(copy.GetSecondCode(), 3);
    EXPECT_STREQ(copy.GetMessage(), "repeat count spans end of image.");
    EXPECT_EQ(PicTextException(2, "x").GetSecondCode(), 0);
}

// OpenFile reports failure by its return value and does not throw, and the same object can be
// tried again after a failure.
TEST(PicTextException, OpenErrorsMapToCodes) {
    TempFolder dir;
    PicMappedFileInput in;
    EXPECT_EQ(in.OpenFile(dir.file("missing.png").c_str()), 4);           // a missing file
    EXPECT_EQ(in.OpenFile(dir.file("no/such/folder/x.png").c_str()), 3);  // a missing folder
    EXPECT_EQ(in.OpenFile(dir.path().c_str()), 4);                        // a folder is not a file
    WriteFile(dir.file("locked.png"), {1, 2, 3});
    // Root may read a file whatever its permission bits say, so the access check makes sense for
    // ordinary users only.
    if (::geteuid() != 0) {
        std::filesystem::permissions(dir.file("locked.png"), std::filesystem::perms::none);
        EXPECT_EQ(in.OpenFile(dir.file("locked.png").c_str()), 5);
    }
}

struct MaskCase {
    const char* name;
    uint32_t bits;
    PicPixelFormat::Channel channel;
    // 64 bits wide, because a 48-bit format has masks above bit 31.
    uint64_t mask;
};

TEST(PicPixelFormat, NamesGiveChannelMasks) {
    // A name lists its channels from the highest bits down. In R5G6B5 blue takes bits 0 to 4 and
    // green 5 to 10, which leaves 11 to 15 for red: 0x1F << 11 = 0xF800. Cb, Cr and Cbr are
    // channel names of more than one letter, so a parser must not stop at the C.
    const MaskCase cases[] = {
        {"R5G6B5", 16, PicPixelFormat::CH_R, 0xF800},        {"R5G6B5", 16, PicPixelFormat::CH_G, 0x07E0},
        {"R5G6B5", 16, PicPixelFormat::CH_B, 0x001F},        {"B5G6R5", 16, PicPixelFormat::CH_B, 0xF800},
        {"B5G6R5", 16, PicPixelFormat::CH_R, 0x001F},        {"A8R8G8B8", 32, PicPixelFormat::CH_A, 0xFF000000},
        {"A8R8G8B8", 32, PicPixelFormat::CH_B, 0xFF},         {"X1R5G5B5", 16, PicPixelFormat::CH_X, 0x8000},
        {"L8Cb8Cr8", 24, PicPixelFormat::CH_CB, 0x00FF00},    {"L8Cbr8", 16, PicPixelFormat::CH_CBR, 0xFF},
        {"R16G16B16", 48, PicPixelFormat::CH_R, 0xFFFF00000000ull},
    };
    for (const MaskCase& c : cases) {
        const PicPixelFormat& f = PicFormat(c.name);
        EXPECT_EQ(f.GetBitsPerPixel(), c.bits) << c.name;
        EXPECT_EQ(f.GetMask(c.channel), c.mask) << c.name << " channel " << c.channel;
    }
}

TEST(PicPixelFormat, LookupAndDerivedFormats) {
    // Compares addresses: both ways of asking must return the same registered object, not equal
    // copies.
    EXPECT_EQ(&PicFormat("R5G6B5"), &PicPixelFormat::Lookup("R5G6B5"));
    try {
        PicPixelFormat::Lookup("Q8");
        // Reached only if Lookup returns, that is, if an unknown name is accepted.
        FAIL();
    } catch (const PicPixelFormat::UnsupportedPixelFormat& e) {
        EXPECT_EQ(e.GetName(), "Q8");
    }
    EXPECT_THROW(PicPixelFormat("R8Q8"), PicPixelFormat::UnsupportedPixelFormat);
    // A channel letter without a bit count is as invalid as the unknown channel Q.
    EXPECT_THROW(PicPixelFormat("R8G"), PicPixelFormat::UnsupportedPixelFormat);

    PicPixelFormat none;
    EXPECT_EQ(none.GetBitsPerPixel(), 0u);
    // The count is 2 to the power of the depth, so an empty format has 1 colour. The 32-bit format
    // below reports 0, which therefore does not mean empty.
    EXPECT_EQ(none.GetNumColors(), 1u);
    EXPECT_EQ(PicFormat("L1").GetNumColors(), 2u);
    EXPECT_EQ(PicFormat("I8").GetNumColors(), 256u);
    EXPECT_EQ(PicFormat("A8R8G8B8").GetNumColors(), 0u);
    EXPECT_TRUE(PicFormat("L8").IsGreyscale());
    EXPECT_FALSE(PicFormat("I8").IsGreyscale());

    // UseAlpha renames an existing X or A channel and adds none, so a format without either comes
    // back unchanged.
    EXPECT_EQ(PicFormat("R8G8B8").UseAlpha(true).GetName(), "R8G8B8");
    EXPECT_EQ(PicFormat("X8R8G8B8").UseAlpha(true).GetName(), "A8R8G8B8");
    EXPECT_EQ(PicFormat("A1R5G5B5").UseAlpha(false).GetName(), "X1R5G5B5");
    EXPECT_EQ(PicFormat("R8G8B8").SwapRedBlue().GetName(), "B8G8R8");
    // The bits are shared equally among the channels: 24 / 3 = 8. Cbr counts as one channel, so
    // LCbr gets 16 / 2 = 8.
    EXPECT_EQ(PicPixelFormat::FromChannels("RGB", 24).GetName(), "R8G8B8");
    EXPECT_EQ(PicPixelFormat::FromChannels("LCbr", 16).GetName(), "L8Cbr8");
}

// The constructor taking a name registers the object itself, and its destruction removes it. The
// inner block ends that life before the last lookup, which must then fail instead of returning a
// dangling reference.
TEST(PicPixelFormat, FormatBuiltFromNameIsFoundUntilDestroyed) {
    {
        PicPixelFormat deep("R16G16B16A16");
        EXPECT_EQ(&PicPixelFormat::Lookup("R16G16B16A16"), &deep);
        PicPixelFormat copy = deep;  // copies do not register
        EXPECT_EQ(copy, deep);
    }
    EXPECT_THROW(PicPixelFormat::Lookup("R16G16B16A16"), PicPixelFormat::UnsupportedPixelFormat);
}

TEST(PicImageInfo, TextFormRoundTrip) {
    PicImageInfo info(640, 480, 72, 96, PicFormat("A8R8G8B8"));
    EXPECT_EQ(info.ToString(), "{ Size: (640, 480), Resolution: (72, 96), Pixelformat: A8R8G8B8 }");
    EXPECT_EQ(PicImageInfo(info.ToString()), info);
    // An empty format writes an empty name, and that text must still parse.
    EXPECT_EQ(PicImageInfo(PicImageInfo(1, 2, 0, 0, PicPixelFormat()).ToString()).GetPixelFormat().GetName(), "");
    // Well-formed text with an unknown format raises the format's own exception; text that does
    // not fit the pattern gives code 2.
    EXPECT_THROW(PicImageInfo("{ Size: (1, 1), Resolution: (0, 0), Pixelformat: Q9 }"),
                 PicPixelFormat::UnsupportedPixelFormat);
    ExpectPicError([] { PicImageInfo("garbage"); }, 2);
}

// Rows are packed to whole bytes without further padding: 9 pixels of 1 bit take 2 bytes, 8 take
// 1, and 3 pixels of 24 bits take 9. Code that steps through rows must use GetBytesPerLine and not
// assume a multiple of four.
TEST(PicMemImage, LayoutAndGreyPalettes) {
    PicMemImage bmp;
    EXPECT_EQ(bmp.GetWidth(), 16);
    EXPECT_EQ(bmp.GetPixelFormat().GetName(), "I8");
    bmp.Create(9, 2, PicFormat("L1"));
    EXPECT_EQ(bmp.GetBytesPerLine(), 2u);
    EXPECT_EQ(bmp.GetPalette()[0].red, 0);
    EXPECT_EQ(bmp.GetPalette()[1].red, 255);
    bmp.Create(8, 2, PicFormat("L1"));
    EXPECT_EQ(bmp.GetBytesPerLine(), 1u);
    bmp.Create(3, 3, PicFormat("I8"));
    // A new indexed bitmap starts with a grey ramp in which entry i has level i.
    for (int i : {0, 1, 128, 255}) EXPECT_EQ(bmp.GetPalette()[i].green, i);
    EXPECT_EQ(bmp.GetPalette()[7].alpha, 255);
    bmp.Create(3, 3, PicFormat("R8G8B8"));
    // Formats without a palette return null, so callers must check before indexing.
    EXPECT_EQ(bmp.GetPalette(), nullptr);
    EXPECT_EQ(bmp.GetBytesPerLine(), 9u);
}

TEST(PicMemImage, AllocationFailureLeavesNoStorage) {
    PicMemImage bmp;
    // The request is 2^62 bytes. Computed in 32 bits it would wrap to 0 and seem to succeed, so
    // the size needs wider arithmetic.
    ExpectPicError([&] { bmp.Create(1 << 30, 1 << 30, PicFormat("A8R8G8B8")); }, 10, "Out of memory creating bitmap.");
    // Both sizes drop to 0, so a loop over the bitmap after the failure touches no pixels.
    EXPECT_EQ(bmp.GetWidth(), 0);
    EXPECT_EQ(bmp.GetHeight(), 0);
}

TEST(Pic565, BlendAndUnpack) {
    uint8_t r, g, b;
    Pic565ToBytes(0xFFFF, r, g, b);
    // In 0xFFFF the lowest green bit, 0x20, adds 4 to red and blue: 0xF8 | 4 = 0xFC. In 0xF800
    // that bit is clear and red stays 0xF8.
    EXPECT_EQ(r, 0xFC);  // red and blue take the lowest green bit
    EXPECT_EQ(g, 0xFC);
    EXPECT_EQ(b, 0xFC);
    Pic565ToBytes(0xF800, r, g, b);
    EXPECT_EQ(r, 0xF8);
    EXPECT_EQ(g, 0);
    // Below 4 the background; the lowest green bit of every blended word is set.
    EXPECT_EQ(PicBlendInto565(255, 255, 255, 3, 0, 0, 0), 0x0020);
    // Full red is 0xF8 << 8 = 0xF800, and the bit that is set in all blended words adds 0x20.
    EXPECT_EQ(PicBlendInto565(255, 0, 0, 255, 0, 0, 0), 0xF820);
    // Half way: ((252 - 128) * 0 + 128 * 252) >> 8 = 126 for red.
    EXPECT_EQ(PicBlendInto565(255, 0, 0, 128, 0, 0, 0), static_cast<uint16_t>(((126 & 0xF8) << 8) | (4 << 3)));
}

struct ConvertCase {
    const char* from;
    const char* to;
    // The colour as ColourAt reads it back from the target; formats without an alpha or spare byte
    // give alpha 0xFF.
    BGRA expected;
};

// A 1 x 1 source whose pixel is blue 0x10, green 0x84, red 0xF0, alpha 0x80 (or the
// nearest the format can hold), converted into each target format.
TEST(PicPixelImage, ConvertsBetweenDepths) {
    // 0x10 and 0xF0 have their low three bits clear and survive 5-bit channels. Green 0x84 fits 6
    // bits but drops to 0x80 in 5. The X8R8G8B8 target keeps 0x80 because the fourth byte is
    // copied along, not set to 0xFF.
    const ConvertCase cases[] = {
        {"A8R8G8B8", "X8R8G8B8", {0x10, 0x84, 0xF0, 0x80}},
        {"A8R8G8B8", "R8G8B8", {0x10, 0x84, 0xF0, 0xFF}},
        {"A8R8G8B8", "R5G6B5", {0x10, 0x84, 0xF0, 0xFF}},
        {"A8R8G8B8", "X1R5G5B5", {0x10, 0x80, 0xF0, 0xFF}},
        {"A8R8G8B8", "A8B8G8R8", {0x10, 0x84, 0xF0, 0x80}},
        {"A8R8G8B8", "B8G8R8", {0x10, 0x84, 0xF0, 0xFF}},
        {"A8R8G8B8", "R16G16B16", {0x10, 0x84, 0xF0, 0xFF}},
        {"R8G8B8", "A8R8G8B8", {0x10, 0x84, 0xF0, 0xFF}},
        {"R5G6B5", "A8R8G8B8", {0x10, 0x84, 0xF0, 0xFF}},
    };
    for (const ConvertCase& c : cases) {
        PicMemImage src, dst;
        src.Create(1, 1, PicFormat("A8R8G8B8"));
        uint8_t* p = src.GetLine(0);
        p[0] = 0x10, p[1] = 0x84, p[2] = 0xF0, p[3] = 0x80;
        // Another source format is reached by converting the 32-bit pixel first, so these cases
        // run two conversions and lose the alpha in the first.
        if (std::string(c.from) != "A8R8G8B8") {
            PicMemImage tmp;
            tmp.CreateCopy(src, PicFormat(c.from));
            src.CopyFrom(tmp);
        }
        dst.CreateCopy(src, PicFormat(c.to));
        EXPECT_EQ(dst.GetPixelFormat().GetName(), c.to);
        EXPECT_EQ(ColourAt(dst, 0, 0), c.expected) << c.from << " -> " << c.to;
    }
}

TEST(PicPixelImage, SpecificConversionValues) {
    PicMemImage src, dst;
    // RGB565 to 32 bits: blue = word << 3, green = (word >> 3) & 0xFC, red = (word >> 8) & 0xF8.
    src.Create(1, 1, PicFormat("R5G6B5"));
    src.GetLine(0)[0] = 0xFF, src.GetLine(0)[1] = 0xFF;
    dst.CreateCopy(src, PicFormat("X8R8G8B8"));
    // Red and blue are 0xF8 here, while Pic565ToBytes gives 0xFC for the same word: this
    // conversion does not borrow the lowest green bit.
    EXPECT_EQ(Pixel32(dst, 0, 0), (BGRA{0xF8, 0xFC, 0xF8, 0xFF}));
    // 1 bit to 32: palette entries; 1 bit to 16 likewise.
    src.Create(2, 1, PicFormat("L1"));
    src.GetLine(0)[0] = 0x40;  // second pixel set
    dst.CreateCopy(src, PicFormat("A8R8G8B8"));
    EXPECT_EQ(Pixel32(dst, 0, 0), (BGRA{0, 0, 0, 255}));
    EXPECT_EQ(Pixel32(dst, 1, 0), (BGRA{255, 255, 255, 255}));
    dst.CreateCopy(src, PicFormat("R5G6B5"));
    EXPECT_EQ(Word16(dst, 1, 0), 0xFFFF);
    // 1 bit to 8: the two entries and indices.
    dst.CreateCopy(src, PicFormat("I8"));
    EXPECT_EQ(Index8(dst, 1, 0), 1);
    EXPECT_EQ(dst.GetPalette()[1].red, 255);
    // 32 to 1: set where blue, green and red are all below 128; palette white, black.
    PicMemImage c32;
    // The middle pixel has all channels at 127 and sets its bit. The outer ones have green 128,
    // which is enough to keep theirs clear.
    Fill32(c32, 3, 1, "X8R8G8B8", [](int x, int) { return x == 1 ? BGRA{127, 127, 127, 255} : BGRA{127, 128, 0, 255}; });
    dst.CreateCopy(c32, PicFormat("L1"));
    // The mask keeps the three pixels in use, with the leftmost in the highest bit; the other five
    // bits are padding.
    EXPECT_EQ(dst.GetLine(0)[0] & 0xE0, 0x40);
    // The reverse of the palette a new L1 bitmap gets, so that set bits, the dark pixels, show as
    // black.
    EXPECT_EQ(dst.GetPalette()[0].red, 255);
    EXPECT_EQ(dst.GetPalette()[1].red, 0);
    // 32 to L8: luminance with the grey ramp.
    dst.CreateCopy(c32, PicFormat("L8"));
    EXPECT_EQ(Index8(dst, 1, 0), 127);
}

TEST(PicPixelImage, ThirtyTwoToEightQuantizes) {
    PicMemImage src, dst;
    Fill32(src, 4, 4, "X8R8G8B8", [](int x, int) { return x < 2 ? BGRA{0, 0, 255, 255} : BGRA{255, 0, 0, 255}; });
    // The settings belong to the destination and must be made before CreateCopy, which runs the
    // quantizer.
    dst.SetQuantizeSettings(0, 0);  // no dithering, median cut
    dst.CreateCopy(src, PicFormat("I8"));
    EXPECT_EQ(ColourAt(dst, 0, 0).r, 255);
    EXPECT_EQ(ColourAt(dst, 3, 3).b, 255);
    // Which index a colour gets is left open; the two must merely differ.
    EXPECT_NE(Index8(dst, 0, 0), Index8(dst, 3, 0));
}

TEST(PicPixelImage, CopiesAndRegions) {
    PicMemImage src, dst;
    Fill32(src, 10, 10, "X8R8G8B8", [](int x, int y) { return BGRA{uint8_t(x), uint8_t(y), 1, 255}; });
    src.SetResolution(72, 72);
    dst.CreateCopy(src, PicPixelFormat());  // the empty format keeps the source's
    EXPECT_EQ(dst.GetPixelFormat().GetName(), "X8R8G8B8");
    // Equality includes the resolution, so this also shows that CreateCopy carries the 72 over.
    EXPECT_TRUE(dst == src);
    // Conversion into a 5 x 20 bitmap fills its top 5 x 10 pixels only.
    dst.Create(5, 20, PicFormat("R8G8B8"));
    // ConvertFrom keeps the target's size and format, unlike CreateCopy, and so covers just the
    // overlap: 5 columns and 10 rows.
    dst.ConvertFrom(src);
    EXPECT_EQ(ColourAt(dst, 4, 9), (BGRA{4, 9, 1, 255}));
    EXPECT_EQ(ColourAt(dst, 4, 10), (BGRA{0, 0, 0, 255}));
    // Converting a bitmap into itself in another format works from a copy.
    src.CreateCopy(src, PicFormat("R5G6B5"));
    EXPECT_EQ(src.GetBitsPerPixel(), 16u);
    // The resolution must survive although src is rebuilt from its own content.
    EXPECT_EQ(src.GetXResolution(), 72);
}

TEST(PicPixelImage, NearEqualityComparesEveryPixelAndEntry) {
    PicMemImage a, b;
    a.Create(9, 1, PicFormat("L1"));
    b.Create(9, 1, PicFormat("L1"));
    EXPECT_TRUE(a == b);
    // Nine 1-bit pixels spill into a second byte, and its highest bit is the ninth pixel. A
    // comparison of width / 8 bytes would miss it.
    b.GetLine(0)[1] = 0x80;  // the ninth pixel differs
    EXPECT_FALSE(a == b);
    a.Create(2, 2, PicFormat("I8"));
    b.Create(2, 2, PicFormat("I8"));
    b.GetPalette()[255].red = 252;  // the last entry counts as well
    EXPECT_FALSE(a == b);
    // Entry 255 went from 255 to 252, and the tolerance is inclusive: a difference of 3 passes
    // with 3.
    EXPECT_TRUE(a.AlmostEqual(b, 3));
    a.Create(1, 1, PicFormat("A8R8G8B8"));
    b.Create(1, 1, PicFormat("A8R8G8B8"));
    b.GetLine(0)[3] = 2;
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a.AlmostEqual(b, 2));
    // Recreating b clears the alpha byte set above, so the resolution is the one difference left.
    b.Create(1, 1, PicFormat("A8R8G8B8"), nullptr, 0, 72, 72);
    EXPECT_FALSE(a == b);  // resolution differs
}

TEST(PicPixelImage, AlphaOperations) {
    PicMemImage bmp, grey;
    // Alpha is 0 in the spare byte. Renaming the format alone would make the picture transparent,
    // so SetHasAlpha(true) must also fill in 255.
    Fill32(bmp, 2, 1, "X8R8G8B8", [](int, int) { return BGRA{1, 2, 3, 0}; });
    bmp.SetHasAlpha(true);
    EXPECT_EQ(bmp.GetPixelFormat().GetName(), "A8R8G8B8");
    EXPECT_EQ(Pixel32(bmp, 0, 0).a, 255);
    grey.Create(2, 1, PicFormat("L8"));
    grey.GetLine(0)[1] = 77;
    // Takes the alpha channel away again, so that AlphaFromGrey has to switch the format by
    // itself.
    bmp.SetHasAlpha(false);
    bmp.AlphaFromGrey(grey);
    EXPECT_EQ(bmp.GetPixelFormat().GetName(), "A8R8G8B8");
    EXPECT_EQ(Pixel32(bmp, 1, 0).a, 77);
    // One column wider than bmp: the grey picture must match in size, otherwise code 2.
    grey.Create(3, 1, PicFormat("L8"));
    ExpectPicError([&] { bmp.AlphaFromGrey(grey); }, 2);

    PicMemImage pal;
    pal.Create(1, 1, PicFormat("I8"));
    // A strong green fills the palette, which leaves entries 3 and 9 as the near candidates. {12,
    // 9, 11} is within 2 of entry 3 in each colour, and {190, 10, 10} is 10 away from entry 9 in
    // blue.
    for (int i = 0; i < 256; ++i) pal.GetPalette()[i] = {0, 255, 0, 255};
    pal.GetPalette()[3] = {10, 10, 10, 255};
    pal.GetPalette()[9] = {200, 10, 10, 255};
    EXPECT_EQ(pal.FindNearestColor({12, 9, 11, 0}), 3);
    EXPECT_EQ(pal.FindNearestColor({190, 10, 10, 0}), 9);
}
