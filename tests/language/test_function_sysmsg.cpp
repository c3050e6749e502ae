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

// The panel stands at x 139, or at 420 beside the prediction list (not on the toolbox page);
// it is yellow from (x + 4, 73) to (x + 246, 134) with the text in black, and hiding it puts
// back the screen it covered.
TEST_F(SystemMessage, ThePanelStandsBesideThePredictionListAndComesOffCleanly) {
    struct Case {
        int pred_shown, page, x;
    } cases[] = {{0, 4, 139}, {1, 4, 420}, {1, 3, 139}, {0, 3, 139}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "list " << c.pred_shown << " page " << c.page);
        bPredListShown = c.pred_shown;
        frame::IntSettingSet(frame::status.CrntPage, c.page);
        const auto before = Snapshot();
        SetSystemMessage("Locked");
        const std::string trace = Traced([] { EXPECT_EQ(ShowSystemMessage(), 1); }, {"sysmsg"});
        EXPECT_EQ(trace, "sysmsg show \"Locked\"\n");
        for (auto [x, y] : {std::pair{c.x + 4, 73}, {c.x + 246, 73}, {c.x + 4, 134}, {c.x + 246, 134}})
            EXPECT_TRUE(Yellow(x, y)) << x << "," << y;
        EXPECT_FALSE(Yellow(c.x + 3, 100));
        EXPECT_FALSE(Yellow(c.x + 247, 100));
        EXPECT_FALSE(Yellow(c.x + 100, 135));
        EXPECT_GT(Count(c.x + 9, 73, 233, 62, C(0)), 20) << "the text is drawn";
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
    EXPECT_TRUE(Yellow(143, 73));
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
    EXPECT_TRUE(Yellow(143, 73));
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
    EXPECT_TRUE(Yellow(143, 73));
    HideSystemMessage();
}

}  // namespace
