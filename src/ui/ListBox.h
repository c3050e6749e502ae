// The list box: a scrollable list of items drawn in a framed rectangle on the key grid, with a
// 19-pixel scroll bar at its right edge when the items do not fit. The list holds only item
// pointers; its user decides what an item is and how a row looks (the draw function) and, for
// a sorted list, their order (the compare function, stored after construction).
//
// Life: the user creates the list box on the heap, stores the compare function, inserts the
// items without redraw, runs its menu (whose option functions call Select, PageUp, PageDown,
// GetItem and Delete) and deletes the list box. While it lives it holds the menu engine's
// pointer hook (special_menu_fn): touches on the list reach OnPoint while its menu is the
// current one. One list box at a time holds the hook.
//
// Logic thread only (the menu engine's thread).
#pragma once
#include <cstdint>

#include "platform/gdi.h"
#include "platform/screen.h"

namespace ui {

struct MenuTab;

// What the draw function is given for one visible row.
struct ListBoxRow {
    int32_t selected;        // 1 for the selected row
    plat::DC* dc;            // always null: the screen
    plat::ScreenRect rect;   // the row, edges inclusive
    void* item;
};
using ListBoxDrawFn = void (*)(const ListBoxRow* row);
// Negative when the item to insert goes before the item in the list.
using ListBoxCompareFn = int (*)(const void* item_to_insert, const void* item_in_list);

inline constexpr int LIST_SCROLL_BAR = 19;   // width of the scroll bar and height of its arrows

// The scroll bar's parts as the list box draws them, for screens that draw a scroll bar of
// their own: the checker track and a raised thumb, each filling the rectangle at x, y.
void DrawScrollTrack(int x, int y, int width, int height);
void DrawScrollThumb(int x, int y, int width, int height);

class ListBox {
public:
    // Copies the rectangle (edges inclusive), row height, capacity and draw function; the list
    // is empty with item 0 selected and at the top; no compare function. Takes the pointer hook
    // for the menu table (reporting "special_menu_fn == NULL" when another list holds it).
    ListBox(const plat::ScreenRect& rect, int row_height, int capacity, ListBoxDrawFn draw, const MenuTab* menu);
    // Gives the pointer hook back.
    ~ListBox();
    ListBox(const ListBox&) = delete;
    ListBox& operator=(const ListBox&) = delete;

    // Inserts an item and returns its index; -1 (reported) when the list is full. Sorted: before
    // the first item the compare function puts it before (equal items keep their order of
    // insertion), position unused. Unsorted: at the position, appended when it is negative or
    // beyond the end. With redraw the list is drawn.
    int Insert(void* item, int position, int redraw);
    // Removes the item at a valid index (any other index changes nothing). The selection stays
    // where it is unless it would lie beyond the last item, where it moves to the last item; the
    // first visible row moves up when rows beyond the end would show while items lie above.
    void Delete(int index, int redraw);
    // The item at a valid index; any other index is reported and gives null.
    void* GetItem(int index) const;
    bool IsVisible(int index) const;
    // Selects a valid index (others are ignored), scrolling it into view.
    void Select(int index, int redraw);
    // A page up or down; with move_selection the selection moves by a page (or to the new top
    // when it was not visible). Draws the list.
    void PageUp(int move_selection);
    void PageDown(int move_selection);
    // The frame, the visible rows through the draw function, and the scroll bar.
    void Draw();
    // A point from the pointer hook: selects a row, scrolls by a row on the arrows and pages
    // on the track. 1 when the point was taken (inside the list, a menu running and no message
    // box or progress panel up).
    int OnPoint(int x, int y);

    // The list's state, in the order of its record.
    void** m_ppItems;
    plat::ScreenRect m_rcList;
    int32_t m_iItems = 0;
    int32_t m_iSelected = 0;
    int32_t m_iRows = 0;
    int32_t m_iTop = 0;
    int32_t m_iRowHeight;
    int32_t m_iMaxItems;
    int32_t m_iThumbHeight = 0;
    int32_t m_iThumbTop = 0;
    ListBoxDrawFn m_pfnDraw;
    ListBoxCompareFn m_pfnCompare = nullptr;

private:
    bool HasScrollBar() const { return m_iItems > m_iRows; }
    void DrawScrollBar();
};

// The list box taking pointer input (null when none) and the menu table it belongs to.
extern ListBox* s_plbCurrent;
extern const MenuTab* s_pListMenu;

// The pointer hook a list box installs: hands the point to s_plbCurrent while the list's
// menu is the current menu; 0 otherwise.
int ListBoxPointerHook(int x, int y);

}  // namespace ui
