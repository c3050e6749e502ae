// Mouse emulation: the command strings that move the pointer and press the buttons of a
// connected computer, the tables of the stored mouse actions (moves, preset places and menu
// steps, buttons, directions of continuous movement) and continuous movement itself. The
// strings leave through the program's one text route to the computer, which the frame installs
// (serial link, USB HID translator, the other links by OutMethod).
#pragma once
#include <cstdint>

namespace access_methods {

// The directions of continuous movement and the mouse button actions.
inline constexpr int MOUSEGO_DIRS = 8;
inline constexpr int MOUSE_BUTTON_CMDS = 8;
// The stored mouse movements (MOUSE-MOVE) and settings (MOUSE-SET).
inline constexpr int MOUSE_MOVES = 32;
inline constexpr int MOUSE_SETTINGS = 24;
// The speed of continuous movement a key stores.
inline constexpr int MOUSE_SPEED_MIN = 1, MOUSE_SPEED_MAX = 10;
// The repeat of continuous movement on the USB and Bluetooth routes, in timer units.
inline constexpr uint32_t MOUSE_REPEAT_PERIOD = 12;
// The window message that carries one step of continuous movement to the UI thread:
// lParam = (dy << 16) | (dx & 0xFFFF), wParam 0.
inline constexpr uint32_t MSG_MOUSE_MOVE = 0x812C;

// The prompt ids of the names of the stored mouse actions, in table order: a key stores the
// index + 1 (MOUSE-GO: the direction + 1).
struct MouseNameTables {
    int move[MOUSE_MOVES];
    int direction[MOUSEGO_DIRS];
    int setting[MOUSE_SETTINGS];
    int button[MOUSE_BUTTON_CMDS];
};
extern const MouseNameTables MouseNames;

// The icon names the menus draw beside those names.
struct MouseIconTables {
    const char* move[MOUSE_MOVES];
    const char* direction[MOUSEGO_DIRS];
    const char* setting[MOUSE_SETTINGS];
    const char* button[MOUSE_BUTTON_CMDS];
};
extern const MouseIconTables MouseIcons;

// What mouse emulation needs of the layers above: the text route to the computer (the string
// sent whole, NUL-terminated) and the posting of a message to the main window (the repeat of
// continuous movement runs on the timer thread and only posts).
struct MouseServices {
    int (*puts)(const char* text) = nullptr;
    void (*post_main)(uint32_t message, uint64_t wParam, int64_t lParam) = nullptr;
};
extern MouseServices MouseHost;

// The relative move (dx, dy) of a stored movement row (0 to 31) for the RemoteType setting;
// false for a row out of range.
bool MouseMoveDelta(int row, int* dx, int* dy);

// Sends a relative move: ESC ",move,+DX,+DY." (a sign always written).
void MouseMove(int dx, int dy);
// Stops continuous movement, then sends an absolute place from the top-left corner.
void MouseGoto(int x, int y);
// MOUSE-MOVE: the stored movement of a row (0 to 31); false, sending nothing, for a row out of
// range.
bool MouseMoveEntry(int row);
// MOUSE-SET: the preset place, menu step, menu-bar macro or nudge of a row (0 to 23); false,
// sending nothing, for a row out of range. The caller checks the calibration first.
bool MouseSetPosition(int row);
// MOUSE-BUTTON: a button action 0 to 7 (bits 0-1 the verb, bit 2 the right button).
void MouseButton(int action);
// MOUSE-GO: continuous movement in a direction (0 to 7; out of range: 1) at a speed; on the
// USB and Bluetooth routes the device repeats the step itself every MOUSE_REPEAT_PERIOD.
void MouseGo(int direction, int speed);
// MOUSE-STOP: ends continuous movement.
void MouseStop();
// Whether the device repeats continuous movement itself now (its timer runs).
bool MouseGoRunning();
// The main window's answer to MSG_MOUSE_MOVE (UI thread): the step as a relative move while
// continuous movement still runs.
void MouseGoStep(int64_t step);

}  // namespace access_methods
