// The hidden test menus of Shift and Ctrl (device/menu_debug.cpp): the random-key test's seed
// and limit entries, its start and the exit word, and the page-size steps of the page resizing.
#include <gtest/gtest.h>

#include <string>

#include "device/menu_debug.h"
#include "platform/files.h"
#include "platform/random.h"
#include "ui/menu.h"
#include "ui/menu_test_util.h"

using namespace menu_test;

namespace {

// Drives the debugging menu as a user would, by posting button codes and typing into its entries,
// and reads the outcome from the test mode state and the trace. StartLogic runs the menu beside
// the test body, and LogicDone confirms that it has ended, so each menu test must finish with a
// choice that closes it. The number parser and the page-size steps are plain functions and are
// called directly. SetUp and TearDown clear the shared test mode word, as a running random-key
// test would keep the menu from opening.
struct DebugMenu : MenuFixture {
    void SetUp() override {
        MenuFixture::SetUp();
        ui::testMode.TestSeed = 0;
        ui::testMode.TestLimit = 0;
        ui::testMode.TestModeWord = 0;
    }
    void TearDown() override {
        MenuFixture::TearDown();
        ui::testMode.TestModeWord = 0;
    }
    void TypeText(const std::string& text) {
        for (char c : text) Type(static_cast<uint8_t>(c));
    }
    // Searches the whole trace so far, so a match may come from an earlier step of the same test.
    bool Traced(const std::string& text) const { return Trace().find(text) != std::string::npos; }
};

// ---------------------------------------------------------------- the debugging menu

TEST_F(DebugMenu, SeedAndLimitRefuseNumbersThatDoNotFit) {
    struct Case {
        const char* text;
        uint32_t max;
        bool taken;
        uint32_t value;
    } cases[] = {
        {"0", 0xFFFF, true, 0},
        {"65535", 0xFFFF, true, 65535},
        {"00042", 0xFFFF, true, 42},
        {"65536", 0xFFFF, false, 0},
        {"2147483647", 0x7FFFFFFF, true, 2147483647u},
        {"2147483648", 0x7FFFFFFF, false, 0},
        {"9999999999", 0x7FFFFFFF, false, 0},
        {"", 0xFFFF, false, 0},
        {"12a", 0xFFFF, false, 0},
        {"-1", 0xFFFF, false, 0},
        {" 5", 0xFFFF, false, 0},
    };
    for (const Case& c : cases) {
        // Starts at 7, which no case expects, to show that a refused text leaves the output
        // untouched.
        uint32_t value = 7;
        EXPECT_EQ(device::ParseTestNumber(c.text, c.max, &value), c.taken) << c.text;
        EXPECT_EQ(value, c.taken ? c.value : 7u) << c.text;
    }
}

TEST_F(DebugMenu, TheSeedEntryKeepsTheOldValueForATooLargeNumber) {
    StartLogic([] { device::DebuggingMenu(); });
    Post(0x81);   // Random Keys Seed
    EXPECT_TRUE(Traced("entry prompt \"Enter new seed then press OK\""));
    TypeText("1234");
    Type(13);
    EXPECT_EQ(ui::testMode.TestSeed.load(), 1234);
    // Opens the seed entry just as 0x81 did. Cut to 16 bits, 70000 would become 4464, so the old
    // 1234 shows a refusal and not a truncation.
    Post(0x01);
    TypeText("70000");
    Type(13);
    EXPECT_EQ(ui::testMode.TestSeed.load(), 1234) << "70000 does not fit 16 bits";
    Post(0x02);   // Random Keys Limit
    // Too large even for 32 bits, where it would wrap to 705032704; the limit keeps the 0 from
    // SetUp.
    TypeText("5000000000");
    Type(13);
    EXPECT_EQ(ui::testMode.TestLimit.load(), 0);
    Post(0x82);
    TypeText("300");
    Type(13);
    EXPECT_EQ(ui::testMode.TestLimit.load(), 300);
    Post(0x05);   // Cancel
    ASSERT_TRUE(LogicDone());
}

TEST_F(DebugMenu, TheRandomKeyTestStartsFromTheSeedAndEndsTheMenu) {
    ui::testMode.TestSeed = 99;
    StartLogic([] { device::DebuggingMenu(); });
    Post(0x80);   // Random Keys Test: ON
    ASSERT_TRUE(LogicDone()) << "the menu ends";
    EXPECT_TRUE(ui::TestModeOn());
    EXPECT_TRUE(Traced("test start seed 99"));
    EXPECT_EQ(frame::bReportingOff, 1) << "reports would stop the test";
    // Reseeding with 99 gives the same first number only if the start seeded the generator and
    // nothing has drawn from it since.
    const uint32_t first = plat::random_next();
    plat::random_seed(99);
    EXPECT_EQ(plat::random_next(), first);
    // The menu never opens while the test runs.
    const std::string opened = "menu open 0 \"DEBUGGING MENU\"";
    // Called directly, since it must return at once; the trace then still holds a single opening.
    device::DebuggingMenu();
    const std::string trace = Trace();
    ASSERT_NE(trace.find(opened), std::string::npos);
    EXPECT_EQ(trace.find(opened), trace.rfind(opened)) << "opened once";
    // Starting the test turned reporting off, so the flag and its file are cleared here for the
    // tests that follow.
    ui::testMode.TestModeWord = 0;
    frame::bReportingOff = 0;
    plat::delete_file(frame::kReportingOffFile);
}

TEST_F(DebugMenu, AWrongExitWordOnlyRedrawsTheMenu) {
    StartLogic([] { device::DebuggingMenu(); });
    Post(0x03);   // computer escape
    EXPECT_TRUE(Traced("entry prompt \"Password?\""));
    TypeText("kvo");
    Type(13);
    // The menu is still open after the refusal, so OK is needed below to end it.
    EXPECT_TRUE(ui::MenuActive());
    EXPECT_FALSE(Traced("power off"));
    Post(0x04);   // OK
    ASSERT_TRUE(LogicDone());
}

// ---------------------------------------------------------------- page resizing

TEST_F(DebugMenu, PageLocationsStepWithinTheMode) {
    // Locations layouts: 4 (4), 2 (8), 3 (15), 1 (45), 7 (60), 5 (84).
    struct Case {
        int layout, up, expand, next;
    } cases[] = {
        {4, 1, 0, 2}, {2, 1, 0, 3}, {3, 1, 0, 1}, {1, 1, 0, 7}, {7, 1, 0, 7}, {5, 1, 0, 5},   // shrink, up
        {7, 1, 1, 5}, {5, 1, 1, 5},                                                          // expand, up
        {5, 0, 0, 7}, {7, 0, 0, 1}, {1, 0, 0, 3}, {3, 0, 0, 2}, {2, 0, 0, 4}, {4, 0, 0, 4},   // shrink, down
        {3, 0, 1, 2}, {2, 0, 1, 2}, {4, 0, 1, 4},                                            // expand, down
    };
    for (const Case& c : cases)
        EXPECT_EQ(device::ResizeLocationsStep(c.layout, c.up, c.expand), c.next)
            << c.layout << (c.up ? " up" : " down") << (c.expand ? " expand" : " shrink");
    // 6 is not a layout and counts 0 locations.
    const int counts[][2] = {{4, 4}, {2, 8}, {3, 15}, {1, 45}, {7, 60}, {5, 84}, {6, 0}};
    for (const auto& c : counts) EXPECT_EQ(device::ResizeLocationsCount(c[0]), c[1]);
}

}  // namespace
