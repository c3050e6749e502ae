// The mouse-action menus that choose a stored mouse action for a key (Store mode), and the
// calibration of the connected computer's screen size. They live in the toolkit because they
// are menus of its engine; the actions they offer are mouse emulation's (access/mouse.h).
// Logic thread.
#pragma once

namespace ui {

// The chosen movement row (0 to 31), setting row (0 to 23) or button action (0 to 7); -1 when
// cancelled.
int MouseMoveMenu();
int MouseSettingMenu();
int MouseButtonMenu();
// Continuous movement: true with the chosen direction (0 to 7) and the speed (1 to 10; kept
// between uses of the menu); false with direction -1 when cancelled (the speed as it was).
bool MouseGoMenu(int* direction, int* speed);
// "Calibrate Mouse": moves the computer's pointer from its top-left corner down and right
// towards the bottom-right corner; OK stores how far it went as the screen size of the
// computer type (RemoteType).
void MouseCalibrate();

}  // namespace ui
