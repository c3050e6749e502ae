// The error report (frame/crt.cpp): the "Error Report" message box before the logic loop runs,
// the red panel answered with the device's buttons while it runs, and reports from threads that
// cannot wait for an answer.
#include <gtest/gtest.h>

#include "frame/crt.h"
#include "frame/globals.h"
#include "frame/io.h"
#include "frame/power.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/screen.h"
#include "platform/sync.h"
#include "platform/trace.h"

#include "support/device_root.h"
#include "support/screen_probe.h"

using namespace frame;

namespace {

// The fixture starts each test on the virtual clock with an empty key queue, an open trace and
// scripted message boxes. Which way a report goes is then decided by globals the tests set:
// bHalted, LogicThreadId, ExitRequested and bExiting, and by whether ProgramLock is held. Reports
// run on a second thread, while the test's thread advances the clock and posts the keys that
// answer the panel.
struct Report : ::testing::Test {
    test_support::DeviceRoot root{"report"};
    void SetUp() override {
        plat::clock_init(plat::ClockMode::Virtual);
        root.add_folder("Storage Card/VOC");
        plat::trace_open(root.file("trace.txt"));
        plat::set_msgbox_mode(plat::MsgBoxMode::Scripted);
        // The test environment switches reporting off for the whole program, so it is switched on
        // here and off again in TearDown.
        bReportingOff = 0;
        // A key left over from an earlier test would answer the next panel at once.
        InputQueue = InputQueueState{{}, 0, 0, -1, 0, {}, 0};
        InputMailbox = 0;
    }
    // These globals outlive the fixture, so they go back to a halted loop with no logic thread.
    // The trace is closed while the folder holding its file still exists.
    void TearDown() override {
        ExitRequested = 0;
        bExiting = 0;
        bReportingOff = 1;
        bHalted = 1;
        LogicThreadId = 0;
        plat::trace_close();
    }
    // Runs a report on a thread that counts as the logic thread while the loop runs.
    void report_on_logic_thread(plat::Thread& t, const char* expr) {
        // Must be set before the thread starts, because the report looks at it to choose between
        // the message box and the panel.
        bHalted = 0;
        t.start("logic", [expr] {
            LogicThreadId = plat::current_thread_id();
            AssertFailed(expr, "/src/frame/keys.cpp", 77);
            return 0;
        });
        // The 100 ms let the thread reach the panel and draw it. A failed ASSERT leaves only this
        // helper, not the test that called it.
        ASSERT_TRUE(plat::clock_advance(100));
    }
    // One point inside the panel's area is enough to tell the panel from the screen beneath it.
    static uint16_t panel_pixel() { return screen_probe::Px(235, 205); }
};

TEST_F(Report, BeforeTheLoopAMessageBoxAsksWhetherToGoOn) {
    testing::internal::CaptureStderr();
    // The answer is scripted before the report, since AssertFailed runs on this thread and returns
    // only after the box has been answered.
    plat::msgbox_script_answer(plat::IDYES);
    AssertFailed("an expression longer than thirty-two characters", "\\Storage Card\\src\\x.cpp", 5);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("message box: Error Report:"), std::string::npos) << err;
    EXPECT_NE(err.find(" x.cpp / "), std::string::npos) << "only the file's last component: " << err;
    // The expression is cut after 32 characters, which falls right behind "thirty", so "-two
    // characters" is missing from the box.
    EXPECT_NE(err.find("an expression longer than thirty / "), std::string::npos) << "32 characters: " << err;
    EXPECT_EQ(root.read("trace.txt").find("power off"), std::string::npos);

    plat::msgbox_script_answer(plat::IDNO);
    testing::internal::CaptureStderr();
    AssertFailed("x", "y.cpp", 1);
    testing::internal::GetCapturedStderr();
    EXPECT_NE(root.read("trace.txt").find("power off exit=0 key=1"), std::string::npos) << "No suspends the device";
}

TEST_F(Report, ThePanelFlipsWithTheScreenAndContinuesOnTheMenuButton) {
    plat::screen().fill_rect(0, 0, 799, 599, plat::Screen::from_colorword(0x00FF00));
    // Read back from the screen and not computed, so later comparisons use the colour in the form
    // the screen stores it.
    const uint16_t under = panel_pixel();
    const uint16_t red = plat::Screen::from_colorword(0x0033FF);
    testing::internal::CaptureStderr();
    plat::Thread logic;
    report_on_logic_thread(logic, "!in_menu");
    EXPECT_EQ(panel_pixel(), red);
    // Several rounds show that hiding the panel restores the screen each time and that showing it
    // again does not spoil the saved picture.
    for (int flip = 0; flip < 3; ++flip) {
        PostKey(KEY_UDK2);
        ASSERT_TRUE(plat::clock_advance(100));
        EXPECT_EQ(panel_pixel(), under) << "233 shows the screen";
        PostKey(KEY_UDK2);
        ASSERT_TRUE(plat::clock_advance(100));
        EXPECT_EQ(panel_pixel(), red) << "233 again shows the panel";
    }
    PostKey(5);   // other codes are ignored
    ASSERT_TRUE(plat::clock_advance(100));
    EXPECT_TRUE(logic.running());
    PostKey(KEY_MENU);
    ASSERT_TRUE(plat::clock_advance(100));
    // join(0) does not wait, so it succeeds only if the thread had already finished by the last
    // clock step.
    EXPECT_TRUE(logic.join(0)) << "208 continues";
    EXPECT_EQ(panel_pixel(), under) << "and puts the screen back";
    EXPECT_FALSE(plat::file_exists(kReportingOffFile));
    testing::internal::GetCapturedStderr();
}

TEST_F(Report, AnswerTwoThirtyTwoSwitchesReportingOffOnTheCard) {
    testing::internal::CaptureStderr();
    plat::Thread logic;
    report_on_logic_thread(logic, "bFound");
    // This answer does two things: it sets bReportingOff for the running program and leaves a
    // marker file on the card for later starts.
    PostKey(KEY_UDK1);
    ASSERT_TRUE(plat::clock_advance(100));
    EXPECT_TRUE(logic.join(0));
    EXPECT_EQ(bReportingOff, 1);
    EXPECT_TRUE(plat::file_exists(kReportingOffFile));
    ReportingInit();
    EXPECT_EQ(bReportingOff, 1) << "the marker keeps reporting off on the next start";
    testing::internal::GetCapturedStderr();
}

TEST_F(Report, ReportsFromOtherThreadsWaitForTheLogicThread) {
    bHalted = 0;
    // The id belongs to no thread of this test, so the calling thread does not count as the logic
    // thread. Its report is queued and the call returns without an answer, while the
    // standard-error line is written at once.
    LogicThreadId = 12345;   // some other thread
    testing::internal::CaptureStderr();
    AssertFailed("which < TIMERS && which >= 0", "timers.cpp", 9);   // returns at once
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("assertion failed: which < TIMERS"), std::string::npos);

    // Held ProgramLock on the logic thread: queued too, so touch input and the timers go on.
    plat::Thread logic;
    std::atomic<bool> returned{false};
    logic.start("logic", [&] {
        LogicThreadId = plat::current_thread_id();
        {
            // Waiting for a button with the lock held would stop the threads that need it. The
            // report is queued instead, and returned is set before any panel has appeared.
            ProgramLockGuard guard;
            AssertFailed("held", "io.cpp", 1);
            returned = true;
        }
        ShowPendingReports();   // the idle work shows both now
        return 0;
    });
    ASSERT_TRUE(plat::clock_advance(100));
    EXPECT_TRUE(returned.load());
    EXPECT_EQ(panel_pixel(), plat::Screen::from_colorword(0x0033FF));
    // Two reports are pending and are shown one after the other, so each needs its own press of
    // the menu button. The trace below must name both.
    PostKey(KEY_MENU);
    ASSERT_TRUE(plat::clock_advance(200));
    PostKey(KEY_MENU);
    ASSERT_TRUE(plat::clock_advance(200));
    EXPECT_TRUE(logic.join(0));
    std::string trace = root.read("trace.txt");
    EXPECT_NE(trace.find("report panel timers.cpp 9"), std::string::npos) << trace;
    EXPECT_NE(trace.find("report panel io.cpp 1"), std::string::npos) << trace;
}

TEST_F(Report, TheCloseRequestEndsAnOpenPanel) {
    plat::screen().fill_rect(0, 0, 799, 599, plat::Screen::from_colorword(0x00FF00));
    const uint16_t under = panel_pixel();
    testing::internal::CaptureStderr();
    plat::Thread logic;
    report_on_logic_thread(logic, "!in_menu");
    ASSERT_TRUE(logic.running()) << "the panel waits for a button";
    // Set while the panel is already waiting, so the wait itself has to watch this flag and not
    // just the key queue.
    ExitRequested = 1;   // the window's close request, not yet taken by the idle work
    ASSERT_TRUE(plat::clock_advance(100));
    EXPECT_TRUE(logic.join(0)) << "no button: the close request alone ends the wait";
    EXPECT_EQ(panel_pixel(), under);
    EXPECT_NE(root.read("trace.txt").find("report close request"), std::string::npos);
    testing::internal::GetCapturedStderr();
}

TEST_F(Report, OnceTheProgramIsClosingReportsUseTheMessageBox) {
    // The request still waiting for the idle work, and the power-off that carries it out.
    const struct {
        int32_t requested, exiting;
    } cases[] = {{1, 0}, {0, 1}};
    // Either flag alone must be enough to choose the box. No key is posted, so a panel would leave
    // the thread running and join(0) would fail.
    for (const auto& c : cases) {
        ExitRequested = c.requested;
        bExiting = c.exiting;
        testing::internal::CaptureStderr();
        plat::Thread logic;
        report_on_logic_thread(logic, "result > 0");
        EXPECT_TRUE(logic.join(0)) << "answered at once, no panel to wait on";
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("message box: Error Report:"), std::string::npos) << c.requested << c.exiting << err;
        EXPECT_EQ(root.read("trace.txt").find("report panel"), std::string::npos);
    }
}

}  // namespace
