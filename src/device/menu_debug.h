// The hidden test menus the key-function dispatcher opens with Shift and Ctrl pending
// (menu_debug.cpp): the debugging menu and the SQP menu, and the rules of their entries that
// the tests reach (the random-key test's seed and limit, the page resizing).
#pragma once
#include <cstdint>

namespace device {

void SqpsMenu();        // MAINT-MENU with Shift and Ctrl: the SQP-mode menu
void DebuggingMenu();   // TRANSFER-MEMORY-MENU with Shift and Ctrl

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

}  // namespace device
