// A place the scan selects while a menu is up: the menu takes input by item index, so the
// item under the place is what is posted, never the place's grid code.
#include <gtest/gtest.h>

#include <vector>

#include "access/scan.h"
#include "access/scan_state.h"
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

}  // namespace
