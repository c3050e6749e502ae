// The clock menu the key function CLOCK-MENU opens (menu_clock.cpp).
#pragma once

namespace ui {

void ClockMenu();   // CLOCK-MENU

}  // namespace ui
