// The maintenance menu (app/menu_maint.cpp): the system information lines and their bound, the
// system lock menu by the board's keys and what its OK writes, the lock that refuses the erase,
// the random-key test that never resets the device, the SimpleMode form and the auto
// power-down value.
#include <string>

#include "access/scan.h"
#include "apps/version.h"
#include "ui/menu_test_util.h"
#include "platform/board.h"
#include "platform/random.h"
#include "app/maintenance.h"

using namespace menu_test;

namespace {

struct Maintenance : MenuFixture {
    void SetUp() override {
        MenuFixture::SetUp();
        root_.add_folder("Storage Card/VOC");
        plat::board_reset();
        SetGlobals(0, 0, "", 704);
        frame::GlobalsDirty = 0;
        ui::testMode.TestSeed = 0;
        ui::testMode.TestLimit = 0;
        ui::testMode.TestModeWord = 0;
    }
    void TearDown() override {
        MenuFixture::TearDown();
        plat::board_reset();
        SetGlobals(0, 0, "", 704);
        frame::GlobalsDirty = 0;
        ui::testMode.TestModeWord = 0;
        apps::CardVersion.Clear();
    }
    static void SetGlobals(int lock, int use_password, const char* password, int locked_keys) {
        frame::GlobalSettingSet(frame::Globals.SystemLock, lock, 0);
        frame::GlobalSettingSet(frame::Globals.UseSysLockPW, use_password, 0);
        frame::GlobalStringSettingSet(frame::Globals.SysLockPassword, password, 0);
        frame::GlobalSettingSet(frame::Globals.LockedKeys, locked_keys, 0);
    }
    void TypeText(const std::string& text) {
        for (char c : text) Type(static_cast<uint8_t>(c));
    }
    bool Traced(const std::string& text) const { return Trace().find(text) != std::string::npos; }
};

// ---------------------------------------------------------------- system information

TEST_F(Maintenance, InformationLinesAreBoundedBeforeTheyAreShown) {
    // A card version line as long as the file may give, and the longest numbers.
    apps::CardVersion = std::string(46, 'V');
    const std::vector<std::string> full = app::SystemInfoLines(1);
    ASSERT_EQ(full.size(), 9u);
    for (const std::string& line : full) EXPECT_LT(line.size(), size_t(app::SYSTEM_INFO_LINE)) << line;
    EXPECT_EQ(full[0], std::string("Software Version = ") + std::string(40, 'V')) << "cut at 59 characters";
    EXPECT_EQ(full[1], "EXE Version = 5.10 Dec 27 2011");
    EXPECT_EQ(full[2], "Speech Version = 4.60 (build 109)");
    EXPECT_EQ(full[3].substr(full[3].size() - 2), "??") << "the model keeps no build text of the system image";
    EXPECT_EQ(full[4], "Boot Loader Version = Mar  8 2006");
    EXPECT_EQ(full[5].rfind("Xilinx Version = ", 0), 0u);
    EXPECT_EQ(full[6].rfind("Data Logging = OFF ", 0), 0u) << full[6];
    EXPECT_EQ(full[7].rfind("Available Synthesized Memory = ", 0), 0u);
    EXPECT_EQ(full[8].rfind("Total Available Memory = ", 0), 0u);

    // The short form leaves the four version lines of the parts out.
    const std::vector<std::string> brief = app::SystemInfoLines(0);
    ASSERT_EQ(brief.size(), 5u);
    EXPECT_EQ(brief[0], full[0]);
    EXPECT_EQ(brief[1], full[1]);
    EXPECT_EQ(brief[2].rfind("Data Logging", 0), 0u);

    // A boot loader without a date is "??" too.
    plat::board_set_bootloader_date("");
    EXPECT_EQ(app::SystemInfoLines(1)[4], "Boot Loader Version = ??");
    EXPECT_EQ(Trace().find("AssertFailed"), std::string::npos);
}

// ---------------------------------------------------------------- the system lock menu

TEST_F(Maintenance, TheLockMenuShowsTheKeysTheBoardHas) {
    struct Case {
        unsigned flags;
        int items;
    } cases[] = {{0, 6}, {plat::kBoardLockableKeys, 8}, {plat::kBoardLockableKeys | plat::kBoardUserKeys, 11}};
    for (const Case& c : cases) {
        plat::board_set_key_flags(c.flags);
        EXPECT_EQ(app::SystemLockMenuCount(), c.items) << c.flags;
    }
}

TEST_F(Maintenance, LockMenuOkDropsAnEmptyPasswordAndWritesTlIni) {
    StartLogic([] { app::SystemLockMenu(); });
    ASSERT_EQ(ui::MenuItemCount(), 11);
    Post(0x80);   // System Lock: ON
    Post(0x81);   // System Lock Password: ON, with no password
    Post(0x86);   // On/Off Key: Locked
    Post(0x8A);   // User Key 3: Locked
    Post(0x07);   // Tools Key: Unlocked
    EXPECT_EQ(int32_t(frame::Globals.SystemLock), 1);
    EXPECT_EQ(int32_t(frame::Globals.UseSysLockPW), 1);
    EXPECT_EQ(int32_t(frame::Globals.LockedKeys), (704 | 256 | 512) & ~32);
    Post(0x04);   // OK
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(int32_t(frame::Globals.UseSysLockPW), 0) << "no password: the feature is off";
    const std::string tl = root_.read("Storage Card/VOC/TL.INI");
    EXPECT_NE(tl.find("SystemLock=1\r\n"), std::string::npos) << tl;
    EXPECT_NE(tl.find("UseSysLockPW=0\r\n"), std::string::npos);
    EXPECT_NE(tl.find("LockedKeys=" + std::to_string((704 | 256 | 512) & ~32) + "\r\n"), std::string::npos);
}

TEST_F(Maintenance, ANewPasswordSwitchesTheFeatureOn) {
    StartLogic([] { app::SystemLockMenu(); });
    Post(0x02);   // Change System Lock Password
    EXPECT_TRUE(Traced("entry prompt \"Enter System Lock Password, then select OK\""));
    TypeText("open5");
    Type(13);
    EXPECT_STREQ(static_cast<const char*>(frame::Globals.SysLockPassword), "open5");
    EXPECT_EQ(int32_t(frame::Globals.UseSysLockPW), 1);
    EXPECT_TRUE(ui::MenuActive()) << "the lock menu runs on";
    Post(0x05);   // Cancel keeps the changes
    ASSERT_TRUE(LogicDone());
    EXPECT_STREQ(static_cast<const char*>(frame::Globals.SysLockPassword), "open5");
}

TEST_F(Maintenance, OnASmallBoardTheKeyLocksAreNotOffered) {
    plat::board_set_key_flags(0);
    StartLogic([] { app::SystemLockMenu(); });
    ASSERT_EQ(ui::MenuItemCount(), 6);
    Tap(5 + 5 * 88 + 40, 146 + 41);   // where the On/Off Key's right cell stands on a larger board
    EXPECT_EQ(int32_t(frame::Globals.LockedKeys), 704);
    Post(0x05);
    ASSERT_TRUE(LogicDone());
}

// ---------------------------------------------------------------- the lock refuses the erase

TEST_F(Maintenance, TheLockRefusesTheEraseWithoutAsking) {
    frame::GlobalSettingSet(frame::Globals.SystemLock, 1, 0);
    StartLogic([] { app::MaintenanceMenu(); });
    ASSERT_EQ(ui::MenuItemCount(), 8);
    Post(0x04);   // Erase All Vocabulary
    ASSERT_TRUE(plat::clock_advance(5000));
    EXPECT_TRUE(Traced("lock notice"));
    EXPECT_FALSE(Traced("msgbox")) << "nothing is asked";
    EXPECT_FALSE(Traced("maint erase"));
    Post(0x05);   // Reset to Factory Defaults: refused the same way
    ASSERT_TRUE(plat::clock_advance(5000));
    EXPECT_FALSE(Traced("msgbox"));

    // With the override file the question comes; No erases nothing.
    root_.write("USB Storage/SystemLockOverride.txt", "");
    plat::msgbox_script_answer(plat::IDNO);
    Post(0x04);
    ASSERT_TRUE(plat::clock_advance(500));
    EXPECT_TRUE(Traced("msgbox \"Are you sure you want to erase everything?\" answer 0"));
    EXPECT_FALSE(Traced("maint erase"));
    Post(0x07);   // Cancel
    ASSERT_TRUE(LogicDone());
}

// The random-key test presses keys at random: it never resets the device (the message line
// says why), and never changes the error reporting the test switched off; outside the test the
// switch works.
TEST_F(Maintenance, TheRandomKeyTestNeverResetsTheDevice) {
    const int32_t reporting_off = frame::bReportingOff;
    StartLogic([] { app::MaintenanceMenu(); });
    ui::testMode.TestModeWord = ui::TEST_MODE_VALUE;
    Post(0x05);                                 // Reset to Factory Defaults
    EXPECT_STREQ(ui::MenuGetMessageBuffer(), ui::TXT[ui::PROMPT_NO_RESET_DURING_RANDOM_KEYS_TEST]);
    Post(reporting_off ? 0x81 : 0x01);          // Error Reporting: the other way
    ui::testMode.TestModeWord = 0;
    EXPECT_FALSE(Traced("msgbox"));
    EXPECT_FALSE(Traced("maint reset to factory defaults"));
    EXPECT_EQ(frame::bReportingOff, reporting_off);
    EXPECT_TRUE(ui::MenuActive());
    // Outside the test the switch works, kept as the marker file on the card.
    Post(0x01);
    EXPECT_EQ(frame::bReportingOff, 1);
    EXPECT_TRUE(plat::file_exists(frame::kReportingOffFile));
    Post(0x81);
    EXPECT_EQ(frame::bReportingOff, 0);
    EXPECT_FALSE(plat::file_exists(frame::kReportingOffFile));
    frame::bReportingOff = reporting_off;
    Post(0x07);
    ASSERT_TRUE(LogicDone());
}

TEST_F(Maintenance, SimpleModeOffersTheSystemLockAlone) {
    frame::GlobalSettingSet(frame::Globals.SimpleMode, 1, 0);
    StartLogic([] { app::MaintenanceMenu(); });
    EXPECT_EQ(ui::MenuItemCount(), 3);
    Post(0x80);   // System Lock: ON
    Post(0x01);   // OK
    ASSERT_TRUE(LogicDone());
    frame::GlobalSettingSet(frame::Globals.SimpleMode, 0, 0);
    EXPECT_EQ(int32_t(frame::Globals.SystemLock), 1);
    EXPECT_NE(root_.read("Storage Card/VOC/TL.INI").find("SystemLock=1\r\n"), std::string::npos);
}

TEST_F(Maintenance, AutoPowerDownStepsWithinItsRangeAndCancelPutsItBack) {
    frame::IntSettingSet(frame::status.AutoPowerDown, 2);
    StartLogic([] { app::MaintenanceMenu(); });
    for (int i = 0; i < 3; ++i) Post(0x82);
    EXPECT_EQ(int32_t(frame::status.AutoPowerDown), 3);
    for (int i = 0; i < 5; ++i) Post(0x02);
    EXPECT_EQ(int32_t(frame::status.AutoPowerDown), 0);
    Post(0x07);   // Cancel
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(int32_t(frame::status.AutoPowerDown), 2);
}

}  // namespace
