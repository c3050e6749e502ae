// The menu engine (ui/menu.cpp, ui/menu_draw.cpp, ui/menu_status.cpp): the run loop on a thread
// posing as the logic thread, answered by key codes, touches and keyboard characters; drawing
// and the cell map; the pointer hit test; nesting with the menu state and the settings working
// copy; key places without items; the layout helpers and the status keys.
#include <cstring>

#include "access/scan.h"
#include "frame/buffer.h"
#include "ui/Editor.h"
#include "menu_engine_fixture.h"
#include "ui/prompts.h"

using namespace menu_test;
using namespace menu_engine_test;
using ui::KeyAt;
using ui::MenuItem;
using ui::MenuTab;

namespace {

// clang-format off
const MenuItem kValueMenu[] = {
    // option  caption            cells  place       type               key text                 2nd text
    {Record,   ui::PROMPT_FILL,    2,    KeyAt(0, 0), ui::SM_MENU_KEY,  ui::PROMPT_ARROW_DOWN,   ui::PROMPT_ARROW_UP},
    {Record,   -1,                 1,    KeyAt(2, 0), 11,               ui::PROMPT_OUTLINE},
    {Exit,     -1,                 1,    KeyAt(4, 8), 9,                ui::PROMPT_OK},
    {Exit,     -1,                 1,    KeyAt(4, 7), 9,                ui::PROMPT_CANCEL},
};
// clang-format on
const MenuTab kValueTab{0, kValueMenu};

TEST_F(MenuTest, PressesReachTheOptionFunctionsWithTheirActions) {
    StartLogic([] { ui::MenuRun(&kValueTab, ui::MenuCount(kValueMenu), ui::PROMPT_FILL, 0, 1, 0); });
    ASSERT_TRUE(ui::MenuActive());
    ASSERT_EQ(g_calls.size(), 2u) << "drawing calls every option function with action 0";
    EXPECT_EQ(g_calls[0].action, ui::MENU_DRAW);
    EXPECT_FALSE(g_calls[0].with_item) << "the draw call gives no item";
    g_calls.clear();

    Post(0x00);                      // left cell of the two-cell item
    Post(0x80);                      // its right cell
    Post(0x01);                      // the one-cell item
    Post(0x01 | ui::KEY_RELEASE); // releases press nothing
    ASSERT_EQ(g_calls.size(), 3u);
    EXPECT_EQ(g_calls[0].action, ui::MENU_DECREASE);
    EXPECT_EQ(g_calls[1].action, ui::MENU_INCREASE);
    EXPECT_EQ(g_calls[2].action, ui::MENU_INCREASE);
    EXPECT_EQ(g_calls[0].key, KeyAt(0, 0));
    EXPECT_EQ(g_calls[2].key, KeyAt(2, 0));
    EXPECT_TRUE(g_calls[2].with_item);
    EXPECT_EQ(ui::menuState.current_item.load(), 1);

    // Codes past the items (a press queued for another screen: a key of the on-screen keyboard,
    // an item of a longer table) are refused quietly: no option runs, no report, and the item
    // last pressed stays the current one.
    testing::internal::CaptureStderr();
    for (int code : {0x05, 0x85, 0x48, 0xDF}) Post(code);
    const std::string reports = testing::internal::GetCapturedStderr();
    EXPECT_EQ(reports.find("assertion failed"), std::string::npos) << reports;
    EXPECT_EQ(Trace().find("assert "), std::string::npos) << Trace();
    EXPECT_NE(Trace().find("menu refused item 5 of 4"), std::string::npos) << Trace();
    EXPECT_NE(Trace().find("menu refused item 72 of 4"), std::string::npos) << Trace();
    EXPECT_EQ(g_calls.size(), 3u);
    EXPECT_EQ(ui::menuState.current_item.load(), 1);
    EXPECT_FALSE(LogicDone());

    // A tap on the OK key's face ends the menu.
    Tap(KeyCentreX(8), KeyCentreY(4));
    EXPECT_TRUE(LogicDone());
    EXPECT_EQ(g_exit_prompt, ui::PROMPT_OK);
    EXPECT_FALSE(ui::MenuActive());
    EXPECT_TRUE(ui::EditorIsVisible()) << "the editor hidden for the menu comes back";
    const std::string trace = Trace();
    EXPECT_NE(trace.find("menu open 0 \""), std::string::npos) << trace;
    EXPECT_NE(trace.find("menu item 0 action 3"), std::string::npos) << trace;
    EXPECT_NE(trace.find("menu close 0"), std::string::npos) << trace;
}

// The keyboard: Enter, Esc, y and n press the buttons of their prompts.
TEST_F(MenuTest, KeyboardCharactersPressTheirButtons) {
    // clang-format off
    static const MenuItem kAll[] = {
        {Exit, -1, 1, KeyAt(4, 0), 9, ui::PROMPT_YES},
        {Exit, -1, 1, KeyAt(4, 1), 9, ui::PROMPT_NO},
        {Exit, -1, 1, KeyAt(4, 2), 9, ui::PROMPT_OK},
        {Exit, -1, 1, KeyAt(4, 3), 9, ui::PROMPT_CANCEL},
    };
    static const MenuItem kYesNo[] = {
        {Exit, -1, 1, KeyAt(1, 5), 9, ui::PROMPT_NO},
        {Exit, -1, 1, KeyAt(1, 3), 9, ui::PROMPT_YES},
    };
    // clang-format on
    static const MenuTab kAllTab{0, kAll}, kYesNoTab{1047, kYesNo};
    struct Case {
        const MenuTab* tab;
        int count;
        uint32_t key;
        int pressed;   // the prompt of the button pressed, 0 for none
    } cases[] = {
        {&kAllTab, 4, 13, ui::PROMPT_OK},     {&kAllTab, 4, 27, ui::PROMPT_CANCEL},
        {&kYesNoTab, 2, 13, ui::PROMPT_YES},  {&kYesNoTab, 2, 27, ui::PROMPT_NO},
        {&kYesNoTab, 2, 'y', ui::PROMPT_YES}, {&kYesNoTab, 2, 'Y', ui::PROMPT_YES},
        {&kYesNoTab, 2, 'n', ui::PROMPT_NO},  {&kYesNoTab, 2, 'N', ui::PROMPT_NO},
        {&kAllTab, 4, 'x', 0},                {&kYesNoTab, 2, 0x2600, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("key " + std::to_string(c.key));
        g_exit_prompt = 0;
        StartLogic([&c] { ui::MenuRun(c.tab, c.count, 0, 0, 0, 0); });
        Type(c.key);
        EXPECT_EQ(g_exit_prompt, c.pressed);
        EXPECT_EQ(LogicDone(), c.pressed != 0);
        if (!LogicDone()) {
            Post(0);   // a button, by its item code
            ASSERT_TRUE(LogicDone());
        }
    }
}

TEST_F(MenuTest, DrawingPlacesTheItemsAndMarksTheCellMap) {
    // clang-format off
    static const MenuItem kItems[] = {
        // option  caption          cells place        type               key text             2nd text  x    y    colour    number
        {Record,   ui::PROMPT_FILL,  2,   KeyAt(0, 0), ui::SM_MENU_KEY,   ui::PROMPT_ARROW_DOWN, ui::PROMPT_ARROW_UP},
        {Record,   -1,               1,   KeyAt(3, 5), 8,                 ui::PROMPT_OUTLINE},
        {Record,   -1,               1,   KeyAt(4, 0), 9,                 ui::PROMPT_OK,       0,        650, 450, 0x0000FF, 7},
    };
    // clang-format on
    static const MenuTab kTab{0, kItems};
    ui::FillRectColor(0, 0, 799, 599, 0x123456);
    ui::MenuSetCurrent(&kTab, 3);
    ui::MenuDrawAll(1);

    // The cell map: the two-cell item takes its slot and the one two columns right; the item
    // placed explicitly still marks its key place.
    for (int slot = 0; slot < ui::MENU_CELLS; ++slot) {
        const bool used = slot == 0x00 || slot == 0x02 || slot == 0x35 || slot == 0x40;
        EXPECT_EQ(ui::menuState.MenuCellMap[slot], used ? ui::MENU_CELL_USED : 0) << "slot " << slot;
    }
    // The grid was cleared; the keys' faces are white with the picture's outline.
    EXPECT_EQ(Px(400, 590), C(ui::GRID_COLOR));
    EXPECT_EQ(Px(5 + 4 + 3, 146 + 16 + 3), C(0xFFFFFF)) << "first cell face";
    EXPECT_EQ(Px(5 + 176 + 4 + 3, 146 + 16 + 3), C(0xFFFFFF)) << "second cell face";
    EXPECT_EQ(Px(5 + 4, 146 + 16 + 10), C(0x444444)) << "outline";
    EXPECT_EQ(Px(5 + 5 * 88 + 4 + 160, 146 + 3 * 91 + 16 + 20), C(0xFFFFFF)) << "wide key 8 is 175 wide";
    // The caption strip above the two-cell item holds black text on the grid colour.
    EXPECT_GT(Count(5, 145, 263, 13, C(0x000000)), 10);
    // The coloured item at its explicit place: red face with the white number box text.
    EXPECT_EQ(Px(650 + 4 + 70, 450 + 16 + 50), C(0x0000FF));
    EXPECT_GT(Count(650 + 8, 450 + 17, 20, ui::GetFontLineHeight(1), C(0x000000)), 0) << "the number 7";
    EXPECT_EQ(Px(5 + 4 + 1, 146 + 4 * 91 + 16 + 1), C(ui::GRID_COLOR)) << "nothing at its key place";
    EXPECT_EQ(g_calls.size(), 3u);

    // Drawing over the screen keeps what lies between the keys.
    ui::FillRectColor(0, 0, 799, 599, 0x123456);
    ui::MenuDrawAll(0);
    EXPECT_EQ(Px(400, 590), C(0x123456));
}

TEST_F(MenuTest, ShowValueFillsTheBoxBetweenTheCells) {
    ui::FillRectColor(0, 0, 799, 599, 0x123456);
    ui::MenuShowValue(KeyAt(1, 3), "ON");
    const int left = 3 * 88 + 95, top = 91 + 179, right = 3 * 88 + 177, bottom = 91 + 206;
    EXPECT_EQ(Px(left, top), C(ui::YELLOW));
    EXPECT_EQ(Px(right, bottom), C(ui::YELLOW));
    EXPECT_EQ(Px(right + 1, bottom), C(0x123456));
    EXPECT_EQ(Px(left, bottom + 1), C(0x123456));
    EXPECT_GT(Count(left, top, right - left + 1, bottom - top + 1, C(0x000000)), 5);
}

TEST_F(MenuTest, HitTestUsesTheInnerRectangleWithAFivePixelMargin) {
    // clang-format off
    static const MenuItem kItems[] = {
        {Record, -1, 2, KeyAt(0, 0), ui::SM_MENU_KEY, ui::PROMPT_OK},
        {Record, -1, 1, KeyAt(1, 1), 1,               ui::PROMPT_OK},
        {Record, -1, 1, KeyAt(1, 1), 9,               ui::PROMPT_OK},                        // under item 1
        {Record, -1, 1, KeyAt(4, 0), 9,               ui::PROMPT_OK, 0, 500, 300},           // explicit place
        {Record, -1, 3, KeyAt(3, 3), 9,               ui::PROMPT_OK},                        // bad cell count
    };
    // clang-format on
    static const MenuTab kTab{0, kItems};
    ui::MenuSetCurrent(&kTab, 4);
    struct Case {
        int x, y, code;
    } cases[] = {
        {9, 162, 0x00},           // top-left of the face of item 0 (5 + 4, 146 + 16)
        {8, 162, -1},             // a pixel left
        {9 + 74 + 5, 162, 0x00},  // the margin on the right
        {9 + 74 + 6, 162, -1},
        {9, 162 + 56 + 5, 0x00},  // and below
        {9, 162 + 56 + 6, -1},
        {9 + 176, 170, 0x80},     // the second cell
        {9 + 176 + 79, 170, 0x80},
        {93, 237, 0x01},          // type 1 face from the key's corner (93, 237), 80 x 82
        {93 + 80 + 5, 237 + 82 + 5, 0x01},
        {500 + 4, 300 + 16, 0x03},
        {5 + 4, 146 + 4 * 91 + 16, -1},   // the explicit item is not at its key place
    };
    for (const Case& c : cases) {
        ui::KeyHit hit;
        EXPECT_EQ(ui::MenuItemAtPoint(c.x, c.y, &hit), c.code) << c.x << "," << c.y;
        if (c.code >= 0) {
            EXPECT_EQ(hit.code, c.code);
        }
    }
    ui::KeyHit hit;
    ASSERT_EQ(ui::MenuItemAtPoint(9 + 176, 170, &hit), 0x80);
    EXPECT_EQ(hit.x, 5 + 176);
    EXPECT_EQ(hit.y, 146);
    EXPECT_EQ(hit.layout, ui::SM_MENU_KEY);

    // An item with a cell count other than 1 or 2 is reported and skipped.
    ui::MenuSetCurrent(&kTab, 5);
    testing::internal::CaptureStderr();
    EXPECT_EQ(ui::MenuItemAtPoint(3 * 88 + 5 + 10, 3 * 91 + 146 + 20, nullptr), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("assertion failed: FALSE"), std::string::npos);
}

// A point on the grid that hits no item goes to the installed pointer hook, on the logic
// thread inside the run loop.
TEST_F(MenuTest, PointsOffTheItemsReachThePointerHook) {
    static std::vector<std::pair<int, int>> points;
    static uint32_t hook_thread = 0;
    points.clear();
    ui::menuState.special_menu_fn = [](int x, int y) {
        points.emplace_back(x, y);
        hook_thread = plat::current_thread_id();
        return 1;
    };
    StartLogic([] { ui::MenuRun(&kValueTab, ui::MenuCount(kValueMenu), 0, 0, 1, 0); });
    Tap(400, 400);
    Tap(KeyCentreX(0), KeyCentreY(2));   // an item: not for the hook
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0], std::make_pair(400, 400));
    EXPECT_EQ(hook_thread, frame::LogicThreadId.load());
    EXPECT_EQ(g_calls.back().key, KeyAt(2, 0));
    ui::menuState.special_menu_fn = nullptr;
    EXPECT_EQ(ui::MenuKeyHitTest(400, 400, nullptr), -1) << "no hook: nothing";
    Post(2);
}

// A key place without an item draws its label by the key type's pitch, not at item 0's
// explicit place; MenuFindKey tells the two apart.
TEST_F(MenuTest, AKeyPlaceWithoutAnItemDoesNotBorrowItemZerosPlace) {
    // clang-format off
    static const MenuItem kItems[] = {
        {Record, -1, 1, KeyAt(0, 0), 9, ui::PROMPT_OK, 0, 600, 400},
        {Record, -1, 1, KeyAt(1, 1), 9, ui::PROMPT_OK},
    };
    // clang-format on
    static const MenuTab kTab{0, kItems};
    ui::MenuSetCurrent(&kTab, 2);
    ui::MenuResume();
    EXPECT_EQ(ui::MenuFindKey(KeyAt(0, 0), -1), 0);
    EXPECT_EQ(ui::MenuFindKey(KeyAt(1, 1), 9), 1);
    EXPECT_EQ(ui::MenuFindKey(KeyAt(1, 1), 0), -1) << "the key type must match when given";
    EXPECT_EQ(ui::MenuFindKey(KeyAt(2, 2), -1), -1);
    EXPECT_EQ(ui::MenuFindButton(ui::PROMPT_OK), 0);
    EXPECT_EQ(ui::MenuFindButton(ui::PROMPT_CANCEL), -1);
    EXPECT_EQ(ui::MenuFindOption(Record), 0);
    EXPECT_EQ(ui::MenuFindOption(Exit), -1);

    const uint32_t red = 0x0000FF | ui::COLOR_FILL;
    ui::FillRectColor(0, 0, 799, 599, 0x123456);
    ui::MenuKeyText(KeyAt(2, 2), 9, "WORD", 1, red, 0);
    const int x = 2 * 88 + 5, y = 2 * 91 + 146;   // the pitch position of (2, 2)
    EXPECT_GT(Count(x + 4, y + 16, 74, 56, C(0x0000FF)), 100) << "drawn at its own place";
    EXPECT_EQ(Count(600 + 4, 400 + 16, 74, 56, C(0x0000FF)), 0) << "not at item 0's place";
    ui::MenuKeyText(KeyAt(0, 0), 9, "WORD", 1, red, 0);
    EXPECT_GT(Count(600 + 4, 400 + 16, 74, 56, C(0x0000FF)), 100) << "item 0's own place is its explicit one";
}

// Looking an item up by its key place skips the last two items (the exit keys) and finds
// nothing in a menu of two items or fewer.
TEST_F(MenuTest, FindItemByCodeSkipsTheExitKeys) {
    // clang-format off
    static const MenuItem kItems[] = {
        {Record, -1, 1, KeyAt(0, 2), 0, ui::PROMPT_OK},
        {Record, -1, 1, KeyAt(0, 3), 0, ui::PROMPT_OK},
        {Record, -1, 1, KeyAt(0, 2), 0, ui::PROMPT_OK},
        {Exit,   -1, 1, KeyAt(4, 7), 9, ui::PROMPT_CANCEL},
        {Exit,   -1, 1, KeyAt(4, 8), 9, ui::PROMPT_OK},
    };
    // clang-format on
    static const MenuTab kTab{0, kItems};
    const struct {
        int count;
        int key;
        int index;
    } cases[] = {
        {5, KeyAt(0, 2), 0},   // the first of two items at one place
        {5, KeyAt(0, 3), 1},
        {5, KeyAt(4, 7), -1},  // the exit keys are never found
        {5, KeyAt(4, 8), -1},
        {5, KeyAt(3, 3), -1},
        {4, KeyAt(0, 2), 0},
        {4, KeyAt(2, 1), -1},
        {3, KeyAt(0, 2), 0},
        {3, KeyAt(0, 3), -1},  // now one of the last two
        {2, KeyAt(0, 2), -1},
        {0, KeyAt(0, 2), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "count " << c.count << " key " << c.key);
        ui::MenuSetCurrent(&kTab, c.count);
        EXPECT_EQ(ui::MenuFindItemByCode(c.key), c.index);
    }
}

// A nested menu restores the outer menu's table, count, message and cell map, and the outer
// menu's Cancel restores the settings as they stood when the outer menu opened.
namespace nesting {

// clang-format off
void ChangeAndNest(int action, int, const MenuItem*);
void SettingsCancel(int action, int, const MenuItem*);
const MenuItem kInnerItems[] = {
    {Exit, -1, 1, KeyAt(1, 3), 9, ui::PROMPT_OK},
};
const MenuTab kInnerTab{0, kInnerItems};
const MenuItem kOuterItems[] = {
    {ChangeAndNest,  -1, 1, KeyAt(0, 0), ui::SM_MENU_KEY, ui::PROMPT_FILL},
    {SettingsCancel, -1, 1, KeyAt(4, 7), 9,               ui::PROMPT_CANCEL},
    {Record,         -1, 2, KeyAt(2, 3), ui::SM_MENU_KEY, ui::PROMPT_FILL, ui::PROMPT_OUTLINE},
};
const MenuTab kOuterTab{0, kOuterItems};
// clang-format on

struct Seen {
    const MenuTab* table = nullptr;
    int count = 0;
    std::string message;
    uint8_t cells[ui::MENU_CELLS] = {};
    int32_t work_copy_volume = -1;
};
Seen inside, after;
int box_answer = -1;
bool with_box = false;

void Capture(Seen& s) {
    s.table = ui::MenuCurrentTable();
    s.count = ui::MenuItemCount();
    s.message = ui::MenuGetMessageBuffer();
    memcpy(s.cells, ui::menuState.MenuCellMap, sizeof s.cells);
    s.work_copy_volume = frame::SettingsWorkCopy.Volume;
}

void ChangeAndNest(int action, int, const MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    frame::IntSettingSet(frame::status.Volume, frame::status.Volume + 3);
    ui::MenuRunLoop(&kInnerTab, 1, "INNER", 0, 0, 0);
    Capture(after);
    if (with_box) box_answer = ui::message_box(ui::MB_YESNO, "Sure?");
}

void SettingsCancel(int action, int, const MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    frame::status = frame::SettingsWorkCopy;
    ui::MenuEnd();
}

}  // namespace nesting

TEST_F(MenuTest, NestedMenusRestoreTheOuterStateAndItsSettingsSnapshot) {
    using namespace nesting;
    for (bool box : {false, true}) {
        SCOPED_TRACE(box ? "with a message box" : "without");
        with_box = box;
        box_answer = -1;
        frame::IntSettingSet(frame::status.Volume, 5);
        StartLogic([] { ui::MenuRunLoop(&kOuterTab, 3, "OUTER", 0, 1, 0); });
        Seen before;
        Capture(before);
        EXPECT_EQ(before.message, "OUTER");
        EXPECT_EQ(before.work_copy_volume, 5);

        Post(0);   // changes Volume to 8 and opens the inner menu
        Capture(inside);
        EXPECT_EQ(inside.table, &kInnerTab);
        EXPECT_EQ(inside.message, "INNER");
        EXPECT_EQ(inside.work_copy_volume, 8) << "the inner menu's snapshot";
        Post(0);   // inner OK
        if (box) {
            Post(1);   // YES
            EXPECT_EQ(box_answer, ui::MB_ANSWER_YES);
        }
        EXPECT_EQ(after.table, &kOuterTab);
        EXPECT_EQ(after.count, 3);
        EXPECT_EQ(after.message, "OUTER");
        EXPECT_EQ(memcmp(after.cells, before.cells, sizeof before.cells), 0) << "cell map of the outer menu";
        EXPECT_EQ(after.work_copy_volume, 5) << "the outer menu's snapshot is back";
        EXPECT_TRUE(ui::MenuActive());

        Post(1);   // the outer Cancel puts back what stood when the outer menu opened
        ASSERT_TRUE(LogicDone());
        EXPECT_EQ(int32_t(frame::status.Volume), 5);
    }
}

// An option that leaves its menu (OutsideMenu) and runs another screen meanwhile gets its menu
// back whole when the scope ends: table, count and message, so that its items take presses
// again. The screens run while no menu runs: a nested menu or a message box, each of which puts
// back no table of its own at its end.
namespace outside {

// clang-format off
void LeaveAndNest(int action, int, const MenuItem*);
const MenuItem kInnerItems[] = {
    {Exit, -1, 1, KeyAt(1, 3), 9, ui::PROMPT_OK},
};
const MenuTab kInnerTab{0, kInnerItems};
const MenuItem kOuterItems[] = {
    {LeaveAndNest, -1, 1, KeyAt(0, 0), ui::SM_MENU_KEY, ui::PROMPT_FILL},
    {Exit,         -1, 1, KeyAt(4, 7), 9,               ui::PROMPT_CANCEL},
};
const MenuTab kOuterTab{0, kOuterItems};
// clang-format on

bool with_box = false;
bool running_inside = true;
nesting::Seen after;

void LeaveAndNest(int action, int, const MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    {
        ui::OutsideMenu outside;
        running_inside = ui::MenuActive();
        if (with_box) ui::message_box(ui::MB_OK, "Done.");
        else ui::MenuRunLoop(&kInnerTab, 1, "INNER", 0, 1, 0);
    }
    nesting::Capture(after);
}

}  // namespace outside

TEST_F(MenuTest, AMenuLeftForAnotherScreenComesBackWithItsItems) {
    using namespace outside;
    for (bool box : {false, true}) {
        SCOPED_TRACE(box ? "a message box" : "a nested menu");
        with_box = box;
        after = nesting::Seen{};
        StartLogic([] { ui::MenuRunLoop(&kOuterTab, 2, "OUTER", 0, 1, 0); });
        Post(0);   // leaves the menu and opens the other screen
        EXPECT_FALSE(running_inside) << "no menu runs while the option is outside its menu";
        Post(0);   // its OK
        EXPECT_EQ(after.table, &kOuterTab);
        EXPECT_EQ(after.count, 2);
        EXPECT_EQ(after.message, "OUTER");
        EXPECT_TRUE(ui::MenuActive());
        EXPECT_TRUE(ui::MenuTakesInput());
        g_exit_prompt = 0;
        Post(1);   // the outer Cancel is there to press
        EXPECT_EQ(g_exit_prompt, ui::PROMPT_CANCEL);
        ASSERT_TRUE(LogicDone());
    }
    EXPECT_EQ(Trace().find("deadend "), std::string::npos) << Trace();
}

// A running menu that offers nothing to press says so in the trace when it waits for input; a
// menu with an item, or with a pointer hook of a screen that takes points itself, does not.
namespace dead_end {

int Hook(int, int) { return 1; }
// clang-format off
const MenuItem kNoOption[] = {
    {nullptr, -1, 1, KeyAt(0, 0), ui::SM_MENU_KEY, ui::PROMPT_FILL},
};
const MenuItem kOneItem[] = {
    {Exit, -1, 1, KeyAt(4, 7), 9, ui::PROMPT_CANCEL},
};
// clang-format on
const MenuTab kNoOptionTab{0, kNoOption};
const MenuTab kOneItemTab{0, kOneItem};

}  // namespace dead_end

TEST_F(MenuTest, AMenuWithNothingToPressIsTracedAsADeadEnd) {
    using namespace dead_end;
    struct Case {
        const char* name;
        const MenuTab* table;
        int count;
        bool hook;
        bool dead;
    } cases[] = {
        {"no items", &kOneItemTab, 0, false, true},
        {"an item without option function", &kNoOptionTab, 1, false, true},
        {"the pointer hook", &kOneItemTab, 0, true, false},
        {"a Cancel item", &kOneItemTab, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = Trace().size();
        ui::menuState.special_menu_fn = c.hook ? Hook : nullptr;
        const MenuTab* table = c.table;
        const int count = c.count;
        StartLogic([table, count] { ui::MenuRunLoop(table, count, "WAITING", 0, 1, 0); });
        const std::string trace = Trace().substr(before);
        EXPECT_EQ(ui::MenuTakesInput(), !c.dead);
        EXPECT_EQ(trace.find("deadend menu 0 \"WAITING\" items " + std::to_string(count) + "\n") != std::string::npos,
                  c.dead)
            << trace;
        EndLogic();
        ui::menuState.special_menu_fn = nullptr;
    }
}

TEST_F(MenuTest, LayoutHelpers) {
    struct LayoutCount {
        int layout, places;
    } counts[] = {{1, 45}, {2, 8}, {3, 15}, {4, 4}, {5, 84}, {7, 60}, {0, 0}, {6, 0}, {99, 0}};
    for (const auto& c : counts) EXPECT_EQ(ui::LayoutKeyCount(c.layout), c.places) << c.layout;

    struct PageCase {
        int seltech, highlight, locations, qwerty, layout;
    } pages[] = {
        {0, 0, 5, 1, 5},   // the home page's layout (HomePage 0: Locations)
        {0, 0, 7, 0, 7},
        {0, 0, 2, 1, 1},   // too few places
        {0, 0, 2, 0, 1},   // too few on the spelling page as well
        {1, 0, 5, 1, 1},   // scanning forces layout 1
        {4, 0, 5, 1, 1},
        {3, 1, 5, 1, 1},
        {3, 0, 5, 1, 5},
    };
    for (const auto& p : pages) {
        frame::IntSettingSet(frame::status.SelTech, p.seltech);
        frame::IntSettingSet(frame::status.Highlight, p.highlight);
        frame::IntSettingSet(frame::status.Locations, p.locations);
        frame::IntSettingSet(frame::status.QwertySpell, p.qwerty);
        EXPECT_EQ(ui::MenuPageLayout(), p.layout) << p.seltech << " " << p.locations;
        EXPECT_EQ(ui::SelTechForcesLayout(), p.seltech == 1 || p.seltech == 2 || p.seltech == 4);
    }
}

// A menu that closes the notebook it was opened over (the notebook menu's Close, Delete, and New
// or Open before their choice) goes on with the workspace current: no report at any later step,
// and the workspace shows when the menu ends. A notebook editor left current without a notebook
// is still reported, and the workspace shows in its place.
namespace notebook_rule {

void CloseNotebook(int action, int, const MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    frame::StringSettingSet(frame::status.CrntNotebook, "");
    ui::EditorMakeCurrent(ui::edState.workspace);
}
void ForgetName(int action, int, const MenuItem*) {
    if (action == ui::MENU_INCREASE) frame::StringSettingSet(frame::status.CrntNotebook, "");
}
// clang-format off
const MenuItem kItems[] = {
    {CloseNotebook, -1, 1, KeyAt(2, 0), 1, ui::PROMPT_CLOSE_NOTEBOOK},
    {ForgetName,    -1, 1, KeyAt(3, 0), 1, ui::PROMPT_FILL},
    {Record,        -1, 1, KeyAt(0, 3), 1, ui::PROMPT_SAVE_NOTEBOOK},
    {Exit,          -1, 1, KeyAt(4, 8), 9, ui::PROMPT_OK},
};
// clang-format on
const MenuTab kTab{0, kItems};

}  // namespace notebook_rule

TEST_F(MenuTest, ClosingTheNotebookInsideAMenuIsNoFault) {
    const int32_t reporting = frame::bReportingOff;
    frame::bReportingOff = 1;   // the trace line of each report stays
    const struct {
        const char* what;
        std::vector<int> presses;
        int reports;
    } cases[] = {
        {"close", {0, 2, 2, 0}, 0},
        {"notebook editor without a notebook", {1}, 3},   // its step, OK's step and the menu's end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ui::EditorsCreate();
        frame::StringSettingSet(frame::status.CrntNotebook, "Diary");
        ui::EditorMakeCurrent(ui::edState.notebook);
        ASSERT_TRUE(ui::edState.notebook->bIsVisible());
        const size_t trace_before = Trace().size();
        StartLogic([] { ui::MenuRunLoop(&notebook_rule::kTab, 4, nullptr, 0, 1, 0); });
        for (int code : c.presses) Post(code);
        EXPECT_TRUE(ui::MenuActive()) << "the menu goes on";
        Post(3);
        ASSERT_TRUE(LogicDone());
        const std::string trace = Trace().substr(trace_before);
        size_t reports = 0;
        for (size_t at = trace.find("assert \"Ouch\""); at != std::string::npos; at = trace.find("assert \"Ouch\"", at + 1))
            ++reports;
        EXPECT_EQ(reports, static_cast<size_t>(c.reports)) << trace;
        EXPECT_EQ(ui::edState.crntedit, ui::edState.workspace);
        EXPECT_TRUE(ui::edState.workspace->bIsVisible()) << "the workspace shows when the menu ends";
        EXPECT_FALSE(ui::edState.notebook->bIsVisible());
        EXPECT_EQ(int32_t(frame::status.WhichEdit), 0);
        ui::EditorsFree();
    }
    frame::bReportingOff = reporting;
}

TEST_F(MenuTest, StatusKeysSitAtTheRightOfTheStripAndAnswerTouches) {
    static const ui::StatusKeyDef kKeys[] = {{216, ui::PROMPT_CANCEL}, {217, ui::PROMPT_OK}};
    ui::StatusKeysSet(kKeys, 2);
    EXPECT_EQ(ui::bStatusKeysShown, 1);
    struct Case {
        int x, y, code;
    } cases[] = {{700, 100, 216}, {620, 100, 216}, {707, 100, 216}, {708, 100, 217}, {794, 138, 217},
                 {619, 100, -1},  {795, 100, -1},  {700, 69, -1},   {700, 139, -1}};
    for (const Case& c : cases) EXPECT_EQ(ui::StatusKeysAtPoint(c.x, c.y, nullptr), c.code) << c.x << "," << c.y;
    ui::KeyHit hit;
    EXPECT_EQ(ui::StatusKeysAtPoint(750, 100, &hit), 217);
    EXPECT_EQ(hit.x, 707);
    EXPECT_EQ(hit.y, 57);
    EXPECT_EQ(Px(619 + 4 + 10, 73 + 10), C(0xFFFFFF)) << "the first key's face";
    ui::menuState.MenuMessageSuppressed = 1;
    EXPECT_EQ(ui::StatusKeysAtPoint(700, 100, nullptr), -1) << "not while a box is up";
    ui::menuState.MenuMessageSuppressed = 0;
    ui::StatusKeysClear();
    EXPECT_EQ(ui::bStatusKeysShown, 0);
    EXPECT_EQ(ui::StatusKeysAtPoint(700, 100, nullptr), -1);
}

TEST_F(MenuTest, TheStatusKeyHighlightFramesTheKeysFace) {
    static const ui::StatusKeyDef kKeys[] = {{216, ui::PROMPT_OK}, {217, ui::PROMPT_CANCEL}};
    ui::StatusKeysSet(kKeys, 2);
    ui::StatusKeysHighlight(1);
    const access_methods::LedRect frame = access_methods::LedCurrentFrame();
    EXPECT_EQ(frame.x, 707 + 4);
    EXPECT_EQ(frame.y, 73);
    EXPECT_EQ(frame.width, 74);
    EXPECT_EQ(frame.height, 56);
    access_methods::LedErase();
    ui::StatusKeysHighlight(2);   // no third key: reported, nothing drawn
    EXPECT_NE(Trace().find("iMenuItemIndex < m_iMenuItems"), std::string::npos);
    ui::StatusKeysClear();
}

}  // namespace
