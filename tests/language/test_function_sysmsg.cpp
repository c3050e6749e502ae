// The system message line (language/function_sysmsg.cpp): the pending text and its bound, the
// yellow panel and where it stands, the timer that takes it away, and the screen put back.
#include <string>

#include "frame/Settings.h"
#include "function_test_util.h"
#include "language/function_codes.h"
#include "ui/prompts.h"

namespace {

using function_test::FunctionFixture;
using menu_test::C;
using menu_test::Count;
using menu_test::FirstDifference;
using menu_test::Px;
using menu_test::Snapshot;
using namespace language;

struct SystemMessage : FunctionFixture {
    void SetUp() override {
        FunctionFixture::SetUp();
        frame::IntSettingSet(frame::status.CrntPage, 4);
    }
    static bool Yellow(int x, int y) { return Px(x, y) == C(ui::YELLOW); }
};

// The panel stands in the top strip's free room below the clock (520 to 764, 95 to 134), or
// from 424 to 666 and 73 to 134 beside the prediction list (not on the toolbox page); it is
// yellow with the text in black, leaves the page title's place (4 to 385) as it was, and
// hiding it puts back the screen it covered.
TEST_F(SystemMessage, ThePanelStandsClearOfThePageTitleAndComesOffCleanly) {
    struct Case {
        int pred_shown, page;
        int left, top, right, bottom;
    } cases[] = {{0, 4, 520, 95, 764, 134}, {1, 4, 424, 73, 666, 134}, {1, 3, 520, 95, 764, 134},
                 {0, 3, 520, 95, 764, 134}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "list " << c.pred_shown << " page " << c.page);
        wpDisplay.bPredListShown = c.pred_shown;
        frame::IntSettingSet(frame::status.CrntPage, c.page);
        const auto before = Snapshot();
        SetSystemMessage("Locked");
        const std::string trace = Traced([] { EXPECT_EQ(ShowSystemMessage(), 1); }, {"sysmsg"});
        EXPECT_EQ(trace, "sysmsg show \"Locked\"\n");
        for (auto [x, y] : {std::pair{c.left, c.top}, {c.right, c.top}, {c.left, c.bottom}, {c.right, c.bottom}})
            EXPECT_TRUE(Yellow(x, y)) << x << "," << y;
        const int middle = (c.top + c.bottom) / 2;
        EXPECT_FALSE(Yellow(c.left - 1, middle));
        EXPECT_FALSE(Yellow(c.right + 1, middle));
        EXPECT_FALSE(Yellow(c.left + 100, c.top - 1));
        EXPECT_FALSE(Yellow(c.left + 100, c.bottom + 1));
        EXPECT_GT(Count(c.left + 5, c.top, c.right - c.left - 9, c.bottom - c.top + 1, C(0)), 20) << "the text is drawn";
        for (int y = 73; y <= 135; ++y)
            for (int x = 4; x <= 385; ++x) ASSERT_EQ(Px(x, y), before[y * ui::SCREEN_WIDTH + x]) << "title at " << x << "," << y;
        EXPECT_TRUE(SystemMessageShown());
        EXPECT_EQ(Traced([] { HideSystemMessage(); }, {"sysmsg"}), "sysmsg hide\n");
        EXPECT_EQ(FirstDifference(before, Snapshot()), "");
        EXPECT_FALSE(SystemMessagePending());
        EXPECT_EQ(Traced([] { HideSystemMessage(); }, {"sysmsg"}), "") << "a second hide does nothing";
    }
}

// The software timer takes the panel away after 5 seconds on the timer thread.
TEST_F(SystemMessage, TheTimerHidesThePanelAfterFiveSeconds) {
    const auto before = Snapshot();
    SetSystemMessageId(ui::PROMPT_TEXT_NOT_FOUND);
    EXPECT_STREQ(SystemMessageText(), ui::TXT[ui::PROMPT_TEXT_NOT_FOUND]);
    ASSERT_EQ(ShowSystemMessage(), 1);
    ASSERT_TRUE(plat::clock_advance(4800));
    EXPECT_TRUE(SystemMessageShown());
    EXPECT_TRUE(Yellow(520, 95));
    ASSERT_TRUE(plat::clock_advance(400));
    EXPECT_FALSE(SystemMessageShown());
    EXPECT_FALSE(SystemMessagePending());
    EXPECT_EQ(FirstDifference(before, Snapshot()), "");
    EXPECT_NE(Trace().find("sysmsg hide\n"), std::string::npos);
}

// A text set and then any key function before the loop is idle is never shown.
TEST_F(SystemMessage, TheNextKeyFunctionDropsAnUnshownText) {
    SetSystemMessage("Saved");
    EXPECT_TRUE(SystemMessagePending());
    Run(FN_BEEP_ON);
    const auto before = Snapshot();
    EXPECT_EQ(Traced([] { EXPECT_EQ(ShowSystemMessage(), 0); }, {"sysmsg"}), "");
    EXPECT_EQ(FirstDifference(before, Snapshot()), "");
}

// 256 characters fit; a longer text is reported and cut to its first 256, never written past
// the buffer.
TEST_F(SystemMessage, TextsAreBoundTo256Characters) {
    const std::string fits(256, 'a');
    std::string reports = screen_probe::Reports([&] { SetSystemMessage(fits.c_str()); });
    EXPECT_EQ(reports, "");
    EXPECT_EQ(std::string(SystemMessageText()), fits);

    const std::string longer = std::string(256, 'b') + std::string(300, 'c');
    reports = screen_probe::Reports([&] { SetSystemMessage(longer.c_str()); });
    EXPECT_NE(reports.find("strlen(str) < sizeof(sysmsgbuf)"), std::string::npos) << reports;
    EXPECT_EQ(std::string(SystemMessageText()), std::string(256, 'b'));
    // The long text still shows: the panel takes what fits.
    EXPECT_EQ(ShowSystemMessage(), 1);
    EXPECT_TRUE(Yellow(520, 95));
    HideSystemMessage();
}

// A new text shown while the panel is still up replaces the text; the screen saved under the
// first panel is what comes back, not the panel itself.
TEST_F(SystemMessage, ANewTextOverAShownPanelKeepsTheScreenUnderIt) {
    const auto before = Snapshot();
    SetSystemMessage("First");
    ASSERT_EQ(ShowSystemMessage(), 1);
    SetSystemMessage("Second");
    EXPECT_EQ(Traced([] { ShowSystemMessage(); }, {"sysmsg"}), "sysmsg show \"Second\"\n");
    HideSystemMessage();
    EXPECT_EQ(FirstDifference(before, Snapshot()), "");
}

// The tools lock's text reaches the panel through the refused key, as the logic loop shows it.
TEST_F(SystemMessage, ARefusedKeyShowsTheLockText) {
    root_.write("Storage Card/VOC/Default/Tools.def", "\x0C");
    root_.write("Storage Card/VOC/Default/Tools.txt", "Ask a helper\r\n");
    ReloadTools();
    Run(FN_REVIEW_VOCAB_MENU, 1);
    EXPECT_EQ(Traced([] { ShowSystemMessage(); }, {"sysmsg"}), "sysmsg show \"Ask a helper\"\n");
    EXPECT_TRUE(Yellow(520, 95));
    HideSystemMessage();
}

}  // namespace
