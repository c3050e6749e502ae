// The maintenance menu's parts that other screens and the tests reach: the system information
// panel, the system lock menu, the writing of the lock override file, and the entries of the
// hidden test menus (the random-key test's seed and limit, the SQP menu's page resizing).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace ui {

// ---------------------------------------------------------------- system information

// The lines of the system information panel, each at most SYSTEM_INFO_LINE - 1 characters:
// software and program version, then with full the speech engine, system image, boot loader
// and programmable-logic versions, then the data log and the two memory figures.
inline constexpr int SYSTEM_INFO_LINE = 60;
std::vector<std::string> SystemInfoLines(int full);
// Draws the panel (a 3-D frame of 400 x 235 at (340, 166)) with those lines.
void DrawSystemInfo(int full);

// ---------------------------------------------------------------- system lock

// The system lock menu: 6 items, 8 on boards with the lockable On/Off and Tools keys, 11 when
// the board also has the user keys.
int SystemLockMenuCount();
void SystemLockMenu();
// Writes the override marker file on the USB disk, waiting for the disk until any input
// ends the wait; confirms when it exists.
void CreateSystemLockOverride();

// ---------------------------------------------------------------- hidden test menus

// Takes a typed decimal number for the random-key test's seed (0 to 65535) or limit (0 to
// 2147483647): true with the value when the text is digits only and the number fits; false
// for an empty text, any other character or a number too large.
bool ParseTestNumber(const char* text, uint32_t max, uint32_t* value);

// The page resizing of the SQP menu: the steps of the Page Locations value (the count of
// locations shown for a Locations layout: 4, 8, 15, 45, 60, 84) up and down in shrink or
// expand mode.
int ResizeLocationsStep(int layout, int up, int expand);
// The count of key places shown for a Locations layout (0 for another value).
int ResizeLocationsCount(int layout);

}  // namespace ui
