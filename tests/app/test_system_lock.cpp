// The system lock (ui/menu_lock.cpp, and the Tools button in the input pump, device/io_tools.cpp):
// when the lock is in force, the notice and its look for the override file, the hold of the
// Tools button on the virtual clock, the password with its flag file and disabled power key,
// and the start-up recovery of the lock settings; the override file written to the USB disk and the
// wait for it.
#include <string>

#include "frame/buffer.h"
#include "app/init_logic.h"
#include "device/io_tools.h"
#include "language/function_codes.h"
#include "ui/menu_test_util.h"
#include "platform/files.h"
#include "ui/prompts.h"
#include "ui/system_lock.h"
#include "vocab/dbase.h"
#include "vocab/page.h"

using namespace menu_test;

namespace {

constexpr int kLockSentinel = 0x05;   // a grid key posted after a refused one, to end the pump

struct SystemLock : MenuFixture {
    void SetUp() override {
        MenuFixture::SetUp();
        root_.add_folder("Storage Card");
        SetLock(1, 1, "open5");
        frame::IntSettingSet(frame::status.SpCom, 2);
        device::ToolsButtonDown = 0;
        device::bPowerKeyDisabled = 0;
    }
    void TearDown() override {
        device::ToolsButtonDown = 0;
        MenuFixture::TearDown();
        SetLock(0, 0, "");
        frame::GlobalsDirty = 0;
    }
    static void SetLock(int lock, int use_password, const char* password) {
        frame::GlobalSettingSet(frame::Globals.SystemLock, lock, 0);
        frame::GlobalSettingSet(frame::Globals.UseSysLockPW, use_password, 0);
        frame::GlobalStringSettingSet(frame::Globals.SysLockPassword, password, 0);
    }
    // The Tools button goes down (a key stroke posts its press and release at once).
    void PressTools() {
        device::ToolsButtonDown = 1;
        ++device::ToolsButtonPresses;
        ui::PostKey(ui::KEY_MENU);
        ui::PostKey(ui::KEY_MENU | ui::KEY_RELEASE);
    }
    // Runs the pump with the flags on the logic thread; its result lands in result_.
    void Pump(int flags) {
        result_ = -2;
        StartLogic([this, flags] { result_ = ui::InputWait(flags); });
    }
    void TypeText(const std::string& text) {
        for (char c : text) Type(static_cast<uint8_t>(c));
    }
    static std::string PasswordAsked() {
        return std::string("entry prompt \"") + ui::TXT[ui::PROMPT_ENTER_LOCK_PASSWORD] + "\"";
    }
    static bool FlagFile() { return plat::file_exists(ui::SYSTEM_LOCK_FLAG_FILE); }
    int Count(const std::string& line) const {
        const std::string trace = Trace();
        int n = 0;
        for (size_t at = trace.find(line + "\n"); at != std::string::npos; at = trace.find(line + "\n", at + 1))
            if (at == 0 || trace[at - 1] == '\n') ++n;
        return n;
    }

    int result_ = -2;
};

TEST_F(SystemLock, TheOverrideFileLiftsTheLockWithoutChangingTheSetting) {
    struct Case {
        int setting;
        bool override_file;
        bool locked;
    } cases[] = {{0, false, false}, {1, false, true}, {1, true, false}, {0, true, false}};
    for (const Case& c : cases) {
        frame::GlobalSettingSet(frame::Globals.SystemLock, c.setting, 0);
        if (c.override_file) root_.write("USB Storage/SystemLockOverride.txt", "");
        EXPECT_EQ(ui::IsSystemLocked(), c.locked) << c.setting << " " << c.override_file;
        EXPECT_EQ(int32_t(frame::Globals.SystemLock), c.setting);
        plat::delete_file(ui::SYSTEM_LOCK_OVERRIDE_FILE);
    }
}

TEST_F(SystemLock, TheNoticeClosesAtTheFirstLookThatFindsTheOverrideFile) {
    const plat::Millis start = plat::now_ms();
    bool done = false;
    StartLogic([&done] {
        ui::ShowSystemLocked();
        done = true;
    });
    // The first look is 1000 ms after the notice opened, the next ones 500 ms apart.
    ASSERT_TRUE(plat::clock_advance(1700 - (plat::now_ms() - start)));
    EXPECT_FALSE(done);
    root_.write("USB Storage/SystemLockOverride.txt", "");
    ASSERT_TRUE(plat::clock_advance(2000 - (plat::now_ms() - start) + 10));
    EXPECT_TRUE(done) << "the look at 2000 ms finds the file";
    EXPECT_EQ(Count("tone rasp"), 1);
    EXPECT_NE(Trace().find(std::string("menu progress open \"") + ui::TXT[ui::PROMPT_SYSTEM_LOCKED]), std::string::npos);
}

TEST_F(SystemLock, WithoutTheOverrideTheNoticeLooksEightTimes) {
    const plat::Millis start = plat::now_ms();
    bool done = false;
    StartLogic([&done] {
        ui::ShowSystemLocked();
        done = true;
    });
    ASSERT_TRUE(plat::clock_advance(4400 - (plat::now_ms() - start)));
    EXPECT_FALSE(done);
    ASSERT_TRUE(plat::clock_advance(200));
    EXPECT_TRUE(done) << "1000 ms, then seven waits of 500 ms between eight looks";
}

// Where the Tools button must be held: everywhere while locked, except the main loop showing
// the toolbox page outside the icon-sequence mode.
TEST_F(SystemLock, TheToolsButtonIsHeldExceptInTheMainLoopOnTheToolboxPage) {
    struct Case {
        int flags, spcom, page;
        bool held;
    } cases[] = {
        {ui::IW_MENU | ui::IW_MAIN, 0, 3, false},
        {ui::IW_MENU | ui::IW_MAIN, 2, 3, true},
        {ui::IW_MENU | ui::IW_MAIN, 0, 4, true},
        {ui::IW_MENU, 0, 3, true},
    };
    for (const Case& c : cases) {
        frame::IntSettingSet(frame::status.SpCom, c.spcom);
        frame::IntSettingSet(frame::status.CrntPage, c.page);
        Pump(c.flags);
        Post(ui::KEY_MENU);   // a tap: the button is not down
        Post(kLockSentinel);
        EXPECT_EQ(result_, c.held ? kLockSentinel : ui::KEY_MENU) << c.flags << " " << c.spcom << " " << c.page;
        EndLogic();
    }
}

TEST_F(SystemLock, HeldForFiveSecondsThePasswordOpens) {
    Pump(ui::IW_MENU | ui::IW_KEYBOARD);
    PressTools();
    ASSERT_TRUE(plat::clock_advance(4800));
    EXPECT_EQ(Count(PasswordAsked()), 0) << "asked too early";
    EXPECT_FALSE(FlagFile());
    ASSERT_TRUE(plat::clock_advance(400));
    ASSERT_EQ(Count(PasswordAsked()), 1);
    EXPECT_TRUE(FlagFile()) << "the flag file exists while the password is asked";
    EXPECT_EQ(device::bPowerKeyDisabled, 1);
    // The power key does nothing meanwhile.
    Post(ui::KEY_POWER);
    Post(ui::KEY_POWER | ui::KEY_RELEASE);
    EXPECT_EQ(Trace().find("power off"), std::string::npos);
    device::ToolsButtonDown = 0;   // the button may be let go once the password is asked
    TypeText("open5");
    Type(13);
    EXPECT_EQ(result_, ui::KEY_MENU);
    EXPECT_FALSE(FlagFile());
    EXPECT_EQ(device::bPowerKeyDisabled, 0);
    EXPECT_EQ(Count("tone rasp"), 1) << "the error buzz when the hold began";
}

TEST_F(SystemLock, AWrongOrCancelledPasswordIgnoresTheButton) {
    struct Case {
        std::string typed;
        uint32_t end;
    } cases[] = {{"open", 13}, {"OPEN5", 13}, {"open5x", 13}, {"open5", 27}};
    for (const Case& c : cases) {
        Pump(ui::IW_MENU | ui::IW_KEYBOARD);
        PressTools();
        ASSERT_TRUE(plat::clock_advance(5200));
        TypeText(c.typed);
        Type(c.end);
        EXPECT_EQ(Count(std::string("msgbox \"") + ui::TXT[ui::PROMPT_WRONG_PASSWORD] + "\" answer 1"), 0);
        Type(13);   // closes the notice
        EXPECT_FALSE(FlagFile());
        EXPECT_EQ(device::bPowerKeyDisabled, 0);
        device::ToolsButtonDown = 0;
        Post(kLockSentinel);
        EXPECT_EQ(result_, kLockSentinel) << c.typed << " ended by " << c.end;
        EXPECT_EQ(Count(std::string("msgbox \"") + ui::TXT[ui::PROMPT_WRONG_PASSWORD] + "\" answer 1"), 1) << c.typed;
        EndLogic();
        plat::trace_close();
        plat::trace_open(root_.file("trace.txt"));
    }
}

TEST_F(SystemLock, ALetGoOrANewPressDuringTheHold) {
    // Let go after 3 s: the button is ignored.
    Pump(ui::IW_MENU | ui::IW_KEYBOARD);
    PressTools();
    ASSERT_TRUE(plat::clock_advance(3000));
    device::ToolsButtonDown = 0;
    ASSERT_TRUE(plat::clock_advance(3000));
    Post(kLockSentinel);
    EXPECT_EQ(result_, kLockSentinel);
    EXPECT_EQ(Count("lock released"), 1);
    EndLogic();

    // A new press at 3 s starts the 5 s again.
    Pump(ui::IW_MENU | ui::IW_KEYBOARD);
    PressTools();
    ASSERT_TRUE(plat::clock_advance(3000));
    PressTools();
    ASSERT_TRUE(plat::clock_advance(4000));
    EXPECT_EQ(Count(PasswordAsked()), 0);
    ASSERT_TRUE(plat::clock_advance(1200));
    EXPECT_EQ(Count(PasswordAsked()), 1);
    TypeText("open5");
    Type(13);
    EXPECT_EQ(result_, ui::KEY_MENU);
}

TEST_F(SystemLock, WithoutAPasswordTheHoldAloneOpens) {
    struct Case {
        int use;
        const char* password;
    } cases[] = {{0, "open5"}, {1, ""}};
    for (const Case& c : cases) {
        SetLock(1, c.use, c.password);
        Pump(ui::IW_MENU);
        PressTools();
        ASSERT_TRUE(plat::clock_advance(5200));
        EXPECT_EQ(result_, ui::KEY_MENU) << c.use << " \"" << c.password << "\"";
        EXPECT_FALSE(FlagFile());
        EndLogic();
    }
    EXPECT_EQ(Count("stub EditTextBuffer"), 0);
}

TEST_F(SystemLock, TheRecoveryClearsTheThreeLockSettingsForTheNextSave) {
    frame::GlobalsDirty = 0;
    frame::GlobalSettingSet(frame::Globals.LockedKeys, 100, 0);
    ui::ClearSystemLockSettings();
    EXPECT_EQ(int32_t(frame::Globals.SystemLock), 0);
    EXPECT_EQ(int32_t(frame::Globals.UseSysLockPW), 0);
    EXPECT_STREQ(static_cast<const char*>(frame::Globals.SysLockPassword), "");
    EXPECT_EQ(int32_t(frame::Globals.LockedKeys), 100) << "the other lock setting stays";
    EXPECT_EQ(frame::GlobalsDirty.load(), 1) << "TL.INI is written at the next save";
    frame::GlobalSettingSet(frame::Globals.LockedKeys, 704, 0);
}

// The toolbox page in page mode: a key holding one of the 34 locked functions gives the notice
// and no function while the lock is in force, and its function when it is not; other
// functions, and locked ones on other pages, are not refused.
TEST_F(SystemLock, TheLockedFunctionsOfTheToolboxPageAreRefused) {
    frame::BufInit();
    vocab::DbInitMemory(1);
    vocab::pageState.TempPage = 0;
    ASSERT_TRUE(vocab::CreatePageHeader(3, 1, "Tools", nullptr));
    ASSERT_TRUE(vocab::CreatePageHeader(4, 1, "Four", nullptr));
    frame::IntSettingSet(frame::status.SpCom, 0);
    auto put = [](int page, int key, const std::string& message) {
        ASSERT_EQ(vocab::WritePageKey(page, key, {.message = message.data(), .messageLen = int(message.size())}),
                  vocab::DB_OK);
    };
    // What ClassifyInput made of the key: the function, or -1 after the notice.
    auto classify = [this](int page, int key) {
        frame::IntSettingSet(frame::status.CrntPage, page);
        int function = -2;
        StartLogic([&function, key] {
            app::Cycle = app::LogicCycle{};
            app::ClassifyInput(key);
            function = app::Cycle.done ? -1 : app::Cycle.is_function ? app::Cycle.function : 0;
            if (app::Cycle.message) frame::BufFree(&app::Cycle.message);
        });
        EXPECT_TRUE(plat::clock_advance(5000));
        EndLogic();
        return function;
    };
    for (uint8_t code : SystemLockCodes) {
        SCOPED_TRACE(static_cast<int>(code));
        put(3, 0x00, std::string("\xA4") + char(code));
        put(4, 0x00, std::string("\xA4") + char(code));
        SetLock(1, 0, "");
        EXPECT_EQ(classify(3, 0x00), -1);
        EXPECT_EQ(Count("refused function " + std::to_string(code) + " system"), 1);
        EXPECT_EQ(classify(4, 0x00), code) << "another page";
        SetLock(0, 0, "");
        EXPECT_EQ(classify(3, 0x00), code) << "unlocked";
    }
    SetLock(1, 0, "");
    // The function element followed by more of the message is refused all the same; a function
    // that is not locked runs.
    put(3, 0x01, "\xA4\x0C" "and text");
    EXPECT_EQ(classify(3, 0x01), -1);
    put(3, 0x02, "\xA4\x52");
    EXPECT_EQ(classify(3, 0x02), 0x52);
    EXPECT_EQ(Count("lock notice"), static_cast<int>(std::size(SystemLockCodes)) + 1);
    vocab::DbFreeMemory();
}

// ---------------------------------------------------------------- the override file

struct OverrideFile : MenuFixture {
    bool Traced(const std::string& text) const { return Trace().find(text) != std::string::npos; }
};

TEST_F(OverrideFile, IsWrittenOnceTheDiskIsThere) {
    bool done = false;
    plat::msgbox_script_answer(plat::IDOK);
    StartLogic([&done] {
        ui::CreateSystemLockOverride();
        done = true;
    });
    ASSERT_TRUE(plat::clock_advance(1000));
    EXPECT_FALSE(done) << "no USB disk: the panel waits";
    EXPECT_TRUE(Traced("menu progress open \"Please insert the USB Disk"));
    root_.add_folder("USB Storage");
    ASSERT_TRUE(plat::clock_advance(400));
    EXPECT_TRUE(done);
    EXPECT_TRUE(ui::SystemLockOverrideExists());
    EXPECT_TRUE(Traced("msgbox \"System Lock Override successfully created on USB Disk.\""));
}

TEST_F(OverrideFile, AnyPressEndsTheWaitForTheDisk) {
    bool done = false;
    StartLogic([&done] {
        ui::CreateSystemLockOverride();
        done = true;
    });
    ASSERT_TRUE(plat::clock_advance(1000));
    EXPECT_FALSE(done);
    Type(27);
    ASSERT_TRUE(plat::clock_advance(400));
    EXPECT_TRUE(done);
    EXPECT_FALSE(ui::SystemLockOverrideExists());
    EXPECT_FALSE(Traced("msgbox")) << "no message when the wait was ended";
}

}  // namespace
