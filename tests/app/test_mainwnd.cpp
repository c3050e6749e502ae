// The main window procedure (app/winmain.cpp): the keyboard table, the switch keys, copy-data
// and the key context menu.
#include <gtest/gtest.h>

#include <vector>

#include "access/scan.h"
#include "frame/Settings.h"
#include "frame/globals.h"
#include "device/io.h"
#include "app/winmain.h"
#include "frame/timers.h"
#include "platform/clock.h"
#include "ui/menu.h"

using namespace frame;
using namespace device;
using namespace app;

namespace {

// Stands for any switch access in these tests; a null ScanStrategy stands for touch.
const access_methods::ScanStrategyRow* switch_row = &access_methods::ScanRows[access_methods::ROW_ONE_SWITCH];

// Calls the window procedure directly and looks at the globals it changes. SetUp puts queue,
// mailbox, switch bits, menu, text entry and settings into a known state, because they outlive
// each test.
struct MainWnd : ::testing::Test {
    void SetUp() override {
        plat::clock_init(plat::ClockMode::Virtual);
        ui::InputQueue = ui::InputQueueState{{}, 0, 0, -1, 0, {}, 0};
        ui::InputMailbox = 0;
        KeySwitchBits = 0;
        ui::MenuEnd();
        TextEntryActive = 0;
        access_methods::ScanStrategy = nullptr;
        SettingsReset(status);
    }
    // The strategy points into a shared table and changes how keys are handled, so it must not
    // stay set for tests outside this fixture.
    void TearDown() override { access_methods::ScanStrategy = nullptr; }
    // The call is synchronous, with no window and no message loop: its effects are there on
    // return, and the result is the procedure's own answer.
    static plat::LRESULT send(uint32_t msg, plat::WPARAM w, plat::LPARAM l = 0) { return MainWndProc(nullptr, msg, w, l); }
    // Empties the queue with raw reads and returns the codes in order, leaving out results that
    // are not positive.
    static std::vector<int> codes() {
        std::vector<int> out;
        while (ui::InputPending() > 0) {
            int c = ui::ReadInput(1);
            if (c > 0) out.push_back(c);
        }
        return out;
    }
};

TEST_F(MainWnd, FunctionKeysFollowTheKeyboardTable) {
    struct Case {
        uint32_t vk;
        uint32_t mailbox;        // 0: none
        int code;                // posted with its release, 0: none
    } cases[] = {
        {0x70, 0x3B00, 232}, {0x71, 0x3C00, 233}, {0x72, 0x3D00, 234}, {0x73, 0x3E00, 0}, {0x74, 0x3F00, 0},
        {0x75, 0x4000, 0},   {0x76, 0, 233},      {0x77, 0x4200, 232}, {0x78, 0, 208},      {0x7A, 0x4500, 0},
        {0x7B, 0x4600, 0},   {0x26, 0x4800, 0},   {0x28, 0x5000, 0},   {0x25, 0x4B00, 0},   {0x27, 0x4D00, 0},
        {0x1B, 27, 0},       {0x0D, 13, 0},       {0x08, 8, 0},
    };
    // A key can fill the mailbox, post a code, or do both: 0x70 gives the word 0x3B00 and the code
    // 232, 0x76 the code 233 alone, 0x73 the word 0x3E00 alone. MailboxTake also empties the
    // mailbox, so the row for 0x76 finds 0 after the 0x4000 of the row before it.
    for (const Case& c : cases) {
        send(plat::WM_KEYDOWN, c.vk);
        EXPECT_EQ(ui::MailboxTake(), c.mailbox) << std::hex << "vk 0x" << c.vk;
        std::vector<int> want;
        if (c.code) want = {c.code, c.code + ui::KEY_RELEASE};
        // An exact comparison: the press comes first, then its release, and a row with code 0 must
        // leave the queue empty.
        EXPECT_EQ(codes(), want) << std::hex << "vk 0x" << c.vk;
    }
}

TEST_F(MainWnd, F12LeavesTheMailboxAloneInAMenu) {
    // MenuResume makes a menu active; without one the same key stores 0x4600.
    ui::MenuResume();
    send(plat::WM_KEYDOWN, 0x7B);
    EXPECT_EQ(ui::InputMailbox.load(), 0u);
}

TEST_F(MainWnd, SwitchKeysOnlyActWithASwitchAccessMethod) {
    // With touch, "1" and "2" are ordinary characters.
    EXPECT_EQ(send(plat::WM_KEYDOWN, '1'), 0);
    EXPECT_EQ(KeySwitchBits.load(), 0u);
    send(plat::WM_CHAR, '1');
    EXPECT_EQ(ui::InputMailbox.load(), static_cast<uint32_t>('1'));

    // With a switch method they set switch bits, and their characters are swallowed.
    ui::InputMailbox = 0;
    access_methods::ScanStrategy = switch_row;
    // A result of 1 means the key was taken as a switch; with touch the same message returned 0.
    EXPECT_EQ(send(plat::WM_KEYDOWN, '1'), 1);
    EXPECT_EQ(KeySwitchBits.load(), 0x10u);
    EXPECT_EQ(send(plat::WM_CHAR, '1'), 1);
    EXPECT_EQ(ui::InputMailbox.load(), 0u);
    send(plat::WM_KEYDOWN, '2');
    // Bits add up while keys are held: "1" is 0x10 and "2" is 0x08, together 0x18.
    EXPECT_EQ(KeySwitchBits.load(), 0x18u);
    // Both Shift keys arrive as VK_SHIFT, so the scan code in bits 16 to 23 tells them apart: 0x2A
    // is left, 0x36 is right. They add 0x02 and 0x04, which makes 0x1E.
    send(plat::WM_KEYDOWN, plat::VK_SHIFT, plat::LPARAM(0x2A) << 16);
    send(plat::WM_KEYDOWN, plat::VK_SHIFT, plat::LPARAM(0x36) << 16);
    EXPECT_EQ(KeySwitchBits.load(), 0x1Eu);
    send(plat::WM_KEYUP, '1');
    send(plat::WM_KEYUP, '2');
    send(plat::WM_KEYUP, plat::VK_SHIFT, plat::LPARAM(0x2A) << 16);
    // Releasing "1", "2" and left Shift takes 0x10, 0x08 and 0x02 away, and right Shift's 0x04
    // remains.
    EXPECT_EQ(KeySwitchBits.load(), 0x04u);
    send(plat::WM_KEYUP, plat::VK_SHIFT, plat::LPARAM(0x36) << 16);
    // Bit 24 marks an extended key, which is how right Ctrl is known. It shares the bit 0x08 with
    // "2".
    send(plat::WM_KEYDOWN, plat::VK_CONTROL, plat::LPARAM(1) << 24);
    EXPECT_EQ(KeySwitchBits.load(), 0x08u) << "right Ctrl";
    send(plat::WM_KEYUP, plat::VK_CONTROL, plat::LPARAM(1) << 24);
    EXPECT_EQ(KeySwitchBits.load(), 0u);

    // The text entry turns them back into characters.
    TextEntryActive = 1;
    // The switch method is still selected here, so the text entry takes precedence over it.
    EXPECT_EQ(send(plat::WM_KEYDOWN, '1'), 0);
    EXPECT_EQ(KeySwitchBits.load(), 0u);
}

TEST_F(MainWnd, CharactersOutsideLatin1PrintableRangeAreIgnored) {
    send(plat::WM_CHAR, 31);
    send(plat::WM_CHAR, 256);
    EXPECT_EQ(ui::InputMailbox.load(), 0u);
    send(plat::WM_CHAR, 0xE9);
    EXPECT_EQ(ui::InputMailbox.load(), 0xE9u);
}

TEST_F(MainWnd, CopyDataOnlyForTheSpeechServerCodes) {
    // The accepted codes are separate values, not a range: 0xACAE lies between two of them and is
    // refused. Size 0 and a null pointer show that the accepted codes return 1 even without data.
    for (uintptr_t code : {0xACADu, 0xACAFu, 0xACB2u}) {
        plat::CopyData cd{code, 0, nullptr};
        EXPECT_EQ(send(plat::WM_COPYDATA, 0, reinterpret_cast<plat::LPARAM>(&cd)), 1) << std::hex << code;
    }
    for (uintptr_t code : {0xACAEu, 0xACACu, 0xACB3u}) {
        plat::CopyData cd{code, 0, nullptr};
        EXPECT_EQ(send(plat::WM_COPYDATA, 0, reinterpret_cast<plat::LPARAM>(&cd)), 0) << std::hex << code;
    }
}

TEST_F(MainWnd, ContextMenuCommandsAreIgnoredInAMenu) {
    // The command leaves two traces: the word 0x4606 wakes the input side, and ContextCommand
    // holds which command it was.
    send(plat::WM_COMMAND, 0x801A);
    EXPECT_EQ(ui::InputMailbox.load(), 0x4606u);
    EXPECT_EQ(ContextCommand.load(), 0x801Au);
    ui::InputMailbox = 0;
    ui::MenuResume();
    send(plat::WM_COMMAND, 0x8031);
    EXPECT_EQ(ui::InputMailbox.load(), 0u);
    // In a menu the command must not replace the stored one either, so 0x801A is still there.
    EXPECT_EQ(ContextCommand.load(), 0x801Au);
    ui::MenuEnd();
    send(plat::WM_COMMAND, 0x8020);
    EXPECT_EQ(ui::InputMailbox.load(), 0u) << "not a context-menu command";
}

TEST_F(MainWnd, CloseAsksTheLogicThreadToPowerOff) {
    // SetUp does not reset this flag, so the test clears it before and after.
    ExitRequested = 0;
    EXPECT_EQ(send(plat::WM_CLOSE, 0), 0);
    EXPECT_EQ(ExitRequested.load(), 1);
    ExitRequested = 0;
}

}  // namespace
