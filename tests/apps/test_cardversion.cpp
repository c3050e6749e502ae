// The card version: the version text from the first line of "\Storage Card\cardversion" and
// the language id from the code that begins its second line.
#include <gtest/gtest.h>

#include <string>

#include "apps/version.h"
#include "platform/files.h"

#include "support/device_root.h"

namespace cardversion_test {

// Each row is a complete file image handed to the parser from memory, so no card is needed. The
// rows fix that the code counts by its first three characters in either case, and that a code that
// is unknown, short or absent gives 1033.
TEST(CardVersion, TheLinesGiveTheTextAndTheLanguage) {
    struct Case {
        const char* name;
        // A std::string built with an explicit length keeps the zero bytes of the last rows; a
        // plain literal would end at the first one.
        std::string file;
        std::string version;
        // AEN also yields 1033, so that value alone does not tell a recognised code from the
        // fallback.
        uint32_t langid;
    } cases[] = {
        {"German", "4.2.1\r\nger\r\n", "4.2.1", 1031},
        {"each code", "v\r\nAEN\r\n", "v", 1033},
        {"British", "v\nBEN\n", "v", 2057},
        {"Australian", "v\rAUE", "v", 3081},
        {"Canadian", "v\r\nCEN", "v", 4105},
        {"Canadian French", "v\r\nCFR", "v", 3084},
        {"French", "v\r\nEFR", "v", 1036},
        {"Mexican Spanish", "v\r\nASP", "v", 2058},
        {"Peruvian Spanish", "v\r\nSPA\r\n", "v", 10250},
        {"lower case", "v\r\nspa\r\n", "v", 10250},
        {"more after the code", "v\r\nGERMAN edition\r\n", "v", 1031},
        {"unknown code", "v\r\nXYZ\r\n", "v", 1033},
        {"two characters", "5.0\r\nge", "5.0", 1033},
        {"code cut by the line end", "5.0\r\nge\r\n", "5.0", 1033},
        {"no line end", "4.2.1 without end", "4.2.1 without end", 1033},
        {"first line of 60", std::string(60, '9') + "\r\nGER\r\n", std::string(46, '9'), 1031},
        {"empty", "", "", 1033},
        {"CR before LF", "a\nb\rGER", "a\nb", 1031},   // the first line ends at the first CR
        {"binary", std::string("\x01\x00\xff\r\nGER", 8), "\x01", 1031},
        {"zero in the code", std::string("v\r\nG\0R", 6), "v", 1033},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        apps::CardVersionRecord record;
        apps::ParseCardVersion(record, c.file.data(), c.file.size());
        // The conversion stops at the first zero byte, which is why the binary row expects only
        // "\x01".
        EXPECT_EQ(std::string(record.version), c.version);
        EXPECT_EQ(record.langid, c.langid);
        EXPECT_EQ(record.version[apps::CARD_VERSION_SIZE - 1], 0);
    }
}

// The three reads fill the same global record, so their order matters: the oversized file comes
// after a good one, and the defaults then prove that 4.2.1 and 1031 were not left standing.
TEST(CardVersion, TheFileOnTheCardFillsTheRecord) {
    test_support::DeviceRoot root("cardversion");
    root.add_folder("Storage Card");
    apps::ReadCardVersion();
    EXPECT_TRUE(apps::CardVersion.empty()) << "no file";
    EXPECT_EQ(apps::CardVersion.langid, 1033u);
    ASSERT_TRUE(plat::write_file_atomic("\\Storage Card\\cardversion", "4.2.1\r\nger\r\n"));
    apps::ReadCardVersion();
    EXPECT_EQ(std::string(apps::CardVersion), "4.2.1");
    EXPECT_EQ(apps::CardVersion.langid, 1031u);
    // A file far larger than two lines is refused whole: the defaults stand.
    ASSERT_TRUE(plat::write_file_atomic("\\Storage Card\\cardversion", "9.9\r\nGER\r\n" + std::string(100000, 'x')));
    apps::ReadCardVersion();
    EXPECT_TRUE(apps::CardVersion.empty());
    EXPECT_EQ(apps::CardVersion.langid, 1033u);
    // The record outlives this test, so it is emptied even when an expectation above has failed.
    apps::CardVersion.Clear();
}

}  // namespace cardversion_test
