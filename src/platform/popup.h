// Pop-up menus of the platform stand-in: a column of items drawn on the device screen at a
// point and tracked modally on the calling thread, which must own the window the menu belongs
// to (the UI thread). While the menu is up the thread's message loop runs inside
// track_popup_menu: a tap on an item chooses it, a tap elsewhere, a right click or Escape closes
// it, Up, Down and Return move through the items and choose one; other messages (timers, paint,
// sends from other threads) are dispatched as usual. The pixels under the menu come back when it
// closes.
//
// Items are plain (the platform draws the item's text) or owner-drawn: the owner window gets
// WM_MEASUREITEM (lParam a PopupMeasureItem) once per item when the menu opens and
// WM_DRAWITEM (lParam a PopupDrawItem) whenever an item is to be drawn, and draws the item on
// the screen itself. Every item keeps a text for the trace, owner-drawn or not.
//
// Headless runs: the script queues the answer of the next menu ("popup ID"); a menu that opens
// with an answer queued takes it at once (0, or an id the menu does not offer, closes it without
// a choice). With none queued the menu stays up and takes taps and keys as above.
// Trace: `popup item 0xID "TEXT"` for each item when the menu opens, `popup choose 0xID` when
// it closes (0x0000 when nothing was chosen).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "screen.h"
#include "window.h"

namespace plat {

constexpr uint32_t MF_OWNERDRAW = 0x0100;
constexpr uint32_t MF_GRAYED = 0x0001;

// Owner-drawn item states.
constexpr uint32_t ODS_SELECTED = 0x0001;
constexpr uint32_t ODS_GRAYED = 0x0002;

struct PopupItem {
    uint32_t id = 0;
    uint32_t flags = 0;        // MF_OWNERDRAW, MF_GRAYED
    uintptr_t data = 0;        // the owner's, handed back with WM_MEASUREITEM and WM_DRAWITEM
    std::string text;          // Latin-1: drawn for a plain item, traced for every item
};

// WM_MEASUREITEM's record: the owner fills width and height (pixels of the text it draws; the
// menu adds its margins).
struct PopupMeasureItem {
    uint32_t id = 0;
    uintptr_t data = 0;
    int width = 0;
    int height = 0;
};

// WM_DRAWITEM's record: the item's rectangle on the screen (inclusive edges) and its state.
struct PopupDrawItem {
    uint32_t id = 0;
    uintptr_t data = 0;
    uint32_t state = 0;        // ODS_SELECTED, ODS_GRAYED
    ScreenRect rect;
};

class PopupMenu {
public:
    void append(uint32_t id, const std::string& text, uint32_t flags = 0, uintptr_t data = 0);
    // Removes the item of the id; false when there is none.
    bool remove(uint32_t id);
    // Changes an item's text and owner data; false when there is none.
    bool modify(uint32_t id, const std::string& text, uint32_t flags, uintptr_t data);
    bool has(uint32_t id) const;
    const std::vector<PopupItem>& items() const { return items_; }

private:
    std::vector<PopupItem> items_;
};

// Where the items of a menu opened at (x, y) lie: the menu's top-left corner is the point, moved
// left or up so that the menu stays on the screen. Owner-drawn items are measured through the
// owner (which may be null: they then take the size of their text as a plain item would).
struct PopupLayout {
    ScreenRect panel;                  // the whole menu with its border
    std::vector<ScreenRect> items;     // one per item, in order
};
PopupLayout layout_popup_menu(const PopupMenu& menu, int x, int y, HWND owner);

// Shows the menu at the point and tracks it until it closes: the id of the item chosen, 0 when
// it closed without a choice (or has no items). A WM_CLOSE or WM_QUIT that arrives meanwhile
// closes the menu and is handed on to the loop outside it.
uint32_t track_popup_menu(const PopupMenu& menu, int x, int y, HWND owner);

// The script's answers, first in first used.
void popup_script_answer(uint32_t id);
// True while a menu is up (any thread may ask).
bool popup_showing();

}  // namespace plat
