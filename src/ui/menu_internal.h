// Shared inside the menu module (menu.cpp, menu_draw.cpp, menu_box.cpp, menu_progress.cpp,
// menu_status.cpp, menu_audit.cpp).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "menu.h"

namespace ui::menu_detail {

// The current table and count, read together under the engine's lock.
struct MenuSnapshot {
    const MenuTab* table = nullptr;
    int count = 0;
    const MenuItem* item(int i) const {
        return table && table->menu_ptr && i >= 0 && i < count ? &table->menu_ptr[i] : nullptr;
    }
};
MenuSnapshot Current();

// The message buffer (MAX_MENU_MSG + 1 bytes).
char* MessageBuffer();
// MenuSetMessageText, drawing the line only when draw is set.
void SetMessage(const char* text, const char* text2, bool draw);

// The top-left corner of an item's key: its explicit position when y is set, else its key
// place.
void ItemOrigin(const MenuItem& item, int* x, int* y);
// Draws an item as item index of the running menu (MenuDrawItem without the table lookup).
void DrawItem(const MenuItem& item, int index);
// DrawItem, then (with_value) its option function's draw action, writing the item's
// "menu draw" trace line with the text that showed meanwhile.
void DrawItemTraced(const MenuItem& item, int index, bool with_value);

// Handles one input of a running menu: an item code (bit 7 the second cell) or, with code 0
// and a keyboard word, a character. Releases and codes outside the menu do nothing. Returns
// true when an option function ran.
bool HandleInput(int code, uint32_t keyboard_word);
// An item code the next input step of the run loop takes before it waits for input (a
// message box answered by the script); -1 clears it.
void PressNext(int code);

// Item 0 of the one-key Cancel menu of message box style 3 (the progress panel's Cancel key).
const MenuItem& CancelButton();

// The running state as a word (saved and put back by the engine's savers), and its setter.
int32_t RunningState();
void SetRunningState(int32_t running);

// The table whose MenuDrawAll(1) drew the key grid last; null once another screen drew over it
// (MenuGridTaken).
const MenuTab* GridOwner();
void SetGridOwner(const MenuTab* table);
// Runs while the code unwinds from an exception (program exit): nothing is drawn then.
bool Unwinding();

// The single-line form of a text for the trace: line breaks become " / ", other control
// bytes blanks, cut to 120 characters.
void TraceText(const char* text, char* out, int size);

}  // namespace ui::menu_detail
