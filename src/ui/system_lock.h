// The writing of the system lock's override file (menu_lock.cpp), which the maintenance
// menu's system lock menu offers; the lock's state and notice are in menu.h.
#pragma once

namespace ui {

// Writes the override marker file on the USB disk, waiting for the disk until any input
// ends the wait; confirms when it exists.
void CreateSystemLockOverride();

}  // namespace ui
