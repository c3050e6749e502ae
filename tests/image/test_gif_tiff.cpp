// GIF and TIFF through their libraries (image/PicGIFDecoder.cpp, image/PicTIFFDecoder.cpp), on
// pictures made by the libraries in the test.
#include <gtest/gtest.h>

#include <gif_lib.h>
#include <tiffio.h>

#include <cstring>
#include <vector>

#include "ImageTestUtil.h"

using namespace imgtest;

namespace {

struct GifFrame {
    int left, top, width, height;
    bool interlace;
    std::vector<uint8_t> pixels;  // width * height indices, top-down
    int transparent = -1;
    int localColours = 0;  // 0: the global map
};

std::vector<uint8_t> MakeGif(int w, int h, int background, const std::vector<GifFrame>& frames, int globalColours = 4,
                             bool terminatorFirst = false) {
    std::vector<uint8_t> out;
    int err = 0;
    GifFileType* gif = EGifOpen(
        &out,
        [](GifFileType* g, const GifByteType* d, int n) {
            auto* v = static_cast<std::vector<uint8_t>*>(g->UserData);
            v->insert(v->end(), d, d + n);
            return n;
        },
        &err);
    EGifSetGifVersion(gif, true);
    std::vector<GifColorType> colours(256);
    for (int i = 0; i < 256; ++i) colours[size_t(i)] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 2)};
    ColorMapObject* global = globalColours ? GifMakeMapObject(globalColours, colours.data()) : nullptr;
    EGifPutScreenDesc(gif, w, h, 8, background, global);
    if (!terminatorFirst) {
        for (const GifFrame& f : frames) {
            if (f.transparent >= 0) {
                GraphicsControlBlock gcb{0, false, 0, f.transparent};
                GifByteType ext[4];
                EGifGCBToExtension(&gcb, ext);
                EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext);
            }
            std::vector<GifColorType> lc(colours.rbegin(), colours.rend());
            ColorMapObject* local = f.localColours ? GifMakeMapObject(f.localColours, lc.data()) : nullptr;
            EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlace, local);
            if (f.interlace) {
                static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
                for (int p = 0; p < 4; ++p)
                    for (int y = start[p]; y < f.height; y += step[p])
                        EGifPutLine(gif, const_cast<GifPixelType*>(&f.pixels[size_t(y * f.width)]), f.width);
            } else {
                for (int y = 0; y < f.height; ++y)
                    EGifPutLine(gif, const_cast<GifPixelType*>(&f.pixels[size_t(y * f.width)]), f.width);
            }
            if (local) GifFreeMapObject(local);
        }
    }
    EGifCloseFile(gif, &err);
    if (global) GifFreeMapObject(global);
    return out;
}

GifFrame Frame(int l, int t, int w, int h, bool interlace = false) {
    GifFrame f{l, t, w, h, interlace, {}};
    for (int i = 0; i < w * h; ++i) f.pixels.push_back(uint8_t(1 + (i % 3)));
    return f;
}

}  // namespace

TEST(PicGIFDecoder, FramesPlacementAndTransparency) {
    PicMemImage out;
    Decode(MakeGif(4, 3, 0, {Frame(0, 0, 4, 3), Frame(0, 0, 4, 3)}), out);  // the first frame only
    EXPECT_EQ(out.GetPixelFormat().GetName(), "I8");
    EXPECT_EQ(Index8(out, 1, 0), 2);
    EXPECT_EQ(ColourAt(out, 0, 0), (BGRA{2, 254, 1, 255}));
    // a smaller image at (10, 10) leaves the rest at the background index
    Decode(MakeGif(16, 16, 3, {Frame(10, 10, 2, 2)}), out);
    EXPECT_EQ(Index8(out, 0, 0), 3);
    EXPECT_EQ(Index8(out, 10, 10), 1);
    // transparency: alpha 0 at the index, 255 elsewhere
    GifFrame t = Frame(0, 0, 2, 2);
    t.transparent = 2;
    Decode(MakeGif(2, 2, 0, {t}), out);
    EXPECT_EQ(out.GetPalette()[2].alpha, 0);
    EXPECT_EQ(out.GetPalette()[1].alpha, 255);
    // interlaced equals its non-interlaced twin
    PicMemImage straight;
    Decode(MakeGif(5, 11, 0, {Frame(0, 0, 5, 11)}), straight);
    Decode(MakeGif(5, 11, 0, {Frame(0, 0, 5, 11, true)}), out);
    EXPECT_TRUE(out == straight);
    // a local map replaces the global one
    GifFrame l = Frame(0, 0, 1, 1);
    l.localColours = 4;
    Decode(MakeGif(1, 1, 0, {l}), out);
    EXPECT_EQ(ColourAt(out, 0, 0).r, 254);
    // the terminator first: all background, the global palette
    Decode(MakeGif(3, 3, 2, {}, 4, true), out);
    EXPECT_EQ(Index8(out, 2, 2), 2);
    EXPECT_EQ(out.GetPalette()[2].red, 2);
    // no colour map at all (giflib will not write one): indices 2, 2 in LZW codes clear, 2, 2, end
    const std::vector<uint8_t> noMap = {'G', 'I', 'F', '8', '9', 'a', 2, 0, 1, 0, 0, 0, 0,    0x2C, 0, 0, 0, 0,
                                        2,   0,   1,   0,   0,   2,   2, 0x94, 0x0A, 0, 0x3B};
    Decode(noMap, out);
    EXPECT_EQ(Index8(out, 1, 0), 2);
}

TEST(PicGIFDecoder, ImageBeyondTheLogicalScreen) {
    // An image that does not fit the logical screen is the picture by itself, at its own size
    // and with its own pixels (never a picture of the background colour alone).
    struct Case {
        const char* what;
        int screenWidth, screenHeight, left;
    };
    const Case cases[] = {{"placed beyond the right edge", 8, 6, 5}, {"screen too small", 4, 4, 0}, {"screen 0 x 0", 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GifFrame f = Frame(c.left, 0, 7, 5);
        f.transparent = 3;
        PicMemImage out;
        Decode(MakeGif(c.screenWidth, c.screenHeight, 2, {f}), out);
        ASSERT_EQ(out.GetWidth(), 7);
        ASSERT_EQ(out.GetHeight(), 5);
        for (int i : {0, 1, 2, 34}) EXPECT_EQ(Index8(out, i % 7, i / 7), f.pixels[size_t(i)]) << i;
        EXPECT_EQ(out.GetPalette()[3].alpha, 0);
    }
}

TEST(PicGIFDecoder, TransparentColourOnTheScreenPath) {
    // The icon path (16-bit bitmap over a key colour) shows the key colour where the GIF is
    // transparent and the GIF's own colours elsewhere, as for a PNG with alpha.
    GifFrame f = Frame(0, 0, 3, 1);  // indices 1, 2, 3
    f.transparent = 2;
    const std::vector<uint8_t> gif = MakeGif(3, 1, 0, {f});
    const uint32_t key = 0xFF0080FFu;  // red 0xFF, green 0x80, blue 0x00
    PicDispatchDecoder d(0);
    PicMemImage out;
    d.AttachMemory565(gif.data(), uint32_t(gif.size()));
    d.DecodeToEx(out, PicFormat("R5G6B5"), 1, key);
    EXPECT_EQ(Word16(out, 1, 0), PicBlendInto565(0, 0, 0, 0, 0xFF, 0x80, 0x00));
    // palette entry 1 is (red 2, green 254, blue 1), entry 3 (6, 252, 3): plain conversion
    EXPECT_EQ(Word16(out, 0, 0), ((2 & 0xF8) << 8) | ((254 & 0xFC) << 3) | (1 >> 3));
    EXPECT_EQ(Word16(out, 2, 0), ((6 & 0xF8) << 8) | ((252 & 0xFC) << 3) | (3 >> 3));
    // without a colour the conversion stays as it was (the transparent entry's own colour)
    d.AttachMemory565(gif.data(), uint32_t(gif.size()));
    d.DecodeToEx(out, PicFormat("R5G6B5"), 0, 0xFFFFFFFF);
    EXPECT_EQ(Word16(out, 1, 0), ((4 & 0xF8) << 8) | ((253 & 0xFC) << 3) | (2 >> 3));
    // decoded to 32 bits the transparent index has alpha 0
    Decode(gif, out, "A8R8G8B8");
    EXPECT_EQ(Pixel32(out, 1, 0).a, 0);
    EXPECT_EQ(Pixel32(out, 0, 0).a, 255);
}

TEST(PicGIFDecoder, DamagedFiles) {
    PicMemImage out;
    const std::vector<uint8_t> good = MakeGif(8, 8, 0, {Frame(0, 0, 8, 8)});
    std::vector<uint8_t> cut(good.begin(), good.begin() + 30);
    ExpectPicError([&] { Decode(cut, out); }, 11);
    // a logical screen of 0 x 0 without an image has no picture
    const std::vector<uint8_t> notGif = {'G', 'I', 'F', '8', '9', 'x', 0, 0, 0, 0, 0, 0, 0, 0x3B};
    ExpectPicError([&] { Decode(notGif, out); }, 2, "has no pixels");
    std::vector<uint8_t> huge = good;
    huge[6] = 0xFF, huge[7] = 0xFF, huge[8] = 0xFF, huge[9] = 0xFF;
    ExpectPicError([&] { Decode(huge, out); }, 7);
}

namespace {

struct TiffLayout {
    uint32_t width = 2, height = 2;
    uint16_t bits = 8, samples = 1, photometric = PHOTOMETRIC_MINISBLACK;
    bool tiled = false;
    std::vector<uint8_t> data;  // packed rows (strips) or the tiles
    std::vector<uint16_t> map;  // red, green, blue, each 2^bits
    float xres = 0;
    uint16_t unit = 0;
    uint16_t extra = 0;  // extra sample kind
    uint16_t compression = COMPRESSION_NONE;
};

std::vector<uint8_t> MakeTiff(const TiffLayout& s) {
    TempFolder dir;
    const std::string path = dir.file("t.tif");
    TIFF* t = TIFFOpen(path.c_str(), "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, s.width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, s.height);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, s.bits);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, s.samples);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, s.photometric);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, s.compression);
    if (s.extra) TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &s.extra);
    if (!s.map.empty()) {
        const size_t n = s.map.size() / 3;
        TIFFSetField(t, TIFFTAG_COLORMAP, &s.map[0], &s.map[n], &s.map[2 * n]);
    }
    if (s.xres > 0) {
        TIFFSetField(t, TIFFTAG_XRESOLUTION, s.xres);
        TIFFSetField(t, TIFFTAG_YRESOLUTION, s.xres);
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, s.unit);
    }
    if (s.tiled) {
        TIFFSetField(t, TIFFTAG_TILEWIDTH, 16);
        TIFFSetField(t, TIFFTAG_TILELENGTH, 16);
        const tmsize_t tile = TIFFTileSize(t);
        for (uint32_t i = 0; i * size_t(tile) < s.data.size(); ++i)
            TIFFWriteEncodedTile(t, i, const_cast<uint8_t*>(s.data.data()) + i * size_t(tile), tile);
    } else {
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, s.height);
        TIFFWriteEncodedStrip(t, 0, const_cast<uint8_t*>(s.data.data()), tmsize_t(s.data.size()));
    }
    TIFFClose(t);
    return ReadFile(path);
}

}  // namespace

TEST(PicTIFFDecoder, GreyPaletteAndColour) {
    PicMemImage out;
    {  // bilevel min-is-white: "L1" with palette white, black
        TiffLayout s;
        s.bits = 1;
        s.photometric = PHOTOMETRIC_MINISWHITE;
        s.data = {0x80, 0x40};
        Decode(MakeTiff(s), out);
        EXPECT_EQ(out.GetPixelFormat().GetName(), "L1");
        EXPECT_EQ(out.GetPalette()[0].red, 255);
        EXPECT_EQ(ColourAt(out, 0, 0).r, 0);
        EXPECT_EQ(ColourAt(out, 1, 1).r, 0);
        EXPECT_EQ(ColourAt(out, 1, 0).r, 255);
    }
    {  // 4-bit palette with a 16-bit map is scaled; a map below 256 is used as it is
        TiffLayout s;
        s.bits = 4;
        s.photometric = PHOTOMETRIC_PALETTE;
        s.map.assign(48, 0);
        s.map[3] = 65535;   // red of entry 3
        s.map[32 + 3] = 32768;
        s.data = {0x30, 0x00};
        Decode(MakeTiff(s), out);
        EXPECT_EQ(out.GetPixelFormat().GetName(), "I8");
        EXPECT_EQ(ColourAt(out, 0, 0), (BGRA{127, 0, 255, 255}));
        s.map.assign(48, 0);
        s.map[3] = 200;
        Decode(MakeTiff(s), out);
        EXPECT_EQ(ColourAt(out, 0, 0).r, 200);
    }
    {  // grey with an alpha sample keeps it; asked for "L8" the alpha is dropped
        TiffLayout s;
        s.samples = 2;
        s.extra = EXTRASAMPLE_UNASSALPHA;
        s.data = {10, 0, 20, 255, 30, 128, 40, 255};
        Decode(MakeTiff(s), out);
        EXPECT_EQ(out.GetPixelFormat().GetName(), "A8R8G8B8");
        EXPECT_EQ(Pixel32(out, 0, 1), (BGRA{30, 30, 30, 128}));
        EXPECT_EQ(Pixel32(out, 0, 0).a, 0);
        Decode(MakeTiff(s), out, "L8");
        EXPECT_EQ(out.GetPixelFormat().GetName(), "L8");
        EXPECT_EQ(Index8(out, 1, 1), 40);
        s.photometric = PHOTOMETRIC_MINISWHITE;  // min-is-white, 4 bits, associated alpha
        s.bits = 4;
        s.extra = EXTRASAMPLE_ASSOCALPHA;
        s.data = {0xF5, 0xFF, 0, 0};  // (0, 0): level 15 (black), alpha 5 (85); (1, 0): white, opaque
        Decode(MakeTiff(s), out);
        EXPECT_EQ(Pixel32(out, 0, 0), (BGRA{0, 0, 0, 85}));
        EXPECT_EQ(Pixel32(out, 1, 0), (BGRA{0, 0, 0, 255}));
    }
    {  // 2 and 16 bits are widened and reduced, never copied packed
        TiffLayout s;
        s.bits = 2;
        s.width = 3;
        s.height = 1;
        s.data = {0x1B};
        Decode(MakeTiff(s), out);
        EXPECT_EQ(Index8(out, 2, 0), 2);
        EXPECT_EQ(ColourAt(out, 2, 0).r, 170);
        TiffLayout d;
        d.bits = 16;
        d.width = 2;
        d.height = 1;
        d.data = {0x00, 0xFF, 0xFF, 0x00};  // little-endian samples 0xFF00 and 0x00FF
        Decode(MakeTiff(d), out);
        EXPECT_EQ(out.GetBitsPerPixel(), 32u);
        EXPECT_EQ(ColourAt(out, 0, 0).r, 0xFF);
        EXPECT_EQ(ColourAt(out, 1, 0).r, 0);
    }
    {  // a tiled grey picture goes through the RGBA reader
        TiffLayout s;
        s.tiled = true;
        s.width = 20;
        s.height = 3;
        s.data.assign(512, 0);  // two tiles written as one block
        s.data[17] = 99;        // (1, 1)
        Decode(MakeTiff(s), out);
        EXPECT_EQ(out.GetPixelFormat().GetName(), "X8R8G8B8");
        EXPECT_EQ(Pixel32(out, 1, 1), (BGRA{99, 99, 99, 255}));
    }
    {  // RGBA with unassociated alpha keeps its colour values
        TiffLayout s;
        s.samples = 4;
        s.photometric = PHOTOMETRIC_RGB;
        s.extra = EXTRASAMPLE_UNASSALPHA;
        s.width = 1;
        s.height = 1;
        s.data = {200, 100, 50, 128};
        Decode(MakeTiff(s), out);
        EXPECT_EQ(out.GetPixelFormat().GetName(), "A8R8G8B8");
        EXPECT_EQ(Pixel32(out, 0, 0), (BGRA{50, 100, 200, 128}));
    }
    {  // associated alpha (8 and 16 bits) and 16-bit unassociated alpha come out unpremultiplied
        struct Case {
            uint16_t bits, extra;
            std::vector<uint8_t> data;
            BGRA expected;
        };
        // 100, 50 and 25 premultiplied by 128 / 255 stand for 199, 100 and 50
        const Case cases[] = {
            {8, EXTRASAMPLE_ASSOCALPHA, {100, 50, 25, 128}, {50, 100, 199, 128}},
            {16, EXTRASAMPLE_ASSOCALPHA, {0, 100, 0, 50, 0, 25, 0, 128}, {50, 100, 199, 128}},  // little-endian
            {16, EXTRASAMPLE_UNASSALPHA, {0xC8, 0xC8, 0x64, 0x64, 0x32, 0x32, 0x80, 0x80}, {50, 100, 200, 128}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.bits << " bits, extra " << c.extra);
            TiffLayout s;
            s.samples = 4;
            s.bits = c.bits;
            s.photometric = PHOTOMETRIC_RGB;
            s.extra = c.extra;
            s.width = 1;
            s.height = 1;
            s.data = c.data;
            Decode(MakeTiff(s), out);
            EXPECT_EQ(Pixel32(out, 0, 0), c.expected);
        }
    }
    {  // photometric RGB in a one-sample picture is read as min-is-white
        TiffLayout s;
        s.photometric = PHOTOMETRIC_RGB;
        s.width = 1;
        s.height = 1;
        s.data = {0};
        std::vector<uint8_t> file = MakeTiff(s);
        Decode(file, out);
        EXPECT_EQ(out.GetPixelFormat().GetName(), "I8");
        EXPECT_EQ(ColourAt(out, 0, 0).r, 255);
    }
}

TEST(PicTIFFDecoder, OrientationOfEveryKind) {
    // Pixels (0, 0) = a, (1, 0) = b, (0, 1) = c, (1, 1) = d as stored; the orientation says
    // where the first stored row and column belong.
    struct Kind {
        const char* what;
        uint16_t bits, samples, photometric;
        std::vector<uint8_t> data;  // a, b, c, d
    };
    std::vector<uint16_t> map(3 * 256, 0);
    for (int i = 0; i < 256; ++i) map[size_t(i)] = uint16_t(i * 257);  // red = index
    const Kind kinds[] = {
        {"grey", 8, 1, PHOTOMETRIC_MINISBLACK, {10, 20, 30, 40}},
        {"palette", 8, 1, PHOTOMETRIC_PALETTE, {10, 20, 30, 40}},
        {"grey with alpha", 8, 2, PHOTOMETRIC_MINISBLACK, {10, 255, 20, 255, 30, 255, 40, 255}},
        {"bilevel", 1, 1, PHOTOMETRIC_MINISBLACK, {0x40, 0x80}},  // a 0, b 1 / c 1, d 0
        {"rgb", 8, 3, PHOTOMETRIC_RGB, {10, 0, 0, 20, 0, 0, 30, 0, 0, 40, 0, 0}},
    };
    struct Turn {
        uint16_t orientation;
        int a;  // where a shows: 0 (0, 0), 1 (1, 0), 2 (0, 1), 3 (1, 1)
    };
    const Turn turns[] = {{ORIENTATION_TOPLEFT, 0}, {ORIENTATION_TOPRIGHT, 1}, {ORIENTATION_BOTRIGHT, 3},
                          {ORIENTATION_BOTLEFT, 2}};
    for (const Kind& k : kinds)
        for (const Turn& t : turns) {
            SCOPED_TRACE(testing::Message() << k.what << ", orientation " << t.orientation);
            TiffLayout s;
            s.bits = k.bits;
            s.samples = k.samples;
            s.photometric = k.photometric;
            s.data = k.data;
            if (k.photometric == PHOTOMETRIC_PALETTE) s.map = map;
            if (k.samples == 2) s.extra = EXTRASAMPLE_UNASSALPHA;
            std::vector<uint8_t> file = MakeTiff(s);
            // The orientation tag, added by rewriting the file with libtiff.
            TempFolder dir;
            const std::string path = dir.file("o.tif");
            WriteFile(path, file);
            TIFF* t2 = TIFFOpen(path.c_str(), "r+");
            ASSERT_NE(t2, nullptr);
            TIFFSetField(t2, TIFFTAG_ORIENTATION, t.orientation);
            TIFFRewriteDirectory(t2);
            TIFFClose(t2);
            PicMemImage out;
            Decode(ReadFile(path), out);
            const uint8_t stored[4] = {ColourAt(out, 0, 0).r, ColourAt(out, 1, 0).r, ColourAt(out, 0, 1).r,
                                       ColourAt(out, 1, 1).r};
            // a and d trade places with b and c by the same rule: a's place XOR the stored place
            const int mirrorX = t.a & 1, mirrorY = t.a >> 1;
            for (int i = 0; i < 4; ++i) {
                const int x = (i & 1) ^ mirrorX, y = (i >> 1) ^ mirrorY;
                const uint8_t expected = k.bits == 1 ? ((i == 1 || i == 2) ? 255 : 0) : uint8_t(10 * (i + 1));
                EXPECT_EQ(stored[y * 2 + x], expected) << "stored pixel " << i;
            }
        }
}

TEST(PicTIFFDecoder, Resolution) {
    struct Case {
        float res;
        uint16_t unit;
        int32_t dpi;
    };
    const Case cases[] = {{72, RESUNIT_INCH, 72}, {28.35f, RESUNIT_CENTIMETER, 72}, {0, 0, 0}, {1.0f, RESUNIT_INCH, 0}};
    for (const Case& c : cases) {
        TiffLayout s;
        s.xres = c.res;
        s.unit = c.unit;
        s.data = {1, 2, 3, 4};
        PicMemImage out;
        Decode(MakeTiff(s), out);
        EXPECT_EQ(out.GetXResolution(), c.dpi) << c.res;
    }
}

TEST(PicTIFFDecoder, DamagedFiles) {
    PicMemImage out;
    TiffLayout s;
    s.width = 64;
    s.height = 64;
    s.compression = COMPRESSION_LZW;
    s.data.assign(64 * 64, 5);
    std::vector<uint8_t> file = MakeTiff(s);
    std::vector<uint8_t> cut(file.begin(), file.begin() + 8);
    ExpectPicError([&] { Decode(cut, out); }, 2);
    std::vector<uint8_t> broken = file;
    for (size_t i = 16; i < 40 && i < broken.size(); ++i) broken[i] ^= 0x5A;  // inside the LZW data
    ++ExpectingError();
    try {
        Decode(broken, out);  // libtiff may or may not notice; it must not crash
    } catch (const PicTextException& e) {
        EXPECT_TRUE(e.GetCode() == 2 || e.GetCode() == 7) << e.GetMessage();
    }
    --ExpectingError();
    const std::vector<uint8_t> garbage = {'I', 'I', 42, 0, 0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3};
    ExpectPicError([&] { Decode(garbage, out); }, 2);
}
