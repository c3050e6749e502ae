// The maintenance menu (menu_maint.cpp): the menu itself and the parts the tests reach, the
// system information panel and the system lock menu.
#pragma once
#include <string>
#include <vector>

namespace app {

// MAINT-MENU (its SimpleMode form in SimpleMode).
void MaintenanceMenu();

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

}  // namespace app
