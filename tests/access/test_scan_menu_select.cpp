// A place the scan selects while a menu is up: the menu takes input by item index, so the
// item under the place is what is posted, never the place's grid code; and a menu running
// over the on-screen keyboard is scanned as a menu, its switches never turned into a key of
// the keyboard.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "access/scan.h"
#include "access/scan_state.h"
#include "frame/Settings.h"
#include "scan_test_util.h"

using namespace access_methods;

namespace {

std::vector<int> g_menu_posted;

TEST(ScanMenuSelect, APlaceInAMenuPostsTheItemUnderIt) {
    scan_test::ResetScanning();
    g_menu_posted.clear();
    ScanHost.post_key = [](int code) {
        g_menu_posted.push_back(code);
        return 1;
    };
    ScanHost.menu_active = [] { return true; };
    // The media player's "Speech Break": item 12 of 15, three cells wide from row 2, column 3.
    ScanHost.menu_item_at_point = [](int x, int y) { return x >= 269 && x < 533 && y >= 328 && y < 419 ? 12 : -1; };
    Scan.switch_held = 0;
    struct Case {
        int row, col;
        std::vector<int> posted;
    } cases[] = {
        {2, 5, {12, 12 | SWITCH_RELEASE}},   // the item's third cell: code 0x25 would be item 37
        {2, 3, {12, 12 | SWITCH_RELEASE}},
        {0, 0, {}},                          // no item there: nothing
    };
    for (const Case& c : cases) {
        g_menu_posted.clear();
        ScanSelectKey(c.row * 16 + c.col, 0);
        EXPECT_EQ(g_menu_posted, c.posted) << "row " << c.row << " column " << c.col;
    }
    scan_test::StopScanning();
}

// The text entry shows the keyboard and takes a switch press as its GOTO HOME key; when a menu
// runs over it (the entry ended back in its menu, a panel with Cancel came up) the menu's
// strategy runs and a press posts no key of the keyboard, whose place in the keyboard's table
// the menu would take for an item number.
bool g_menu = false, g_keyboard = false;

TEST(ScanMenuSelect, AMenuOverTheKeyboardIsScannedAsAMenu) {
    struct Case {
        bool menu, keyboard;
        int seltech;
        const char* strategy;
        std::vector<int> posted;
    } cases[] = {
        {false, true, 1, "touch", {72, 72 | SWITCH_RELEASE}},
        {false, true, 2, "touch", {72, 72 | SWITCH_RELEASE}},
        {true, true, 1, "one-switch", {}},
        {true, true, 2, "two-switches", {}},
        {true, false, 1, "one-switch", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("menu ") + (c.menu ? "1" : "0") + " keyboard " + (c.keyboard ? "1" : "0") +
                     " SelTech " + std::to_string(c.seltech));
        scan_test::ResetScanning();
        g_menu_posted.clear();
        g_menu = c.menu;
        g_keyboard = c.keyboard;
        frame::IntSettingSet(frame::status.SelTech, c.seltech);
        frame::IntSettingSet(frame::status.ScanDirection, 2);
        ScanHost.post_key = [](int code) {
            g_menu_posted.push_back(code);
            return 1;
        };
        ScanHost.menu_active = [] { return g_menu; };
        ScanHost.qwerty_shown = [] { return g_keyboard; };
        ScanHost.qwerty_key_with_code = [](int code) { return code == 133 ? 72 : -1; };
        ScanHost.menu_item_at_point = [](int, int) { return -1; };
        ScanStart(0);
        ASSERT_NE(ScanStrategy.load(), nullptr);
        EXPECT_STREQ(ScanStrategy.load()->name, c.strategy);
        SwitchEventPut(0x10, 1);
        SwitchEventDispatch();
        SwitchEventPut(0x10, 0);
        SwitchEventDispatch();
        EXPECT_EQ(g_menu_posted, c.posted);
        scan_test::StopScanning();
    }
}

}  // namespace

// A menu's places without an item are passed over: a row with no item is not offered, and
// along the bottom row the highlight goes from the first item (Cancel) to the next (OK), not
// over the seven empty cells before them; a Linear pattern goes from the first item to Cancel.
// The text area (ScanOrder "KWT") stays in the list.
TEST(ScanMenuSelect, PlacesWithoutAnItemAreNotOffered) {
    const std::vector<int> text = {EL_TEXT, 0, 0, 0, 0};
    struct Case {
        int direction;
        // The switch pressed before each element after the first: 's' the step switch, 'x' select.
        const char* presses;
        std::vector<std::vector<int>> seen;   // type, row, column, rows, columns of each element highlighted
    } cases[] = {
        {0, "ssssxss", {{1, 0, 0, 1, 9}, {1, 4, 0, 1, 9}, text, {1, 0, 0, 1, 9}, {1, 4, 0, 1, 9}, {8, 4, 7, 1, 1}, {8, 4, 8, 1, 1}, {8, 4, 7, 1, 1}}},
        {1, "ssx", {{1, 0, 0, 5, 1}, {1, 0, 7, 5, 1}, {1, 0, 8, 5, 1}, {8, 4, 8, 1, 1}}},
        {2, "ssss", {{9, 0, 0, 1, 1}, {9, 4, 7, 1, 1}, {9, 4, 8, 1, 1}, text, {9, 0, 0, 1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("ScanDirection " + std::to_string(c.direction));
        scan_test::ResetScanning();
        g_menu_posted.clear();
        frame::IntSettingSet(frame::status.SelTech, 2);
        frame::IntSettingSet(frame::status.ScanType, 2);
        frame::IntSettingSet(frame::status.ScanMode1, 0);
        frame::IntSettingSet(frame::status.ScanDirection, c.direction);
        ScanHost.post_key = [](int code) {
            g_menu_posted.push_back(code);
            return 1;
        };
        ScanHost.menu_active = [] { return true; };
        // A menu of three items: one at the top left, Cancel and OK at the bottom right.
        ScanHost.menu_item_at_point = [](int x, int y) {
            const int row = (y - 146) / 91, col = (x - 5) / 88;
            if (row == 0 && col == 0) return 0;
            if (row == 4 && col >= 7) return col - 6;
            return -1;
        };
        ScanStart(0);
        ASSERT_NE(ScanStrategy.load(), nullptr);
        ASSERT_STREQ(ScanStrategy.load()->name, "two-switches");
        std::vector<std::vector<int>> seen;
        auto press = [&](int mask) {
            SwitchEventPut(mask, 1);
            SwitchEventDispatch();
            SwitchEventPut(mask, 0);
            SwitchEventDispatch();
        };
        auto look = [&] {
            ASSERT_GE(Scan.index, 0);
            ASSERT_LT(Scan.index, Scan.count);
            const ScanElement& e = Scan.list[Scan.index];
            seen.push_back({e.type, e.row, e.col, e.rows, e.cols});
        };
        press(0x10);
        look();
        for (const char* p = c.presses; *p; ++p) {
            press(*p == 's' ? 0x10 : 0x08);
            look();
        }
        EXPECT_EQ(seen, c.seen);
        EXPECT_TRUE(g_menu_posted.empty());
        scan_test::StopScanning();
    }
}
