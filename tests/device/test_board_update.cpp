// The bring-up's card data and the OS image update: the bitstream split, the OS image reader
// against damaged images (nothing lands outside the image), the version file, the boot
// loader's dates, the update decision, the flash operations and the calibration copy.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "device/board.h"
#include "frame/globals.h"
#include "device/osimage.h"
#include "platform/board.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/registry.h"
#include "support/device_root.h"

using namespace frame;
using namespace device;

namespace {

// Builds operating system images, version files, boot loader replies and calibration data in
// memory and checks how the device code reads, refuses or stores them. The image tests chain the
// helpers: bytes makes record data, bin_image wraps it in the record format and gzip compresses
// the result for OsImageDecode. Damage is put in at whichever layer a case is about. The
// BoardUpdate tests work on the board model instead, with a card folder and registry values that
// SetUp lays out before each test.
std::vector<uint8_t> gzip(const std::vector<uint8_t>& raw) {
    z_stream z{};
    // Adding 16 to the window bits of 15 makes zlib write a gzip header and trailer instead of its
    // own wrapper.
    EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound gives the worst case, so the single deflate call with Z_FINISH can end the
    // stream without running out of room.
    std::vector<uint8_t> out(deflateBound(&z, raw.size()) + 64);
    z.next_in = const_cast<Bytef*>(raw.data());
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Appends the lowest byte first: 0x80001000 goes in as 00 10 00 80.
void put32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

// One record to be written by bin_image. checksum_delta is added to the correct sum, so any value
// but 0 makes a record whose data is intact and whose checksum is wrong.
struct Rec {
    uint32_t address;
    std::vector<uint8_t> data;
    int checksum_delta = 0;
};

// An image in the BIN record format, uncompressed; end adds the end record.
std::vector<uint8_t> bin_image(uint32_t start, uint32_t length, const std::vector<Rec>& recs, bool end = true) {
    // Seven signature bytes come first, then the start address and the length, so the first record
    // begins at offset 15.
    std::vector<uint8_t> v = {'B', '0', '0', '0', 'F', 'F', '\n'};
    put32(v, start);
    put32(v, length);
    for (const Rec& r : recs) {
        // The checksum is the plain sum of the data bytes; address and length are not part of it.
        uint32_t sum = 0;
        for (uint8_t b : r.data) sum += b;
        put32(v, r.address);
        put32(v, static_cast<uint32_t>(r.data.size()));
        put32(v, sum + static_cast<uint32_t>(r.checksum_delta));
        v.insert(v.end(), r.data.begin(), r.data.end());
    }
    if (end) {
        // The end record has the shape of the others, with address 0 marking it and the entry
        // point standing where a length would be.
        put32(v, 0);
        put32(v, 0x80001000);   // the entry point
        put32(v, 0);
    }
    return v;
}

// Steps by 7 modulo 256, so neighbouring bytes differ and data that lands one place off fails the
// comparison. Seed 1 gives 1, 8, 15.
std::vector<uint8_t> bytes(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 7);
    return v;
}

int decode(const std::vector<uint8_t>& gz, OsImage* img) { return OsImageDecode(gz.data(), gz.size(), img); }

}  // namespace

TEST(BitstreamSplit, TheDataBeginsAtTheFirst0xFF) {
    std::vector<uint8_t> file(50, 0x11);
    // These bytes hold their own offsets, so header_field[0] being 46 shows where the field
    // starts. It runs up to the data: 50 - 46 = 4 bytes.
    for (size_t i = 46; i < 50; ++i) file[i] = static_cast<uint8_t>(i);
    file.insert(file.end(), {0xFF, 0xFF, 0xAA, 0x99, 0xFF});
    const Bitstream b = BitstreamSplit(file.data(), file.size());
    ASSERT_TRUE(b.has_data);
    EXPECT_EQ(b.data, file.data() + 50);
    EXPECT_EQ(b.size, 5u);
    ASSERT_EQ(b.header_field_len, 4u);
    EXPECT_EQ(b.header_field[0], 46);
    EXPECT_EQ(b.header_field[3], 49);

    // A long header keeps 11 bytes; no 0xFF at all is no configuration data.
    std::vector<uint8_t> longer(80, 0x22);
    // The header now has 80 - 46 = 34 bytes from that offset, of which 11 are kept. Passing a size
    // of 80 below leaves this 0xFF out.
    longer.push_back(0xFF);
    EXPECT_EQ(BitstreamSplit(longer.data(), longer.size()).header_field_len, 11u);
    EXPECT_FALSE(BitstreamSplit(longer.data(), 80).has_data);
    EXPECT_FALSE(BitstreamSplit(nullptr, 0).has_data);
}

TEST(OsImageDecode, RecordsLandAtTheirAddresses) {
    const std::vector<Rec> recs = {{0x90040000, bytes(4096, 1)}, {0x90050010, bytes(300, 9)},
                                   {0x90080000, bytes(70000, 3)}};   // into the second block
    // 0x40000 + 70000 = 332144 bytes, measured from the start to the end of the last record with
    // the gaps included. The decoded buffer is larger, being made of whole flash blocks.
    const uint32_t length = 0x90080000 + 70000 - 0x90040000;
    OsImage img;
    uint64_t last_done = 0;
    const auto gz = gzip(bin_image(0x90040000, length, recs));
    ASSERT_EQ(OsImageDecode(gz.data(), gz.size(), &img, [&](uint64_t done, uint64_t total) {
                  EXPECT_GT(done, last_done);
                  EXPECT_EQ(total, length);
                  last_done = done;
              }),
              OS_IMAGE_OK);
    // Progress counts record bytes only, so it ends at 74396 and never reaches the total of 332144
    // when an image has gaps.
    EXPECT_EQ(last_done, 4096u + 300 + 70000);
    EXPECT_EQ(img.end, length);
    EXPECT_EQ(img.data.size(), 2 * FLASH_BLOCK);
    ASSERT_EQ(img.records.size(), 3u);
    for (const Rec& r : recs)
        EXPECT_EQ(0, memcmp(img.data.data() + (r.address - OS_IMAGE_BASE), r.data.data(), r.data.size())) << std::hex
                                                                                                            << r.address;
    EXPECT_EQ(img.data[0x90050000 - OS_IMAGE_BASE], 0);   // a gap stays 0
}

TEST(OsImageDecode, DamagedImagesAreRefusedWithNothingKept) {
    const std::vector<uint8_t> one = bytes(64, 5);
    auto good = [&] { return bin_image(0x90040000, 0x1000, {{0x90040000, one}}); };
    std::vector<uint8_t> cut = gzip(good());
    // The gzip trailer takes 8 of these 20 bytes, so 12 bytes of deflate data are lost as well.
    // That must be reported as truncation, not as bad gzip data.
    cut.resize(cut.size() - 20);   // the stream stops inside the records
    std::vector<uint8_t> flipped = gzip(good());
    flipped[flipped.size() / 2] ^= 0x55;
    std::vector<uint8_t> signature = good();
    signature[5] = 'E';
    // The wrapping cases matter because a 32-bit sum would look small: 0xFFFFFF00 + 0x200 gives
    // 0x100, and 0xFFFFFFF0 + 64 gives 0x30. The record past the stated length ends at 0x90041030,
    // while the image ends at 0x90041000.
    struct Case {
        const char* what;
        std::vector<uint8_t> gz;
        int result;
    } cases[] = {
        {"not gzip", good(), OS_IMAGE_GZIP},
        {"empty", {}, OS_IMAGE_GZIP},
        {"damaged deflate data", flipped, OS_IMAGE_GZIP},
        {"signature", gzip(signature), OS_IMAGE_SIGNATURE},
        {"checksum", gzip(bin_image(0x90040000, 0x1000, {{0x90040000, one, 1}})), OS_IMAGE_CHECKSUM},
        {"length 0", gzip(bin_image(0x90040000, 0, {})), OS_IMAGE_RANGE},
        {"start in the boot block", gzip(bin_image(0x90000000, 0x1000, {{0x90000000, one}})), OS_IMAGE_RANGE},
        {"past the flash", gzip(bin_image(0x90040000, FLASH_BYTES, {})), OS_IMAGE_RANGE},
        {"length wrapping", gzip(bin_image(0xFFFFFF00, 0x200, {})), OS_IMAGE_RANGE},
        {"record below the start", gzip(bin_image(0x90041000, 0x1000, {{0x90040000, one}})), OS_IMAGE_RECORD},
        {"record past the stated length", gzip(bin_image(0x90040000, 0x1000, {{0x90040FF0, one}})), OS_IMAGE_RECORD},
        {"record length wrapping", gzip(bin_image(0x90040000, 0x1000, {{0xFFFFFFF0, one}})), OS_IMAGE_RECORD},
        {"no end record", gzip(bin_image(0x90040000, 0x1000, {{0x90040000, one}}, false)), OS_IMAGE_TRUNCATED},
        {"cut short", cut, OS_IMAGE_TRUNCATED},
        {"header only", gzip({'B', '0', '0', '0', 'F', 'F', '\n', 0, 0}), OS_IMAGE_TRUNCATED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OsImage img;
        EXPECT_EQ(decode(c.gz, &img), c.result) << OsImageResultText(decode(c.gz, &img));
        // Holds even where a good record came before the fault, as in the image without an end
        // record.
        EXPECT_TRUE(img.data.empty());
    }
}

TEST(OsImageDecode, AnImageOfTwoGzipMembersReadsWhole) {
    const auto raw = bin_image(0x90040000, 0x2000, {{0x90040000, bytes(0x2000, 2)}});
    // Byte 100 lies inside the record's data, which starts at 27 (15 of image header, 12 of record
    // header). The reader therefore has to carry a half-read record and its checksum from one
    // member into the next.
    const std::vector<uint8_t> a(raw.begin(), raw.begin() + 100), b(raw.begin() + 100, raw.end());
    std::vector<uint8_t> gz = gzip(a);
    const auto second = gzip(b);
    gz.insert(gz.end(), second.begin(), second.end());
    OsImage img;
    EXPECT_EQ(decode(gz, &img), OS_IMAGE_OK);
}

TEST(OsUpdateData, VersionFileAndBootLoaderDates) {
    // The text is read as hexadecimal, at most three digits, up to the first character that is
    // none. "0A34" gives 0xA3 = 163, "7z" gives 7, and "zz1" fails for want of a leading digit.
    struct V {
        const char* text;
        bool ok;
        uint32_t value;
    } versions[] = {{"0A3", true, 163}, {"0a3\r\n", true, 163}, {"0A34", true, 163}, {"A", true, 10},
                    {"7z", true, 7},    {"zz1", false, 0},      {"", false, 0}};
    for (const V& v : versions) {
        SCOPED_TRACE(v.text);
        uint32_t got = 0;
        EXPECT_EQ(ParseVersionFile(v.text, &got), v.ok);
        if (v.ok) {
            EXPECT_EQ(got, v.value);
        }
    }
    // July 16 2004 is the first date accepted. An unknown month name counts as too old.
    struct D {
        const char* date;
        bool too_old;
    } dates[] = {{"Jul 15 2004", true}, {"Jul 16 2004", false}, {"Aug  1 2004", false}, {"Jun 30 2004", true},
                 {"Foo  1 2004", true}, {"Jan  1 2005", false}};
    for (const D& d : dates) {
        SCOPED_TRACE(d.date);
        uint8_t reply[BOOT_REPLY_SIZE] = {};
        // The date sits at offset 107 of the reply; the zeroed buffer ends the text.
        memcpy(reply + 107, d.date, strlen(d.date));
        EXPECT_EQ(BootLoaderTooOld(reply, sizeof reply), d.too_old);
    }
    // Without a reply there is no date to judge, and the loader is not called too old.
    EXPECT_FALSE(BootLoaderTooOld(nullptr, 0));
}

TEST(OsUpdateData, CalibrationRecord) {
    std::vector<uint8_t> record;
    size_t words = 0;
    ASSERT_TRUE(BuildCalibrationRecord({1, 2, 3, 4, 5}, &record, &words));
    ASSERT_EQ(record.size(), CAL_RECORD_SIZE);
    EXPECT_EQ(words, 4u);   // 8 + 5 bytes, in whole words
    const std::vector<uint8_t> head(record.begin(), record.begin() + 14);
    EXPECT_EQ(head, (std::vector<uint8_t>{'C', 0, 'a', 0, 'l', 0, 0, 0, 1, 2, 3, 4, 5, 0xFF}));
    // 192 bytes is the most that is taken: with the 8 of the heading, 200 bytes or 50 words. One
    // byte more is refused.
    EXPECT_TRUE(BuildCalibrationRecord(std::vector<uint8_t>(192, 7), &record, &words));
    EXPECT_EQ(words, 50u);
    EXPECT_FALSE(BuildCalibrationRecord(std::vector<uint8_t>(193, 7), &record, &words));
}

namespace {

struct BoardUpdate : ::testing::Test {
    test_support::DeviceRoot root_{"board-update"};
    void SetUp() override {
        plat::clock_init(plat::ClockMode::Virtual);
        plat::board_reset();
        plat::set_msgbox_mode(plat::MsgBoxMode::Scripted);
        bVgxBoard = 0;
        root_.add_folder("Storage Card/UPDATE");
        plat::RegKey key;
        ASSERT_TRUE(key.create(plat::RegRoot::LocalMachine, "Platform"));
        key.set_string("Name", "TL2t");
        // 0xA2 is 162, the installed version that the version files are compared with.
        key.set_dword("Version", 0xA2);
    }
    void TearDown() override { plat::board_reset(); }
};

}  // namespace

// A result of 0 is the go-ahead for the update and 1 means no update. "0A3" is 163 against the
// installed 162 and passes, unless the loader's date is before July 16 2004; an equal, older,
// missing or unreadable version gives 1.
TEST_F(BoardUpdate, TheUpdateIsWantedOnlyForANewerVersionAndABootLoaderThatTakesIt) {
    struct Case {
        const char* version;   // null: no version file
        const char* boot_date;
        int needed;
    } cases[] = {
        {"0A3", "Mar  8 2006", 0}, {"0A2", "Mar  8 2006", 1}, {"0A1", "Mar  8 2006", 1}, {nullptr, "Mar  8 2006", 1},
        {"x", "Mar  8 2006", 1},   {"0A3", "Jul 15 2004", 1}, {"0A3", "Jul 16 2004", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version ? c.version : "(none)");
        SCOPED_TRACE(c.boot_date);
        // Removes the file of the case before, or the case without a version file would read that
        // one.
        plat::delete_file(OS_VERSION_FILE);
        if (c.version) {
            ASSERT_TRUE(plat::write_file_atomic(OS_VERSION_FILE, std::string(c.version)));
        }
        plat::board_set_bootloader_date(c.boot_date);
        // Written anew for each case, since the check removes this old image whatever it decides.
        ASSERT_TRUE(plat::write_file_atomic("\\Storage Card\\NK-TL2.BIN", std::string("old")));
        EXPECT_EQ(OsUpdateNeeded(), c.needed);
        EXPECT_FALSE(plat::file_exists("\\Storage Card\\NK-TL2.BIN"));
    }
    EXPECT_STREQ(OsImageFileName(), "\\Storage Card\\UPDATE\\NK-TL2.GZ");
}

TEST_F(BoardUpdate, FlashProgramVerifiesAndTheCalibrationGoesToTheLastBlock) {
    const std::vector<uint8_t> data = bytes(16, 3);
    EXPECT_EQ(FlashEraseBlock(0x90040000), FLASH_RESULT_OK);
    // The count is in 32-bit words, so 4 covers all 16 bytes. The read-back at offset 0x40000
    // shows that 0xB0040000 reaches the block erased through 0x90040000.
    EXPECT_EQ(FlashProgram(0xB0040000, data.data(), 4), FLASH_RESULT_OK);   // the uncached alias
    uint8_t back[16];
    ASSERT_TRUE(plat::board_flash_read(0x40000, back, sizeof back));
    EXPECT_EQ(0, memcmp(back, data.data(), sizeof back));
    // Programming only clears bits: over different data without an erase the read-back differs.
    const std::vector<uint8_t> other = bytes(16, 200);
    EXPECT_EQ(FlashProgram(0x90040000, other.data(), 4), FLASH_RESULT_VERIFY);
    // Only one word fits before the flash ends at 0x92000000; the second would lie beyond it.
    EXPECT_EQ(FlashProgram(0x91FFFFFC, data.data(), 2), FLASH_RESULT_PROGRAM);   // past the end
    EXPECT_EQ(FlashEraseBlock(0x92000000), FLASH_RESULT_ERASE);

    {
        plat::RegKey key;
        ASSERT_TRUE(key.create(plat::RegRoot::LocalMachine, "Hardware\\DeviceMap\\Touch"));
        key.set_string("CalibrationData", "1,2");
    }
    SaveTouchCalibration();
    uint8_t cal[24];
    ASSERT_TRUE(plat::board_flash_read(CALIBRATION_BLOCK - FLASH_BASE, cal, sizeof cal));
    // The registry text is stored as UTF-16 with its terminator: 8 bytes of heading and 8 for
    // "1,2", then 0xFF.
    const uint8_t want[24] = {'C', 0, 'a', 0, 'l', 0, 0, 0, '1', 0, ',', 0, '2', 0, 0, 0,
                              0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(0, memcmp(cal, want, sizeof want));
}
