// PNG and JPEG (image/PicPNGDecoder.cpp, PicJPEGDecoder.cpp, PicImageEncoder.cpp,
// PicJPEGEncoder.cpp): the decoders (with their RGB565 paths) and the encoders.
#include <gtest/gtest.h>

#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

#include "image/PicImageEncoder.h"
#include "image/PicJPEGDecoder.h"
#include "image/PicJPEGEncoder.h"
#include "image/PicPNGDecoder.h"
#include "ImageTestUtil.h"

using namespace imgtest;

namespace {

// Writes a PNG with libpng from rows of packed samples as the colour type and depth want.
std::vector<uint8_t> MakePng(int w, int h, int depth, int colourType, const std::vector<std::vector<uint8_t>>& rows,
                             bool interlace = false, int physUnit = -1, png_uint_32 ppm = 0,
                             const std::vector<png_color>& palette = {}, const std::vector<png_byte>& trnsAlpha = {},
                             const png_color_16* trnsColour = nullptr) {
    // Grows as libpng hands over pieces of the file. Its address is passed as the I/O pointer
    // below, so it has to stay in place until png_write_end has returned.
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back to this point, where setjmp then returns non-zero. The
    // test is marked as failed and the caller gets an empty file instead of an abort.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng failed";
        return {};
    }
    // The callback may run many times for one chunk, so it appends and never overwrites. The last
    // argument is the flush function, and a vector has nothing to flush.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep d, png_size_t n) {
            auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            v->insert(v->end(), d, d + n);
        },
        nullptr);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), depth, colourType,
                 interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Palette, resolution and transparency all have to be set before png_write_info, because that
    // call writes these chunks ahead of the image data.
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), int(palette.size()));
    // The default -1 leaves the chunk out. 0 cannot serve for that because it is
    // PNG_RESOLUTION_UNKNOWN, a valid unit that the Resolution test writes.
    if (physUnit >= 0) png_set_pHYs(png, info, ppm, ppm, physUnit);
    // A palette picture passes one alpha per entry in trnsAlpha, while grey and RGB pictures pass
    // a single transparent colour in trnsColour. With neither, no tRNS chunk is written.
    if (!trnsAlpha.empty() || trnsColour)
        png_set_tRNS(png, info, trnsAlpha.empty() ? nullptr : trnsAlpha.data(), int(trnsAlpha.size()),
                     const_cast<png_color_16*>(trnsColour));
    png_write_info(png, info);
    std::vector<png_bytep> ptrs;
    // libpng wants non-const row pointers, hence the cast. Each row must hold all the packed bytes
    // of its width: 3 pixels at depth 1 need one byte, 9 RGB pixels at depth 8 need 27.
    for (auto& r : rows) ptrs.push_back(const_cast<png_bytep>(r.data()));
    // Takes the whole picture at once, so for an interlaced file libpng goes through the rows once
    // per pass by itself.
    png_write_image(png, ptrs.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Encodes into a buffer of the capacity the encoder base class gives for this bitmap, then cuts it
// to the bytes really written, so that tests can compare sizes and look at the end of the file.
std::vector<uint8_t> EncodePng(const PicPixelImage& bmp, int level = 6) {
    std::vector<uint8_t> buf(PicImageEncoder::SinkCapacity(bmp));
    PicOutput sink;
    sink.Open("mem", buf.data(), uint32_t(buf.size()));
    PicPNGEncoder enc;
    enc.SetCompressionLevel(level);
    enc.Encode(bmp, sink);
    buf.resize(sink.GetBytesWritten());
    return buf;
}

// The encoder comes from the caller, so quality, density and other settings carry over from one
// call to the next. The tests use this to change one setting at a time and to reuse an encoder
// after a failure.
std::vector<uint8_t> EncodeJpeg(const PicPixelImage& bmp, PicJPEGEncoder& enc) {
    std::vector<uint8_t> buf(PicImageEncoder::SinkCapacity(bmp));
    PicOutput sink;
    sink.Open("mem", buf.data(), uint32_t(buf.size()));
    enc.Encode(bmp, sink);
    buf.resize(sink.GetBytesWritten());
    return buf;
}

struct JfifHeader {
    int unit, x, y;
};

// Reads at fixed offsets, which works only when APP0 follows SOI directly: two marker bytes each
// and a two-byte length put the name at 6, the unit at 13 and the densities at 14 and 16.
// Densities are big-endian, so the bytes 0, 96 give 96.
JfifHeader ReadJfif(const std::vector<uint8_t>& jpg) {
    // SOI, then APP0 "JFIF\0", version, unit, densities.
    EXPECT_GT(jpg.size(), 20u);
    EXPECT_EQ(std::memcmp(&jpg[6], "JFIF", 4), 0);
    return {jpg[13], (jpg[14] << 8) | jpg[15], (jpg[16] << 8) | jpg[17]};
}

}  // namespace

TEST(PicPNGDecoder, ColourTypesAndDepths) {
    PicMemImage out;
    // 0xA0 is 1010 0000 and the leftmost pixel sits in the highest bit, so the three pixels are 1,
    // 0, 1. The index stays the raw sample, and the palette does the scaling from 1 to 255.
    Decode(MakePng(3, 1, 1, PNG_COLOR_TYPE_GRAY, {{0xA0}}), out);
    EXPECT_EQ(out.GetPixelFormat().GetName(), "L8");
    EXPECT_EQ(Index8(out, 0, 0), 1);
    EXPECT_EQ(Index8(out, 1, 0), 0);
    EXPECT_EQ(out.GetPalette()[1].red, 255);
    // 0x1B is 00 01 10 11, so the four pixels hold 0, 1, 2, 3 in order. Four grey levels spread
    // over 0 to 255 lie 85 apart.
    Decode(MakePng(4, 1, 2, PNG_COLOR_TYPE_GRAY, {{0x1B}}), out);
    EXPECT_EQ(Index8(out, 3, 0), 3);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out.GetPalette()[i].red, 85 * i);
    Decode(MakePng(2, 1, 8, PNG_COLOR_TYPE_PALETTE, {{1, 0}}, false, -1, 0, {{10, 20, 30}, {40, 50, 60}}), out);
    EXPECT_EQ(out.GetPixelFormat().GetName(), "I8");
    // The first pixel has index 1, the entry with red 40, green 50, blue 60. BGRA lists blue
    // first, so the numbers appear reversed.
    EXPECT_EQ(ColourAt(out, 0, 0), (BGRA{60, 50, 40, 255}));
    // 16-bit samples are scaled to 8 bits, never written past the line
    Decode(MakePng(2, 1, 16, PNG_COLOR_TYPE_RGB, {{0xFF, 0xFF, 0, 0, 0x80, 0x00, 1, 2, 3, 4, 5, 6}}), out);
    EXPECT_EQ(out.GetPixelFormat().GetName(), "R8G8B8");
    // Big-endian samples 0xFFFF, 0x0000 and 0x8000 become red 255, green 0 and blue 128. The
    // source row has 12 bytes where the decoded one needs 6.
    EXPECT_EQ(ColourAt(out, 0, 0), (BGRA{128, 0, 255, 255}));
    Decode(MakePng(1, 1, 8, PNG_COLOR_TYPE_GRAY_ALPHA, {{77, 99}}), out);
    EXPECT_EQ(out.GetPixelFormat().GetName(), "A8R8G8B8");
    // There is no grey format with alpha here: the grey value is repeated in the three colours and
    // the alpha is kept beside it.
    EXPECT_EQ(Pixel32(out, 0, 0), (BGRA{77, 77, 77, 99}));
    Decode(MakePng(1, 1, 16, PNG_COLOR_TYPE_GRAY, {{0x12, 0x34}}), out);
    EXPECT_EQ(Index8(out, 0, 0), 0x12);
    // interlaced rows come out in their places
    std::vector<std::vector<uint8_t>> rows;
    // Every row has its own value, y * 20, so a row put in the wrong place shows up. Row 7 must
    // give 140, and being odd it arrives only in the last Adam7 pass.
    for (int y = 0; y < 9; ++y) rows.push_back(std::vector<uint8_t>(9 * 3, uint8_t(y * 20)));
    Decode(MakePng(9, 9, 8, PNG_COLOR_TYPE_RGB, rows, true), out);
    EXPECT_EQ(ColourAt(out, 8, 7), (BGRA{140, 140, 140, 255}));
}

TEST(PicPNGDecoder, TransparencyChunk) {
    PicMemImage out;
    {  // palette: the entries keep their alpha, in "I8" and in 32 bits
        // The transparency chunk has one alpha for two palette entries. By the PNG rules the
        // entries it does not reach are opaque, hence 255 for the second pixel.
        const auto file = MakePng(2, 1, 8, PNG_COLOR_TYPE_PALETTE, {{0, 1}}, false, -1, 0, {{10, 20, 30}, {40, 50, 60}}, {0});
        Decode(file, out);
        EXPECT_EQ(out.GetPixelFormat().GetName(), "I8");
        EXPECT_EQ(ColourAt(out, 0, 0), (BGRA{30, 20, 10, 0}));
        EXPECT_EQ(ColourAt(out, 1, 0), (BGRA{60, 50, 40, 255}));
        Decode(file, out, "A8R8G8B8");
        EXPECT_EQ(Pixel32(out, 0, 0), (BGRA{30, 20, 10, 0}));
        EXPECT_EQ(Pixel32(out, 1, 0), (BGRA{60, 50, 40, 255}));
    }
    // grey and RGB: the transparent colour becomes alpha 0; asked for a format without
    // alpha, the picture comes in its colours alone
    png_color_16 grey{};
    // The transparent colour is given in the file's own sample depth, not in 8 bits: 77 of 255
    // here, 0x1234 for the 16-bit picture, and 1 of 3 for the 2-bit one.
    grey.gray = 77;
    png_color_16 grey16{};
    grey16.gray = 0x1234;
    png_color_16 grey2{};
    grey2.gray = 1;
    png_color_16 rgb{};
    rgb.red = 10, rgb.green = 20, rgb.blue = 30;
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        BGRA transparent, opaque;  // pixels 0 and 1
        const char* without;       // the format asked for without alpha
    };
    // In each file pixel 0 matches the transparent colour and pixel 1 misses it by one step in one
    // sample, so the comparison must be exact and made before scaling. In the 2-bit case 0x60 is
    // 01 10 ..., samples 1 and 2, which become 85 and 170.
    const Case cases[] = {
        {"grey", MakePng(2, 1, 8, PNG_COLOR_TYPE_GRAY, {{77, 78}}, false, -1, 0, {}, {}, &grey), {77, 77, 77, 0},
         {78, 78, 78, 255}, "L8"},
        // 0x1234 and 0x1235 both become 0x12 in 8 bits; only the first is transparent
        {"grey16", MakePng(2, 1, 16, PNG_COLOR_TYPE_GRAY, {{0x12, 0x34, 0x12, 0x35}}, false, -1, 0, {}, {}, &grey16),
         {0x12, 0x12, 0x12, 0}, {0x12, 0x12, 0x12, 255}, "L8"},
        {"grey2", MakePng(2, 1, 2, PNG_COLOR_TYPE_GRAY, {{0x60}}, false, -1, 0, {}, {}, &grey2), {85, 85, 85, 0},
         {170, 170, 170, 255}, "L8"},
        {"rgb", MakePng(2, 1, 8, PNG_COLOR_TYPE_RGB, {{10, 20, 30, 10, 20, 31}}, false, -1, 0, {}, {}, &rgb),
         {30, 20, 10, 0}, {31, 20, 10, 255}, "R8G8B8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* format : {"", "A8R8G8B8", "X8R8G8B8"}) {
            Decode(c.file, out, format);
            BGRA t = Pixel32(out, 0, 0), o = Pixel32(out, 1, 0);
            if (format[0] == 'X') t.a = c.transparent.a, o.a = c.opaque.a;  // padding, not alpha
            EXPECT_EQ(t, c.transparent) << format;
            EXPECT_EQ(o, c.opaque) << format;
        }
        Decode(c.file, out, c.without);
        EXPECT_EQ(out.GetPixelFormat().GetName(), c.without);
        // Without alpha the matching pixel keeps its stored colour and counts as opaque; it is
        // neither blackened nor replaced.
        BGRA t = c.transparent;
        t.a = 255;
        EXPECT_EQ(ColourAt(out, 0, 0), t);
    }
}

TEST(PicPNGDecoder, Resolution) {
    PicMemImage out;
    Decode(MakePng(1, 1, 8, PNG_COLOR_TYPE_GRAY, {{0}}, false, PNG_RESOLUTION_METER, 2835), out);
    // The file stores dots per metre: 2835 * 0.0254 is 72.009, which gives 72 dots per inch.
    EXPECT_EQ(out.GetXResolution(), 72);
    Decode(MakePng(1, 1, 8, PNG_COLOR_TYPE_GRAY, {{0}}, false, PNG_RESOLUTION_UNKNOWN, 2835), out);
    // With an unknown unit the same 2835 is only a ratio of the two sides, so no resolution can be
    // derived and 0 is reported.
    EXPECT_EQ(out.GetXResolution(), 0);
}

TEST(PicPNGDecoder, ScreenPath) {
    // RGBA over white: transparent pixels white, opaque ones their own colour (lowest green bit set)
    const auto rgba = MakePng(2, 1, 8, PNG_COLOR_TYPE_RGBA, {{255, 0, 0, 0, 0, 0, 255, 255}}, false,
                              PNG_RESOLUTION_METER, 2835);
    PicDispatchDecoder d(0);
    PicMemImage out;
    d.AttachMemory565(rgba.data(), uint32_t(rgba.size()));
    // After AttachMemory565 the picture is already announced as 16-bit, before any pixel is
    // decoded.
    EXPECT_EQ(d.GetImageInfo().GetPixelFormat().GetName(), "R5G6B5");
    d.DecodeToEx(out, PicFormat("R5G6B5"), 1, 0xFFFFFFFF);
    EXPECT_EQ(Word16(out, 0, 0), 0xFFFF);
    // Full blue is 0x001F in R5G6B5, and the lowest green bit, 0x0020, is set on top of it:
    // 0x003F.
    EXPECT_EQ(Word16(out, 1, 0), 0x003F);
    // The file does carry 2835 dots per metre, but this path reports no resolution.
    EXPECT_EQ(d.GetImageInfo().GetXResolution(), 0);
    // palette, grey and 16-bit pictures fit the 16-bit lines as well
    struct Case {
        std::vector<uint8_t> file;
        uint16_t first;
    };
    // Expected words are the 565 colour with 0x0020 added: red is 0xF800 and becomes 0xF820, black
    // becomes 0x0020, and white already has the bit. The one decoder object is attached to each
    // file in turn.
    const Case cases[] = {
        {MakePng(2, 1, 8, PNG_COLOR_TYPE_PALETTE, {{0, 0}}, false, -1, 0, {{0, 0, 255}}), 0x003F},
        {MakePng(3, 1, 4, PNG_COLOR_TYPE_GRAY, {{0xF0, 0x00}}), 0xFFFF},
        {MakePng(1, 1, 16, PNG_COLOR_TYPE_RGB, {{0xFF, 0xFF, 0, 0, 0, 0}}), 0xF820},
        {MakePng(9, 9, 8, PNG_COLOR_TYPE_GRAY, std::vector<std::vector<uint8_t>>(9, std::vector<uint8_t>(9, 0)), true),
         0x0020},
    };
    for (const Case& c : cases) {
        d.AttachMemory565(c.file.data(), uint32_t(c.file.size()));
        d.DecodeToEx(out, PicFormat("R5G6B5"), 1, 0xFF000000);
        EXPECT_EQ(Word16(out, 0, 0), c.first);
    }
    // blending with a constant alpha over what the bitmap holds
    d.AttachMemory565(rgba.data(), uint32_t(rgba.size()));
    d.DecodeToEx(out, PicFormat("R5G6B5"), 0, 0x00000000);  // alpha 0: the (black) bitmap stays
    // Pixel 1 is opaque blue in the file and would give 0x003F if it were drawn; 0x0020 is the
    // black left by the previous case.
    EXPECT_EQ(Word16(out, 1, 0), 0x0020);
}

TEST(PicPNGDecoder, DamagedFiles) {
    const auto good = MakePng(4, 4, 8, PNG_COLOR_TYPE_RGB, std::vector<std::vector<uint8_t>>(4, std::vector<uint8_t>(12, 7)));
    PicMemImage out;
    // The closing IEND chunk takes 12 bytes, so cutting 20 also removes the checksum of the image
    // data and the last 4 bytes of the data itself.
    std::vector<uint8_t> cut(good.begin(), good.begin() + long(good.size()) - 20);
    ExpectPicError([&] { Decode(cut, out); }, 11, "End of file reached while decoding.");
    std::vector<uint8_t> crc = good;
    // The signature takes 8 bytes, the chunk length and name 4 each, and the IHDR data 13, so its
    // CRC starts at 29.
    crc[29] ^= 0xFF;  // inside the IHDR chunk's CRC
    ExpectPicError([&] { Decode(crc, out); }, 2, "Decoder error: ");
    std::vector<uint8_t> huge = good;
    // The width is big-endian in bytes 16 to 19, so changing the first turns 4 into 0x7F000004.
    huge[16] = 0x7F;  // width far beyond the limits
    ExpectPicError([&] { Decode(huge, out); }, 2);
}

TEST(PicPNGEncoder, RoundTrips) {
    struct Case {
        const char* format;
        bool alpha;
    };
    const Case cases[] = {{"A8R8G8B8", true}, {"X8R8G8B8", false}, {"R8G8B8", false}, {"R5G6B5", false}};
    for (const Case& c : cases) {
        PicMemImage src, back, expected;
        // Alpha grows by 50 per column, from 0 to 200, so an encoder that dropped or fixed it
        // would not match in the first format.
        Fill32(src, 5, 3, "A8R8G8B8", [](int x, int y) { return BGRA{uint8_t(x * 40), uint8_t(y * 60), 200, uint8_t(x * 50)}; });
        PicMemImage conv;
        conv.CreateCopy(src, PicFormat(c.format));
        conv.SetResolution(96, 96);
        Decode(EncodePng(conv), back);
        EXPECT_EQ(back.HasAlpha(), c.alpha) << c.format;
        // PNG stores whole dots per metre, so 96 is turned into about 3780 and must come back as
        // 96.
        EXPECT_EQ(back.GetXResolution(), 96) << c.format;
        // The expected picture is made from the converted bitmap, not from the source. The bits
        // that R5G6B5 loses are gone before encoding and must not count as an encoder error.
        expected.CreateCopy(conv, PicFormat(c.alpha ? "A8R8G8B8" : "X8R8G8B8"));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) {
                BGRA e = ColourAt(expected, x, y), g = ColourAt(back, x, y);
                if (!c.alpha) e.a = g.a = 0;
                EXPECT_EQ(g, e) << c.format << " " << x << "," << y;
            }
    }
    PicMemImage pal, back;  // palette and 1-bit pictures
    pal.Create(2, 1, PicFormat("I8"));
    pal.GetPalette()[3] = {1, 2, 3, 255};
    // Pixel 1 uses entry 3, so both the index and the palette colour must survive the trip.
    pal.GetLine(0)[1] = 3;
    Decode(EncodePng(pal), back);
    EXPECT_EQ(ColourAt(back, 1, 0), (BGRA{1, 2, 3, 255}));
    PicMemImage bits;
    bits.Create(10, 1, PicFormat("L1"));
    // The second byte holds pixels 8 and 9 in its top bits. 0x40 is 01 followed by zeros, so pixel
    // 8 is 0 and pixel 9 is 1.
    bits.GetLine(0)[1] = 0x40;
    Decode(EncodePng(bits), back);
    EXPECT_EQ(ColourAt(back, 9, 0).r, 255);
    EXPECT_EQ(ColourAt(back, 8, 0).r, 0);
    bits.GetPalette()[0] = {255, 255, 255, 255};  // white and black: written with a palette
    bits.GetPalette()[1] = {0, 0, 0, 255};
    Decode(EncodePng(bits), back);
    // The bits are unchanged and only the palette is swapped, so a set bit now means black.
    // Writing it as plain 1-bit grey would give 255 here.
    EXPECT_EQ(ColourAt(back, 9, 0).r, 0);
}

TEST(PicPNGEncoder, FilesAndFailures) {
    TempFolder dir;
    PicMemImage bmp;
    Fill32(bmp, 100, 100, "X8R8G8B8", [](int x, int y) { return BGRA{uint8_t(x), uint8_t(y), 0, 255}; });
    PicPNGEncoder enc;
    enc.SetCompressionLevel(1);
    const std::string path = dir.file("icon.png");
    enc.EncodeFile(path.c_str(), bmp);
    const std::vector<uint8_t> file = ReadFile(path);
    // A PNG ends with the chunk name IEND and a 4-byte CRC, so the name starts 8 bytes before the
    // end. Anything left over from the encoding buffer would push it away from there.
    EXPECT_EQ(std::memcmp(&file[file.size() - 8], "IEND", 4), 0);  // cut to the PNG's length
    PicMemImage back;
    Decode(file, back);
    EXPECT_EQ(ColourAt(back, 99, 98), (BGRA{99, 98, 0, 255}));
    // pHYs of a bitmap without resolution: unknown unit, zero values
    const auto p = std::search(file.begin(), file.end(), std::begin("pHYs"), std::end("pHYs") - 1);
    ASSERT_NE(p, file.end());
    // After the 4-byte name come the two densities of 4 bytes each and the unit byte, 9 in all.
    EXPECT_EQ(std::vector<uint8_t>(p + 4, p + 13), std::vector<uint8_t>(9, 0));
    ExpectPicError([&] { enc.EncodeFile(dir.file("no/folder/x.png").c_str(), bmp); }, 3,
                   "--- Encoding file " + dir.file("no/folder/x.png"));
    std::u16string longName = u"/tmp/";
    longName.append(1000, u'\u00e9');
    ExpectPicError([&] { enc.EncodeFileW(longName.c_str(), bmp); }, 4, "{{Filename too long}}");
    // The signature and header chunk take 33 bytes and the resolution chunk 21, so 100 bytes are
    // enough for the start of the file but not for the image.
    uint8_t small[100];
    PicOutput sink;
    sink.Open("small", small, sizeof small);
    ExpectPicError([&] { enc.Encode(bmp, sink); }, 11, "Buffer overflow while encoding.");
    // a failed encoding leaves the existing file as it was
    WriteFile(path, {'k', 'e', 'e', 'p'});
    PicMemImage bad;
    bad.Create(1, 1, PicFormat("L8Cb8Cr8"));
    EXPECT_THROW(enc.EncodeFile(path.c_str(), bad), PicPixelFormat::UnsupportedPixelFormat);
    EXPECT_EQ(ReadFile(path).size(), 4u);
}

TEST(PicJPEGEncoder, HeaderAndSettings) {
    PicMemImage bmp;
    Fill32(bmp, 16, 16, "X8R8G8B8", [](int, int) { return BGRA{0x10, 0x20, 0x30, 0x40}; });
    PicJPEGEncoder enc;
    const auto plain = EncodeJpeg(bmp, enc);
    JfifHeader h = ReadJfif(plain);
    EXPECT_EQ(h.unit, 0);
    EXPECT_EQ(h.x, 0);
    EXPECT_EQ(h.y, 0);
    enc.SetQuality(75);  // quality 0 left the default, 75
    // Equal byte for byte, so repeated encodings with the same settings must give the same file.
    EXPECT_EQ(EncodeJpeg(bmp, enc), plain);
    bmp.SetResolution(50, 60);
    // A density set on the encoder wins over the bitmap's 50 x 60. Setting it to 0, 0 below gives
    // the bitmap's own values their turn again.
    enc.SetDensity(96, 96);
    h = ReadJfif(EncodeJpeg(bmp, enc));
    EXPECT_EQ(h.unit, 1);
    EXPECT_EQ(h.x, 96);
    enc.SetDensity(0, 0);
    h = ReadJfif(EncodeJpeg(bmp, enc));
    EXPECT_EQ(h.x, 50);
    EXPECT_EQ(h.y, 60);
    // the bytes 0x10, 0x20, 0x30 are blue, green, red
    PicMemImage back;
    Decode(EncodeJpeg(bmp, enc), back);
    const BGRA p = Pixel32(back, 8, 8);
    // JPEG is lossy, so even a single-colour picture may come back a step or two off.
    EXPECT_NEAR(p.r, 0x30, 2);
    EXPECT_NEAR(p.g, 0x20, 2);
    EXPECT_NEAR(p.b, 0x10, 2);
    enc.SetQuality(80);
    enc.SetOptimizeCoding(true);
    enc.SetSmoothing(0);
    EXPECT_LT(EncodeJpeg(bmp, enc).size(), plain.size() + 200);
    // other depths are written from a 32-bit copy
    PicMemImage pal;
    pal.Create(4, 4, PicFormat("I8"));
    Decode(EncodeJpeg(pal, enc), back);
    EXPECT_EQ(back.GetWidth(), 4);
}

TEST(PicJPEGEncoder, FullSinkIsALibraryError) {
    PicMemImage bmp;
    Fill32(bmp, 64, 64, "X8R8G8B8", [](int x, int y) { return BGRA{uint8_t(x * 7), uint8_t(y * 13), uint8_t(x ^ y), 255}; });
    PicJPEGEncoder enc;
    // A single quantisation table has 64 values, so with the markers before it the file is too
    // long for this sink whatever the picture shows.
    uint8_t small[64];
    PicOutput sink;
    sink.Open("small", small, sizeof small);
    ExpectPicError([&] { enc.Encode(bmp, sink); }, 6, "Decoder error: ");
    // the compressor is usable again afterwards
    EXPECT_GT(EncodeJpeg(bmp, enc).size(), 100u);
}

TEST(PicJPEGDecoder, FormatsResolutionsAndScreenPath) {
    PicMemImage bmp, out;
    Fill32(bmp, 16, 8, "X8R8G8B8", [](int x, int) { return BGRA{uint8_t(x * 16), 100, 50, 255}; });
    PicJPEGEncoder enc;
    enc.SetDensity(72, 72);
    const auto jpg = EncodeJpeg(bmp, enc);
    Decode(jpg, out);
    EXPECT_EQ(out.GetPixelFormat().GetName(), "X8R8G8B8");
    EXPECT_EQ(out.GetXResolution(), 72);
    // dots per centimetre: 28 gives 71; aspect ratio 1 x 1 gives 0
    std::vector<uint8_t> cm = jpg;
    // The JFIF header has no checksum, so its unit and densities can be patched in the finished
    // file. Unit 2 means dots per centimetre, and 28 * 2.54 is 71.12.
    cm[13] = 2;
    cm[14] = 0, cm[15] = 28, cm[16] = 0, cm[17] = 28;
    Decode(cm, out);
    EXPECT_EQ(out.GetXResolution(), 71);
    std::vector<uint8_t> aspect = jpg;
    aspect[13] = 0;
    aspect[14] = 0, aspect[15] = 1, aspect[16] = 0, aspect[17] = 1;
    Decode(aspect, out);
    EXPECT_EQ(out.GetXResolution(), 0);
    // the 16-bit path: decoded colours, lowest green bit set
    PicDispatchDecoder d(0);
    d.AttachMemory565(jpg.data(), uint32_t(jpg.size()));
    EXPECT_EQ(d.GetImageInfo().GetPixelFormat().GetName(), "R5G6B5");
    d.DecodeToEx(out, PicFormat("R5G6B5"), 1, 0xFF00FF00);
    EXPECT_EQ(d.GetImageInfo().GetXResolution(), 0);
    // 0x20 is bit 5, the lowest of the six green bits in R5G6B5.
    for (int x = 0; x < 16; ++x) EXPECT_EQ(Word16(out, x, 3) & 0x20, 0x20);
}

TEST(PicJPEGDecoder, ReducedDecodeGivesTheSmallerSizeUntilSetBack) {
    // 101 x 37: odd sides show the rounding up of each reduction.
    PicMemImage bmp, out;
    Fill32(bmp, 101, 37, "X8R8G8B8", [](int, int) { return BGRA{40, 160, 220, 255}; });
    PicJPEGEncoder enc;
    const auto jpg = EncodeJpeg(bmp, enc);
    // Sides are rounded up: 101 / 8 is 12.6 and gives 13, 37 / 8 is 4.6 and gives 5. 3 and 0 are
    // no valid reductions and give the full size. They come after 8, so a reduction left over from
    // the step before would be noticed.
    const struct {
        int denom, width, height;
    } cases[] = {{1, 101, 37}, {2, 51, 19}, {4, 26, 10}, {8, 13, 5}, {3, 101, 37}, {0, 101, 37}};
    PicJPEGDecoder jpeg;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.denom);
        // Set before attaching, because the size reported right after AttachMemory is already the
        // reduced one.
        jpeg.SetScaleDenominator(c.denom);
        jpeg.AttachMemory(jpg.data(), uint32_t(jpg.size()));
        EXPECT_EQ(jpeg.GetImageInfo().GetWidth(), c.width);
        EXPECT_EQ(jpeg.GetImageInfo().GetHeight(), c.height);
        jpeg.DecodeTo(out, PicPixelFormat());
        // These two stop the test on a mismatch, since the pixel address below is computed from
        // the expected size and could lie outside a smaller bitmap.
        ASSERT_EQ(out.GetWidth(), c.width);
        ASSERT_EQ(out.GetHeight(), c.height);
        // The colour survives the reduced transform.
        const uint8_t* p = out.GetLine(c.height / 2) + 4 * (c.width / 2);
        EXPECT_NEAR(p[0], 40, 3);
        EXPECT_NEAR(p[1], 160, 3);
        EXPECT_NEAR(p[2], 220, 3);
    }
}

TEST(PicJPEGDecoder, GreyTruncatedAndGarbage) {
    // A grey JPEG written with libjpeg directly.
    std::vector<uint8_t> jpg;
    {
        jpeg_compress_struct c;
        jpeg_error_mgr e;
        // The error handler has to be in place before jpeg_create_compress, which can already
        // report errors through it.
        c.err = jpeg_std_error(&e);
        jpeg_create_compress(&c);
        unsigned char* mem = nullptr;
        unsigned long size = 0;
        // libjpeg allocates the output itself and stores its address and length in mem and size.
        // They are final only after jpeg_finish_compress, and the buffer must be released with
        // free once it has been copied.
        jpeg_mem_dest(&c, &mem, &size);
        c.image_width = 64;
        c.image_height = 64;
        c.input_components = 1;
        c.in_color_space = JCS_GRAYSCALE;
        // The defaults depend on the input colour space, so that has to be set first.
        jpeg_set_defaults(&c);
        jpeg_start_compress(&c, TRUE);
        std::vector<uint8_t> row(64, 90);
        for (int y = 0; y < 64; ++y) {
            // Columns 0 to 15 stay at 90, which makes the two leftmost 8 x 8 blocks flat and lets
            // the checks below expect 90 within 1. The noise in the other columns makes the file
            // long enough to be cut.
            for (int x = 16; x < 64; ++x) row[size_t(x)] = uint8_t((x * 31 + y * 17) & 0xFF);
            JSAMPROW r = row.data();
            jpeg_write_scanlines(&c, &r, 1);
        }
        jpeg_finish_compress(&c);
        jpg.assign(mem, mem + size);
        jpeg_destroy_compress(&c);
        free(mem);
    }
    PicMemImage out;
    Decode(jpg, out);
    EXPECT_EQ(out.GetPixelFormat().GetName(), "L8");
    EXPECT_NEAR(Index8(out, 3, 3), 90, 1);
    PicDispatchDecoder d(0);
    d.AttachMemory565(jpg.data(), uint32_t(jpg.size()));
    d.DecodeToEx(out, PicFormat("R5G6B5"), 1, 0);
    EXPECT_EQ(out.GetBitsPerPixel(), 16u);
    // a cut file decodes with what is there
    std::vector<uint8_t> cut(jpg.begin(), jpg.end() - 40);
    // The missing 40 bytes include the end marker and the tail of the image data. The picture must
    // still come out at its full width, without an exception.
    Decode(cut, out);
    EXPECT_EQ(out.GetWidth(), 64);
    std::vector<uint8_t> garbage = {0xFF, 0xD8, 0xFF, 0xC0, 0, 3, 1, 2, 3};
    // The bytes are a start marker and a frame header that claims a length of 3, too short for
    // even the picture size, so reading the header already fails.
    ExpectPicError([&] { Decode(garbage, out); }, 6, "Decoder error: ");
    // released after the header only: the decompression is aborted
    PicJPEGDecoder j;
    j.AttachMemory(jpg.data(), uint32_t(jpg.size()));
    // Gives the source back with no pixel decoded. The same object must then accept the file again
    // and decode it from the beginning.
    j.ReleaseSource();
    j.AttachMemory(jpg.data(), uint32_t(jpg.size()));
    j.DecodeTo(out, PicFormat("X8R8G8B8"));
    EXPECT_NEAR(Pixel32(out, 1, 1).r, 90, 1);
}
