// Recorded speech: the WAV reader on damaged headers, the recorder's header, G.711 A-law, the
// file names and deleting a page's recordings.
#include <cstring>

#include "device/rsp_files.h"
#include "frame/Settings.h"
#include "rsp_test_util.h"

using namespace rsp_test;

namespace {

// A header built from pieces: "RIFF" size "WAVE" and chunks.
std::vector<uint8_t> Riff(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& chunks,
                          int32_t override_size = -1, int32_t cut = -1) {
    // The chunks come as a vector of pairs rather than a map, so their order in the file is
    // exactly the order given. The data-before-fmt case relies on that.
    std::vector<uint8_t> body;
    for (const auto& [id, data] : chunks) {
        for (char c : id) body.push_back(static_cast<uint8_t>(c));
        // Only the "data" chunk can be given a false size; the bytes stored after it keep their
        // true count. A negative override means the true size is written.
        Put32(body, override_size >= 0 && id == "data" ? static_cast<uint32_t>(override_size)
                                                       : static_cast<uint32_t>(data.size()));
        body.insert(body.end(), data.begin(), data.end());
        // A RIFF chunk starts on an even offset, so odd data gets a pad byte that its size field
        // does not count. Three bytes of "note" store size 3 but take up four bytes.
        if (data.size() & 1) body.push_back(0);
    }
    std::vector<uint8_t> v = {'R', 'I', 'F', 'F'};
    // The RIFF size counts the four bytes of "WAVE" plus the chunks, but not the eight bytes
    // before them.
    Put32(v, static_cast<uint32_t>(body.size() + 4));
    for (char c : std::string("WAVE")) v.push_back(static_cast<uint8_t>(c));
    v.insert(v.end(), body.begin(), body.end());
    // Cutting comes last, so the sizes already written still describe the uncut file.
    if (cut >= 0) v.resize(static_cast<size_t>(cut));
    return v;
}

// Builds the contents of a fmt chunk: 16 bytes when extra is negative, otherwise followed by an
// extension size and the extension itself. The declared size is not checked against ext, so a test
// can claim 40 bytes and supply two.
std::vector<uint8_t> Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t align, uint16_t bits,
                         int extra = -1, std::vector<uint8_t> ext = {}) {
    std::vector<uint8_t> f;
    Put16(f, tag);
    Put16(f, channels);
    Put32(f, rate);
    Put32(f, rate * align);
    Put16(f, align);
    Put16(f, bits);
    if (extra >= 0) {
        Put16(f, static_cast<uint16_t>(extra));
        f.insert(f.end(), ext.begin(), ext.end());
    }
    return f;
}

std::vector<uint8_t> Bytes(size_t n, uint8_t v = 0x11) { return std::vector<uint8_t>(n, v); }

TEST(RspWavReader, DamagedAndOddHeaders) {
    // These 16 bytes make a fmt chunk of 24 with its header, so the next chunk starts at offset 12
    // + 24 = 36. The cut and the patched offsets below depend on this.
    const auto pcm = Fmt(1, 1, 11025, 2, 16);
    // The data_size column is compared only for WAV_OK; in the failing rows the 0 is just filler.
    // Where a chunk claims more data than the file holds, the expected size is what is really
    // there: 40 bytes for a claim of 1000000.
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        int result;
        uint32_t data_size;
    } cases[] = {
        {"a plain file", Riff({{"fmt ", pcm}, {"data", Bytes(100)}}), plat::WAV_OK, 100},
        {"11 bytes", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V'}, plat::WAV_TOO_SHORT, 0},
        {"no RIFF", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0, 0}, plat::WAV_NOT_RIFF, 0},
        {"RIFF but not WAVE", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '}, plat::WAV_NOT_RIFF, 0},
        {"data before fmt", Riff({{"data", Bytes(10)}, {"fmt ", pcm}}), plat::WAV_NO_FMT, 0},
        {"no chunks at all", Riff({}), plat::WAV_NO_FMT, 0},
        {"fmt without data", Riff({{"fmt ", pcm}}), plat::WAV_NO_DATA, 0},
        {"fmt of 14 bytes", Riff({{"fmt ", std::vector<uint8_t>(pcm.begin(), pcm.begin() + 14)}, {"data", Bytes(4)}}),
         plat::WAV_BAD_FMT, 0},
        {"no channels", Riff({{"fmt ", Fmt(1, 0, 11025, 2, 16)}, {"data", Bytes(4)}}), plat::WAV_BAD_FMT, 0},
        {"block align 0", Riff({{"fmt ", Fmt(1, 1, 11025, 0, 16)}, {"data", Bytes(4)}}), plat::WAV_BAD_FMT, 0},
        {"rate 0", Riff({{"fmt ", Fmt(1, 1, 0, 2, 16)}, {"data", Bytes(4)}}), plat::WAV_BAD_FMT, 0},
        {"extension longer than the chunk", Riff({{"fmt ", Fmt(49, 1, 8000, 65, 0, 40, {0x40, 1})}, {"data", Bytes(65)}}),
         plat::WAV_BAD_FMT, 0},
        {"a chunk past the end", Riff({{"fmt ", pcm}, {"LIST", Bytes(20)}, {"data", Bytes(8)}}, -1, 12 + 24 + 8 + 10),
         plat::WAV_BAD_CHUNK, 0},
        {"chunk size 0xFFFFFFF0", [&pcm] {
             auto v = Riff({{"fmt ", pcm}, {"junk", Bytes(4)}, {"data", Bytes(8)}});
             // Offsets 40 to 43 hold the little-endian size of "junk". Added to its data offset 44
             // in 32 bits, 0xFFFFFFF0 would wrap round to 28, back inside the fmt chunk, so a
             // parser has to compare sizes without such a wrap.
             v[12 + 24 + 4] = 0xF0, v[12 + 24 + 5] = 0xFF, v[12 + 24 + 6] = 0xFF, v[12 + 24 + 7] = 0xFF;
             return v;
         }(),
         plat::WAV_BAD_CHUNK, 0},
        {"odd chunk padded", Riff({{"fmt ", pcm}, {"note", Bytes(3)}, {"data", Bytes(6)}}), plat::WAV_OK, 6},
        {"data longer than the file", Riff({{"fmt ", pcm}, {"data", Bytes(40)}}, 1000000), plat::WAV_OK, 40},
        {"data size 0xFFFFFFFF", Riff({{"fmt ", pcm}, {"data", Bytes(10)}}, 0x7FFFFFFF), plat::WAV_OK, 10},
    };
    for (const Case& c : cases) {
        plat::WavInfo w;
        EXPECT_EQ(plat::wav_parse(c.file.data(), c.file.size(), c.file.size(), &w), c.result) << c.what;
        if (c.result == plat::WAV_OK) {
            EXPECT_EQ(w.data_size, c.data_size) << c.what;
            EXPECT_LE(w.data_offset + w.data_size, c.file.size()) << c.what;
        }
        // Any leading part of the file is read without going past it.
        for (size_t n = 0; n < c.file.size(); ++n) {
            // The copy holds exactly n bytes, so a memory checker can notice a read beyond them.
            // With n = 0 the data pointer may be null.
            std::vector<uint8_t> part(c.file.begin(), c.file.begin() + static_cast<long>(n));
            plat::WavInfo p;
            // The second argument is the number of bytes at hand and the third the size of the
            // whole file, so a short buffer can still give WAV_OK. That is why the offset below is
            // held against the full file size and not against n.
            const int r = plat::wav_parse(part.data(), part.size(), c.file.size(), &p);
            if (r == plat::WAV_OK) {
                EXPECT_LE(p.data_offset, c.file.size()) << c.what;
            }
        }
    }
}

TEST(RspWavReader, FactAndGsmExtensionAreRead) {
    // The extension bytes 0x40, 0x01 read as 0x0140 = 320, and the fact bytes as 0x3E80 = 16000.
    // Two blocks of 65 bytes would give only 640 samples, so the reader is expected to report the
    // fact value as stored, without checking it against the data.
    const auto file = Riff({{"fmt ", Fmt(49, 1, 8000, 65, 0, 2, {0x40, 0x01})}, {"fact", {0x80, 0x3E, 0, 0}},
                            {"data", Bytes(130)}});
    plat::WavInfo w;
    ASSERT_EQ(plat::wav_parse(file.data(), file.size(), file.size(), &w), plat::WAV_OK);
    EXPECT_EQ(w.format_tag, 49);
    EXPECT_EQ(w.samples_per_block, 320);
    EXPECT_TRUE(w.has_fact);
    EXPECT_EQ(w.fact, 16000u);
    EXPECT_EQ(w.data_size, 130u);
}

TEST(RspWavWriter, HeadersOfBothRecordingFormats) {
    // The length is 12 bytes for RIFF and WAVE, 8 plus fmt_size for fmt, 12 for fact and 8 for the
    // data header: 56 with a 16-byte fmt, 58 with the 18-byte one of A-law.
    struct Case {
        bool alaw;
        size_t length;
        uint32_t fmt_size;
    } cases[] = {{false, 56, 16}, {true, 58, 18}};
    for (const Case& c : cases) {
        plat::WaveFormat f = plat::wave_format_pcm(11025, 1, 16);
        if (c.alaw) f = {6, 1, 11025, 11025, 1, 8};
        uint8_t h[64];
        const size_t n = plat::wav_write_header(h, sizeof h, f, 0, 1234);
        ASSERT_EQ(n, c.length);
        std::vector<uint8_t> v(h, h + n);
        // The promised 1234 bytes must really follow the header, because the reader cuts the data
        // size down to what the file holds.
        v.resize(n + 1234, 0);
        // The 32 is "WAVE" (4), the fmt header (8), the fact chunk (12) and the data header (8).
        // For PCM this gives 1282, which is the whole file of 1290 bytes less the first eight.
        EXPECT_EQ(Get32(v, 4), c.fmt_size + 1234 + 32) << "RIFF size";
        EXPECT_EQ(Get32(v, 16), c.fmt_size);
        plat::WavInfo w;
        ASSERT_EQ(plat::wav_parse(v.data(), v.size(), v.size(), &w), plat::WAV_OK);
        EXPECT_EQ(w.format_tag, c.alaw ? 6 : 1);
        EXPECT_EQ(w.avg_bytes_per_sec, c.alaw ? 11025u : 22050u);
        EXPECT_TRUE(w.has_fact);
        EXPECT_EQ(w.fact, 1234u);
        EXPECT_EQ(w.data_size, 1234u);
        EXPECT_EQ(w.data_offset, n);
    }
    // Forty bytes cannot hold the 56-byte PCM header, and the writer reports that by returning 0.
    uint8_t small[40];
    EXPECT_EQ(plat::wav_write_header(small, sizeof small, plat::wave_format_pcm(11025, 1, 16), 0, 0), 0u);
}

TEST(RspAlaw, ReferenceValuesOfG711) {
    // Values of the ITU-T G.711 reference coder (encoder input 16-bit, decoder output 16-bit).
    const struct {
        int16_t linear;
        uint8_t code;
    } encode[] = {{0, 0xD5},     {-1, 0x55},     {7, 0xD5},      {-8, 0x55},     {8, 0xD5},     {-9, 0x55},
                  {16, 0xD4},    {256, 0xC5},    {-256, 0x5A},   {1024, 0xE5},   {4096, 0x85},  {32767, 0xAA},
                  {-32768, 0x2A}, {5504, 0x80},  {-5504, 0x00},  {2048, 0x95},   {-2048, 0x6A}};
    // Example: 0x80 with the A-law mask 0x55 removed is 0xD5, meaning positive, segment 5, step 5.
    // That step covers 5376 to 5631, and its middle is the 5504 in both tables.
    for (const auto& e : encode) EXPECT_EQ(speech::AlawEncode(e.linear), e.code) << e.linear;
    const struct {
        uint8_t code;
        int16_t linear;
    } decode[] = {{0xD5, 8},     {0x55, -8},    {0xAA, 32256}, {0x2A, -32256}, {0x80, 5504},
                  {0x00, -5504}, {0xD4, 24},    {0xC5, 264},   {0x95, 2112}};
    // The cast prints the code as a number; a uint8_t would go to the stream as a character.
    for (const auto& d : decode) EXPECT_EQ(speech::AlawDecode(d.code), d.linear) << int(d.code);
}

TEST(RspAlaw, RoundTripKeepsEveryCodeAndStaysClose) {
    // A decoded value lies inside the step of its own code, so encoding it again must give the
    // same code.
    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(speech::AlawEncode(speech::AlawDecode(static_cast<uint8_t>(c))), c) << c;
    // The counter is an int because an int16_t could not pass 32767 to end the loop. Being odd,
    // the stride of 7 also lands at varying places within the steps.
    for (int v = -32768; v <= 32767; v += 7) {
        const int back = speech::AlawDecode(speech::AlawEncode(static_cast<int16_t>(v)));
        // The step of the segment: at most 1/32 of the value, 16 near zero.
        EXPECT_LE(std::abs(back - v), std::max(16, std::abs(v) / 32 + 1)) << v;
    }
}

// Adds nothing to RspTest; it only gives the tests below their own suite name.
class RspNames : public RspTest {};

TEST_F(RspNames, FileNamesOfEveryKind) {
    frame::GlobalSettingSet(frame::Globals.Area, 1, 0);
    const uint8_t page70[] = {6, 1, 0x23};
    const uint8_t slot[] = {0x0A};
    const uint8_t seq[] = {1, 2, 3, 4, 5};
    const uint8_t six[] = {1, 2, 3, 4, 5, 6};
    // Codes become two hex digits apiece after the kind letter, in the folder of the current area.
    // A fourth argument replaces that area, as with 3 below, and kind 0 leaves out the letter but
    // keeps the folder.
    EXPECT_EQ(device::RspFilePath(page70, 3, 'P'), "\\Storage Card\\RSP\\1\\P060123.WAV");
    EXPECT_EQ(device::RspFilePath(slot, 1, 'E'), "\\Storage Card\\RSP\\E0A.WAV");
    EXPECT_EQ(device::RspFilePath(seq, 5, 'M', 3), "\\Storage Card\\RSP\\3\\M0102030405.WAV");
    EXPECT_EQ(device::RspFilePath(slot, 1, 0), "\\Storage Card\\RSP\\1\\0A.WAV");
    // Six codes name no file: names take five.
    EXPECT_EQ(device::RspFilePath(six, 6, 'M'), "");
    // Kinds E and T lie directly under RSP, so changing the area must not change their path.
    for (int area = 1; area <= 6; ++area) {
        frame::GlobalSettingSet(frame::Globals.Area, area, 0);
        EXPECT_EQ(device::RspFilePath(slot, 1, 'E'), "\\Storage Card\\RSP\\E0A.WAV") << area;
        EXPECT_EQ(device::RspFilePath(slot, 1, 'T'), "\\Storage Card\\RSP\\T0A.WAV") << area;
    }
}

TEST_F(RspNames, DeleteAllOfAPageTakesOnlyItsRecordingsWhateverTheirLength) {
    frame::GlobalSettingSet(frame::Globals.Area, 1, 0);
    // The X characters are not hex digits, so this file is found only if names are matched by
    // their beginning, not decoded into codes.
    const std::string longName = "P0601" + std::string(70, 'X') + ".WAV";   // a full name past 60 bytes
    const std::vector<std::string> gone = {"P060100.WAV", "P060123.WAV", longName};
    // These are near misses: another page with the same first code, another first code, another
    // kind, and the page's digits behind a different letter.
    const std::vector<std::string> kept = {"P060200.WAV", "P070100.WAV", "M01.WAV", "A0601000.WAV"};
    for (const auto& n : gone) WriteHostFile(Host("\\Storage Card\\RSP\\1\\" + n), {1});
    for (const auto& n : kept) WriteHostFile(Host("\\Storage Card\\RSP\\1\\" + n), {1});
    WriteHostFile(Host("\\Storage Card\\RSP\\2\\P060100.WAV"), {1});
    // The result is the number of files deleted. Page 70 is the one whose names start with P0601,
    // and the last argument 0 leads to folder 1, the area set above.
    EXPECT_EQ(speech::RspDeleteAll(0, 'P', 70, 0), 3);
    for (const auto& n : gone) EXPECT_FALSE(std::filesystem::exists(Host("\\Storage Card\\RSP\\1\\" + n))) << n;
    for (const auto& n : kept) EXPECT_TRUE(std::filesystem::exists(Host("\\Storage Card\\RSP\\1\\" + n))) << n;
    EXPECT_TRUE(std::filesystem::exists(Host("\\Storage Card\\RSP\\2\\P060100.WAV")));
    // Type 0 with -1 empties the area's folder.
    EXPECT_EQ(speech::RspDeleteAll(0, 0, -1, 1), static_cast<int>(kept.size()));
}

TEST_F(RspNames, MoveAndCopyGiveSlotRecordingsToKeys) {
    frame::GlobalSettingSet(frame::Globals.Area, 2, 0);
    WriteHostFile(Host("\\Storage Card\\RSP\\E00.WAV"), {1, 2, 3});
    const uint8_t key[] = {7, 8};
    const uint8_t other[] = {9};
    // The target exists before the move, so the move has to overwrite it; the different contents
    // show which recording survived.
    WriteHostFile(Host("\\Storage Card\\RSP\\2\\M0708.WAV"), {9, 9});   // replaced
    EXPECT_EQ(speech::RspMove(0, 0, key, 2, 'M'), 1);
    EXPECT_FALSE(std::filesystem::exists(Host("\\Storage Card\\RSP\\E00.WAV")));
    EXPECT_EQ(ReadHostFile(Host("\\Storage Card\\RSP\\2\\M0708.WAV")), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(speech::RspCopy(0, key, 2, other, 1, 'M'), 1);
    EXPECT_EQ(ReadHostFile(Host("\\Storage Card\\RSP\\2\\M09.WAV")), (std::vector<uint8_t>{1, 2, 3}));
    // E00.WAV went with the first move, so this one must return 0 before it touches the target.
    EXPECT_EQ(speech::RspMove(0, 0, key, 2, 'M'), 0) << "no slot recording to move";
    EXPECT_TRUE(std::filesystem::exists(Host("\\Storage Card\\RSP\\2\\M0708.WAV"))) << "the key keeps its recording";
    // Area 2 now holds M0708.WAV and M09.WAV, hence a count of 2.
    EXPECT_EQ(speech::RspCopyArea(0, 2, 4), 2);
    EXPECT_TRUE(std::filesystem::exists(Host("\\Storage Card\\RSP\\4\\M09.WAV")));
}

}  // namespace
