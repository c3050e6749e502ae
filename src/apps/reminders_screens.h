// What the reminder screens share: the key grids of the three layouts and the screens' state.
#pragma once
#include <cstdint>
#include <string>

#include "reminders.h"
#include "ui/menu.h"

namespace apps {

// A key layout of the reminder screens: its Locations code, key pitch, key type and size.
struct RemGrid {
    int layout;
    int pitch_x, pitch_y;
    int keytype;
    int rows, columns;
};
// The grid of a layout code: 1 (5 x 9), 7 (6 x 10) or 5 (7 x 12); null for any other code.
const RemGrid* RemGridOf(int layout);
// The layout a screen opens in: the one asked for when it is 1, 7 or 5; otherwise reported,
// and the layout the screens used last stays.
const RemGrid& RemLayout(int layout);

// A key at a row and column of a layout's grid; layouts 7 and 5 carry the key's corner.
// keytype1 is the key type in layout 1.
ui::MenuItem RemKey(const RemGrid& g, ui::OptionFn fn, int row, int column, int text, int keytype1 = 1);
// The exit keys: Cancel and OK at the right end of the bottom row (layout 1: row 4, columns 7
// and 8, the menu's exit key type).
ui::MenuItem RemCancelKey(const RemGrid& g, ui::OptionFn fn);
ui::MenuItem RemOkKey(const RemGrid& g, ui::OptionFn fn);
// The OK key at row 0, column 0 of the layout the selection technique forces.
ui::MenuItem RemForcedOkKey(ui::OptionFn fn);
// Left-top corner of a key place.
int RemKeyX(const RemGrid& g, int column);
int RemKeyY(const RemGrid& g, int row);

// The edit screens' working values.
struct RemScreenState {
    int layout = 1;            // the layout the screens used last
    ReminderRecord work;       // the edit screen's copy
    const ReminderRecord* subject = nullptr;   // the record a sub-screen names in its title
    // The date picker.
    int day = 1, month = 1, year = CALENDAR_FIRST_YEAR;
    uint8_t day_at_key[256] = {};
    int chosen_day = 0;
    // The time pad.
    int hour = 0, minute = 0;
    bool pm = false;
    bool show_working = true;
    TimePadEntry entry;
    // The repeat screen.
    int repeat_type = REPEAT_ONCE, repeat_count = 1;
    // The sound screen.
    int sound = 1;
    // Set by the OK keys, cleared by the Cancel keys.
    int ok = 0;
};
extern RemScreenState g_rem_screen;

// The title line of a sub-screen: the prompt (with one %s) filled with the record's title, cut
// to the length of the message line. It is a text of its own, not the message line itself: the
// sub-screen's menu keeps the message of the screen below to put back when it ends.
std::string RemTitle(int prompt, const ReminderRecord& r);

// The record the screen audit opens the screens on.
ReminderRecord RemAuditRecord();

}  // namespace apps
