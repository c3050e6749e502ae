// Mouse emulation: the mouse commands sent to a connected computer, and the screen texts that
// name the stored mouse actions. The commands are placeholders that leave a "stub" line in the
// trace.
#pragma once

namespace access_methods {

// Sends a relative mouse move to the connected computer.
void MouseMove(int dx, int dy);

// The directions of continuous movement and the mouse button actions.
inline constexpr int MOUSEGO_DIRS = 8;
inline constexpr int MOUSE_BUTTON_CMDS = 8;
// The stored mouse movements (MOUSE-MOVE) and settings (MOUSE-SET).
inline constexpr int MOUSE_MOVES = 32;
inline constexpr int MOUSE_SETTINGS = 24;

// The prompt ids of the names of the stored mouse actions, in table order: a key stores the
// index + 1 (MOUSE-GO: the direction + 1).
struct MouseNameTables {
    int move[MOUSE_MOVES];
    int direction[MOUSEGO_DIRS];
    int setting[MOUSE_SETTINGS];
    int button[MOUSE_BUTTON_CMDS];
};
extern const MouseNameTables MouseNames;

// MOUSE-MOVE: one step by an entry of the mouse direction table.
void MouseMoveEntry(int entry);

// MOUSE-SET: the pointer to an entry of the mouse set-position table.
void MouseSetPosition(int entry);

// MOUSE-BUTTON: a button action 0 to 7 sent to the computer.
void MouseButton(int action);

// MOUSE-GO: continuous movement by a direction entry; MOUSE-STOP ends it.
void MouseGo(int entry);
void MouseStop();

// The choice menus of a stored mouse action: the chosen movement, setting or button action,
// -1 when cancelled; MouseGoMenu: 1 with the direction (0 to 7) and the count, 0 when
// cancelled (direction -1). Not built yet: placeholders that leave a "stub" line in the trace
// and are cancelled.
int MouseMoveMenu();
int MouseSettingMenu();
int MouseButtonMenu();
int MouseGoMenu(int* direction, int* count);

}  // namespace access_methods
