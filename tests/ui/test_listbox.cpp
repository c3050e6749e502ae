// The list box (ui/ListBox.cpp): rows and scroll bar as drawn, paging and selecting, sorted and
// unsorted inserts, the selection after a delete, pointer input through the menu engine's hook,
// and the ownership of the hook.
#include <memory>
#include <string>
#include <vector>

#include "menu_test_util.h"
#include "ui/ListBox.h"
#include "ui/prompts.h"

using namespace menu_test;

namespace {

// What the draw function was given.
std::vector<ui::ListBoxRow> g_rows;
void RecordRow(const ui::ListBoxRow* row) {
    g_rows.push_back(*row);
    ui::FillRectColor(row->rect.left, row->rect.top, row->rect.right, row->rect.bottom,
                      row->selected ? 0x00FFFF : 0xEEEEEE);
}

int CompareInts(const void* a, const void* b) { return *static_cast<const int*>(a) - *static_cast<const int*>(b); }

void ExitOption(int action, int, const ui::MenuItem*) {
    if (action == ui::MENU_INCREASE) ui::MenuEnd();
}
const ui::MenuItem kListItems[] = {{ExitOption, -1, 1, ui::KeyAt(4, 8), ui::SM_MENU_KEY, ui::PROMPT_OK}};
const ui::MenuTab kListMenu = {0, kListItems};
const ui::MenuTab kOtherMenu = {0, kListItems};

// The list of the examples: (100, 150) to (500, 587), rows of 43 pixels: 10 rows, a track of
// 437 - 37 = 400 pixels.
constexpr plat::ScreenRect kRect{100, 150, 500, 587};
constexpr int kRowHeight = 43;

class ListBoxTest : public MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        g_rows.clear();
        for (int i = 0; i < 200; ++i) values_[i] = i;
    }
    void TearDown() override {
        list_.reset();
        ui::keyDraw.ModalPanelCount = 0;
        MenuFixture::TearDown();
    }

    // A list of n items (values 0 .. n - 1) of the given capacity.
    ui::ListBox& Make(int n, int capacity = 100, const plat::ScreenRect& rect = kRect) {
        list_.reset();
        list_ = std::make_unique<ui::ListBox>(rect, kRowHeight, capacity, RecordRow, &kListMenu);
        for (int i = 0; i < n; ++i) list_->Insert(&values_[i % 200], -1, 0);
        return *list_;
    }
    static int Value(const void* item) { return item ? *static_cast<const int*>(item) : -1; }
    std::vector<int> Values() const {
        std::vector<int> out;
        for (int i = 0; i < list_->m_iItems; ++i) out.push_back(Value(list_->m_ppItems[i]));
        return out;
    }

    int values_[200];
    std::unique_ptr<ui::ListBox> list_;
};

// ================================================================ drawing

TEST_F(ListBoxTest, ListsThatFitHaveNoScrollBarAndRowsToTheRightEdge) {
    ui::ListBox& list = Make(5);
    list.m_iSelected = 2;
    list.Draw();
    ASSERT_EQ(list.m_iRows, 10);
    ASSERT_EQ(g_rows.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(g_rows[i].rect, (plat::ScreenRect{100, 150 + 43 * i, 499, 150 + 43 * i + 42})) << i;
        EXPECT_EQ(g_rows[i].selected, i == 2 ? 1 : 0);
        EXPECT_EQ(Value(g_rows[i].item), i);
        EXPECT_EQ(g_rows[i].dc, nullptr);
    }
    // White below the rows and at the right edge; the bevelled frame 4 pixels outside.
    EXPECT_EQ(Px(300, 150 + 43 * 5 + 1), C(ui::WHITE));
    EXPECT_EQ(Px(500, 160), C(ui::WHITE));
    EXPECT_EQ(Px(96, 146), C(0x444444));
    EXPECT_EQ(Px(99, 160), C(0x777777));
    EXPECT_EQ(Px(504, 591), C(0x777777));
}

TEST_F(ListBoxTest, TheThumbShowsWhereTheVisibleRowsLie) {
    ui::ListBox& list = Make(100);
    list.Draw();
    // Track 400, thumb 10 * 400 / 100 = 40; rows end left of the bar.
    EXPECT_EQ(list.m_iThumbHeight, 40);
    EXPECT_EQ(list.m_iThumbTop, 150 + 19);   // the track's top
    EXPECT_EQ(g_rows.size(), 10u);
    EXPECT_EQ(g_rows[0].rect.right, 480);
    const int bar = 481;
    // The thumb's face and its bottom edge, then the checkered track below it.
    EXPECT_EQ(Px(bar + 5, 169 + 5), C(0xDDDDDD));
    EXPECT_EQ(Px(bar + 5, 169 + 39), C(ui::BLACK));
    EXPECT_NE(Px(bar + 5, 169 + 40), Px(bar + 6, 169 + 40));
    EXPECT_NE(Px(bar + 5, 169 + 40), Px(bar + 5, 169 + 41));
    // The arrows: a black point of each triangle.
    EXPECT_EQ(Px(bar + 8, 150 + 7), C(ui::BLACK));
    EXPECT_EQ(Px(bar + 8, 587 - 18 + 11), C(ui::BLACK));

    g_rows.clear();
    list.Select(99, 1);
    EXPECT_EQ(list.m_iTop, 90);
    EXPECT_EQ(list.m_iThumbTop, 150 + 19 + 360);   // at the track's bottom
    EXPECT_EQ(list.m_iThumbTop + list.m_iThumbHeight - 1, 587 - 19);
    EXPECT_EQ(Px(bar + 5, 587 - 19), C(ui::BLACK));
    EXPECT_NE(Px(bar + 5, 200), Px(bar + 6, 200));   // the track above it
    EXPECT_EQ(g_rows.size(), 10u);
    EXPECT_EQ(Value(g_rows.back().item), 99);
    EXPECT_EQ(g_rows.back().selected, 1);

    // A short thumb keeps at least 8 pixels.
    Make(1000, 1000);
    list_->Draw();
    EXPECT_EQ(list_->m_iThumbHeight, 8);
}

// ================================================================ selecting and paging

TEST_F(ListBoxTest, SelectingScrollsTheItemIntoView) {
    struct Case {
        int top, index;
        int want_top, want_selected;
    };
    const Case cases[] = {
        {0, 50, 41, 50},    // below the visible rows: it becomes the last one
        {41, 5, 5, 5},      // above: it becomes the first
        {41, 45, 41, 45},   // visible: nothing scrolls
        {41, -1, 41, 7},    // outside the list: ignored
        {41, 100, 41, 7},
    };
    for (const Case& c : cases) {
        ui::ListBox& list = Make(100);
        list.m_iTop = c.top;
        list.m_iSelected = 7;
        list.Select(c.index, 0);
        EXPECT_EQ(list.m_iTop, c.want_top) << c.index;
        EXPECT_EQ(list.m_iSelected, c.want_selected) << c.index;
    }
}

TEST_F(ListBoxTest, PagingMovesTheTopAndOptionallyTheSelection) {
    struct Case {
        int items, top, selected;
        bool down;
        int move;
        int want_top, want_selected;
    };
    const Case cases[] = {
        {100, 85, 3, true, 0, 90, 3},     // stops at the last full page
        {100, 0, 3, true, 1, 10, 13},     // a visible selection moves by a page
        {100, 0, 50, true, 1, 10, 10},    // an invisible one becomes the new top
        {100, 85, 90, true, 1, 90, 99},   // not beyond the last item
        {5, 0, 2, true, 1, 0, 4},         // everything visible: the selection goes to the last
        {100, 5, 7, false, 1, 0, 0},      // not above the first item
        {100, 20, 5, false, 1, 10, 10},
        {100, 20, 25, false, 0, 10, 25},
    };
    for (const Case& c : cases) {
        ui::ListBox& list = Make(c.items);
        list.m_iTop = c.top;
        list.m_iSelected = c.selected;
        if (c.down)
            list.PageDown(c.move);
        else
            list.PageUp(c.move);
        EXPECT_EQ(list.m_iTop, c.want_top) << c.items << " " << c.top << " " << c.selected;
        EXPECT_EQ(list.m_iSelected, c.want_selected) << c.items << " " << c.top << " " << c.selected;
    }
}

// ================================================================ inserting and deleting

TEST_F(ListBoxTest, ASortedInsertPutsEqualItemsAfterThoseAlreadyThere) {
    ui::ListBox& list = Make(0);
    list.m_pfnCompare = CompareInts;
    int a = 5, b = 1, c = 3, d = 3, e = 9, f = 0;
    EXPECT_EQ(list.Insert(&a, 0, 0), 0);
    EXPECT_EQ(list.Insert(&b, 7, 0), 0);   // the position is not used
    EXPECT_EQ(list.Insert(&c, -1, 0), 1);
    EXPECT_EQ(list.Insert(&d, 0, 0), 2);   // after the equal one
    EXPECT_EQ(list.Insert(&e, 0, 0), 4);
    EXPECT_EQ(list.Insert(&f, 3, 0), 0);
    EXPECT_EQ(Values(), (std::vector<int>{0, 1, 3, 3, 5, 9}));
    EXPECT_EQ(list.m_ppItems[2], &c);
    EXPECT_EQ(list.m_ppItems[3], &d);
}

TEST_F(ListBoxTest, AnUnsortedInsertGoesToItsPositionAndAFullListRefuses) {
    ui::ListBox& list = Make(3, 5);
    EXPECT_EQ(list.Insert(&values_[10], 0, 0), 0);
    EXPECT_EQ(list.Insert(&values_[11], -1, 0), 4);
    EXPECT_EQ(Values(), (std::vector<int>{10, 0, 1, 2, 11}));
    testing::internal::CaptureStderr();
    EXPECT_EQ(list.Insert(&values_[12], 0, 0), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("m_iItems < m_iMaxItems"), std::string::npos);
    EXPECT_EQ(Values(), (std::vector<int>{10, 0, 1, 2, 11}));
    // Deleting from the full list removes the item.
    list.Delete(1, 0);
    EXPECT_EQ(Values(), (std::vector<int>{10, 1, 2, 11}));
    // A position beyond the end appends.
    EXPECT_EQ(list.Insert(&values_[13], 9, 0), 4);
    EXPECT_EQ(Values(), (std::vector<int>{10, 1, 2, 11, 13}));
}

TEST_F(ListBoxTest, TheSelectionStaysOnAnItemAfterADelete) {
    struct Case {
        int items, top, selected;
        std::vector<int> deletes;
        int want_selected, want_top;
    };
    const Case cases[] = {
        {5, 0, 4, {4}, 3, 0},          // the selected last item: the new last one
        {5, 0, 4, {0}, 3, 0},          // an item before it: still within the list
        {5, 0, 2, {0}, 2, 0},          // within the list: the index stays
        {5, 0, 2, {4}, 2, 0},
        {1, 0, 0, {0}, 0, 0},          // the list empties
        {12, 2, 11, {11, 10}, 9, 0},   // no empty rows at the bottom while items lie above
        {30, 15, 20, {0}, 20, 15},     // a page still full: the top stays
        {5, 0, 4, {-1, 5}, 4, 0},      // indexes outside the list change nothing
    };
    for (const Case& c : cases) {
        ui::ListBox& list = Make(c.items);
        list.m_iTop = c.top;
        list.m_iSelected = c.selected;
        for (int index : c.deletes) list.Delete(index, 1);
        EXPECT_EQ(list.m_iSelected, c.want_selected) << c.items << " " << c.selected;
        EXPECT_EQ(list.m_iTop, c.want_top) << c.items << " " << c.selected;
        testing::internal::CaptureStderr();
        if (list.m_iItems > 0) {
            EXPECT_NE(list.GetItem(list.m_iSelected), nullptr);
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(list_->GetItem(7), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("iIndex >= 0 && iIndex < m_iItems"), std::string::npos);
}

// ================================================================ pointer input

TEST_F(ListBoxTest, PointsSelectRowsScrollByArrowsAndPageOnTheTrack) {
    ui::MenuResume();
    ui::MenuSetCurrent(&kListMenu, 1);
    struct Case {
        int x, y;
        int taken;
        int want_top, want_selected;
    };
    // Top 20: the thumb lies at 150 + 19 + 360 - 70 * 360 / 90 = 249 to 288.
    const Case cases[] = {
        {200, 150 + 43 * 2 + 5, 1, 20, 22},   // the third visible row
        {480, 150, 1, 20, 20},                // the row's last column, left of the bar
        {490, 155, 1, 19, 7},                 // up arrow
        {490, 580, 1, 21, 7},                 // down arrow
        {490, 200, 1, 10, 7},                 // the track above the thumb
        {490, 400, 1, 30, 7},                 // below it
        {490, 260, 1, 20, 7},                 // the thumb
        {99, 200, 0, 20, 7},                  // outside
        {300, 587, 0, 20, 7},                 // the bottom edge is outside
    };
    for (const Case& c : cases) {
        ui::ListBox& list = Make(100);
        list.m_iTop = 20;
        list.m_iSelected = 7;
        list.Draw();
        ASSERT_EQ(list.m_iThumbTop, 249);
        EXPECT_EQ(ui::ListBoxPointerHook(c.x, c.y), c.taken) << c.x << "," << c.y;
        EXPECT_EQ(list.m_iTop, c.want_top) << c.x << "," << c.y;
        EXPECT_EQ(list.m_iSelected, c.want_selected) << c.x << "," << c.y;
    }

    // A row beyond the last item selects the last item; with no scroll bar the whole width
    // is rows.
    ui::ListBox& short_list = Make(3);
    EXPECT_EQ(ui::ListBoxPointerHook(495, 150 + 43 * 5), 1);
    EXPECT_EQ(short_list.m_iSelected, 2);
    EXPECT_EQ(ui::ListBoxPointerHook(495, 150 + 43 + 1), 1);
    EXPECT_EQ(short_list.m_iSelected, 1);
    // The top arrow position of a list without a bar does not scroll it.
    EXPECT_EQ(short_list.m_iTop, 0);
}

TEST_F(ListBoxTest, PointsAreNotTakenOutsideTheListsMenuOrUnderAPanel) {
    ui::ListBox& list = Make(100);
    list.Draw();
    const int x = 200, y = 150 + 43 * 3 + 1;
    ui::MenuResume();
    ui::MenuSetCurrent(&kOtherMenu, 1);
    EXPECT_EQ(ui::ListBoxPointerHook(x, y), 0);   // another menu is current
    ui::MenuSetCurrent(&kListMenu, 1);
    ui::keyDraw.ModalPanelCount = 1;
    EXPECT_EQ(ui::ListBoxPointerHook(x, y), 0);   // a message box is up
    ui::keyDraw.ModalPanelCount = 0;
    ui::MenuEnd();
    EXPECT_EQ(ui::ListBoxPointerHook(x, y), 0);   // no menu runs
    EXPECT_EQ(list.m_iSelected, 0);
    ui::MenuResume();
    EXPECT_EQ(ui::ListBoxPointerHook(x, y), 1);
    EXPECT_EQ(list.m_iSelected, 3);
}

TEST_F(ListBoxTest, ATouchOnTheListWhileItsMenuRunsSelectsTheRow) {
    ui::ListBox& list = Make(50);
    StartLogic([&list] {
        list.Draw();
        ui::MenuRun(&kListMenu, 1, 0, 0, 0, 0);
    });
    g_rows.clear();
    Tap(300, 150 + 43 * 4 + 20);
    EXPECT_EQ(list.m_iSelected, 4);
    ASSERT_FALSE(g_rows.empty());
    EXPECT_EQ(g_rows[4].selected, 1);
    EXPECT_EQ(Px(300, 150 + 43 * 4 + 20), C(0x00FFFF));
    Post(0);
    EXPECT_TRUE(LogicDone());
}

// ================================================================ the hook

TEST_F(ListBoxTest, OneListAtATimeHoldsThePointerHook) {
    {
        ui::ListBox first(kRect, kRowHeight, 10, RecordRow, &kListMenu);
        EXPECT_EQ(ui::menuState.special_menu_fn.load(), &ui::ListBoxPointerHook);
        EXPECT_EQ(ui::s_plbCurrent, &first);
        testing::internal::CaptureStderr();
        {
            ui::ListBox second(kRect, kRowHeight, 10, RecordRow, &kOtherMenu);
            EXPECT_NE(testing::internal::GetCapturedStderr().find("special_menu_fn == NULL"), std::string::npos);
            EXPECT_EQ(ui::s_plbCurrent, &second);
            EXPECT_EQ(ui::s_pListMenu, &kOtherMenu);
        }
        EXPECT_EQ(ui::menuState.special_menu_fn.load(), nullptr);
    }
    EXPECT_EQ(ui::menuState.special_menu_fn.load(), nullptr);
    // A hook call after the lists are gone finds none and takes nothing.
    ui::MenuResume();
    testing::internal::CaptureStderr();
    EXPECT_EQ(ui::ListBoxPointerHook(200, 200), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("s_plbCurrent"), std::string::npos);
}

}  // namespace
