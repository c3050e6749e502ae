// The directory listing of the board module (device/board.cpp): FindFirst and FindNext over a
// device root, the directory mask, sizes, names that cannot be named in Latin-1 and the one
// listing at a time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/board.h"
#include "frame/crt.h"

#include "support/device_root.h"

namespace {

// Lists directories of a device root through device::FindFirst and FindNext and compares what
// comes back with the files and folders each test has created there. ListAll runs one whole
// listing into a vector of Listed, whose defaulted equality lets a single EXPECT_EQ check names,
// folder flags, sizes and order together. The last test drives the two calls by hand, because it
// needs to start a second listing before the first is used up.
struct Listed {
    std::string name;
    int directory;
    uint64_t size;
    bool operator==(const Listed&) const = default;
};

// Every entry a listing gives, or none when FindFirst finds nothing.
std::vector<Listed> ListAll(const char* pattern, uint32_t mask) {
    std::vector<Listed> out;
    device::FileFindRecord rec;
    // Both calls return 0 while rec holds an entry, so a failed FindFirst skips the loop and
    // leaves the vector empty. The high half of the size is widened to 64 bits before the shift.
    for (int r = device::FindFirst(pattern, mask, &rec); r == 0; r = device::FindNext(&rec))
        out.push_back({rec.name, rec.directory, (uint64_t(rec.size_high) << 32) | rec.size_low});
    return out;
}

class FindTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The flag is global to the process, so its old value is kept for TearDown to restore.
        saved_reporting_ = frame::bReportingOff;
        frame::bReportingOff = 1;
    }
    void TearDown() override { frame::bReportingOff = saved_reporting_; }
    test_support::DeviceRoot root_{"find"};
    int32_t saved_reporting_ = 0;
};

TEST_F(FindTest, TheMaskDecidesWhetherFoldersAreListed) {
    root_.add_folder("USB Storage/Only/A");
    root_.add_folder("USB Storage/Only/b");
    root_.add_folder("USB Storage/Mixed/Sub");
    root_.write("USB Storage/Mixed/one.mti", "12345");
    root_.write("USB Storage/Mixed/Two.MP3", "");
    // The expected order ignores case: one.mti, Sub, Two.MP3, where a byte order would put the
    // capitals first. Patterns match without case too.
    struct Case {
        const char* pattern;
        uint32_t mask;
        std::vector<Listed> expected;
    } cases[] = {
        {"\\USB Storage\\Only\\*.*", 0, {}},
        {"\\USB Storage\\Only\\*.*", device::FIND_DIRECTORY, {{"A", 1, 0}, {"b", 1, 0}}},
        {"\\usb storage\\MIXED\\*.*", 0, {{"one.mti", 0, 5}, {"Two.MP3", 0, 0}}},
        {"\\USB Storage\\Mixed\\*.*", device::FIND_DIRECTORY | 1, {{"one.mti", 0, 5}, {"Sub", 1, 0}, {"Two.MP3", 0, 0}}},
        {"\\USB Storage\\Mixed\\*.mp3", device::FIND_DIRECTORY, {{"Two.MP3", 0, 0}}},
        {"\\USB Storage\\Missing\\*.*", device::FIND_DIRECTORY, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " mask " + std::to_string(c.mask));
        EXPECT_EQ(ListAll(c.pattern, c.mask), c.expected);
    }
}

TEST_F(FindTest, HostNamesOutsideLatin1AreNotListedUnderAnotherName) {
    root_.write("SD Card/caf\xC3\xA9.txt", "x");          // café: Latin-1
    root_.write("SD Card/\xCE\xA9mega.txt", "x");         // Ωmega: no Latin-1 form
    // Its size of 5 against 1 for the others proves that the listed entry is this file and not the
    // omega one.
    root_.write("SD Card/?mega.txt", "other");            // the name the lossy form would give
    EXPECT_EQ(ListAll("\\SD Card\\*.*", 0),
              (std::vector<Listed>{{"?mega.txt", 0, 5}, {"caf\xE9.txt", 0, 1}}));
}

TEST_F(FindTest, FindFirstClosesTheListingBeforeIt) {
    root_.write("SD Card/a.txt", "");
    root_.write("SD Card/b.txt", "");
    root_.write("USB Storage/z.txt", "");
    device::FileFindRecord rec;
    ASSERT_EQ(device::FindFirst("\\SD Card\\*.*", 0, &rec), 0);
    EXPECT_STREQ(rec.name, "a.txt");
    ASSERT_EQ(device::FindFirst("\\USB Storage\\*.*", 0, &rec), 0);
    EXPECT_STREQ(rec.name, "z.txt");
    EXPECT_EQ(device::FindNext(&rec), 1) << "the first listing's b.txt is gone with it";
    EXPECT_EQ(device::FindNext(&rec), 1);
    // A FindFirst that fails leaves no listing to continue, so the FindNext after it also returns
    // 1.
    EXPECT_EQ(device::FindFirst(nullptr, 0, &rec), 1);
    EXPECT_EQ(device::FindNext(&rec), 1);
}

}  // namespace
