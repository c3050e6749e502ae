// The activity row: the top row of the icon-sequence key grid (Locations 1, 5 and 7) showing
// either the keys of one frame of an activity or the activity choice (one key per shown
// activity, fixed tool keys in place), its band and band colour, the press of its keys, the
// temporary activity, and the row items of the menus that show the row's positions as keys.
// Logic thread only.
#pragma once
#include <cstdint>

#include "ui/menu.h"

namespace vocab {

// The first directory position the activity choice shows (-1: none yet).
extern int32_t ActChoiceStart;

// The nine colours of the row band in the order the band colour steps through them.
inline constexpr int ACT_BAND_COLOURS = 9;
extern const uint32_t ActBandColours[ACT_BAND_COLOURS];
// The band colour after colour: the next one of the list; a colour not in the list steps to
// the second entry.
uint32_t NextActivityBandColour(uint32_t colour);
// The height of the row band for the Locations setting (72, 83 or 98).
int ActivityBandHeight();
// True when the Locations setting has an activity row (1, 5 and 7).
bool LayoutHasActivityRow();
// Fills the row band with the band colour.
void ClearActivityBand();

// Draws the activity choice from directory position start; pageForward first moves start past
// as many shown activities as the row has activity places (back to 0 at the directory's end).
void DrawActivityChoices(int start, int pageForward, int maskView, int drawMode);
// The activity position k of the choice shows; -1 when none.
int GetActivityForKey(int k);
// The activity the row offers at position k for the Hide/Show Keys screen (the saved table).
int GetSavedActivityForKey(int k);
// Goes back to the activity the row returns to, or to the activity choice.
void ReturnFromActivity();
// Keep the row valid after a user-area change, or after the activity manager closed.
void ActivityRowAfterAreaChange();
void ActivityRowCheck();

// The press of an activity-row key: the key's message (a scratch buffer the caller gives back)
// and its length, -1 when the press outputs nothing. While the choice is shown a position other
// than a tool opens its activity. An activity key that plays its recording queues it; with
// picture prediction on the key's use is counted and the key moves ahead of less-used ones.
int ActivityRowPress(int location, char** message);

// How one activity key is drawn at row position k: the key's record parts (a missing key:
// exists false), whether it is hidden, and the key drawing's mode.
struct ActivityKeyLook {
    bool exists = false;
    bool recorded = false;
    bool hidden = false;
    bool greyed = false;
    uint32_t colour = 0xFFFFFF;
    const char* icon = "";
    const char* label = "";
    const char* message = "";
    int messageLen = 0;
};
// Draws one key of the row at position k (label from the message when it has none).
void DrawActivityKeyLook(int k, const ActivityKeyLook& look, int drawMode);
// The left, top edge of row position k on the screen.
void ActivityKeyOrigin(int k, int* x, int* y);

// The row items of a menu that shows the row's positions: for the 9-key layout the static
// items (key byte i, key type 1); for 10 and 12 keys items at explicit positions (key type 7 or
// 5). Fills count items from items[first] with option function fn.
void FillActivityRowItems(ui::MenuItem* items, int first, int count, int keytype, ui::OptionFn fn);
// The table of a menu whose last items are the row's positions, for the Locations setting:
// base (9 keys), base10 (10 keys) or base12 (12 keys), with the item count in *count.
const ui::MenuItem* ActivityRowTable(const ui::MenuItem* base9, int count9, const ui::MenuItem* base10,
                                     const ui::MenuItem* base12, int* count);

}  // namespace vocab
