// The dispatching decoder, the shared memory chunk and the DIB bitmap
// (image/PicDispatchDecoder.cpp, image/PicMemChunk.cpp, image/PicDibImage.cpp).
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "image/PicDibImage.h"
#include "image/PicDispatchDecoder.h"
#include "image/PicMemChunk.h"
#include "ImageTestUtil.h"

using namespace imgtest;

namespace {

// Unused space is padded with 0xEE rather than zero, so fields a test does not set read as
// non-zero; the EPS case below depends on this. A size smaller than the given bytes never cuts
// them off.
std::vector<uint8_t> Head(std::initializer_list<uint8_t> first, size_t size = 64) {
    std::vector<uint8_t> v(first);
    v.resize(std::max(size, v.size()), 0xEE);
    return v;
}

// A 2 x 1 uncompressed 24-bit BMP: a red then a blue pixel.
std::vector<uint8_t> SmallBmp() {
    // The file size of 62 is 14 bytes of file header, 40 of info header and one 8-byte row: two
    // pixels take 2 * 3 = 6 bytes and are padded to a multiple of 4. Pixels are stored blue first,
    // so 0, 0, 255 is red. 2835 pixels per metre * 0.0254 gives the 72 dpi checked later.
    Bytes b;
    b.str("BM").le32(62).le32(0).le32(54);
    b.le32(40).le32(2).le32(1).le16(1).le16(24).le32(0).le32(8).le32(2835).le32(2835).le32(0).le32(0);
    b.raw({0, 0, 255, 255, 0, 0, 0, 0});
    return b.data;
}

}  // namespace

TEST(PicDispatchDecoder, RecognisesTypesByTheirFirstBytes) {
    struct Case {
        std::vector<uint8_t> bytes;
        int type;
    };
    std::vector<uint8_t> tgaLooking = Head({0xFF, 0x00, 0x02}, 1024);  // byte 7 0 and byte 16 24 below
    tgaLooking[7] = 0;
    tgaLooking[16] = 24;
    const uint8_t pict[] = {0x00, 0x11, 0x02, 0xFF};
    std::memcpy(&tgaLooking[522], pict, 4);  // a PICT signature loses to the earlier TGA test
    std::vector<uint8_t> pictFile = Head({0}, 600);
    std::memcpy(&pictFile[522], pict, 4);
    // The signature at bytes 522 to 525 fits in both PICT buffers, yet 600 bytes are expected to
    // give type 2 and 530 bytes type 0. The signature alone is therefore not enough; the data must
    // also be longer than 530 bytes.
    std::vector<uint8_t> shortPict = Head({0}, 530);
    std::memcpy(&shortPict[522], pict, 4);
    std::vector<uint8_t> eps = Head({0xC5, 0xD0, 0xD3, 0xC6}, 40);
    // Bytes 20 to 27 hold the offset and length of the TIFF preview, as the EPS test further down
    // lays them out. The 0xEE padding makes both non-zero in eps; clearing them leaves an EPS
    // without a preview, which is expected to be unknown.
    std::vector<uint8_t> epsNoTiff = eps;
    std::fill(epsNoTiff.begin() + 20, epsNoTiff.begin() + 28, 0);
    // Near misses sit beside the hits: a JPEG start needs 0xFF as its third byte, P4 is refused
    // while P3 and P5 are accepted, and a single 'B' is too short to match BM.
    const Case cases[] = {
        {Head({'B', 'M'}), 1},          {Head({'B', 'A'}), 1},          {Head({'I', 'C'}), 1},
        {Head({'C', 'P'}), 1},          {tgaLooking, 3},                 {Head({'G', 'I', 'F', '8'}), 12},
        {Head({'I', 'I', 42, 0}), 4},   {Head({'M', 'M', 0, 42}), 4},    {pictFile, 2},
        {shortPict, 0},                 {Head({0xFF, 0xD8, 0xFF}), 5},   {Head({0xFF, 0xD8, 0xFE}), 0},
        {Head({0x89, 'P', 'N', 'G'}), 6}, {eps, 7},                      {epsNoTiff, 0},
        {Head({10, 5, 1}), 10},         {Head({'P', '5'}), 11},          {Head({'P', '3'}), 13},
        {Head({'P', '4'}), 0},          {Head({'8', 'B', 'P', 'S'}), 14}, {Head({0x01, 0xDA}), 15},
        {Head({'F', 'O', 'R', 'M'}), 16}, {std::vector<uint8_t>{'B'}, 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(PicDispatchDecoder::Sniff(cases[i].bytes.data(), static_cast<uint32_t>(cases[i].bytes.size())),
                  cases[i].type)
            << "case " << i;
}

TEST(PicDispatchDecoder, DecodesAndForwardsInformation) {
    PicDispatchDecoder d(0);
    const std::vector<uint8_t> bmp = SmallBmp();
    // Attaching is enough for the type and image information to be available; the pixels are
    // decoded only by DecodeTo below.
    d.AttachMemory(bmp.data(), static_cast<uint32_t>(bmp.size()));
    EXPECT_EQ(d.GetDetectedType(), PicDispatchDecoder::TYPE_BMP);
    EXPECT_EQ(d.GetImageInfo().ToString(), "{ Size: (2, 1), Resolution: (72, 72), Pixelformat: X8R8G8B8 }");
    PicMemImage out;
    d.DecodeTo(out, PicPixelFormat());
    // The 24-bit source has no alpha, so the decoded pixel is expected to carry 255 there.
    EXPECT_EQ(Pixel32(out, 0, 0), (BGRA{0, 0, 255, 255}));
    // A finished decode lets go of both the source and the chosen decoder, and the same object
    // then takes new data in the DecodeMemory call below.
    EXPECT_EQ(d.GetDataSource(), nullptr);
    EXPECT_EQ(d.GetChosenDecoder(), nullptr);
    const std::vector<uint8_t> junk(100, 0x55);
    ExpectPicError([&] { d.DecodeMemory(junk.data(), 100, out, PicPixelFormat()); }, 8,
                   "Decoder error: Unknown file type.\n");
}

TEST(PicDispatchDecoder, EpsPreviewIsReadAsTiff) {
    Bytes tiff;
    // The directory starts at 8 and holds 6 entries, so it takes 2 + 6 * 12 + 4 = 78 bytes. The
    // strip therefore starts at 8 + 78 = 86, the value given to tag 273. Adding or removing an
    // entry moves it by 12.
    tiff.str("II").le16(42).le32(8).le16(6);
    tiff.le16(256).le16(3).le32(1).le32(2);
    tiff.le16(257).le16(3).le32(1).le32(1);
    tiff.le16(258).le16(3).le32(1).le32(8);
    tiff.le16(262).le16(3).le32(1).le32(1);
    tiff.le16(273).le16(4).le32(1).le32(86);
    tiff.le16(279).le16(4).le32(1).le32(2);
    tiff.le32(0).raw({0x10, 0xF0});
    Bytes eps;
    // The EPS header is 4 signature bytes, six 32-bit fields and a 16-bit checksum, 30 bytes in
    // all, which is the preview offset written here. Offsets inside the TIFF (8 and 86) count from
    // the start of the TIFF, not of the EPS file.
    eps.raw({0xC5, 0xD0, 0xD3, 0xC6}).le32(0).le32(0).le32(0).le32(0).le32(30).le32(static_cast<uint32_t>(tiff.size()));
    eps.le16(0xFFFF).raw(tiff.data);
    PicMemImage out;
    Decode(eps.data, out);
    EXPECT_EQ(out.GetPixelFormat().GetName(), "L8");
    EXPECT_EQ(ColourAt(out, 1, 0).g, 0xF0);
}

namespace {

// Reads just the two signature bytes and makes up its one pixel, so a two-byte input decodes
// completely. The value 99 in the result proves that this decoder was the one used.
class ZzDecoder : public PicImageDecoder {
public:
    void ReadHeader(PicInput& s) override {
        s.Read(2);
        SetImageInfo(1, 1, 0, 0, PicFormat("L8"));
    }
    void ReadPixels(PicPixelImage& bmp) override { bmp.GetLine(0)[0] = 99; }
};

class ZzFactory : public PicDecoderFactory {
public:
    // The length is tested first, so b[1] is not read from shorter input.
    bool CanDecode(const uint8_t* b, uint32_t n) const override { return n >= 2 && b[0] == 'Z' && b[1] == 'Z'; }
    PicImageDecoder* CreateDecoder() const override { return new ZzDecoder; }
};

}  // namespace

TEST(PicDispatchDecoder, RegisteredFactoriesDecodeUnknownData) {
    // Registration is made on the class, not on one decoder, and the factory is handed over with
    // it. Nothing here takes it back, so later tests in the same process should not count on data
    // starting with ZZ being unknown.
    PicDispatchDecoder::RegisterFactory(std::make_unique<ZzFactory>());
    const std::vector<uint8_t> zz = {'Z', 'Z'};
    PicMemImage out;
    Decode(zz, out);
    EXPECT_EQ(Index8(out, 0, 0), 99);
    PicDispatchDecoder d(0);
    d.AttachMemory(zz.data(), 2);  // released (and the decoder deleted) by the destructor
}

TEST(PicMemChunk, LentToOneHolderAtATime) {
    PicMemChunk chunk(4096);
    uint8_t* a = chunk.Borrow(4096);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(chunk.Borrow(10), nullptr);
    // GiveBack takes the pointer by reference and clears it, so the former holder is not left with
    // a stale address.
    chunk.GiveBack(a);
    EXPECT_EQ(a, nullptr);
    // One byte more than the chunk holds is refused, and the failed request must not leave the
    // chunk marked as lent.
    EXPECT_EQ(chunk.Borrow(4097), nullptr);
    EXPECT_FALSE(chunk.IsLent());
    PicMemChunk none(0);
    EXPECT_EQ(none.Borrow(1), nullptr);
}

TEST(PicDibImage, LargeThirtyTwoBitBitmapsBorrowTheChunk) {
    PicDispatchDecoder d;  // creates the default chunk
    {
        // The bitmaps live in an inner block so that their destructors have run before the last
        // line checks that the chunk is free.
        PicDibImage big, second, wide;
        big.Create(1024, 768, PicFormat("X8R8G8B8"));
        EXPECT_TRUE(big.UsesChunk());
        // While big holds the chunk, a second 32-bit bitmap of 1024 * 768 * 4 = 3145728 bytes
        // fails instead of falling back to other memory. The failed Create leaves a width of 0,
        // not the 16 of a new bitmap.
        ExpectPicError([&] { second.Create(1024, 768, PicFormat("A8R8G8B8")); }, 10, "Out of memory creating bitmap.");
        EXPECT_EQ(second.GetWidth(), 0);
        wide.Create(2000, 2000, PicFormat("R8G8B8"));
        EXPECT_FALSE(wide.UsesChunk());
        // Must come before the next Create: the small bitmap no longer needs the chunk, and only
        // its return lets second succeed with the same size that failed above.
        big.Create(10, 10, PicFormat("X8R8G8B8"));  // gives the chunk back
        second.Create(1024, 768, PicFormat("A8R8G8B8"));
        EXPECT_TRUE(second.UsesChunk());
    }
    EXPECT_FALSE(PicMemChunk::GetShared()->IsLent());
}

TEST(PicDibImage, PackedLayout) {
    PicDibImage dib;
    EXPECT_EQ(dib.GetWidth(), 16);
    EXPECT_EQ(dib.GetPixelFormat().GetName(), "I8");
    dib.Create(33, 2, PicFormat("L1"));
    // 33 one-bit pixels need 5 bytes, and lines are padded to a multiple of 4, giving 8. In the
    // same way 3 * 3 = 9 bytes become 12 for the 24-bit bitmap below.
    EXPECT_EQ(dib.GetBytesPerLine(), 8u);
    EXPECT_EQ(dib.GetPaletteColors(), 2u);
    dib.Create(3, 2, PicFormat("R8G8B8"));
    EXPECT_EQ(dib.GetBytesPerLine(), 12u);
    // Lines are stored bottom-up: line 0 is the last in memory.
    EXPECT_EQ(dib.GetLine(0), dib.GetBits() + 12);
    // The header fields are little-endian and the values small, so checking the low byte of each
    // is enough: size at 0, width at 4, height at 8, bit count at 14. The positive height marks
    // bottom-up lines.
    const uint8_t* h = dib.GetBitmapInfo();
    EXPECT_EQ(h[0], 40);
    EXPECT_EQ(h[4], 3);
    EXPECT_EQ(h[8], 2);
    EXPECT_EQ(h[14], 24);
    EXPECT_EQ(dib.CopyToMemoryBlock().size(), 40u + 24u);
    EXPECT_EQ(PicFormatFromDibBits(16).GetName(), "X1R5G5B5");
    EXPECT_EQ(PicFormatFromDibBits(4).GetName(), "");
}

TEST(PicDibImage, PackedDibKeepsItsPalette) {
    Bytes p;
    // A height of -2 marks top-down rows; the bitmap reports 2 afterwards. With two colours
    // declared, the palette takes 8 bytes rather than 1024, so the pixels start at 40 + 8 = 48.
    p.le32(40).le32(2).le32(static_cast<uint32_t>(-2)).le16(1).le16(8).le32(0).le32(0).le32(0).le32(0).le32(2).le32(0);
    p.raw({255, 0, 0, 0, 0, 255, 0, 0});  // two entries: blue, green
    p.raw({0, 1, 0, 0, 1, 1, 0, 0});      // top-down rows
    PicDibImage dib;
    dib.CreateFromPackedDib(p.data.data(), p.size());
    EXPECT_EQ(dib.GetHeight(), 2);
    EXPECT_EQ(ColourAt(dib, 1, 0).g, 255);  // top row: blue, green
    EXPECT_EQ(ColourAt(dib, 0, 1).g, 255);  // bottom row: green, green
    EXPECT_EQ(ColourAt(dib, 0, 0).b, 255);
    // The missing byte is only padding of the last row, but the data must still cover whole padded
    // rows: 48 + 2 * 4 = 56 bytes.
    ExpectPicError([&] { dib.CreateFromPackedDib(p.data.data(), p.size() - 1); }, 2);
    PicResourceModule module;
    module.Add(7, PIC_RT_BITMAP, p.data);
    dib.LoadFromResource(&module, 7);
    EXPECT_EQ(ColourAt(dib, 1, 0).g, 255);
}

TEST(PicDibImage, ExternalBitsMustHoldTheBitmap) {
    // A 4 x 4 bitmap at 16 bits needs 8 * 4 = 32 bytes and the buffer has 64. It is declared
    // before dib and so outlives the bitmap that uses it.
    std::vector<uint8_t> bits(8 * 4 * 2, 0);  // 4 x 4 16-bit lines
    PicDibImage dib;
    dib.Recreate(bits.data(), bits.size());
    const std::vector<uint8_t> bmp = SmallBmp();
    PicDispatchDecoder d(0);
    d.AttachMemory565(bmp.data(), static_cast<uint32_t>(bmp.size()));
    ExpectPicError([&] { d.DecodeToEx(dib, PicFormat("R5G6B5"), 1, 0xFFFFFFFF); }, 6);  // 32-bit BMP
    dib.Create(4, 4, PicFormat("R5G6B5"));
    EXPECT_EQ(dib.GetBits(), bits.data());
    dib.GetLine(3)[0] = 0x5A;
    EXPECT_EQ(bits[0], 0x5A);
    // 80 bytes * 40 lines = 3200 does not fit in the 64 supplied bytes, and the bitmap must fail
    // rather than allocate memory of its own.
    ExpectPicError([&] { dib.Create(40, 40, PicFormat("R5G6B5")); }, 10);
}

TEST(PicDibImage, AlphaOperations) {
    PicDibImage dib;
    Fill32(dib, 2, 1, "A8R8G8B8", [](int x, int) { return x ? BGRA{200, 100, 50, 128} : BGRA{9, 9, 9, 0}; });
    dib.FlattenAlpha(0x00FF0000);  // blue background
    EXPECT_EQ(Pixel32(dib, 0, 0), (BGRA{255, 0, 0, 0}));
    // The background is weighted by 255 - 128 = 127 and the sum divided by 256, so blue is (25600
    // + 32385) >> 8 = 226. The alpha byte itself is kept.
    EXPECT_EQ(Pixel32(dib, 1, 0), (BGRA{(200 * 128 + 255 * 127) >> 8, (100 * 128) >> 8, (50 * 128) >> 8, 128}));
    PicDibImage opaque;
    // X8R8G8B8 has no alpha, so its zero fourth byte must not be taken as transparent and the
    // pixel stays as it was.
    Fill32(opaque, 1, 1, "X8R8G8B8", [](int, int) { return BGRA{1, 2, 3, 0}; });
    opaque.FlattenAlpha(0xFFFFFF);
    EXPECT_EQ(Pixel32(opaque, 0, 0), (BGRA{1, 2, 3, 0}));

    PicDibImage target;
    target.Create(4, 4, PicFormat("A8R8G8B8"));
    PicMemImage src;
    Fill32(src, 3, 3, "A8R8G8B8", [](int x, int y) { return BGRA{uint8_t(x), uint8_t(y), 7, 200}; });
    target.AlphaBlit(2, 1, src, 1, 0);  // source (1, 0) lands at (2, 1); 2 x 3 pixels fit
    // The source pixel arrives unchanged, alpha 200 included: this call copies and does not mix
    // with the target.
    EXPECT_EQ(Pixel32(target, 2, 1), (BGRA{1, 0, 7, 200}));
    EXPECT_EQ(Pixel32(target, 3, 3), (BGRA{2, 2, 7, 200}));
    EXPECT_EQ(Pixel32(target, 1, 1), (BGRA{0, 0, 0, 0}));
    // The result matches the source placed at (0, 0): target (2, 2) now holds source (2, 2). Pixel
    // (3, 3), filled by the previous call, is zero again, so earlier contents outside the source
    // do not survive.
    target.AlphaBlit(-5, -5, src, 0, 0);
    EXPECT_EQ(Pixel32(target, 2, 2), (BGRA{2, 2, 7, 200}));
    EXPECT_EQ(Pixel32(target, 3, 3), (BGRA{0, 0, 0, 0}));

    Fill32(target, 2, 2, "X8R8G8B8", [](int, int) { return BGRA{100, 100, 100, 255}; });
    PicMemImage over;
    Fill32(over, 2, 2, "A8R8G8B8", [](int x, int) { return BGRA{200, 0, 0, uint8_t(x ? 255 : 0)}; });
    // With an offset of -1, source row 1 lands on target row 0. Alpha 0 leaves the first pixel
    // alone; alpha 255 gives 51000 >> 8 = 199, not 200, because of the division by 256.
    target.Compose(over, 0, -1);
    EXPECT_EQ(Pixel32(target, 0, 0), (BGRA{100, 100, 100, 255}));
    EXPECT_EQ(Pixel32(target, 1, 0).b, (100 * 0 + 200 * 255) >> 8);
}

TEST(PicDibImage, ScreenOperations) {
    PicDibImage dib;
    Fill32(dib, 1, 2, "X8R8G8B8", [](int, int y) { return y ? BGRA{0, 0, 255, 255} : BGRA{255, 0, 0, 255}; });
    // The 0xAA filling shows whether the padding is really written: out[2] must become 0.
    std::vector<uint8_t> out(dib.GetRGB565Size(), 0xAA);
    ASSERT_EQ(out.size(), 8u);
    dib.ToRGB565(out.data());
    // Bottom line (red) first, rows of 2 bytes padded to 4; the lowest green bit set.
    EXPECT_EQ(out[0] | (out[1] << 8), 0xF820);
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(out[4] | (out[5] << 8), 0x003F);

    uint16_t dst[2] = {0x0000, 0xFFFF};
    const uint16_t src[2] = {0xF800, 0x0000};
    // At 255 the source replaces the target completely, yet the lowest green bit is set as well:
    // 0xF800 becomes 0xF820 and 0x0000 becomes 0x0020.
    PicDibImage::Blend565(dst, src, 2, 1, 255);
    EXPECT_EQ(dst[0], 0xF820);
    EXPECT_EQ(dst[1], 0x0020);

    PicDibImage d16;
    d16.Create(1, 1, PicFormat("R5G6B5"));
    d16.GetLine(0)[0] = 0x00, d16.GetLine(0)[1] = 0xF8;
    std::vector<uint8_t> screen(4, 0);
    d16.BlendOnto16(screen.data(), 2);  // below 4: the screen stays
    // None of the red source gets through, but the pixel is still rewritten with its lowest green
    // bit set, hence 0x0020 and not 0.
    EXPECT_EQ(screen[0] | (screen[1] << 8), 0x0020);
}

namespace {

// Records the calls instead of drawing. The last two numbers differ by call: StretchDIBits stores
// the source size, SetDIBitsToDevice the source origin. Only StretchDIBits updates the last*
// fields.
class RecordingDC : public PicDeviceContext {
public:
    int StretchDIBits(int x, int y, int w, int h, int, int, int sw, int sh, const void* bits, const uint8_t* info,
                      uint32_t, uint32_t rop) override {
        calls.push_back({x, y, w, h, sw, sh});
        lastBits = bits;
        lastInfo = info;
        lastRop = rop;
        return h;
    }
    int SetDIBitsToDevice(int x, int y, int w, int h, int sx, int sy, uint32_t, uint32_t, const void*, const uint8_t*,
                          uint32_t) override {
        calls.push_back({x, y, w, h, sx, sy});
        return h;
    }
    std::vector<std::vector<int>> calls;
    const void* lastBits = nullptr;
    const uint8_t* lastInfo = nullptr;
    uint32_t lastRop = 0;
};

class MemoryClipboard : public PicClipboard {
public:
    bool Open() override { return true; }
    void Empty() override { data.clear(); }
    bool SetData(uint32_t f, std::vector<uint8_t> d) override {
        data[f] = std::move(d);
        return true;
    }
    bool IsFormatAvailable(uint32_t f) override { return data.count(f) != 0; }
    // The count test comes first because data[f] would insert an empty entry, and
    // IsFormatAvailable would then report the format as present. The pointer refers into the map
    // and is invalid once Empty has run.
    const std::vector<uint8_t>* GetData(uint32_t f) override { return data.count(f) ? &data[f] : nullptr; }
    void Close() override {}
    std::map<uint32_t, std::vector<uint8_t>> data;
};

}  // namespace

TEST(PicDibImage, DrawsThroughTheDeviceContextAndClipboard) {
    PicDibImage dib;
    dib.Create(4, 3, PicFormat("I8"));
    RecordingDC dc;
    dib.StretchDraw(dc, 5, 6, 40, 30, PIC_SRCCOPY);
    dib.DrawScaled(dc, 0, 0, 1.5, PIC_SRCCOPY);
    dib.DrawPart(dc, 1, 1, 1, 0, 3, 2);
    ASSERT_EQ(dc.calls.size(), 3u);
    EXPECT_EQ(dc.calls[0], (std::vector<int>{5, 6, 40, 30, 4, 3}));
    // 3 lines * 1.5 is 4.5, recorded as a height of 4.
    EXPECT_EQ(dc.calls[1], (std::vector<int>{0, 0, 6, 4, 4, 3}));
    // Columns 1 to 3 and rows 0 to 2 give a 2 x 2 part. The source origin counts from the bottom
    // line, so its y is 3 - 2 = 1.
    EXPECT_EQ(dc.calls[2], (std::vector<int>{1, 1, 2, 2, 1, 1}));
    EXPECT_EQ(dc.lastInfo, dib.GetBitmapInfo());
    EXPECT_EQ(dc.lastRop, PIC_SRCCOPY);

    dib.GetPalette()[1] = {1, 2, 3, 0};
    dib.GetLine(0)[0] = 1;
    MemoryClipboard clip;
    ASSERT_TRUE(dib.ToClipboard(clip));
    PicDibImage back;
    ASSERT_TRUE(back.FromClipboard(clip, PIC_CF_DIB));
    EXPECT_EQ(ColourAt(back, 0, 0), (BGRA{1, 2, 3, 0}));
    // A palette on the clipboard takes precedence over the one inside the DIB. Its entries are red
    // first while the bitmap's are blue first, so 9, 8, 7 comes back as blue 7, green 8, red 9.
    clip.data[PIC_CF_PALETTE] = {0, 3, 1, 0, 9, 8, 7, 0};  // one entry: red 9, green 8, blue 7
    ASSERT_TRUE(back.FromClipboard(clip, PIC_CF_DIB));
    EXPECT_EQ(ColourAt(back, 1, 1), (BGRA{7, 8, 9, 0}));
    EXPECT_FALSE(back.FromClipboard(clip, PIC_CF_BITMAP));
}

TEST(PicDispatchDecoder, DecodesModuleResources) {
    PicResourceModule module;
    module.Add(101, PIC_RT_RCDATA, SmallBmp());
    // The bytes are a BMP although the resource type is named PNG: the type name only finds the
    // resource, and the content decides the decoder.
    module.Add(102, "PNG", SmallBmp());
    PicDispatchDecoder d(0);
    PicMemImage out;
    d.DecodeResource(&module, 101, out, PicPixelFormat());
    EXPECT_EQ(Pixel32(out, 1, 0), (BGRA{255, 0, 0, 255}));
    d.DecodeResource(&module, 102, out, PicFormat("X8R8G8B8"), "PNG");
    EXPECT_EQ(out.GetWidth(), 2);
    ExpectPicError([&] { d.DecodeResource(&module, 5, out, PicPixelFormat()); }, 4,
                   "Decoder error: Opening resource 5 failed\n");
}
