// Overlays: the key layouts of a user area (the Locations setting), expanding an area or a
// page to a larger one, the size menu, and the page conversions the display uses.
#pragma once

namespace ui {
struct MenuItem;
}

namespace vocab {

// Reads the program list at start-up.
void OverlayStartup();

// SWAP-CORE-KEYS and ASSIGN-CORE-KEYS. Not built yet: placeholders that leave a "stub" line.
void SwapOverlayKeysCmd();
void OverlayMenuCmd();

// The vocabulary-program menu without the blank overlays: 1 with the chosen program's name in
// name (at most size - 1 characters), 0 when cancelled.
int ChooseSqpName(char* name, int size);

// The Locations values in ascending order of size (4, 8, 15, 45, 60, 84 locations).
inline constexpr int OverlayOrder[6] = {4, 2, 3, 1, 7, 5};
// The size menu: a Locations value larger than current, 0 when cancelled.
int ChooseOverlaySize(int current);
// Expands the keys of the current area from its Locations to a larger one: on reaching an
// activity row the old rows move down a row (with their "$" and "," category prompts), row 0
// becomes activity-row keys, new locations get default keys named on from ICON_n. Locations
// is set and the key file marked changed. False for a value that is not larger.
bool ExpandAreaKeys(int locations);
// The page conversions of the display: PageForGridSize shrinks a page (4 and up) to a grid
// with fewer cells, PageForGridSize2 grows it to one with more. Keys keep row and column;
// only the header's Locations changes, no key outside a smaller grid is deleted.
void PageForGridSize(int page, int locations);
void PageForGridSize2(int page, int locations);
int ConvertPageGrid(int page, int locations);
// The "Expand User Area or Page" option of the user area menu.
void ExpandOption(int action, int key, const ui::MenuItem* item);

}  // namespace vocab
