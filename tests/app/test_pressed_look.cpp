// The pressed look of keys outside the key grid and of menu items (device/io_touch.cpp touch input,
// ui/display_keys.cpp, ui/menu_status.cpp, ui/menu_draw.cpp): the speak key and the status keys
// look pressed while the pen is on them, and a menu item that greys itself when pressed keeps
// its checker on its face.
#include "device/io_touch.h"
#include "ui/menu_test_util.h"
#include "ui/prompts.h"

using namespace menu_test;
using ui::KeyAt;
using ui::MenuItem;
using ui::MenuTab;

namespace {

using PressedLook = MenuFixture;

// While the pen is on a key its face lies 4 pixels right and down and the strips it uncovered
// have the colour around the key; lifting the pen puts every pixel back.
TEST_F(PressedLook, TheSpeakKeyAndTheStatusKeysLookPressedWhileThePenIsOnThem) {
    static const ui::StatusKeyDef kKeys[] = {{216, ui::PROMPT_CANCEL}, {217, ui::PROMPT_OK}};
    ui::StatusKeysSet(kKeys, 2);
    struct Cleared {
        ~Cleared() { ui::StatusKeysClear(); }
    } cleared;
    struct Case {
        const char* what;
        int x, y;                 // the touch
        int code;                 // the key posted and shown pressed
        int left, top, w, h;      // its face
        uint32_t around;          // the colour of the uncovered strips
    } cases[] = {
        {"speak key", 400, 30, 127, 8, 6, 784, 56, 0xFFFFFF},
        {"first status key", 700, 100, 216, 623, 73, 74, 56, 0xDDDDDD},
        {"second status key", 790, 130, 217, 711, 73, 74, 56, 0xDDDDDD},
    };
    // Something to see in the message panel.
    ui::FillRectColor(20, 8, 300, 50, 0x0000FF);
    const std::vector<uint16_t> before = Snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        device::TouchInput(c.x, c.y, 1);
        int shown = -1;
        EXPECT_TRUE(ui::KeyShownPressed(&shown));
        EXPECT_EQ(shown, c.code);
        for (int j = 0; j < c.h; ++j)
            for (int i = 0; i < c.w; ++i)
                ASSERT_EQ(Px(c.left + 4 + i, c.top + 4 + j), before[(c.top + j) * 800 + c.left + i]) << i << "," << j;
        EXPECT_EQ(Count(c.left, c.top, c.w + 4, 4, C(c.around)), (c.w + 4) * 4);
        EXPECT_EQ(Count(c.left, c.top, 4, c.h + 4, C(c.around)), 4 * (c.h + 4));
        device::TouchInput(c.x, c.y, 0);
        EXPECT_FALSE(ui::KeyShownPressed());
        EXPECT_EQ(FirstDifference(Snapshot(), before), "");
        EXPECT_EQ(ui::ReadInput(1), c.code);
        EXPECT_EQ(ui::ReadInput(1), c.code | ui::KEY_RELEASE);
    }
    // The status keys' face as drawn is the face a press moves: its outline's top row is y 73.
    EXPECT_EQ(Px(623 + 30, 73), C(0x444444));
    EXPECT_EQ(Px(623 + 30, 74), C(0xFFFFFF));
}

// clang-format off
void GreyOne(int action, int, const MenuItem*) { if (action != ui::MENU_DRAW) ui::GreyMenuItem(GreyOne); }
void GreyTwo(int action, int, const MenuItem*) { if (action != ui::MENU_DRAW) ui::GreyMenuItem(GreyTwo); }
void Redraw(int action, int, const MenuItem*) { if (action != ui::MENU_DRAW) ui::MenuDrawAll(1); }
void Close(int action, int, const MenuItem*) { if (action != ui::MENU_DRAW) ui::MenuEnd(); }
const MenuItem kGreyItems[] = {
    {GreyOne, -1, 1, KeyAt(1, 1), ui::SM_MENU_KEY, ui::PROMPT_FILL},
    {GreyTwo, -1, 2, KeyAt(3, 1), ui::SM_MENU_KEY, ui::PROMPT_ARROW_DOWN, ui::PROMPT_ARROW_UP},
    {Redraw,  -1, 1, KeyAt(4, 6), 9,               ui::PROMPT_OUTLINE},
    {Close,   -1, 1, KeyAt(4, 8), 9,               ui::PROMPT_OK},
};
// clang-format on
const MenuTab kGreyTab{0, kGreyItems};

// An item greyed by its own press looks the same whether it was pressed by touch (its face
// shown pressed) or by a code (no pressed look).
TEST_F(PressedLook, AnItemGreyedWhenPressedKeepsItsCheckerOnItsFace) {
    StartLogic([] { ui::MenuRun(&kGreyTab, ui::MenuCount(kGreyItems), 0, 0, 1, 0); });
    struct Case {
        const char* what;
        int code;
        int column, row;   // the key place tapped
    } cases[] = {
        {"one-cell item", 0x00, 1, 1},
        {"left cell of a two-cell item", 0x01, 1, 3},
        {"right cell of a two-cell item", 0x81, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Post(2);
        const std::vector<uint16_t> ungreyed = Snapshot();
        Post(c.code);
        const std::vector<uint16_t> by_code = Snapshot();
        EXPECT_NE(FirstDifference(by_code, ungreyed), "") << "the item is greyed";
        Post(2);
        EXPECT_EQ(FirstDifference(Snapshot(), ungreyed), "");
        Tap(KeyCentreX(c.column), KeyCentreY(c.row));
        EXPECT_FALSE(ui::KeyShownPressed());
        EXPECT_EQ(FirstDifference(Snapshot(), by_code), "");
    }
    Post(3);
    EXPECT_TRUE(LogicDone());
}

}  // namespace
