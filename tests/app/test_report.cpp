// The error report (ui/error_report.cpp, the handler of frame/crt.h): the "Error Report" message box before the logic loop runs,
// the red panel answered with the device's buttons while it runs, and reports from threads that
// cannot wait for an answer.
#include <unistd.h>

#include <thread>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/version.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "device/io.h"
#include "device/power.h"
#include "platform/board.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/power.h"
#include "platform/screen.h"
#include "platform/sync.h"
#include "platform/trace.h"
#include "device/SoftKeys.h"
#include "ui/display.h"
#include "ui/error_report.h"
#include "ui/fonts.h"
#include "ui/texts.h"

#include "support/device_root.h"
#include "support/screen_probe.h"

using namespace frame;
using namespace device;

namespace {

struct Report : ::testing::Test {
    test_support::DeviceRoot root{"report"};
    void SetUp() override {
        plat::clock_init(plat::ClockMode::Virtual);
        root.add_folder("Storage Card/VOC");
        root.add_image_fonts();
        ui::FreeBitmapFonts();   // the fonts are read from this root
        plat::trace_open(root.file("trace.txt"));
        plat::set_msgbox_mode(plat::MsgBoxMode::Scripted);
        bReportingOff = 0;
        ui::InputQueue = ui::InputQueueState{{}, 0, 0, -1, 0, {}, 0};
        ui::InputMailbox = 0;
        // An input came since the reports of the tests before: each test's panels show.
        ++ui::InputsTaken;
    }
    void TearDown() override {
        ExitRequested = 0;
        bExiting = 0;
        bReportingOff = 1;
        bHalted = 1;
        LogicThreadId = 0;
        ui::FreeBitmapFonts();
        plat::trace_close();
    }
    // Runs a report on a thread that counts as the logic thread while the loop runs; its
    // answer lands in answer.
    void report_on_logic_thread(plat::Thread& t, const char* expr, const char* file = "/src/frame/keys.cpp") {
        bHalted = 0;
        answer = -1;
        t.start("logic", [this, expr, file] {
            LogicThreadId = plat::current_thread_id();
            answer = AssertFailed(expr, file, 77);
            return 0;
        });
        ASSERT_TRUE(plat::clock_advance(100));
    }
    std::atomic<int> answer{-1};
    static uint16_t panel_pixel() { return screen_probe::Px(235, 205); }
};

TEST_F(Report, BeforeTheLoopAMessageBoxAsksWhetherToGoOn) {
    testing::internal::CaptureStderr();
    plat::msgbox_script_answer(plat::IDYES);
    EXPECT_EQ(AssertFailed("an expression longer than thirty-two characters", "\\Storage Card\\src\\x.cpp", 5),
              plat::IDYES);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("message box: Error Report:"), std::string::npos) << err;
    EXPECT_NE(err.find(" x.cpp / "), std::string::npos) << "only the file's last component: " << err;
    EXPECT_NE(err.find("an expression longer than thirty / "), std::string::npos) << "32 characters: " << err;
    EXPECT_EQ(root.read("trace.txt").find("power off"), std::string::npos);

    plat::msgbox_script_answer(plat::IDNO);
    plat::board_wake_alarm(0, true);   // the device comes back at once
    std::atomic<bool> done{false};
    // The power-off and the wake wait on the program clock, which a driver moves on.
    std::thread driver([&] {
        while (!done) plat::clock_run_until([&] { return done.load(); }, 600000);
    });
    testing::internal::CaptureStderr();
    EXPECT_EQ(AssertFailed("x", "y.cpp", 1), plat::IDNO);
    done = true;
    driver.join();
    testing::internal::GetCapturedStderr();
    EXPECT_NE(root.read("trace.txt").find("power off exit=0 key=1"), std::string::npos) << "No suspends the device";
}

TEST_F(Report, ThePanelFlipsWithTheScreenAndContinuesOnTheMenuButton) {
    plat::screen().fill_rect(0, 0, 799, 599, plat::Screen::from_colorword(0x00FF00));
    const uint16_t under = panel_pixel();
    const uint16_t red = plat::Screen::from_colorword(0x0033FF);
    testing::internal::CaptureStderr();
    plat::Thread logic;
    report_on_logic_thread(logic, "!in_menu");
    EXPECT_EQ(panel_pixel(), red);
    for (int flip = 0; flip < 3; ++flip) {
        ui::PostKey(ui::KEY_UDK2);
        ASSERT_TRUE(plat::clock_advance(100));
        EXPECT_EQ(panel_pixel(), under) << "233 shows the screen";
        ui::PostKey(ui::KEY_UDK2);
        ASSERT_TRUE(plat::clock_advance(100));
        EXPECT_EQ(panel_pixel(), red) << "233 again shows the panel";
    }
    ui::PostKey(5);   // other codes are ignored
    ASSERT_TRUE(plat::clock_advance(100));
    EXPECT_TRUE(logic.running());
    ui::PostKey(ui::KEY_MENU);
    ASSERT_TRUE(plat::clock_advance(100));
    EXPECT_TRUE(logic.join(0)) << "208 continues";
    EXPECT_EQ(answer.load(), ui::KEY_MENU);
    EXPECT_EQ(panel_pixel(), under) << "and puts the screen back";
    EXPECT_FALSE(plat::file_exists(kReportingOffFile));
    testing::internal::GetCapturedStderr();
}

// Continue goes on past the failed check; code that runs straight back into the same check
// must not bring the panel back, or the person is held in a loop of panels. Only an input
// taken in between (a press or a keyboard word: not the release of the Tools key that
// answered) lets the same report show again.
TEST_F(Report, ACheckFailingAgainBeforeAnyInputIsShownOnce) {
    testing::internal::CaptureStderr();
    bHalted = 0;
    std::atomic<int> step{0};
    std::atomic<int> answers[7];
    for (auto& a : answers) a = -1;
    plat::Thread logic;
    logic.start("logic", [&] {
        LogicThreadId = plat::current_thread_id();
        auto report = [&](const char* expr, int line) {
            answers[step] = AssertFailed(expr, "\\src\\ui\\menu.cpp", line);
            ++step;
        };
        report("\"Ouch\" && FALSE", 169);   // 0: the panel, continued
        ui::ReadInput(0);                          //    the Tools key's release
        report("\"Ouch\" && FALSE", 169);   // 1: again at once
        report("current_item >= 0", 150);     // 2: another check: the panel
        report("\"Ouch\" && FALSE", 169);   // 3: the first again, still no input
        report("current_item >= 0", 150);     // 4: the second again
        ui::ReadInput(0);                          //    a key pressed
        report("\"Ouch\" && FALSE", 169);   // 5: the panel again
        ui::ReadInput(0);                          //    a keyboard word
        report("\"Ouch\" && FALSE", 169);   // 6: and again
        return 0;
    });
    const uint16_t red = plat::Screen::from_colorword(0x0033FF);
    // Continues the panel that waits at the step, with the codes that follow it in the queue.
    auto continue_at = [&](int at, auto&& after) {
        ASSERT_TRUE(plat::clock_advance(200));
        ASSERT_EQ(step.load(), at);
        ASSERT_EQ(panel_pixel(), red) << "step " << at << " shows the panel";
        ui::PostKey(ui::KEY_MENU);
        after();
        ASSERT_TRUE(plat::clock_advance(200));
    };
    continue_at(0, [] { ui::InputQueuePut(ui::KEY_MENU | ui::KEY_RELEASE, 1); });
    continue_at(2, [] { ui::InputQueuePut(5, 1); });
    continue_at(5, [] { ui::MailboxPut('a'); });
    continue_at(6, [] {});
    ASSERT_TRUE(logic.join(0));
    const int want[7] = {ui::KEY_MENU, REPORT_NOT_ASKED, ui::KEY_MENU, REPORT_NOT_ASKED, REPORT_NOT_ASKED, ui::KEY_MENU, ui::KEY_MENU};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(answers[i].load(), want[i]) << "report " << i;
    const std::string trace = root.read("trace.txt");
    auto count = [&](const std::string& line) {
        size_t n = 0;
        for (size_t at = trace.find(line); at != std::string::npos; at = trace.find(line, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("report panel menu.cpp 169 \"Ouch\" && FALSE\n"), 3u) << trace;
    EXPECT_EQ(count("report panel menu.cpp 150 current_item >= 0\n"), 1u) << trace;
    EXPECT_EQ(count("report again menu.cpp 169 \"Ouch\" && FALSE: not shown\n"), 2u) << trace;
    EXPECT_EQ(count("report again menu.cpp 150 current_item >= 0: not shown\n"), 1u) << trace;
    EXPECT_EQ(count("assert \"Ouch\" && FALSE menu.cpp 169\n"), 5u) << "every report keeps its trace line";
    testing::internal::GetCapturedStderr();
}

// The power key answers the panel with the device's restart: the program ends with the
// restart status, which the launcher answers by starting it again.
TEST_F(Report, ThePowerKeyRestartsTheDevice) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            testing::internal::CaptureStderr();
            plat::Thread logic;
            report_on_logic_thread(logic, "!in_menu");
            ui::PostKey(ui::KEY_POWER);
            plat::clock_advance(200);
            logic.join(1000);
            fprintf(stderr, "the panel went on\n");
            _exit(0);
        },
        ::testing::ExitedWithCode(plat::kRestartExitStatus), "");
}

TEST_F(Report, AnswerTwoThirtyTwoSwitchesReportingOffOnTheCard) {
    testing::internal::CaptureStderr();
    plat::Thread logic;
    report_on_logic_thread(logic, "bFound");
    ui::PostKey(ui::KEY_UDK1);
    ASSERT_TRUE(plat::clock_advance(100));
    EXPECT_TRUE(logic.join(0));
    EXPECT_EQ(answer.load(), ui::KEY_UDK1);
    EXPECT_EQ(bReportingOff, 1);
    EXPECT_TRUE(plat::file_exists(kReportingOffFile));
    ReportingInit();
    EXPECT_EQ(bReportingOff, 1) << "the marker keeps reporting off on the next start";
    testing::internal::GetCapturedStderr();
}

TEST_F(Report, ReportsFromOtherThreadsWaitForTheLogicThread) {
    bHalted = 0;
    LogicThreadId = 12345;   // some other thread
    testing::internal::CaptureStderr();
    // Returns at once, unanswered.
    EXPECT_EQ(AssertFailed("which < TIMERS && which >= 0", "timers.cpp", 9), REPORT_NOT_ASKED);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("assertion failed: which < TIMERS"), std::string::npos);

    // Held ProgramLock on the logic thread: queued too, so touch input and the timers go on.
    plat::Thread logic;
    std::atomic<bool> returned{false};
    logic.start("logic", [&] {
        LogicThreadId = plat::current_thread_id();
        {
            ProgramLockGuard guard;
            AssertFailed("held", "io.cpp", 1);
            returned = true;
        }
        ui::ShowPendingReports();   // the idle work shows both now
        return 0;
    });
    ASSERT_TRUE(plat::clock_advance(100));
    EXPECT_TRUE(returned.load());
    EXPECT_EQ(panel_pixel(), plat::Screen::from_colorword(0x0033FF));
    ui::PostKey(ui::KEY_MENU);
    ASSERT_TRUE(plat::clock_advance(200));
    ui::PostKey(ui::KEY_MENU);
    ASSERT_TRUE(plat::clock_advance(200));
    EXPECT_TRUE(logic.join(0));
    std::string trace = root.read("trace.txt");
    EXPECT_NE(trace.find("report panel timers.cpp 9"), std::string::npos) << trace;
    EXPECT_NE(trace.find("report panel io.cpp 1"), std::string::npos) << trace;
}

TEST_F(Report, NobodyIsAskedWhileReportingIsOffOrTheSoftKeyPadIsUp) {
    struct Case {
        const char* what;
        int32_t reporting_off, pad_shown;
    } cases[] = {{"reporting off", 1, 0}, {"soft key pad up", 0, 1}};
    bHalted = 1;   // a report would be a message box that answers at once
    for (const Case& c : cases) {
        bReportingOff = c.reporting_off;
        ui::bSoftKeyPadShown = c.pad_shown;
        plat::msgbox_script_answer(plat::IDNO);   // would suspend the device if a box came
        int answer_got = -1;
        const std::string err = screen_probe::Reports([&] { answer_got = AssertFailed("x", "y.cpp", 1); });
        EXPECT_EQ(answer_got, REPORT_NOT_ASKED) << c.what;
        EXPECT_NE(err.find("assertion failed: x"), std::string::npos) << c.what;
        EXPECT_EQ(err.find("message box"), std::string::npos) << c.what;
        int id = 0;
        EXPECT_TRUE(plat::msgbox_take_script_answer(&id)) << c.what << ": the answer was not used";
    }
    ui::bSoftKeyPadShown = 0;
    EXPECT_EQ(root.read("trace.txt").find("power off"), std::string::npos);
}

// The panel in the small bitmap font at its fixed places, everything cut at the panel's edge.
TEST_F(Report, ThePanelShowsItsTextsAtTheirPlacesInTheSmallBitmapFont) {
    const uint32_t background = 0x00FF00;
    plat::screen().fill_rect(0, 0, 799, 599, plat::Screen::from_colorword(background));
    const std::vector<uint16_t> before = screen_probe::Snapshot();
    // A card version that runs past the panel's right edge.
    const std::string saved_version = apps::CardVersion;
    apps::CardVersion = "TL 5.10 card for the test, longer than the panel";
    const char* expression = "an expression longer than thirty-two characters";   // 47
    testing::internal::CaptureStderr();
    plat::Thread logic;
    report_on_logic_thread(logic, expression, "\\Storage Card\\src\\frame\\keys.cpp");
    const std::vector<uint16_t> shown = screen_probe::Snapshot();
    ui::PostKey(ui::KEY_MENU);
    ASSERT_TRUE(plat::clock_advance(100));
    ASSERT_TRUE(logic.join(0));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(screen_probe::Snapshot(), before) << "the screen comes back whole";

    // The expected panel, drawn here from its layout: 8 pixels a character.
    const uint32_t red = 0x0033FF, white = 0xFFFFFF;
    auto text = [&](int x, int y, const std::string& t) {
        ui::DrawBitmapText(x, y, red, white, ui::FONT_SM, t.c_str(), plat::SRCCOPY);
    };
    auto label = [&](int y, int prompt, const std::string& value) {
        text(250, y, ui::TXT[prompt]);
        text(250 + 8 * static_cast<int>(strlen(ui::TXT[prompt])), y, value);
    };
    ui::FillRectColor(230, 200, 569, 369, red);
    text(400 - 4 * static_cast<int>(strlen(ui::TXT[1708])), 220, ui::TXT[1708]);
    label(250, 1703, "keys.cpp");
    label(270, 1704, "77");
    label(290, 1705, std::string(expression, 32));
    label(310, 1702, apps::CardVersion);
    text(250, 340, ui::TXT[1706]);
    apps::CardVersion = saved_version;
    const std::vector<uint16_t> expected = screen_probe::Snapshot();

    const plat::ScreenRect panel{230, 200, 569, 369};
    int wrong_inside = 0, wrong_outside = 0, white_inside = 0;
    for (int y = 0; y < plat::kScreenHeight; ++y)
        for (int x = 0; x < plat::kScreenWidth; ++x) {
            const size_t i = static_cast<size_t>(y * plat::kScreenWidth + x);
            if (panel.contains(x, y)) {
                wrong_inside += shown[i] != expected[i];
                white_inside += shown[i] == plat::Screen::from_colorword(white);
            } else {
                wrong_outside += shown[i] != before[i];
            }
        }
    EXPECT_EQ(wrong_inside, 0);
    EXPECT_EQ(wrong_outside, 0) << "nothing is drawn outside the panel";
    EXPECT_GT(white_inside, 500) << "the texts are there";
}

// A bitmap font file that is missing is reported while the font is being read: the report's
// panel draws with the same fonts, and must not find them locked.
TEST_F(Report, AMissingFontReportedFromTextDrawingShowsItsPanelAndReturns) {
    ui::FreeBitmapFonts();
    std::filesystem::remove_all(root.path() / "Storage Card" / "System");
    testing::internal::CaptureStderr();
    bHalted = 0;
    plat::Thread logic;
    logic.start("logic", [] {
        LogicThreadId = plat::current_thread_id();
        ui::DrawBitmapText(10, 10, 0xFFFFFF, 0, ui::FONT_SM, "x", plat::SRCCOPY);
        return 0;
    });
    ASSERT_TRUE(plat::clock_advance(100));
    EXPECT_EQ(panel_pixel(), plat::Screen::from_colorword(0x0033FF));
    ui::PostKey(ui::KEY_MENU);
    ASSERT_TRUE(plat::clock_advance(100));
    EXPECT_TRUE(logic.join(0));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("assertion failed: font file missing (FONT_SM.TRG"), std::string::npos) << err;
    EXPECT_NE(root.read("trace.txt").find("report continue"), std::string::npos);
}

TEST_F(Report, TheCloseRequestEndsAnOpenPanel) {
    plat::screen().fill_rect(0, 0, 799, 599, plat::Screen::from_colorword(0x00FF00));
    const uint16_t under = panel_pixel();
    testing::internal::CaptureStderr();
    plat::Thread logic;
    report_on_logic_thread(logic, "!in_menu");
    ASSERT_TRUE(logic.running()) << "the panel waits for a button";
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
