// The progress panel (ui/menu_progress.cpp): its two sizes and the Cancel key's place, the
// counter paced by the panel's timer, the animation stepped by the timer thread on the virtual
// clock and resting after 150 steps without a report, nested panels, Cancel ending the
// operation, a box over a panel, and the picture loader with damaged files.
#include <cstring>

#include "menu_test_util.h"
#include "ui/prompts.h"

using namespace menu_test;
using ui::KeyAt;
using ui::MenuItem;
using ui::MenuTab;
using ui::ProgressBox;

namespace {

class ProgressTest : public MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        frame::GlobalSettingSet(frame::Globals.WWUseAnimation, 1, 0);
    }
    void TearDown() override {
        frame::GlobalSettingSet(frame::Globals.WWUseAnimation, 1, 0);
        MenuFixture::TearDown();
    }
    // Progress picture files 0.ZYN .. n-1.ZYN with the given width and height in their header.
    void WritePictures(int n, uint32_t width, uint32_t height) {
        for (int i = 0; i < n; ++i) {
            std::string bytes(64, '\0');
            for (int b = 0; b < 4; ++b) {
                bytes[6 + b] = static_cast<char>(width >> (8 * b));
                bytes[10 + b] = static_cast<char>(height >> (8 * b));
            }
            root_.write("Storage Card/SYSTEM/PROGIND/" + std::to_string(i) + ".ZYN", bytes);
        }
    }
};

// The counter rectangle as the panel draws a text there, drawn off the screen for comparison.
std::string CounterDifference(const char* expected, int right) {
    plat::Bitmap bmp = plat::Bitmap::create(plat::kScreenWidth, plat::kScreenHeight, plat::PixelFormat::Rgb565);
    plat::DC dc(bmp);
    ui::FillRectColor(228, 262, right, 322, ui::YELLOW, &dc);
    ui::DrawTextInRect(ui::YELLOW, ui::BLACK, 5, expected, plat::Rect{228, 262, right, 322},
                       plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE, -1, &dc);
    for (int y = 262; y <= 322; ++y)
        for (int x = 228; x <= right; ++x)
            if (bmp.pixel(x, y) != Px(x, y)) return std::to_string(x) + "," + std::to_string(y);
    return "";
}

TEST_F(ProgressTest, PanelSizeAndCancelPlaceFollowCancelAndMode) {
    struct Case {
        int cancel, mode, animation;
        int top, height, cancel_column;   // -1: no Cancel key
        int mode_after;
    } cases[] = {
        {0, 0, 1, 198, 132, -1, 0}, {1, 0, 1, 140, 200, 4, 0}, {0, 1, 1, 140, 200, -1, 1},
        {1, 1, 1, 140, 200, 5, 1},  {0, 2, 1, 140, 200, -1, 2}, {0, 2, 0, 140, 200, -1, 0},
        {1, 2, 0, 140, 200, 4, 0},
    };
    ui::FillRectColor(0, 0, 799, 599, 0x123456);
    static const MenuItem kBelow[] = {{ui::MenuOk, -1, 1, KeyAt(4, 8), 9, ui::PROMPT_OK}};
    static const MenuTab kBelowTab{0, kBelow};
    ui::MenuSetCurrent(&kBelowTab, 1);
    ui::menuState.MenuCellMap[0x48] = ui::MENU_CELL_USED;
    const std::vector<uint16_t> screen = Snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE("cancel " + std::to_string(c.cancel) + " mode " + std::to_string(c.mode) + " animation " +
                     std::to_string(c.animation));
        frame::GlobalSettingSet(frame::Globals.WWUseAnimation, c.animation, 0);
        {
            ProgressBox box("Saving changes", c.cancel, c.mode);
            EXPECT_EQ(box.Top(), c.top);
            EXPECT_EQ(box.Height(), c.height);
            EXPECT_EQ(box.Mode(), c.mode_after);
            EXPECT_EQ(Px(220, c.top), C(0x444444)) << "the 3-D frame";
            EXPECT_EQ(Px(579, c.top + c.height - 1), C(0x777777));
            EXPECT_EQ(Px(224, c.top + 4), C(ui::YELLOW));
            EXPECT_EQ(Px(220, c.top + c.height), C(0x123456));
            EXPECT_EQ(Px(219, c.top), C(0x123456));
            EXPECT_TRUE(ui::MenuActive());
            EXPECT_EQ(ui::MenuItemCount(), c.cancel);
            EXPECT_EQ(ui::menuState.MenuMessageSuppressed.load(), 1);
            EXPECT_EQ(ui::menuState.ProgressActive.load(), 1);
            for (int column : {4, 5}) {
                const bool here = column == c.cancel_column;
                EXPECT_EQ(Px(5 + column * 88 + 4 + 3, 146 + 91 + 16 + 3) == C(0xFFFFFF), here) << "column " << column;
                EXPECT_EQ(ui::menuState.MenuCellMap[0x10 + column], here ? ui::MENU_CELL_USED : 0);
            }
            if (c.cancel) {
                ui::KeyHit hit;
                EXPECT_EQ(ui::MenuItemAtPoint(5 + c.cancel_column * 88 + 40, 146 + 91 + 40, &hit), 0);
            }
        }
        EXPECT_EQ(FirstDifference(screen, Snapshot()), "") << "the screen comes back";
        EXPECT_FALSE(ui::MenuActive());
        EXPECT_EQ(ui::MenuCurrentTable(), &kBelowTab);
        EXPECT_EQ(ui::menuState.MenuCellMap[0x48], ui::MENU_CELL_USED) << "the cell map below";
        EXPECT_EQ(ui::menuState.MenuMessageSuppressed.load(), 0);
        EXPECT_EQ(ui::menuState.ProgressActive.load(), 0);
        EXPECT_EQ(ui::keyDraw.ModalPanelCount.load(), 0);
    }
}

TEST_F(ProgressTest, TheCounterShowsItsFormatAtMostOncePerPeriod) {
    struct Case {
        const char* format;
        int cancel;
        std::string shown;   // for the value 5
    } cases[] = {
        {"Copied %d files", 0, "Copied 5 files"},
        {"Copied %d files", 1, "Copied 5 files"},
        {"Copied files", 0, "Copied files 5"},
        {"100%% of %d", 0, "100% of 5"},
        {"%s %n %d", 0, "%s %n 5"},   // nothing but %d is ever formatted
        {nullptr, 0, ""},
    };
    cases[5].shown = ui::TXT[ui::PROMPT_PERCENT_COMPLETE];
    cases[5].shown.replace(cases[5].shown.find("%d%%"), 4, "5%");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format ? c.format : "(none)");
        ProgressBox box("Copying", c.cancel, ProgressBox::MODE_COUNTER, c.format);
        const int right = c.cancel ? 442 : 572;
        box.Update(5);   // the period has not run out: nothing changes
        EXPECT_EQ(box.LastValue(), 0);
        ASSERT_TRUE(plat::clock_advance(200));
        box.Update(5);
        EXPECT_EQ(box.LastValue(), 5);
        EXPECT_EQ(CounterDifference(c.shown.c_str(), right), "");
        box.Update(6);
        ASSERT_TRUE(plat::clock_advance(100));
        box.Update(7);
        EXPECT_EQ(box.LastValue(), 5) << "at most once a period";
        ASSERT_TRUE(plat::clock_advance(100));
        box.Update(7);
        EXPECT_EQ(box.LastValue(), 7);
    }
}

TEST_F(ProgressTest, TheAnimationStepsOnTheTimerThreadAndRestsAfter150Steps) {
    WritePictures(3, 40, 20);
    ProgressBox box("Searching", 0, ProgressBox::MODE_ANIMATION);
    EXPECT_EQ(ui::ProgressImageCount(), 3);
    ASSERT_TRUE(plat::clock_advance(1000));
    EXPECT_EQ(box.LastValue(), 5 % 3) << "five steps of 200 ms";
    ASSERT_TRUE(plat::clock_advance(31000));
    const int rested = box.LastValue();
    EXPECT_EQ(rested, 150 % 3);
    ASSERT_TRUE(plat::clock_advance(2000));
    EXPECT_EQ(box.LastValue(), rested) << "no report for 150 steps: the animation stands still";
    box.Update(0);   // a progress report starts it again
    ASSERT_TRUE(plat::clock_advance(1000));
    EXPECT_EQ(box.LastValue(), (rested + 5) % 3);

    // A panel over it: the one below stands still and goes on when the upper one closes.
    {
        ProgressBox upper("Please wait", 0, ProgressBox::MODE_MESSAGE);
        const int below = box.LastValue();
        ASSERT_TRUE(plat::clock_advance(1000));
        EXPECT_EQ(box.LastValue(), below);
    }
    const int resumed = box.LastValue();
    ASSERT_TRUE(plat::clock_advance(1000));
    EXPECT_EQ(box.LastValue(), (resumed + 5) % 3);
}

TEST_F(ProgressTest, WithoutAnimationOrPicturesThePanelStillWorks) {
    {
        ProgressBox box("No pictures", 0, ProgressBox::MODE_ANIMATION);
        EXPECT_EQ(ui::ProgressImageCount(), 0);
        ASSERT_TRUE(plat::clock_advance(1000));
        EXPECT_EQ(box.LastValue(), 0);
    }
    WritePictures(3, 40, 20);
    frame::GlobalSettingSet(frame::Globals.WWUseAnimation, 0, 0);
    {
        ProgressBox box("Animation off", 0, ProgressBox::MODE_ANIMATION);
        EXPECT_EQ(box.Mode(), ProgressBox::MODE_MESSAGE);
        EXPECT_EQ(box.Height(), 200);
        ASSERT_TRUE(plat::clock_advance(1000));
        EXPECT_EQ(box.LastValue(), 0);
    }
}

TEST_F(ProgressTest, DamagedPictureFilesAreRefusedWithoutHarm) {
    WritePictures(2, 0x7FFFFFFF, 20);
    root_.write("Storage Card/SYSTEM/PROGIND/2.ZYN", "short");
    testing::internal::CaptureStderr();
    ui::LoadProgressImages();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(ui::ProgressImageCount(), 3) << "counted, though none can be drawn";
    const std::string trace = Trace();
    EXPECT_NE(trace.find("progress picture 0 has a bad size"), std::string::npos) << trace;
    EXPECT_NE(trace.find("progress picture 2 unreadable"), std::string::npos) << trace;
    ui::FreeProgressImages();
    EXPECT_EQ(ui::ProgressImageCount(), 0);

    // Oversized pictures are reported and used as they are.
    fs::remove_all(root_.path() / "Storage Card" / "SYSTEM" / "PROGIND");
    WritePictures(1, 300, 90);
    testing::internal::CaptureStderr();
    ui::LoadProgressImages();
    const std::string reports = testing::internal::GetCapturedStderr();
    EXPECT_NE(reports.find("s_iProgImgHeight <= 75"), std::string::npos);
    EXPECT_NE(reports.find("s_iProgImgWidth <= eProgWidthWithBtn"), std::string::npos);
    EXPECT_EQ(ui::ProgressImageCount(), 1);
}

// An operation run from a menu polls the Cancel key; pressing it ends the panel's menu with
// result 2 while the panel stays up until the operation closes it.
namespace cancel_op {

int reports = 0;
bool panel_up_after_cancel = false;
int result_seen = 0;

void Operation(int action, int, const MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    reports = 0;
    ProgressBox box("Sending the vocabulary", 1, ProgressBox::MODE_COUNTER, "%d records");
    while (!box.CheckCancel()) {
        plat::sleep_ms(100);
        box.Update(++reports);
    }
    panel_up_after_cancel = box.Active() && Px(230, 150) == C(ui::YELLOW) && !ui::MenuActive();
    result_seen = ui::menuState.menu_result.load();
    box.Close();
}

// clang-format off
const MenuItem kMenu[] = {
    {Operation,  -1, 1, KeyAt(0, 0), 11, ui::PROMPT_PLEASE_WAIT},
    {ui::MenuOk, -1, 1, KeyAt(4, 8), 9,  ui::PROMPT_OK},
};
// clang-format on
const MenuTab kTab{0, kMenu};

}  // namespace cancel_op

TEST_F(ProgressTest, CancelEndsTheOperationItReportsOn) {
    using namespace cancel_op;
    StartLogic([] { ui::MenuRun(&kTab, 2, ui::PROMPT_PLEASE_WAIT, 0, 1, 0); });
    const std::vector<uint16_t> menu_screen = Snapshot();
    Post(0);
    ASSERT_TRUE(plat::clock_advance(1000));
    EXPECT_GE(reports, 9);
    EXPECT_EQ(Px(230, 150), C(ui::YELLOW));
    EXPECT_EQ(ui::MenuItemCount(), 1);
    Tap(5 + 5 * 88 + 40, 146 + 91 + 40);   // Cancel, at row 1, column 5 beside the counter
    EXPECT_TRUE(panel_up_after_cancel);
    EXPECT_EQ(result_seen, ui::MENU_RESULT_CANCEL);
    const int stopped = reports;
    ASSERT_TRUE(plat::clock_advance(1000));
    EXPECT_EQ(reports, stopped) << "the operation ended";
    EXPECT_EQ(FirstDifference(menu_screen, Snapshot()), "") << "the menu's screen is back";
    EXPECT_EQ(ui::MenuCurrentTable(), &kTab);
    EXPECT_TRUE(ui::MenuActive()) << "the menu runs on";
    EXPECT_NE(Trace().find("menu progress close cancelled 1"), std::string::npos);
    Post(1);
    EXPECT_TRUE(LogicDone());
}

// A press made on the menu before the panel came up (a second press of the item that starts
// the operation, queued behind the first) is the menu's, not the panel's Cancel: the operation
// runs on until Cancel is pressed on the panel.
TEST_F(ProgressTest, APressQueuedBeforeThePanelIsNotItsCancel) {
    using namespace cancel_op;
    StartLogic([] { ui::MenuRun(&kTab, 2, ui::PROMPT_PLEASE_WAIT, 0, 1, 0); });
    {
        // Both presses are in the queue before the logic thread reads the first.
        frame::ProgramLockGuard hold;
        ui::PostKey(0);
        ui::PostKey(0);
    }
    ASSERT_TRUE(plat::clock_advance(1000));
    EXPECT_GE(reports, 9) << "the operation was cancelled by the press queued before it";
    EXPECT_EQ(Trace().find("menu progress close cancelled 1"), std::string::npos);
    Tap(5 + 5 * 88 + 40, 146 + 91 + 40);   // the panel's Cancel
    EXPECT_EQ(result_seen, ui::MENU_RESULT_CANCEL);
    EXPECT_NE(Trace().find("menu progress close cancelled 1"), std::string::npos);
    Post(1);
    EXPECT_TRUE(LogicDone());
}

// A message box over a panel keeps the message line suppressed and gives the panel's Cancel
// menu back.
TEST_F(ProgressTest, AMessageBoxOverAPanelLeavesThePanelAsItWas) {
    static int answer = -1;
    ProgressBox box("Importing", 1, ProgressBox::MODE_MESSAGE);
    const MenuTab* panel_menu = ui::MenuCurrentTable();
    const std::vector<uint16_t> screen = Snapshot();
    StartLogic([] { answer = ui::message_box(ui::MB_OKCANCEL, "Replace the old file?"); });
    EXPECT_EQ(ui::CurrentMenuNumber(), 1048);
    Type(13);
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(answer, ui::MB_ANSWER_OK);
    EXPECT_EQ(FirstDifference(screen, Snapshot()), "");
    EXPECT_EQ(ui::menuState.MenuMessageSuppressed.load(), 1) << "the panel is still up";
    EXPECT_EQ(ui::MenuCurrentTable(), panel_menu);
    EXPECT_TRUE(ui::MenuActive());
    box.Close();
    EXPECT_EQ(ui::menuState.MenuMessageSuppressed.load(), 0);
}

TEST_F(ProgressTest, MisuseIsReportedAndChangesNothing) {
    const std::string long_text(300, 'x');
    testing::internal::CaptureStderr();
    {
        ProgressBox box(long_text.c_str(), 0, ProgressBox::MODE_MESSAGE);
        EXPECT_TRUE(box.Active()) << "an over-long message leaves the panel empty";
        box.SetMessage("Fine");
        const std::vector<uint16_t> shown = Snapshot();
        box.SetMessage(long_text.c_str());
        EXPECT_EQ(FirstDifference(shown, Snapshot()), "") << "refused";
        box.Close();
        box.Close();
    }
    const std::string reports = testing::internal::GetCapturedStderr();
    EXPECT_NE(reports.find("iLen <= MAX_MENU_MSG"), std::string::npos);
    EXPECT_NE(reports.find("assertion failed: m_bActive"), std::string::npos);
    EXPECT_EQ(ui::menuState.ProgressActive.load(), 0);
    EXPECT_FALSE(ui::MenuActive());
}

}  // namespace
