// Shared inside the display module: forms of the primitives that draw on a context whose
// screen guard the caller already holds.
#pragma once
#include "display.h"

namespace ui {

void ScreenAreaSaveLocked(plat::DC& source, SavedArea& area, int x, int y, int width, int height);
void ScreenAreaRestoreLocked(plat::DC& target, const SavedArea& area, int x, int y);

// Loads the fixed screen bitmaps when none is loaded yet (drawing before DisplayInit).
void EnsureFixedBitmaps();

}  // namespace ui
