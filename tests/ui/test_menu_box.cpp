// Message boxes, prompt boxes and the message line (ui/menu_box.cpp): a Yes/No box over a
// two-level menu whose screen comes back pixel for pixel, the answers of the four styles by
// touch and keyboard, the large panel for long texts, boxes that cannot be shown, answers from
// the headless script.
#include <cstring>

#include "menu_test_util.h"
#include "ui/Editor.h"
#include "ui/prompts.h"

using namespace menu_test;
using ui::KeyAt;
using ui::MenuItem;
using ui::MenuTab;

namespace {

// The centre of a box button's face at a key place.
int ButtonX(int column) { return column * 88 + 5 + 4 + 37; }
int ButtonY(int row) { return row * 91 + 146 + 16 + 28; }

class BoxTest : public MenuFixture {};

// ---- a two-level menu with a value item and a question

namespace two_level {

int value = 0;
int answer = -1;
bool pixels_back = false;
std::string first_difference;
const MenuTab* table_after = nullptr;
uint8_t cells_before[ui::MENU_CELLS], cells_after[ui::MENU_CELLS];
std::string message_after;
std::vector<uint16_t> screen_before;

void Value(int action, int key, const MenuItem*) {
    if (action == ui::MENU_INCREASE) ++value;
    if (action == ui::MENU_DECREASE) --value;
    ui::MenuShowValue(key, std::to_string(value).c_str());
}

void Ask(int action, int, const MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    const std::vector<uint16_t> before = Snapshot();
    screen_before = before;
    memcpy(cells_before, ui::menuState.MenuCellMap, sizeof cells_before);
    answer = ui::message_box(ui::MB_YESNO, "Delete the page?");
    const std::vector<uint16_t> after = Snapshot();
    first_difference = FirstDifference(before, after);
    pixels_back = first_difference.empty();
    table_after = ui::MenuCurrentTable();
    memcpy(cells_after, ui::menuState.MenuCellMap, sizeof cells_after);
    message_after = ui::MenuGetMessageBuffer();
}

// clang-format off
const MenuItem kInner[] = {
    // option  caption              cells place        type             key text               2nd text
    {Value,    ui::PROMPT_FILL,      2,   KeyAt(0, 0), ui::SM_MENU_KEY, ui::PROMPT_ARROW_DOWN, ui::PROMPT_ARROW_UP},
    {Ask,      -1,                   1,   KeyAt(2, 0), 11,              ui::PROMPT_OUTLINE},
    {ui::MenuOk, -1,                 1,   KeyAt(4, 8), 9,               ui::PROMPT_OK},
};
// clang-format on
const MenuTab kInnerTab{0, kInner};

void OpenInner(int action, int, const MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    ui::MenuRunLoop(&kInnerTab, ui::MenuCount(kInner), ui::MenuTitleText("COLOURS", "Choose a colour"), 0, 1, 0);
    ui::MenuRedraw();
}

// clang-format off
const MenuItem kOuter[] = {
    {OpenInner,  -1, 1, KeyAt(0, 0), 11, ui::PROMPT_ADVANCED_COLORS},
    {ui::MenuOk, -1, 1, KeyAt(4, 8), 9,  ui::PROMPT_OK},
};
// clang-format on
const MenuTab kOuterTab{0, kOuter};

}  // namespace two_level

TEST_F(BoxTest, AYesNoBoxOverATwoLevelMenuAnswersAndPutsBackEveryPixel) {
    using namespace two_level;
    value = 0;
    answer = -1;
    StartLogic([] { ui::MenuRun(&kOuterTab, ui::MenuCount(kOuter), ui::PROMPT_COLOR_COVERAGE, 1, 1, 0); });
    Tap(ButtonX(0), ButtonY(0));   // into the second level
    ASSERT_EQ(ui::MenuCurrentTable(), &kInnerTab);
    EXPECT_STREQ(ui::MenuGetMessageBuffer(), "COLOURS\r\nChoose a colour");
    // The value: right cell twice, left cell once.
    Tap(5 + 176 + 40, 146 + 40);
    Tap(5 + 176 + 40, 146 + 40);
    Tap(5 + 40, 146 + 40);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(Px(95 + 2, 179 + 2), C(ui::YELLOW)) << "the value box";

    Post(1);   // the question (by its code: no key is shown pressed under the box)
    EXPECT_EQ(ui::CurrentMenuNumber(), 1047);
    EXPECT_EQ(ui::menuState.MenuMessageSuppressed.load(), 1);
    EXPECT_EQ(ui::keyDraw.ModalPanelCount.load(), 1);
    EXPECT_EQ(Px(225, 145), C(ui::YELLOW)) << "the small panel";
    EXPECT_EQ(Px(575, 325), C(ui::YELLOW));
    EXPECT_EQ(Px(5 + 3 * 88 + 4 + 3, 146 + 91 + 16 + 3), C(0xFFFFFF)) << "YES at row 1, column 3";
    EXPECT_EQ(Px(5 + 5 * 88 + 4 + 3, 146 + 91 + 16 + 3), C(0xFFFFFF)) << "NO at row 1, column 5";
    EXPECT_GT(Count(230, 150, 340, 80, C(0x000000)), 50) << "the text";

    Tap(ButtonX(3), ButtonY(1));   // YES
    EXPECT_EQ(answer, ui::MB_ANSWER_YES);
    EXPECT_TRUE(pixels_back) << "first difference at " << first_difference;
    EXPECT_EQ(FirstDifference(screen_before, Snapshot()), "") << "and still so when the pen is up";
    EXPECT_EQ(table_after, &kInnerTab);
    EXPECT_EQ(memcmp(cells_before, cells_after, sizeof cells_before), 0);
    EXPECT_EQ(message_after, "COLOURS\r\nChoose a colour");
    EXPECT_EQ(ui::menuState.MenuMessageSuppressed.load(), 0);
    EXPECT_EQ(ui::keyDraw.ModalPanelCount.load(), 0);

    Tap(ButtonX(8), ButtonY(4));   // inner OK: the outer menu redraws itself
    EXPECT_EQ(ui::MenuCurrentTable(), &kOuterTab);
    Tap(ButtonX(8), ButtonY(4));   // outer OK
    EXPECT_TRUE(LogicDone());
    EXPECT_NE(Trace().find("msgbox \"Delete the page?\" answer 6"), std::string::npos) << Trace();
}

// Every style by touch and by keyboard.
TEST_F(BoxTest, TheFourStylesAnswerByTouchAndKeyboard) {
    struct Case {
        int style;
        int tap_column;   // a button's column on row 1, or -1
        uint32_t key;     // else a keyboard character
        int answer;
    } cases[] = {
        {ui::MB_YESNO, 3, 0, ui::MB_ANSWER_YES},       {ui::MB_YESNO, 5, 0, ui::MB_ANSWER_NO},
        {ui::MB_YESNO, -1, 13, ui::MB_ANSWER_YES},     {ui::MB_YESNO, -1, 'y', ui::MB_ANSWER_YES},
        {ui::MB_YESNO, -1, 'Y', ui::MB_ANSWER_YES},    {ui::MB_YESNO, -1, 27, ui::MB_ANSWER_NO},
        {ui::MB_YESNO, -1, 'n', ui::MB_ANSWER_NO},     {ui::MB_OKCANCEL, 3, 0, ui::MB_ANSWER_OK},
        {ui::MB_OKCANCEL, 5, 0, ui::MB_ANSWER_CANCEL}, {ui::MB_OKCANCEL, -1, 13, ui::MB_ANSWER_OK},
        {ui::MB_OKCANCEL, -1, 27, ui::MB_ANSWER_CANCEL}, {ui::MB_OK, 4, 0, ui::MB_ANSWER_OK},
        {ui::MB_OK, -1, 13, ui::MB_ANSWER_OK},         {ui::MB_CANCEL, 4, 0, ui::MB_ANSWER_CANCEL},
        {ui::MB_CANCEL, -1, 27, ui::MB_ANSWER_CANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("style " + std::to_string(c.style) + " column " + std::to_string(c.tap_column) + " key " +
                     std::to_string(c.key));
        static int answer;
        static int style;
        answer = -99;
        style = c.style;
        ui::menuState.menu_result = ui::MENU_RESULT_OK;   // a result left by an earlier menu
        StartLogic([] { answer = ui::message_box(style, "Go on?"); });
        ASSERT_FALSE(LogicDone());
        if (c.tap_column >= 0)
            Tap(ButtonX(c.tap_column), ButtonY(1));
        else
            Type(c.key);
        ASSERT_TRUE(LogicDone());
        EXPECT_EQ(answer, c.answer);
    }
}

TEST_F(BoxTest, ALongTextTakesTheLargePanelWithTheButtonsARowLower) {
    static int answers[2];
    static std::string text;
    text.clear();
    for (int i = 0; i < 24; ++i) text += "word" + std::to_string(i) + " ";
    StartLogic([] { answers[0] = ui::message_box(ui::MB_YESNO, text.c_str()); });
    EXPECT_EQ(Px(195, 415), C(ui::YELLOW)) << "the 420 x 281 panel at (190, 140)";
    EXPECT_EQ(Px(605, 145), C(ui::YELLOW));
    EXPECT_EQ(Px(5 + 3 * 88 + 4 + 3, 146 + 2 * 91 + 16 + 3), C(0xFFFFFF)) << "YES at row 2";
    EXPECT_EQ(Px(5 + 3 * 88 + 4 + 3, 146 + 91 + 16 + 3), C(ui::YELLOW)) << "nothing at row 1";
    Tap(ButtonX(5), ButtonY(1));   // where NO stands on the small panel: nothing
    EXPECT_FALSE(LogicDone());
    Tap(ButtonX(5), ButtonY(2));
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(answers[0], ui::MB_ANSWER_NO);

    // The next short box has its buttons on row 1 again.
    StartLogic([] { answers[1] = ui::message_box(ui::MB_YESNO, "Short"); });
    EXPECT_EQ(Px(195, 415), C(ui::GRID_COLOR)) << "the small panel";
    EXPECT_EQ(Px(5 + 3 * 88 + 4 + 3, 146 + 91 + 16 + 3), C(0xFFFFFF));
    Tap(ButtonX(3), ButtonY(1));
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(answers[1], ui::MB_ANSWER_YES);
}

// A box that cannot be shown, or that ends without a button, never answers Yes or OK.
TEST_F(BoxTest, ABoxThatIsNotAnsweredByTheUserGivesTheRefusal) {
    struct Case {
        const char* what;
        int style;
        int answer;
    } refused[] = {
        {"halted", ui::MB_YESNO, ui::MB_ANSWER_NO},     {"halted", ui::MB_OKCANCEL, ui::MB_ANSWER_CANCEL},
        {"halted", ui::MB_OK, ui::MB_ANSWER_CANCEL},    {"other thread", ui::MB_YESNO, ui::MB_ANSWER_NO},
        {"other thread", ui::MB_OK, ui::MB_ANSWER_CANCEL}, {"bad style", 7, ui::MB_ANSWER_CANCEL},
        {"bad style", -1, ui::MB_ANSWER_CANCEL},
    };
    ui::FillRectColor(0, 0, 799, 599, 0x123456);
    const std::vector<uint16_t> screen = Snapshot();
    for (const Case& c : refused) {
        SCOPED_TRACE(std::string(c.what) + " style " + std::to_string(c.style));
        static int answer;
        static int style;
        style = c.style;
        answer = -99;
        ui::menuState.menu_result = ui::MENU_RESULT_OK;
        testing::internal::CaptureStderr();
        if (std::string(c.what) == "other thread") {
            frame::LogicThreadId = 12345;
            answer = ui::message_box(style, "Go on?");
        } else {
            if (std::string(c.what) == "halted") frame::bHalted = 1;
            StartLogic([] { answer = ui::message_box(style, "Go on?"); });
            ASSERT_TRUE(LogicDone());
            frame::bHalted = 0;
        }
        const std::string reports = testing::internal::GetCapturedStderr();
        EXPECT_EQ(answer, c.answer);
        EXPECT_NE(reports.find("assertion failed"), std::string::npos);
        EXPECT_EQ(FirstDifference(screen, Snapshot()), "") << "nothing was drawn";
    }

    // Ended by other code (power-off ends the menu) while the box waited.
    static int answer;
    ui::menuState.menu_result = ui::MENU_RESULT_OK;
    StartLogic([] { answer = ui::message_box(ui::MB_YESNO, "Go on?"); });
    ui::MenuEnd();
    Post(ui::KEY_RELEASE | 3);
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(answer, ui::MB_ANSWER_NO);
    EXPECT_EQ(FirstDifference(screen, Snapshot()), "");
}

// In headless runs the script's answers ("answer N") are taken by the device's boxes from the
// same queue the platform's boxes use; without one a box waits for input.
TEST_F(BoxTest, ScriptedAnswersComeFromTheQueueThePlatformBoxesUse) {
    int id = 42;
    EXPECT_FALSE(plat::msgbox_take_script_answer(&id));
    EXPECT_EQ(id, 42);
    plat::msgbox_script_answer(plat::IDYES);
    plat::msgbox_script_answer(plat::IDNO);
    ASSERT_TRUE(plat::msgbox_take_script_answer(&id));
    EXPECT_EQ(id, plat::IDYES) << "first in, first out";
    ASSERT_TRUE(plat::msgbox_take_script_answer(&id));
    EXPECT_EQ(id, plat::IDNO);

    struct Case {
        int queued, style, answer;
    } cases[] = {
        {plat::IDYES, ui::MB_YESNO, ui::MB_ANSWER_YES},        {plat::IDNO, ui::MB_YESNO, ui::MB_ANSWER_NO},
        {plat::IDOK, ui::MB_YESNO, ui::MB_ANSWER_YES},         {plat::IDOK, ui::MB_OKCANCEL, ui::MB_ANSWER_OK},
        {plat::IDCANCEL, ui::MB_OKCANCEL, ui::MB_ANSWER_CANCEL}, {plat::IDCANCEL, ui::MB_OK, ui::MB_ANSWER_OK},
        {plat::IDOK, ui::MB_CANCEL, ui::MB_ANSWER_CANCEL},
    };
    ui::FillRectColor(0, 0, 799, 599, 0x123456);
    const std::vector<uint16_t> screen = Snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE("queued " + std::to_string(c.queued) + " style " + std::to_string(c.style));
        static int answer, style;
        style = c.style;
        plat::msgbox_script_answer(c.queued);
        StartLogic([] { answer = ui::message_box(style, "Scripted?"); });
        ASSERT_TRUE(LogicDone()) << "answered without input";
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(FirstDifference(screen, Snapshot()), "");
    }
    EXPECT_NE(Trace().find("msgbox \"Scripted?\" answer 0"), std::string::npos);

    // The platform's box takes the first answer, the device's box the next.
    plat::msgbox_script_answer(plat::IDNO);
    plat::msgbox_script_answer(plat::IDYES);
    testing::internal::CaptureStderr();
    EXPECT_EQ(plat::message_box("Platform?", "Caption", plat::MB_YESNO), plat::IDNO);
    testing::internal::GetCapturedStderr();
    static int answer;
    StartLogic([] { answer = ui::message_box(ui::MB_YESNO, "Device?"); });
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(answer, ui::MB_ANSWER_YES);

    // In the interactive window the queue is not read: the box waits for the user.
    plat::set_msgbox_mode(plat::MsgBoxMode::Interactive);
    plat::msgbox_script_answer(plat::IDYES);
    StartLogic([] { answer = ui::message_box(ui::MB_YESNO, "Interactive?"); });
    EXPECT_FALSE(LogicDone());
    Type(27);
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(answer, ui::MB_ANSWER_NO);
    plat::set_msgbox_mode(plat::MsgBoxMode::Scripted);
}

TEST_F(BoxTest, TheMessageLineAndTitles) {
    ui::MenuSetMessage(ui::PROMPT_OK, 0);
    EXPECT_STREQ(ui::MenuGetMessageBuffer(), ui::TXT[ui::PROMPT_OK]);
    ui::MenuSetMessage(ui::PROMPT_OK, ui::PROMPT_CANCEL);
    EXPECT_EQ(std::string(ui::MenuGetMessageBuffer()),
              std::string(ui::TXT[ui::PROMPT_OK]) + "\r\n" + ui::TXT[ui::PROMPT_CANCEL]);
    EXPECT_STREQ(ui::MenuTitleText("A", "B"), "A\r\nB");
    EXPECT_EQ(std::string(ui::MenuTitle(ui::PROMPT_YES, ui::PROMPT_NO)),
              std::string(ui::TXT[ui::PROMPT_YES]) + "\r\n" + ui::TXT[ui::PROMPT_NO]);

    // Over-long texts are reported and cut; nothing runs past the buffers.
    const std::string long_text(400, 'x');
    testing::internal::CaptureStderr();
    ui::MenuSetMessageText(long_text.c_str(), "second");
    ui::MenuTitleText(long_text.c_str(), long_text.c_str());
    const std::string reports = testing::internal::GetCapturedStderr();
    EXPECT_NE(reports.find("strlen(pszMsg) <= MAX_MENU_MSG"), std::string::npos);
    EXPECT_NE(reports.find("strlen(psz1) + strlen(psz2) <= MAX_MENU_MSG - 2"), std::string::npos);
    EXPECT_LE(strlen(ui::MenuGetMessageBuffer()), size_t(ui::MAX_MENU_MSG));

    // Drawn at once only while a menu screen is up (the editor hidden), never while suppressed.
    ui::FillRectColor(0, 0, 799, 599, 0x123456);
    ui::MenuSetMessageText("Shown?");
    EXPECT_EQ(Px(30, 30), C(0x123456)) << "the editor is visible: only stored";
    ui::EditorHide();
    ui::menuState.MenuMessageSuppressed = 1;
    ui::MenuSetMessageText("Shown?");
    EXPECT_EQ(Px(30, 30), C(0x123456)) << "suppressed";
    ui::menuState.MenuMessageSuppressed = 0;
    ui::MenuSetMessageText("Shown?");
    EXPECT_EQ(Px(30, 30), C(ui::GRID_COLOR));
    EXPECT_EQ(Px(20, 5), C(0x444444)) << "the 3-D frame at (20, 5)";
    EXPECT_EQ(Px(20 + 758, 5 + 57), C(0x777777));
    EXPECT_EQ(Px(10, 68), C(ui::GRID_COLOR));
    EXPECT_EQ(Px(10, 69), C(0x123456));
    EXPECT_GT(Count(40, 9, 200, 50, C(0x000000)), 20);
    ui::EditorShow();
}

}  // namespace
