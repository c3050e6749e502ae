// The shared runtime routines (frame/crt.cpp): reports, Latin-1 classes and case mapping,
// comparisons, the file helpers on a device root, values in records, overlapping moves and the
// interrupt-off section.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "frame/Settings.h"
#include "frame/crt.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/sync.h"

#include "support/device_root.h"

namespace fs = std::filesystem;

namespace {

// Redirects standard error around one call to f and returns what was written meanwhile. Google
// Test allows one such capture at a time, so f must not start its own. Expectations may run inside
// f, because their failure messages go to standard output and do not end up in the returned text.
std::string captured(const std::function<void()>& f) {
    testing::internal::CaptureStderr();
    f();
    return testing::internal::GetCapturedStderr();
}

// ---------------------------------------------------------------- reports

TEST(ErrorReport, ShowsTheLastComponentOfTheFileAndTheLineText) {
    // The path is cut after its last backslash, which leaves keys.cpp. The line argument is a text
    // here and is printed as it stands, so its trailing blank shows up before the closing bracket.
    EXPECT_EQ(captured([] { frame::ErrorReport("x > 0", "\\Storage Card\\VOC\\keys.cpp", "12 13 "); }),
              "assertion failed: x > 0 (keys.cpp, line 12 13 )\n");
    // The overload taking a number gives the same layout. A file name without any separator is
    // printed whole.
    EXPECT_EQ(captured([] { frame::ErrorReport("bFound", "buffer.cpp", 7); }),
              "assertion failed: bFound (buffer.cpp, line 7)\n");
    EXPECT_EQ(captured([] { frame::AssertFailed("i < TIMERS", "/src/frame/timers.cpp", 40); }),
              "assertion failed: i < TIMERS (timers.cpp, line 40)\n");
}

// ---------------------------------------------------------------- characters

TEST(Latin1, ClassTable) {
    // The flags are compared for equality, so an extra bit fails a row just as a missing one does.
    // 'A' and 'f' carry CC_HEX while 'G' and 'z' do not, the tab is a space but not a blank, and
    // 0xA0 belongs to no class at all.
    struct Case {
        int c;
        uint16_t flags;
    } cases[] = {
        {0, frame::CC_CONTROL},          {'\t', frame::CC_SPACE | frame::CC_CONTROL},
        {'\n', frame::CC_SPACE | frame::CC_CONTROL}, {' ', frame::CC_SPACE | frame::CC_BLANK},
        {'!', frame::CC_PUNCT},          {'0', frame::CC_DIGIT | frame::CC_HEX},
        {'A', frame::CC_UPPER | frame::CC_HEX}, {'G', frame::CC_UPPER},
        {'f', frame::CC_LOWER | frame::CC_HEX}, {'z', frame::CC_LOWER},
        {127, frame::CC_CONTROL},        {0xC0, frame::CC_UPPER},
        {0xDE, frame::CC_UPPER},         {0xDF, frame::CC_LOWER},
        {0xFF, frame::CC_LOWER},         {0xD7, frame::CC_PUNCT},
        {0xF7, frame::CC_PUNCT},         {138, frame::CC_UPPER},
        {154, frame::CC_LOWER},          {178, frame::CC_UPPER},
        {179, frame::CC_LOWER},          {0xA0, 0},
    };
    // The character code is the index into the table. The rows hold codes as int, so 0xDE indexes
    // entry 222; a plain char of that value could be negative where char is signed.
    for (const Case& c : cases) EXPECT_EQ(frame::CharClass[c.c], c.flags) << "character " << c.c;
}

TEST(Latin1, CaseMapping) {
    // The distance between the two cases is not constant, so adding 0x20 would not do: 0xC4 and
    // 0xE4 are 32 apart, 138 and 154 are 16 apart, and 134 and 135 are neighbours. Characters
    // without a partner come back unchanged in both directions.
    struct Case {
        int c, lower, upper;
    } cases[] = {
        {'A', 'a', 'A'}, {'q', 'q', 'Q'}, {'5', '5', '5'}, {'@', '@', '@'},
        {0xC4, 0xE4, 0xC4},   // A umlaut
        {0xE4, 0xE4, 0xC4},
        {0xDE, 0xFE, 0xDE},   // thorn
        {0xD7, 0xD7, 0xD7},   // multiplication sign
        {0xF7, 0xF7, 0xF7},   // division sign
        {223, 223, 223},      // sharp s
        {255, 255, 255},      // y diaeresis has no Latin-1 capital
        {138, 154, 138}, {154, 154, 138}, {134, 135, 134}, {135, 135, 134},
        {136, 137, 136}, {140, 156, 140}, {156, 156, 140}, {178, 179, 178}, {179, 179, 178},
        {0xB5, 0xB5, 0xB5},   // micro sign
    };
    // Both functions run on each row, so a character already in the wanted case is checked to stay
    // as it is: 'q' gives 'q' from tolower and 'Q' from toupper.
    for (const Case& c : cases) {
        EXPECT_EQ(frame::tolower(c.c), c.lower) << "tolower " << c.c;
        EXPECT_EQ(frame::toupper(c.c), c.upper) << "toupper " << c.c;
    }
    // A plain char holding a Latin-1 letter is taken as unsigned.
    EXPECT_EQ(frame::tolower(static_cast<char>(0xC0)), 0xE0);

    // The text is an array because the two functions convert in place. The literals are split
    // after \xDF since a hex escape takes in all hex digits that follow it, and the letter e is
    // one.
    char text[] = "Stra\xDF" "e \xE4\xF6\xFC \x9A \xD7 \xFF";
    EXPECT_STREQ(frame::strupr(text), "STRA\xDF" "E \xC4\xD6\xDC \x8A \xD7 \xFF");
    // This works on what strupr left behind, so the leading S ends up small although the text
    // began with a capital. Sharp s, the multiplication sign and 0xFF pass through both
    // conversions untouched.
    EXPECT_STREQ(frame::strlwr(text), "stra\xDF" "e \xE4\xF6\xFC \x9A \xD7 \xFF");
}

TEST(Latin1, CaseInsensitiveComparison) {
    // The comparison folds less than tolower does: among the Latin-1 letters only 0xC0 to 0xDC
    // match their small forms. tolower maps 0xDE to 0xFE, yet stricmp keeps the two apart, so
    // equality here cannot be replaced by comparing lower-cased copies.
    struct Case {
        const char *a, *b;
        int sign;
    } cases[] = {
        {"\xC4PFEL", "\xE4pfel", 0},
        {"a", "B", -1},
        {"b", "A", 1},
        {"abc", "ABCD", -1},
        {"", "", 0},
        {"\xC0", "\xE0", 0},     // the first folded capital
        {"\xDC", "\xFC", 0},     // and the last
        {"\xDD", "\xFD", -1},    // Y acute is past the folded range
        {"\xD7", "\xF7", -1},    // multiplication and division signs stay apart
        {"\xDE", "\xFE", -1},    // thorn is not folded
        {"\x8A", "\x9A", -1},    // the extra pairs are not folded
    };
    for (const Case& c : cases) {
        // The result is a difference of characters, so it is reduced to -1, 0 or 1 before it is
        // compared with the row's sign.
        int r = frame::stricmp(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " / " << c.b;
    }
    // Here the exact value counts: both letters are folded to lower case before subtracting, which
    // gives 97 - 98 = -1. Without folding it would be 97 - 66 = 31.
    EXPECT_EQ(frame::stricmp("a", "B"), 'a' - 'b');
    // With a count of 3 the comparison ends before X and y are reached; with 4 they decide it. A
    // count of 0 compares nothing and so reports equality, even for "a" and "b".
    EXPECT_EQ(frame::strnicmp("abcX", "ABCy", 3), 0);
    EXPECT_NE(frame::strnicmp("abcX", "ABCy", 4), 0);
    EXPECT_EQ(frame::strnicmp("a", "b", 0), 0);
    EXPECT_EQ(frame::strnicmp("ab", "AB", 10), 0) << "stops at the terminators";
}

TEST(Latin1, PrefixIgnoringCase) {
    // An empty prefix matches, and a text that ends before its prefix does not, as with "#END" and
    // "#ENDIF". Folding follows the comparison functions: 0xC9 matches 0xE9, but 0xD7 does not
    // match 0xF7.
    struct Case {
        const char* text;
        const char* prefix;
        bool starts;
    } cases[] = {
        {"#ifpc x", "#IFPC", true},     {"LoadWith a", "loadwith ", true}, {"#END", "#ENDIF", false},
        {"\xC9motions", "\xE9m", true}, {"\xD7", "\xF7", false},         {"abc", "", true},
        {"", "a", false},               {"abd", "ABC", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(frame::StartsWithNoCase(c.text, c.prefix), c.starts) << c.text << " / " << c.prefix;
    // The five characters are v, o, c, one backslash and x, so the length covers the literal up to
    // its terminator.
    const std::string line("voc\\x", 5);
    EXPECT_TRUE(frame::StartsWithNoCase(line, "VOC\\"));
    // The length 4 is given explicitly because a view built from the bare literal would end at the
    // zero byte. The zero then stands where the prefix has its C and fails the match, although a C
    // follows it.
    EXPECT_FALSE(frame::StartsWithNoCase(std::string_view("VO\0C", 4), "VOC")) << "a zero byte is no letter";
}

TEST(Latin1, BoundedSearch) {
    // The count limits how many characters are looked at. The first 'l' is at index 2, so a count
    // of 5 finds it, while a count of 2 looks at indexes 0 and 1 and gives null.
    const char* s = "hello";
    EXPECT_EQ(frame::strnchr(s, 'l', 5), s + 2);
    EXPECT_EQ(frame::strnchr(s, 'l', 2), nullptr);
    EXPECT_EQ(frame::strnchr(s, 'o', 100), s + 4) << "stops at the terminator";
    EXPECT_EQ(frame::strnchr(s, 'z', 100), nullptr);
    EXPECT_EQ(frame::strnchr(s, 'h', 0), nullptr);
    // A null text is accepted and gives null, even with a count above zero.
    EXPECT_EQ(frame::strnchr(static_cast<const char*>(nullptr), 'h', 5), nullptr);
    const char cafe[] = "caf\xE9";
    // The character is passed as the int 233, while the array element may be a negative char. The
    // two must be compared as byte values for the match to succeed.
    EXPECT_EQ(frame::strnchr(cafe, 0xE9, 4), cafe + 3);
}

TEST(Numbers, ScanAndRound) {
    // Leading blanks are skipped and scanning stops at the first character that does not fit, so "
    // -1e2x" gives -100. Text without a number gives 0, and so does a null pointer, which the C
    // library's atof does not allow.
    EXPECT_DOUBLE_EQ(frame::atof("3.25"), 3.25);
    EXPECT_DOUBLE_EQ(frame::atof("  -1e2x"), -100.0);
    EXPECT_DOUBLE_EQ(frame::atof("abc"), 0.0);
    EXPECT_DOUBLE_EQ(frame::atof(""), 0.0);
    EXPECT_DOUBLE_EQ(frame::atof(nullptr), 0.0);

    // Halves are rounded away from zero: 2.5 gives 3 and -0.5 gives -1. Values beyond the range of
    // int stop at INT_MAX or INT_MIN and NaN gives 0; a bare cast of those would be undefined
    // behaviour.
    struct Case {
        double x;
        int r;
    } cases[] = {{2.5, 3},   {-2.5, -3}, {2.49, 2},        {-0.5, -1},       {0.4, 0},
                 {-0.4, 0},  {7.0, 7},   {1e20, INT_MAX},  {-1e20, INT_MIN}, {NAN, 0}};
    for (const Case& c : cases) EXPECT_EQ(frame::RoundToInt(c.x), c.r) << c.x;
}

// ---------------------------------------------------------------- files

class CrtFiles : public ::testing::Test {
protected:
    void SetUp() override { root_.add_folder("Storage Card/VOC"); }
    // Makes ro.txt writable again before root_ is destroyed, because some tests mark it read-only.
    // Tests that have no such file end here too, so the overload with an error code is used: it
    // stores the failure in ec_ instead of throwing.
    void TearDown() override {
        fs::permissions(root_.path() / "ro.txt", fs::perms::owner_write, fs::perm_options::add, ec_);
    }
    // Opens for reading and does not create anything, so a test must write the file through root_
    // first and check is_open().
    plat::File open_read(const std::string& path) {
        return plat::open_file(path, plat::kFileRead, plat::Disposition::OpenExisting);
    }

    // Maps device paths to a host folder: "\\ro.txt" for the device functions is root_.path() /
    // "ro.txt" for the host.
    test_support::DeviceRoot root_{"crt"};
    std::error_code ec_;
};

TEST_F(CrtFiles, AccessTellsWhetherAFileCanBeOpened) {
    root_.write("Storage Card/VOC/KEYS.1", "k");
    root_.write("ro.txt", "r");
    ASSERT_TRUE(plat::set_attributes("\\ro.txt", plat::kAttrReadOnly));
    // Mode 0 asks for reading and mode 2 for writing, so the read-only file passes the first and
    // fails the second. A folder gives -1 although it exists, and the lookup ignores case.
    struct Case {
        const char* path;
        int mode, result;
    } cases[] = {
        {"\\storage card\\voc\\keys.1", 0, 0}, {"\\Storage Card\\VOC\\KEYS.1", 2, 0},
        {"\\ro.txt", 0, 0},                    {"\\ro.txt", 2, -1},
        {"\\missing.txt", 0, -1},              {"\\Storage Card\\VOC", 0, -1},
    };
    for (const Case& c : cases) {
        std::string err = captured([&] { EXPECT_EQ(frame::access(c.path, c.mode), c.result) << c.path << " " << c.mode; });
        // A file that cannot be opened is an ordinary answer, so the result -1 must come without
        // an assertion report.
        EXPECT_EQ(err, "");
    }

    // A mode other than 0 or 2 is an error of the caller. It gives -1 as well, but with a report
    // that quotes the broken condition.
    std::string err = captured([] { EXPECT_EQ(frame::access("\\ro.txt", 1), -1); });
    EXPECT_NE(err.find("mode == 0 || mode == 2"), std::string::npos) << err;

    // One backslash and 259 letters make 260 characters, the longest path accepted. The result is
    // still -1 because no such file exists; what matters is that nothing is reported. One letter
    // more trips the length check.
    std::string longest = "\\" + std::string(259, 'a');
    err = captured([&] { EXPECT_EQ(frame::access(longest.c_str(), 0), -1); });
    EXPECT_EQ(err, "") << "260 characters are allowed";
    std::string too_long = longest + "a";
    err = captured([&] { EXPECT_EQ(frame::access(too_long.c_str(), 0), -1); });
    EXPECT_NE(err.find("strlen(path) <= MAX_PATH"), std::string::npos) << err;
}

TEST_F(CrtFiles, UnlinkDeletesFilesButNotReadOnlyOnes) {
    root_.write("Storage Card/VOC/old.txt", "x");
    root_.write("ro.txt", "r");
    ASSERT_TRUE(plat::set_attributes("\\ro.txt", plat::kAttrReadOnly));
    EXPECT_EQ(frame::unlink("\\STORAGE CARD\\voc\\OLD.TXT"), 0);
    EXPECT_FALSE(fs::exists(root_.path() / "Storage Card/VOC/old.txt"));
    // The file went with the call above, so deleting it again fails. A missing file gives -1 and
    // not success.
    EXPECT_EQ(frame::unlink("\\Storage Card\\VOC\\old.txt"), -1);
    EXPECT_EQ(frame::unlink("\\ro.txt"), -1);
    EXPECT_TRUE(fs::exists(root_.path() / "ro.txt"));
}

TEST_F(CrtFiles, WriteStringWritesTheTextWithoutItsTerminator) {
    plat::File f = plat::open_file("\\out.txt", plat::kFileWrite, plat::Disposition::CreateAlways);
    ASSERT_TRUE(f.is_open());
    // The result is the number of bytes written. CR and LF are written as they are, so "ab\r\n"
    // counts 4, and the terminating zero is neither written nor counted.
    EXPECT_EQ(frame::WriteString("ab\r\n", f), 4);
    EXPECT_EQ(frame::WriteString("", f), 0);
    EXPECT_EQ(frame::WriteString("caf\xE9", f), 4);
    f.close();
    EXPECT_EQ(root_.read("out.txt"), "ab\r\ncaf\xE9");
    // Failure is -1, which keeps it apart from the 0 that an empty text gives.
    EXPECT_EQ(frame::WriteString("x", f), -1) << "a closed file";
}

TEST_F(CrtFiles, ReadLineSplitsAtCarriageReturns) {
    // size is the most bytes one call may take from the file. With "abc\r\nxy" and size 4 a call
    // ends on the CR, and the LF behind it must still be swallowed, or the next line would be
    // "\nxy". With "abc\rxy" the byte after the CR is an x and must stay unread. "abcdef\r\n" at
    // size 3 gives "abc", "def" and then an empty line for the line end left over.
    struct Case {
        const char* what;
        std::string bytes;
        size_t size;
        std::vector<std::string> lines;   // every ReadLine result until null
    } cases[] = {
        {"CR LF lines", "ab\r\ncd", 100, {"ab", "cd"}},
        {"a last line with CR LF", "ab\r\ncd\r\n", 100, {"ab", "cd"}},
        {"empty lines", "\r\n\r\nx", 100, {"", "", "x"}},
        {"a CR without LF", "ab\rcd", 100, {"ab", "cd"}},
        {"CR as the last byte read, LF beyond", "abc\r\nxy", 4, {"abc", "xy"}},
        {"CR as the last byte read, no LF after", "abc\rxy", 4, {"abc", "xy"}},
        {"a line longer than the size", "abcdef\r\n", 3, {"abc", "def", ""}},
        {"LF only is not a line end", "ab\ncd", 100, {"ab\ncd"}},
        {"an empty file", "", 100, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        root_.write("in.txt", c.bytes);
        plat::File f = open_read("\\in.txt");
        ASSERT_TRUE(f.is_open());
        // The buffer needs one byte more than size, since a line of size characters is followed by
        // its terminator. The '#' filling makes a forgotten terminator visible.
        std::vector<char> buffer(c.size + 1, '#');
        std::vector<std::string> got;
        // The guard ends the loop if null does not come. No case has 20 lines, so such a fault
        // shows as a wrong list and not as a hang.
        for (int guard = 0; guard < 20; ++guard) {
            char* line = frame::ReadLine(buffer.data(), c.size, f);
            if (line == nullptr) break;
            EXPECT_EQ(line, buffer.data());
            got.emplace_back(line);
        }
        EXPECT_EQ(got, c.lines);
    }
}

TEST_F(CrtFiles, ReadLineLeavesThePositionAtTheNextLine) {
    root_.write("in.txt", "ab\r\ncd");
    plat::File f = open_read("\\in.txt");
    char buffer[101];
    ASSERT_NE(frame::ReadLine(buffer, 100, f), nullptr);
    EXPECT_STREQ(buffer, "ab");
    char next = 0;
    // Up to 100 bytes could be taken by that call, which is more than the file holds. The position
    // must nevertheless be at offset 4, just behind "ab\r\n", because other reads continue from
    // there.
    EXPECT_EQ(f.read(&next, 1), 1);
    EXPECT_EQ(next, 'c');
}

// ---------------------------------------------------------------- values in records

TEST(Records, ValuesAreLittleEndianAtAnyAlignment) {
    // The offsets 1, 3 and 5 are odd, so the helpers have to work on addresses not aligned for a
    // 16-bit value. 0x1234 is stored as 0x34, 0x12.
    uint8_t rec[8] = {};
    frame::PutShort(rec + 1, 0x1234);
    EXPECT_EQ(rec[1], 0x34);
    EXPECT_EQ(rec[2], 0x12);
    EXPECT_EQ(frame::GetShort(rec + 1), 0x1234);
    // -2 is stored as 0xFE, 0xFF and read back with its sign.
    frame::PutShort(rec + 3, -2);
    EXPECT_EQ(rec[3], 0xFE);
    EXPECT_EQ(rec[4], 0xFF);
    EXPECT_EQ(frame::GetShort(rec + 3), -2);
    frame::PutShort(rec + 5, 0x18000);   // only the low 16 bits
    EXPECT_EQ(frame::GetShort(rec + 5), static_cast<int16_t>(0x8000));

    // PutLong takes the address of the value first and the destination second, the other way round
    // from PutShort. The zero bytes on both sides of the result show that exactly four bytes were
    // written.
    const uint8_t value[5] = {0, 0x78, 0x56, 0x34, 0x12};
    uint8_t out[6] = {};
    frame::PutLong(value + 1, out + 1);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 6), (std::vector<uint8_t>{0, 0x78, 0x56, 0x34, 0x12, 0}));
}

TEST(Records, BlockCopiesCopyTheirSizeExactly) {
    struct Case {
        const char* what;
        void (*copy)(void*, const void*);
        size_t n;
    } cases[] = {{"CopyWpLink6", frame::CopyWpLink6, 6},
                 {"CopyWpLink6B", frame::CopyWpLink6B, 6},
                 {"CopyMainLink", frame::CopyMainLink, 6},
                 {"CopyRecord36", frame::CopyRecord36, 36}};
    // The source bytes run from 1 to 40, so none equals the 0xEE around the copy. The bytes just
    // before and just after the n copied ones must keep it, and the destination starts at an odd
    // offset.
    for (const Case& c : cases) {
        uint8_t src[40], dst[41];
        for (int i = 0; i < 40; ++i) src[i] = static_cast<uint8_t>(i + 1);
        memset(dst, 0xEE, sizeof dst);
        c.copy(dst + 1, src);
        EXPECT_EQ(dst[0], 0xEE) << c.what;
        for (size_t i = 0; i < c.n; ++i) EXPECT_EQ(dst[1 + i], src[i]) << c.what << " byte " << i;
        EXPECT_EQ(dst[1 + c.n], 0xEE) << c.what;
    }
}

TEST(Records, OverlappingMovesCheckTheirDirection) {
    // Five bytes move from index 0 to index 2, which gives "ab" + "abcde" + "h". The ranges
    // overlap, so copying has to start at the end; from the front, c would be overwritten before
    // it was read.
    char up[] = "abcdefgh";
    EXPECT_EQ(captured([&] { frame::MemMoveUp(up + 2, up, 5); }), "");
    EXPECT_STREQ(up, "ababcdeh");

    // In the other direction "cdefg" lands at index 0 and the last three letters stay, giving
    // "cdefgfgh". This copy must start at the front.
    char down[] = "abcdefgh";
    EXPECT_EQ(captured([&] { frame::MemMoveDown(down, down + 2, 5); }), "");
    EXPECT_STREQ(down, "cdefgfgh");

    char same[] = "abcdefgh";
    std::string err = captured([&] { frame::MemMoveUp(same, same + 2, 3); });
    EXPECT_NE(err.find("source < dest"), std::string::npos) << err;
    err = captured([&] { frame::MemMoveDown(same + 2, same, 3); });
    EXPECT_NE(err.find("source > dest"), std::string::npos) << err;
    EXPECT_STREQ(same, "abcdefgh") << "a move in the wrong direction is not done";
    EXPECT_EQ(captured([&] { frame::MemMoveDown(same, same + 1, 0); }), "");
}

TEST(Records, ShortArrays) {
    int16_t a[] = {1, 5, 9};
    // Adds 1 to each of the first n values that is not below the limit. With limit 5, the 1 stays
    // while 5 and 9 become 6 and 10, so the limit itself is included.
    frame::ShiftShortsFrom(a, 3, 5);
    EXPECT_EQ(std::vector<int16_t>(a, a + 3), (std::vector<int16_t>{1, 6, 10}));
    int16_t b[] = {-3, -1, 0, 4};
    frame::ShiftShortsFrom(b, 3, -1);
    EXPECT_EQ(std::vector<int16_t>(b, b + 4), (std::vector<int16_t>{-3, 0, 1, 4})) << "only the first n";

    const int16_t c[] = {3, 7, 7, -2};
    // The lowest matching index is returned, so the 7 at index 1 wins over the one at index 2. The
    // -2 sits at index 3, which a count of 3 does not reach, and not found is -1.
    EXPECT_EQ(frame::FindShort(c, 7, 4), 1);
    EXPECT_EQ(frame::FindShort(c, -2, 4), 3);
    EXPECT_EQ(frame::FindShort(c, -2, 3), -1);
    EXPECT_EQ(frame::FindShort(c, 8, 4), -1);
}

TEST(Records, LanguageFieldIsRepackedForSomeLanguages) {
    // For languages 0, 3 and 4, bits 0 to 16 stay, bits 17 to 28 move up by one, bit 17 becomes 0
    // and the top three input bits are dropped. All ones therefore give 0x3FFDFFFF. Languages 1
    // and 2 copy the value unchanged.
    struct Case {
        int language;
        uint32_t in, out;
    } cases[] = {
        {0, 0xFFFFFFFFu, 0x3FFDFFFFu}, {0, 0x0001FFFFu, 0x0001FFFFu}, {0, 1u << 17, 1u << 18},
        {0, 1u << 28, 1u << 29},       {0, 0xE0000000u, 0},           {3, 1u << 17, 1u << 18},
        {4, 0xFFFFFFFFu, 0x3FFDFFFFu}, {1, 0xFFFFFFFFu, 0xFFFFFFFFu}, {2, 1u << 17, 1u << 17},
    };
    // PackLangField takes the language from the global settings record, so the value is saved here
    // and put back after the loop for the tests that follow.
    int saved = frame::status.Language;
    for (const Case& c : cases) {
        frame::IntSettingSet(frame::status.Language, c.language);
        uint8_t src[5], dst[6] = {};
        for (int i = 0; i < 4; ++i) src[1 + i] = static_cast<uint8_t>(c.in >> (8 * i));
        frame::PackLangField(src + 1, dst + 1);
        // The last byte is widened to uint32_t before the shift by 24, since a promoted int would
        // have its sign bit hit. The bytes are put together by hand so the check does not depend
        // on the host's byte order.
        uint32_t out = dst[1] | dst[2] << 8 | dst[3] << 16 | static_cast<uint32_t>(dst[4]) << 24;
        EXPECT_EQ(out, c.out) << "language " << c.language << " in " << std::hex << c.in;
        EXPECT_EQ(dst[0] | dst[5], 0);
    }
    frame::IntSettingSet(frame::status.Language, saved);
}

// ---------------------------------------------------------------- interrupt-off sections

TEST(InterruptLock, SectionsOfTwoThreadsDoNotOverlap) {
    // On the virtual clock a sleeping thread goes on only when the test advances the time, so the
    // interleaving below does not depend on how fast the machine is.
    plat::clock_init(plat::ClockMode::Virtual);
    std::atomic<int> inside{0}, overlaps{0};
    std::vector<std::string> order;
    std::mutex order_lock;
    auto note = [&](const std::string& s) {
        // The list is guarded by its own mutex and not by the section under test, so it stays
        // intact even if the sections do overlap.
        std::lock_guard lk(order_lock);
        order.push_back(s);
    };
    plat::Thread first, second;
    first.start("irq1", [&] {
        frame::IrqDisable();
        frame::IrqDisable();   // the same thread may enter again
        // The counter is raised once per thread and not per nested call. A value other than 0
        // before the increment means the other thread is inside.
        if (inside++ != 0) ++overlaps;
        note("first in");
        plat::sleep_ms(100);
        note("first out");
        --inside;
        // The section was entered twice, so it takes two calls to leave it. The second thread must
        // still be waiting after the first of them.
        frame::IrqEnable();
        frame::IrqEnable();
        return 0;
    });
    second.start("irq2", [&] {
        // Starts its attempt at 10 ms, while the first thread holds the section until 100 ms.
        // "second in" can then follow "first out" only if IrqDisable really waited.
        plat::sleep_ms(10);
        frame::IrqDisable();
        if (inside++ != 0) ++overlaps;
        note("second in");
        --inside;
        frame::IrqEnable();
        return 0;
    });
    EXPECT_TRUE(plat::clock_advance(200));
    EXPECT_TRUE(first.join(1000));
    EXPECT_TRUE(second.join(1000));
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(order, (std::vector<std::string>{"first in", "first out", "second in"}));

    // The test's own thread has not entered the section, so leaving it is reported as an error of
    // the caller.
    std::string err = captured([] { frame::IrqEnable(); });
    EXPECT_NE(err.find("InterruptLock.held_by_me()"), std::string::npos) << "giving back a section not held";
}

}  // namespace
