// The soft key pad's key geometry, the Tools key's definition file, and the pad's windows
// between the logic thread that runs it and the UI thread that shows it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "app/winmain.h"
#include "frame/globals.h"
#include "platform/clock.h"
#include "platform/sync.h"
#include "platform/window.h"
#include "device/SoftKeys.h"
#include "ui/display.h"

#include "ui/display_fixture.h"
#include "support/screen_probe.h"

namespace {

struct PadRunning : ::testing::Test {
    // SoftKeyAtPoint answers only while the pad runs and is not closing: Run sets the running
    // flag; a close request alone leaves it.
    void SetUp() override { device::SoftKeyPad().Reset(); }
};

TEST_F(PadRunning, APointOfThePadIsTheKeyOfItsRowAndNothingOutside) {
    // Without a running pad every point is outside.
    EXPECT_EQ(device::SoftKeyAtPoint(10, 10), -1);
    const struct {
        int x, y, position;
    } cases[] = {
        {0, 0, 0},  {108, 15, 0},   // above the first key's top (146 - 130) still the Tools key
        {50, 106, 0}, {50, 107, 16}, {50, 197, 16}, {50, 198, 32}, {50, 288, 32}, {50, 289, 48},
        {50, 395, 48},              // below the last key everything is user key 3
        {-1, 50, -1}, {109, 50, -1}, {50, -1, -1}, {50, 396, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(device::SoftKeyPadPosition(c.x, c.y), c.position);
        EXPECT_EQ(device::SoftKeyAtPoint(c.x, c.y), -1) << "the pad is not running";
    }
}

TEST(ToolsKeyDef, TheFileGivesLabelAndColourAndADamagedPartKeepsItsDefault) {
    const uint32_t def = device::TOOLS_KEY_DEFAULT_COLOUR;
    const std::string label34(34, 'x'), label35(35, 'y');
    const struct {
        const char* name;
        std::string text;
        std::string label;
        uint32_t colour;
        bool problem;
    } cases[] = {
        {"empty file", "", "TOOLBOX", def, false},
        {"label only", "Tools\r\n", "Tools", def, false},
        {"red with the flag", "Tools\r\n255,0,0,1\r\n", "Tools", 0x800000FFu, false},
        {"blue without the flag, LF only", "T\n0,0,255,0", "T", 0x00FF0000u, false},
        {"empty first line keeps the default label", "\r\n0,255,0,0\r\n", "TOOLBOX", 0x0000FF00u, false},
        {"34 characters show as 32", label34 + "\r\n", std::string(32, 'x'), def, false},
        {"35 characters are refused", label35 + "\r\n", "TOOLBOX", def, true},
        {"a colour above 255", "T\r\n256,0,0,1\r\n", "T", def, true},
        {"a negative colour", "T\r\n-1,0,0,0\r\n", "T", def, true},
        {"a flag of 2", "T\r\n1,2,3,2\r\n", "T", def, true},
        {"three numbers", "T\r\n1,2,3\r\n", "T", def, true},
        {"words", "T\r\nred,green,blue,1\r\n", "T", def, true},
        {"something after the flag", "T\r\n1,2,3,1 x\r\n", "T", def, true},
        {"a third line is not read", "T\r\n1,2,3,0\r\ngarbage\r\n", "T", 0x00030201u, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string problem;
        const device::ToolsKeyDef got = device::ParseToolsKeyDef(c.text, &problem);
        EXPECT_EQ(got.label, c.label);
        EXPECT_EQ(got.colour, c.colour);
        EXPECT_EQ(!problem.empty(), c.problem) << problem;
    }
}

TEST(SoftKeyCodes, PositionsAndCodesConvertBothWays) {
    const struct {
        int position, code;
    } cases[] = {{16, 232}, {32, 233}, {48, 234}};
    for (const auto& c : cases) {
        EXPECT_EQ(device::SoftKeyCodeOfPosition(c.position), c.code);
        EXPECT_EQ(device::SoftKeyPositionOfCode(c.code), c.position);
    }
    EXPECT_EQ(device::SoftKeyCodeOfPosition(0), device::HW_TOOLS_KEYCODE);
}

// The program's three threads around the pad: a UI thread owning a main window of the
// program's procedure (which shows the pad on message 1054 and takes it down on 1055), the
// pad's key loop on a logic thread, and the test's thread, which closes the pad as a menu, a
// message box or the power-off does, at any moment while the UI thread brings the pad up.
class PadWindows : public ui_test::DisplayFixture {
protected:
    // Thread messages of the UI thread's loop here: wait in a send to a window of a parked
    // thread (answering sends meanwhile, as a busy UI thread does, but taking no posted
    // message), and count one more message handled.
    static constexpr uint32_t kHold = plat::WM_APP + 1, kPing = plat::WM_APP + 2;

    void SetUp() override {
        plat::clock_init(plat::ClockMode::Real);
        DisplayFixture::SetUp();
        frame::StopFlag = 0;
        frame::ExitRequested = 0;
        frame::WakeEvent = &wake_;
        device::SoftKeyPad().Reset();
        static const bool registered = plat::register_class("PadWindowsMain", app::MainWndProc) &&
                                       plat::register_class("PadWindowsParked", [](plat::HWND, uint32_t, plat::WPARAM,
                                                                                   plat::LPARAM) -> plat::LRESULT {
                                           return 0;
                                       });
        (void)registered;
        ui_.start("ui", [this] {
            plat::HWND main = plat::create_window("PadWindowsMain", "PadWindowsMain", plat::WS_POPUP, 0, 0, 1, 1);
            frame::hMainWnd = main;
            ui_tid_ = plat::current_thread_id();
            ready_.set();
            plat::Msg msg;
            while (plat::get_message(&msg) > 0) {
                if (!msg.hwnd && msg.message == kHold) {
                    holding_ = true;
                    plat::send_message(parked_window_, plat::WM_NULL, 0, 0);
                    holding_ = false;
                } else if (!msg.hwnd && msg.message == kPing) {
                    ++pings_;
                } else {
                    plat::dispatch_message(msg);
                }
            }
            frame::hMainWnd = nullptr;
            plat::destroy_window(main);
            return 0;
        });
        ready_.wait(plat::kInfinite);
    }
    void TearDown() override {
        if (ui_.running()) plat::post_thread_message(ui_tid_, plat::WM_QUIT, 0, 0);
        ui_.join(10000);
        frame::hMainWnd = nullptr;
        frame::WakeEvent = nullptr;
        frame::ExitRequested = 0;
        device::SoftKeyPad().Reset();
        DisplayFixture::TearDown();
    }

    // Starts the pad's key loop on a logic thread; its result goes to result_.
    void StartRun(plat::Thread& logic) {
        result_ = -2;
        logic.start("logic", [this] {
            int key = -1;
            result_ = device::SoftKeyPad().Run(&key) ? key : -1;
            return 0;
        });
    }
    // Waits until the UI thread has handled everything posted to it so far.
    void Settle() {
        const int want = pings_.load() + 1;
        plat::post_thread_message(ui_tid_, kPing, 0, 0);
        while (pings_.load() < want) std::this_thread::yield();
    }

    plat::Event wake_{false, false}, ready_{true, false};
    plat::Thread ui_;
    uint32_t ui_tid_ = 0;
    plat::HWND parked_window_ = nullptr;
    std::atomic<bool> holding_{false};
    std::atomic<int> pings_{0}, result_{-2};
};

TEST_F(PadWindows, ACloseFromAnotherThreadLeavesThePadDownAndTheScreenAsItWas) {
    // The screen under the pad: a colour the shade's dimming would change.
    ui::FillRectColor(0, 0, ui::SCREEN_WIDTH - 1, ui::SCREEN_HEIGHT - 1, 0x3366CC);
    const std::vector<uint16_t> before = screen_probe::Snapshot();
    const uint16_t kDimmed = static_cast<uint16_t>((before[0] >> 2) & 0x39E7);
    // The close comes from 0 to 4 ms after the pad's run began: before the UI thread took the
    // show message, while it saves the screen and makes the windows, and while the pad slides.
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        plat::Thread logic;
        StartRun(logic);
        while (!ui::bSoftKeyPadShown.load() && logic.running()) std::this_thread::yield();
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(round * 70);
        while (std::chrono::steady_clock::now() < until) std::this_thread::yield();
        device::SoftKeyPadClose();
        // Down at once: no window of the pad, the screen put back.
        EXPECT_EQ(plat::find_window("ZYNSoftKeyScreenClass"), nullptr);
        EXPECT_EQ(plat::find_window("ZYNSoftKeyPadClass"), nullptr);
        // (The idle work of the pad's loop draws the status strip's clock meanwhile: the pad's
        // place and the shade's dimming are what tell.)
        const std::vector<uint16_t> now = screen_probe::Snapshot();
        int dimmed = 0, pad_changed = 0;
        for (int y = 0; y < plat::kScreenHeight; ++y)
            for (int x = 0; x < plat::kScreenWidth; ++x) {
                const size_t i = static_cast<size_t>(y) * plat::kScreenWidth + static_cast<size_t>(x);
                dimmed += now[i] == kDimmed;
                pad_changed += x < device::SOFTKEY_PAD_WIDTH && y >= device::SOFTKEY_PAD_Y &&
                               y < device::SOFTKEY_PAD_Y + device::SOFTKEY_PAD_HEIGHT && now[i] != before[i];
            }
        EXPECT_EQ(dimmed, 0) << "the shade's dimming is left on the screen";
        EXPECT_EQ(pad_changed, 0) << "the pad is left on the screen";
        wake_.set();
        ASSERT_TRUE(logic.join(10000));
        EXPECT_EQ(result_.load(), -1) << "a closed pad chooses no key";
        EXPECT_FALSE(device::SoftKeyPad().Active());
        if (HasFailure()) break;
    }
}

TEST_F(PadWindows, TheShowMessageOfARunThatEndedShowsNothing) {
    // The UI thread is held (answering sends only) while one run opens and closes at once and
    // the next opens: both show messages wait in its queue.
    plat::Event parked(true, false), release(true, false);
    plat::Thread parker;
    parker.start("parked", [&] {
        parked_window_ = plat::create_window("PadWindowsParked", "", 0, 0, 0, 1, 1);
        parked.set();
        release.wait(plat::kInfinite);
        plat::Msg msg;
        plat::peek_message(&msg, false);   // answers the UI thread's send
        plat::destroy_window(parked_window_);
        return 0;
    });
    parked.wait(plat::kInfinite);
    plat::post_thread_message(ui_tid_, kHold, 0, 0);
    while (!holding_.load()) std::this_thread::yield();

    frame::ExitRequested = 1;   // the first run's loop ends at once
    plat::Thread first;
    StartRun(first);
    ASSERT_TRUE(first.join(10000));
    EXPECT_EQ(result_.load(), -1);
    frame::ExitRequested = 0;
    plat::Thread second;
    StartRun(second);
    while (!ui::bSoftKeyPadShown.load() && second.running()) std::this_thread::yield();

    const std::string reports = screen_probe::Reports([&] {
        release.set();
        ASSERT_TRUE(parker.join(10000));
        // Both show messages handled. The second run posts its show just after it sets the
        // shown flag the wait above ends on, so a ping may overtake it: ping until the
        // running pad's shade is up (or plainly never comes).
        Settle();
        for (int i = 0; i < 100000 && !device::SoftKeyPad().ShadeWindow(); ++i) Settle();
    });
    EXPECT_EQ(reports, "") << "the pad was shown for the ended run, then again";
    EXPECT_NE(device::SoftKeyPad().ShadeWindow(), nullptr) << "the running one is shown";
    device::SoftKeyPadClose();
    EXPECT_EQ(device::SoftKeyPad().ShadeWindow(), nullptr);
    wake_.set();
    ASSERT_TRUE(second.join(10000));
}

// With the UI thread gone (the program's end), a close neither waits for ever nor frees what
// the UI thread made.
TEST_F(PadWindows, ACloseAfterTheUiThreadEndedReturns) {
    plat::post_thread_message(ui_tid_, plat::WM_QUIT, 0, 0);
    ASSERT_TRUE(ui_.join(10000));
    // The main window of an ended thread, as at the program's end.
    plat::Thread maker;
    plat::HWND orphan = nullptr;
    maker.start("maker", [&] {
        orphan = plat::create_window("PadWindowsMain", "PadWindowsMain", plat::WS_POPUP, 0, 0, 1, 1);
        return 0;
    });
    ASSERT_TRUE(maker.join(10000));
    frame::hMainWnd = orphan;
    plat::Thread logic;
    StartRun(logic);
    while (!ui::bSoftKeyPadShown.load() && logic.running()) std::this_thread::yield();
    device::SoftKeyPadClose();
    wake_.set();
    EXPECT_TRUE(logic.join(10000)) << "the pad's close waits for a thread that has ended";
    EXPECT_EQ(result_.load(), -1);
    frame::hMainWnd = nullptr;
    plat::destroy_window(orphan);
}

}  // namespace
