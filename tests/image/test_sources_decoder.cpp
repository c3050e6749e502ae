// Data sources and sinks, the codec glue and the decoder base (image/PicInput.cpp,
// image/PicOutput.cpp, image/PicCodecGlue.cpp, image/PicImageDecoder.cpp).
#include <gtest/gtest.h>

#include <tiffio.h>

#include <cstring>
#include <vector>

#include "image/PicCodecGlue.h"
#include "image/PicImageDecoder.h"
#include "image/PicInput.h"
#include "image/PicOutput.h"
#include "image/PicTrace.h"
#include "ImageTestUtil.h"

using namespace imgtest;

namespace {

// Keeps the reported fractions in order, so a test can check both how many reports came and what
// each one said.
class RecordProgress : public PicProgressNotify {
public:
    void OnProgress(double f) override { calls.push_back(f); }
    std::vector<double> calls;
};

}  // namespace

TEST(PicInput, ReadsWithinBoundsAndReportsProgress) {
    std::vector<uint8_t> data(3000, 7);
    PicMemInput in;
    RecordProgress progress;
    in.SetProgressNotify(&progress);
    ASSERT_EQ(in.Open(data.data(), 3000), 0);
    EXPECT_EQ(in.GetName(), "Mem");
    // The reads end at 500, 1000 and so on up to 3000, yet two reports are expected, 0.5 and about
    // 0.833: progress is spaced out, not sent for each read.
    for (int i = 0; i < 6; ++i) in.Read(500);
    ASSERT_EQ(progress.calls.size(), 2u);
    EXPECT_DOUBLE_EQ(progress.calls[0], 1500.0 / 3000);
    EXPECT_DOUBLE_EQ(progress.calls[1], 2500.0 / 3000);
    // The six reads used up all 3000 bytes, so even one more must fail.
    ExpectPicError([&] { in.Read(1); }, 11, "End of file reached while decoding.\n");
    ExpectPicError([&] { in.Seek(3001); }, 11);
    // One byte is left from here. The refused Peek(2) must not use it up, or the ReadByte after it
    // would fail too.
    in.Seek(2999);
    ExpectPicError([&] { in.Peek(2); }, 11);
    EXPECT_EQ(in.ReadByte(), 7);
    // An explicit Close is needed while the recorder exists: progress is declared after in and so
    // destroyed before it, and the last report, 1.0, is expected by the time Close returns.
    in.Close();
    EXPECT_DOUBLE_EQ(progress.calls.back(), 1.0);
}

TEST(PicInput, NumbersAndHugeCounts) {
    const std::vector<uint8_t> data = {0x12, 0x34, 0x56, 0x78};
    PicMemInput in;
    in.Open(data.data(), 4);
    // The two 16-bit reads follow each other: 0x12 0x34 with the high byte first gives 0x1234,
    // then 0x56 0x78 with the low byte first gives 0x7856.
    EXPECT_EQ(in.ReadBE16(), 0x1234);
    EXPECT_EQ(in.ReadLE16(), 0x7856);
    in.Seek(0);
    EXPECT_EQ(in.ReadLE32(), 0x78563412u);
    in.Seek(1);
    // From position 1 a 32-bit sum 1 + 0xFFFFFFFF is 0, which would pass a comparison with the
    // size 4; the bound has to be checked without that sum.
    ExpectPicError([&] { in.Read(0xFFFFFFFFu); }, 11);  // no wrap-around of the position
}

TEST(PicResourceInput, FindsResourcesOfTheModule) {
    PicResourceModule module;
    module.Add(42, PIC_RT_RCDATA, {1, 2, 3});
    PicResourceInput in;
    // A missing resource is told by the return code, not by an exception, and the same object can
    // be opened again afterwards.
    EXPECT_EQ(in.Open(&module, 43, nullptr), 4);
    ASSERT_EQ(in.Open(&module, 42, nullptr), 0);
    EXPECT_EQ(in.GetName(), "Resource: 42");
    EXPECT_EQ(in.GetSize(), 3u);
    EXPECT_EQ(in.Read(3)[2], 3);
}

TEST(PicOutput, BoundedWrites) {
    uint8_t buf[4];
    PicOutput out;
    out.Open("buf", buf, 4);
    out.Write(3, "abc");
    out.WriteByte('d');
    // Three bytes and one more fill the buffer exactly, so the fifth is refused and the count
    // stays at 4.
    ExpectPicError([&] { out.WriteByte('e'); }, 11, "Buffer overflow while encoding.\n");
    EXPECT_EQ(out.GetBytesWritten(), 4u);
    EXPECT_EQ(std::memcmp(buf, "abcd", 4), 0);
}

TEST(PicMappedFileOutput, ReplacesTheFileOnlyWhenCommitted) {
    TempFolder dir;
    const std::string path = dir.file("icon.png");
    WriteFile(path, {'o', 'l', 'd'});
    {
        PicMappedFileOutput out;
        // The 100 is room to write in, not the final size: the committed file further down holds
        // just the 4 bytes written.
        ASSERT_EQ(out.OpenFile(path.c_str(), 100), 0);
        out.Write(3, "new");
    }  // not committed: the old file stays, no temporary is left
    EXPECT_EQ(ReadFile(path), (std::vector<uint8_t>{'o', 'l', 'd'}));
    size_t files = 0;
    // The cast to void keeps the unused loop variable from raising a warning; what matters is the
    // number of entries, where a leftover temporary would make 2.
    for (auto& e : std::filesystem::directory_iterator(dir.path())) (void)e, ++files;
    EXPECT_EQ(files, 1u);
    {
        PicMappedFileOutput out;
        // Widens the path byte by byte, which gives the right name for ASCII paths only.
        ASSERT_EQ(out.OpenFileW(std::u16string(std::u16string(path.begin(), path.end())).c_str(), 100), 0);
        out.Write(4, "new!");
        out.Commit();
    }
    EXPECT_EQ(ReadFile(path), (std::vector<uint8_t>{'n', 'e', 'w', '!'}));
    PicMappedFileOutput out;
    // The folder "missing" was not created, so opening fails with a return code instead of
    // throwing.
    EXPECT_EQ(out.OpenFile(dir.file("missing/x.png").c_str(), 10), 3);
}

TEST(PicCodecGlue, TiffReadNearTheEndReturnsTheRest) {
    // A minimal little-endian TIFF of one 1 x 1 grey pixel.
    Bytes t;
    // Byte order mark, the number 42, the directory's offset 8, then its count of 4 entries. Each
    // entry is 12 bytes: tag, type, count and value.
    t.str("II").le16(42).le32(8).le16(4);
    t.le16(256).le16(3).le32(1).le32(1);
    t.le16(257).le16(3).le32(1).le32(1);
    // The strip offset 62 is 8 for the header, 2 for the entry count, 4 * 12 for the entries and 4
    // for the next-directory offset. Adding or removing an entry means changing it.
    t.le16(273).le16(4).le32(1).le32(62);
    t.le16(279).le16(4).le32(1).le32(1);
    t.le32(0).u8(0x80);
    TIFF* tif = PicTiffMemoryOpen(t.data.data(), static_cast<uint32_t>(t.size()), nullptr, nullptr);
    ASSERT_NE(tif, nullptr);
    // The callbacks are fetched from the handle and called directly, so the test sees their return
    // values without the library in between.
    thandle_t h = TIFFClientdata(tif);
    TIFFSeekProc seek = TIFFGetSeekProc(tif);
    TIFFReadWriteProc read = TIFFGetReadProc(tif);
    uint8_t buf[16];
    EXPECT_EQ(seek(h, t.size() - 3, SEEK_SET), t.size() - 3);
    // The file is 63 bytes and the position 60, so a request for 10 yields 3, and the next one 0
    // rather than an error.
    EXPECT_EQ(read(h, buf, 10), 3);
    EXPECT_EQ(read(h, buf, 10), 0);
    // The offset type is unsigned, so -1 becomes its largest value; added to position 63 it must
    // wrap round to 62 for a step back to work.
    EXPECT_EQ(seek(h, static_cast<toff_t>(-1), SEEK_CUR), t.size() - 1);
    EXPECT_EQ(TIFFGetSizeProc(tif)(h), t.size());
    TIFFClose(tif);
}

// ---------------------------------------------------------------------------------------------
// The decoder base, with a decoder whose header and pixels are set by the test.

namespace {

// Stands in for a real format. The base calls ReadHeader when a source is attached and one of the
// pixel methods when decoding; the public fields steer the outcome and record which method ran
// with what value.
class FakeDecoder : public PicImageDecoder {
public:
    std::string format = "A8R8G8B8";
    int width = 2, height = 2;
    bool failHeader = false, failPixels = false;
    std::string called;
    uint32_t colour = 0;
    // Starts outside 0 to 255, so a value in that range must have come from ReadPixels565Blend.
    int alpha = -1;

    void ReadHeader(PicInput& source) override {
        source.Read(1);
        if (failHeader) ThrowDecoderError(2, "bad header");
        SetImageInfo(width, height, 0, 0, PicFormat(format));
    }
    void ReadPixels(PicPixelImage& bmp) override {
        called = "ReadPixels";
        if (failPixels) ThrowDecoderError(2, "bad pixels");
        // Marks the top left pixel through the palette, so that a conversion can be checked for
        // looking the colour up. Targets of other depths are left unwritten.
        if (bmp.GetBitsPerPixel() == 8) {
            bmp.GetPalette()[5] = {1, 2, 3, 255};
            bmp.GetLine(0)[0] = 5;
        }
    }
    void ReadPixels565OnColor(PicPixelImage&, uint32_t c) override {
        called = "OnColor";
        colour = c;
    }
    void ReadPixels565Blend(PicPixelImage&, int a) override {
        called = "Blend";
        alpha = a;
    }
    using PicImageDecoder::CheckImageInfo;
};

const uint8_t kOneByte[4] = {0, 0, 0, 0};

}  // namespace

TEST(PicImageDecoder, RequestedFormatDecidesTheTarget) {
    FakeDecoder d;
    PicMemImage bmp;
    // An empty format asks for nothing special, so the bitmap takes the format the header
    // declared.
    d.DecodeMemory(kOneByte, 4, bmp, PicPixelFormat());
    EXPECT_EQ(bmp.GetPixelFormat().GetName(), "A8R8G8B8");

    d.DecodeMemory(kOneByte, 4, bmp, PicFormat("X8R8G8B8"));  // same depth: decoded directly
    EXPECT_EQ(bmp.GetPixelFormat().GetName(), "X8R8G8B8");
    EXPECT_EQ(d.GetImageInfo().GetPixelFormat().GetName(), "X8R8G8B8");

    d.format = "I8";  // deeper request: through a temporary and a conversion
    d.DecodeMemory(kOneByte, 4, bmp, PicFormat("A8R8G8B8"));
    EXPECT_EQ(bmp.GetPixelFormat().GetName(), "A8R8G8B8");
    // The 8-bit pixel held index 5, whose palette entry is {1, 2, 3, 255}; copying the index
    // itself would not give this colour.
    EXPECT_EQ(Pixel32(bmp, 0, 0), (BGRA{1, 2, 3, 255}));

    d.format = "X8R8G8B8";  // shallower request: refused, the bitmap untouched
    PicMemImage untouched;
    ExpectPicError([&] { d.DecodeMemory(kOneByte, 4, untouched, PicFormat("I8")); }, 6,
                   "Image bit depth doesn't match request.");
    // A new PicMemImage is 16 wide and the decoder's picture 2, so 16 shows the refusal came
    // before the bitmap was resized.
    EXPECT_EQ(untouched.GetWidth(), 16);
    EXPECT_EQ(d.GetDataSource(), nullptr);

    d.format = "A8R8G8B8";  // same depth, other channel order: converted, not mixed up
    d.width = 1;
    d.height = 1;
    d.DecodeMemory(kOneByte, 4, bmp, PicFormat("A8B8G8R8"));
    EXPECT_EQ(bmp.GetPixelFormat().GetName(), "A8B8G8R8");
}

TEST(PicImageDecoder, ColourWordChoosesThePixelOperation) {
    struct Case {
        int useColour;
        uint32_t colour;
        const char* expected;
    };
    // Without the colour flag, a word of all ones means plain decoding and 0xFF000000 a blend with
    // 255, the value of its top byte; with the flag, the whole word is passed on as the colour.
    const Case cases[] = {{0, 0xFFFFFFFF, "ReadPixels"}, {0, 0xFF000000, "Blend"}, {1, 0xFF123456, "OnColor"}};
    for (const Case& c : cases) {
        FakeDecoder d;
        PicMemImage bmp;
        d.AttachMemory(kOneByte, 4);
        d.DecodeToEx(bmp, PicPixelFormat(), c.useColour, c.colour);
        EXPECT_EQ(d.called, c.expected);
        if (std::string(c.expected) == "Blend") {
            EXPECT_EQ(d.alpha, 255);
        }
        if (std::string(c.expected) == "OnColor") {
            EXPECT_EQ(d.colour, 0xFF123456u);
        }
    }
}

TEST(PicImageDecoder, FailuresReleaseTheSource) {
    FakeDecoder d;
    d.failHeader = true;
    ExpectPicError([&] { d.AttachMemory(kOneByte, 4); }, 2, "Decoder error: bad header\n");
    EXPECT_EQ(d.GetDataSource(), nullptr);
    // The same decoder is used again after the failed attach, so a failure must leave it fit for
    // another source.
    d.failHeader = false;
    d.failPixels = true;
    PicMemImage bmp;
    // Here the header succeeds, so the source is already attached when the pixels fail and has to
    // be released on that path as well.
    ExpectPicError([&] { d.DecodeMemory(kOneByte, 4, bmp, PicPixelFormat()); }, 2, "bad pixels");
    EXPECT_EQ(d.GetDataSource(), nullptr);
    ExpectPicError([&] { d.DecodeMemory(kOneByte, 0, bmp, PicPixelFormat()); }, 11);
    ExpectPicError([&] { d.DecodeUrl("http://x", bmp, PicPixelFormat()); }, 12, "URL support not compiled into library.");
}

TEST(PicImageDecoder, RefusesEmptyAndHugePictures) {
    FakeDecoder d;
    PicMemImage bmp;
    d.width = 0;
    ExpectPicError([&] { d.AttachMemory(kOneByte, 4); }, 2);
    d.width = 65536;
    ExpectPicError([&] { d.AttachMemory(kOneByte, 4); }, 7);
    // Each side is well below the 65536 refused above, but together they make 400 million pixels,
    // so the area is limited apart from the sides.
    d.width = 20000;
    d.height = 20000;
    ExpectPicError([&] { d.AttachMemory(kOneByte, 4); }, 7);
    EXPECT_EQ(d.GetDataSource(), nullptr);
}

TEST(PicImageDecoder, FileNamesInMessages) {
    TempFolder dir;
    FakeDecoder d;
    const std::string path = dir.file("nothing.bmp");
    ExpectPicError([&] { d.AttachFile(path.c_str()); }, 4, "Opening " + path + " failed");
    std::u16string longName = u"/tmp/";
    // The name is 1005 UTF-16 units and would take 2005 bytes in UTF-8; the message then carries a
    // placeholder, while the error code stays that of a failed open.
    longName.append(1000, u'\u00e9');
    ExpectPicError([&] { d.AttachFileW(longName.c_str()); }, 4, "Opening {{Filename too long}} failed");
    WriteFile(dir.file("one.bin"), {9});
    const std::string wide = dir.file("one.bin");
    d.AttachFileW(std::u16string(wide.begin(), wide.end()).c_str());
    EXPECT_NE(d.GetDataSource(), nullptr);
    // A source opened by a wide name reports this fixed name, not its path.
    EXPECT_EQ(d.GetDataSource()->GetName(), "Wide");
    d.ReleaseSource();
}

TEST(PicImageDecoder, UnpackRowStaysInsideTheRow) {
    const std::vector<uint8_t> packed = {0x80, 0xFD, 0xAA, 0x01, 1, 2, 0xFE};
    PicMemInput in;
    in.Open(packed.data(), static_cast<uint32_t>(packed.size()));
    uint8_t row[8];
    std::memset(row, 0xEE, sizeof row);
    // Rows under 8 bytes are stored unpacked and returned in place.
    const uint8_t* raw = PicImageDecoder::UnpackRow(row, in, 8, 7, 99);
    // A 7-byte row comes back as a pointer into the input's own memory, so callers must use the
    // returned pointer and not assume their buffer was filled. The count of 99 exceeds the data
    // and must not matter here.
    EXPECT_EQ(raw, packed.data());
    EXPECT_EQ(row[0], 0xEE);
    in.Seek(0);
    // 0x80 skipped, 0xFD repeats 0xAA four times, 0x01 copies two, a trailing count is ignored;
    // a destination of 5 bytes takes only 5.
    std::memset(row, 0xEE, sizeof row);
    PicImageDecoder::UnpackRow(row, in, 5, 8, static_cast<uint32_t>(packed.size()));
    // 0xFD is 253, and 257 - 253 = 4 copies of 0xAA; of the two literal bytes only the 1 still
    // fits in 5, and the 0xEE filler proves nothing was written beyond.
    EXPECT_EQ(std::vector<uint8_t>(row, row + 8), (std::vector<uint8_t>{0xAA, 0xAA, 0xAA, 0xAA, 1, 0xEE, 0xEE, 0xEE}));
    // With room for 8 the result is 4 + 2 = 6 bytes written; the final 0xFE has no byte after it
    // to repeat.
    EXPECT_EQ(PicImageDecoder::UnpackBits(row, 8, packed.data(), 7), 6u);
}

TEST(PicImageDecoder, TraceFileFollowsTheLevel) {
    TempFolder dir;
    const std::string log = dir.file("trace.txt");
    PicImageDecoder::SetTraceLog(1, log.c_str());
    FakeDecoder d;
    PicMemImage bmp;
    d.failPixels = true;
    ExpectPicError([&] { d.DecodeMemory(kOneByte, 4, bmp, PicPixelFormat()); }, 2);
    // The trace setting belongs to the class, not to one decoder, so it is switched off here,
    // before the file is read and before other tests run.
    PicImageDecoder::SetTraceLog(0, nullptr);
    const std::vector<uint8_t> text = ReadFile(log);
    const std::string s(text.begin(), text.end());
    EXPECT_NE(s.find("--- Decoding from memory at"), std::string::npos);
    EXPECT_NE(s.find("Decoder error: bad pixels\n"), std::string::npos);
    // Even a message of level 0 must leave the file unchanged once tracing is off.
    PicTraceLog(0, "not written");
    EXPECT_EQ(ReadFile(log).size(), text.size());
}
