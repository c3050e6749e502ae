// User areas, program lists and overlays (vocab/sqplist.cpp, vocab/sqps.cpp, vocab/overlay.cpp):
// the list grammar and its limits, the refusal of a program that cannot be loaded before
// anything is erased, and expanding an area's keys to a larger overlay.
#include <string>

#include "frame/Settings.h"
#include "vocab/keys.h"
#include "vocab/overlay.h"
#include "vocab/page.h"
#include "vocab/sqplist.h"
#include "vocab/sqps.h"
#include "vocab_test_util.h"

using namespace vocab;
using namespace vtest;

namespace {

// An entry is four lines in fixed order: program name, button text, size and area number. The
// parser counts on that order, so a missing line would shift everything behind it.
std::string Entry(const std::string& name, const std::string& button, int size, int area) {
    return name + "\r\n" + button + "\r\n" + std::to_string(size) + "\r\n" + std::to_string(area) + "\r\n";
}

std::string Entries(int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += Entry("P" + std::to_string(i), "B", 45, 0);
    return text;
}

// Each case gives a whole list text with the number of entries kept, the start area and the first
// problem reported. An ignored start area leaves 1. An entry can be kept and still report a
// problem, as the one with size 13 is.
TEST(SqpList, TheGrammarAndItsLimits) {
    struct Case {
        const char* what;
        std::string text;
        size_t entries;
        int start;
        std::string problem;   // the first problem expected, "" none
    };
    // In the #IFPC case the lines X and Y are passed over, so the entry is made of A, B, 45 and 0.
    // The entry cut short has only its name and button; the two complete ones before it are kept.
    const Case cases[] = {
        {"99 entries are all read", Entries(99), 99, 1, ""},
        {"the 100th entry reports and is left out", Entries(100), 99, 1, "iNumSqps < MAX_SQPS"},
        {"500 entries stop at the table", Entries(500), 99, 1, "iNumSqps < MAX_SQPS"},
        {"start area 7 is ignored", "StartInArea=7\r\n" + Entries(1), 1, 1, ""},
        {"start area 3", "StartInArea=3\r\n" + Entries(1), 1, 3, ""},
        {"#IFPC inside an entry is skipped", "A\r\n#IFPC\r\nX\r\nY\r\n#ENDIF\r\nB\r\n45\r\n0\r\n", 1, 1, ""},
        {"a last entry cut short is dropped", Entries(2) + "CUT\r\nbutton\r\n", 2, 1, "the last entry \"CUT\" is cut short: left out"},
        {"names with .. are dropped", Entry("..\\X", "b", 45, 0) + Entries(1), 1, 1, "the program name \"..\\X\" cannot be used: left out"},
        {"names with slashes are dropped", Entry("a/b", "b", 45, 0), 0, 1, "the program name \"a/b\" cannot be used: left out"},
        {"an unknown size reports FALSE", Entry("A", "b", 13, 0), 1, 1, "FALSE"},
        {"a long line is cut", std::string(600, 'L') + "\r\nb\r\n45\r\n0\r\n", 0, 1, "line 1 is longer than 500 characters: cut"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SqpList list = ParseSqpList(c.text, nullptr);
        EXPECT_EQ(list.entries.size(), c.entries);
        EXPECT_EQ(list.start_area, c.start);
        if (c.problem.empty()) {
            // The text after << is evaluated only when the check fails, so front() is not called
            // on an empty list.
            EXPECT_TRUE(list.problems.empty()) << list.problems.front();
        } else {
            // Fatal, because front() on an empty list is undefined. It ends the whole test, so the
            // cases after it do not run.
            ASSERT_FALSE(list.problems.empty()) << "expected " << c.problem;
            EXPECT_EQ(list.problems.front(), c.problem);
        }
    }
}

TEST(SqpList, CategoriesButtonsAndCompanions) {
    const std::string text = "#CATEGORY Core\r\n" + Entry("CORE", "Core 84", 84, 2) + Entry("HIDDEN", "nobutton", 60, 0) +
                             "#ENDCAT\r\n" + Entry("UPPER", "NOBUTTON", 15, 0) + Entry("Extra", "LOADWITH core", 8, 0);
    const SqpList list = ParseSqpList(text, nullptr);
    // Fatal, as the checks below index into both lists.
    ASSERT_EQ(list.entries.size(), 4u);
    ASSERT_EQ(list.categories.size(), 1u);
    EXPECT_EQ(list.categories[0].name, "Core");
    // Two entries lie between #CATEGORY and #ENDCAT, but HIDDEN has no key, so only CORE is
    // counted.
    EXPECT_EQ(list.categories[0].keyed, 1);
    EXPECT_EQ(list.entries[0].locations, 5);
    EXPECT_TRUE(list.entries[0].in_category);
    EXPECT_FALSE(list.entries[1].keyed);                 // "nobutton" exactly: no key
    EXPECT_TRUE(list.entries[2].keyed);                  // "NOBUTTON": a key with that text
    EXPECT_EQ(list.entries[2].button, "NOBUTTON");
    EXPECT_EQ(list.entries[3].companion, 1);             // "loadwith" in other case
    // UPPER is the only one counted: Extra also stands outside the category, but it is loaded as a
    // companion of CORE.
    EXPECT_EQ(list.keyed_outside, 1);
}

struct Areas : DbFixture {};

TEST_F(Areas, AProgramThatCannotBeLoadedErasesNothing) {
    // This record stands for the user's vocabulary in the area. It must still be there after both
    // loads are refused, which shows that the program is checked before anything is erased.
    ASSERT_EQ(Put(SEQ_AREA, {7, 12}, "kept"), 1);
    // BROKEN has its folder and settings, so the fault is found only on looking into its
    // vocabulary file. MISSING has no folder at all. Both loads return 0, and CheckProgramFolder
    // words the two reasons differently.
    root_.add_folder("Storage Card/VOC/BROKEN");
    Write("\\Storage Card\\VOC\\BROKEN\\SETTINGS.1", "[Settings]\r\n");
    Write("\\Storage Card\\VOC\\BROKEN\\SEQUICON.1", std::string("DB1\xFF\xFF\xFF", 6));
    sqpLoad.SqpTestMode = 1;
    EXPECT_EQ(LoadSqpIntoArea("BROKEN", 1, 0, 0), 0);
    EXPECT_EQ(LoadSqpIntoArea("MISSING", 1, 0, 0), 0);
    // The mode is a global, so it is put back for the tests that follow.
    sqpLoad.SqpTestMode = 0;
    EXPECT_EQ(Get(SEQ_AREA, {7, 12}), "kept");
    EXPECT_NE(CheckProgramFolder("BROKEN").find("damaged"), std::string::npos);
    EXPECT_NE(CheckProgramFolder("MISSING").find("missing"), std::string::npos);
}

// A slot number holds the row in its high four bits and the column in its low four, so a move down
// one row adds 0x10: the label set at 0x12 is expected at 0x22. Row 0 is left to the activity
// keys.
TEST_F(Areas, ExpandingAThreeByFiveAreaMovesItsRowsUnderAnActivityRow) {
    frame::IntSettingSet(frame::status.Locations, 3);
    LoadAreaKeys();
    KeyTextCopy(keysState.KeyGrid[0x12].Label, "old");
    // These records have the slot as their second byte, so they must be moved with the keys: 0x10
    // becomes 0x20 and 0x20 becomes 0x30.
    ASSERT_EQ(Put(SPELL_AREA, {'$', 0x10}, "row two"), 1);
    ASSERT_EQ(Put(SPELL_AREA, {',', 0x20}, "row three"), 1);
    ASSERT_TRUE(ExpandAreaKeys(1));
    EXPECT_EQ(int32_t(frame::status.Locations), 1);
    EXPECT_STREQ(keysState.KeyGrid[0x22].Label, "old");           // row 1 moved to row 2
    EXPECT_TRUE(bIsActRowKey(0x00));
    EXPECT_TRUE(bIsActRowKey(0x08));
    EXPECT_EQ(int32_t(keysState.KeyGrid[0x10].Icon), 0);          // old row 0 now row 1, icon kept
    EXPECT_STREQ(keysState.KeyGrid[0x10].IconName, "ICON_1");
    // The old rows had five columns, 0 to 4, so column 5 is the first new key of the row.
    EXPECT_STREQ(keysState.KeyGrid[0x15].IconName, "ICON_6");      // new keys continue the names
    // Icons are numbered as if the activity row were not there: 0x45 - 0x10 = 0x35.
    EXPECT_EQ(int32_t(keysState.KeyGrid[0x45].Icon), 0x35);
    EXPECT_EQ(Get(SPELL_AREA, {'$', 0x20}), "row two");
    EXPECT_EQ(Get(SPELL_AREA, {',', 0x30}), "row three");
    // The record was moved and not copied, so nothing is left under the old slot.
    EXPECT_EQ(Find(SPELL_AREA, {'$', 0x10}), 0);
    EXPECT_FALSE(ExpandAreaKeys(3));                    // not larger
}

}  // namespace
