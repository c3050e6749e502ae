// Switch scanning: the strategy of the chosen access method and its driver (scan start, stop
// and restart, the three scan timers, the selection posted as a key), the switch inputs with
// their debouncing and the switch-event ring, the device buttons with their lamps, the scan
// highlight, the block-scanning strategies, the directed, joystick, pointer and
// prediction-list strategies, and the table of access methods (the stored scan patterns are
// scan_pattern.h's; the access-method menus and the pattern editor are the toolkit's,
// device/access_menus.h).
//
// What scanning needs of the layers above it (posting keys, board signals, clicks, the menu
// engine, the grid's geometry, the screen guard) comes through ScanHost, which the frame fills
// at start-up; an empty entry gives the neutral answer.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/sync.h"

namespace access_methods {

// ---------------------------------------------------------------- services from above

struct ScanServices {
    int (*post_key)(int code) = nullptr;                 // the input queue: 1 when taken
    void (*board_signal)(int signal, int on) = nullptr;  // a lamp signal of the board
    void (*click_beep)(int ms, int scan) = nullptr;
    void (*tone_stop)() = nullptr;
    void (*bus_lines)(int set) = nullptr;                // the board's bus lines set (1) or cleared (0)
    void (*auto_power_down_restart)() = nullptr;
    bool (*menu_active)() = nullptr;
    bool (*qwerty_shown)() = nullptr;
    // The on-screen keyboard's key whose code byte is code, -1 when there is none.
    int (*qwerty_key_with_code)(int code) = nullptr;
    // The menu item at a screen point, -1 when none.
    int (*menu_item_at_point)(int x, int y) = nullptr;
    // Rows and columns of the grid of a Locations-style layout value.
    void (*grid_size)(int overlay, int* rows, int* columns) = nullptr;
    // The key pitch of a layout (the toolkit's key tables).
    void (*key_pitch)(int overlay, int* width, int* height) = nullptr;
    // The current page's layout value.
    int (*page_layout)() = nullptr;
    // Icon prediction: whether its override flag is set; whether a grid key is offered
    // (selectable and not refused).
    bool (*prediction_override)() = nullptr;
    bool (*key_predicted)(int key) = nullptr;
    // The word-prediction list: whether it is active and shown; an entry's left and right
    // pixel edges and its flag word (false when the entry does not exist).
    bool (*pred_list_shown)() = nullptr;
    bool (*pred_entry)(int index, int* left, int* right, int* flags) = nullptr;
    // The first entry the list shows (0 when it starts at its first entry).
    int (*pred_first_shown)() = nullptr;
    // The key under the pointer device's cursor (-1 none), and a key shown pressed (1) or
    // released (0).
    int (*pointer_key)() = nullptr;
    void (*key_press_show)(int key, int down) = nullptr;
    // Whether the device has the user keys.
    bool (*has_user_keys)() = nullptr;
    // Whether a user key's definition (0 to 2: Udk1 to Udk3) is empty.
    bool (*user_key_empty)(int index) = nullptr;
    // Whether a first-row activity key in communication mode holds the scan-keep function.
    bool (*activity_scan_key)(int code) = nullptr;
    // The key function being carried out (0 when none).
    int (*current_function)() = nullptr;
    // The system lock, the menu lock and the buttons the system lock refuses.
    bool (*system_locked)() = nullptr;
    bool (*menu_locked)() = nullptr;
    uint32_t (*locked_buttons)() = nullptr;
    // Whether the frame has suspended switch handling.
    bool (*switches_suspended)() = nullptr;
    // Runs fn under the toolkit's screen guard.
    void (*screen_draw)(void (*fn)(void* context), void* context) = nullptr;
    // The record database (the stored scan patterns): a record's message copied into out (at
    // most cap bytes), its whole length or -1 when there is none; a record written (1 when
    // taken) or deleted; every record of an area whose key has keyLen bytes and begins with
    // prefix deleted (the count).
    int (*record_read)(int area, const uint8_t* key, int keyLen, uint8_t* out, int cap) = nullptr;
    int (*record_write)(int area, const uint8_t* key, int keyLen, const uint8_t* data, int length) = nullptr;
    int (*record_delete)(int area, const uint8_t* key, int keyLen) = nullptr;
    int (*record_delete_matching)(int area, const uint8_t* prefix, int prefixLen, int keyLen) = nullptr;
};
extern ScanServices ScanHost;

// ---------------------------------------------------------------- strategies

// A row of the strategy table: slot 0 begins (idle work, when the scan-tick flag is set),
// slot 1 takes a switch event, slot 2 is the step timer's callback, slot 3 the second timer's.
// name is the row's word in the trace ("scan start NAME").
struct ScanStrategyRow {
    void (*begin)();
    void (*switch_event)(int event);
    void (*step)();
    void (*second)();
    const char* name;
};
enum ScanRowIndex : int {
    ROW_ONE_SWITCH, ROW_ONE_SWITCH_STEP, ROW_TWO_SWITCHES, ROW_PRED_LIST, ROW_DIRECTED, ROW_JOYSTICK,
    ROW_POINTER, ROW_TOUCH, SCAN_ROWS
};
extern const ScanStrategyRow ScanRows[SCAN_ROWS];

// The current strategy: set by the logic thread, read by the idle work, the timer thread and
// the window procedure (UI thread).
extern std::atomic<const ScanStrategyRow*> ScanStrategy;
bool ScanIsTouch();
// True while one of the three block-scanning rows is current.
bool bDoingBlockScan();
void ScanTimerTick();
void ScanStepRequest();
// Scanning's last-highlight index: a menu sets it to -1 when it starts.
extern std::atomic<int32_t> LastHighlight;

// Start-up hook; start-up state; chooses the strategy from the access settings and arms
// scanning (keepOverlay: keep the grid being scanned); stops it; re-arms it after a screen
// change.
void ScanStartup();
void ScanReset();
int ScanStart(int keepOverlay);
void ScanStop();
void ScanRestart();
// The idle work's scanning part, run by the logic thread under ProgramLock: the restart
// request of Scan Auto Restart, then slot 0 when the scan-tick flag is set and the input
// queue is empty.
void ScanIdle(bool input_empty);
// Takes one switch event and hands it to slot 1 (under ProgramLock).
void SwitchEventDispatch();
// Posts a chosen key as a touch would (fromPointer: the pointer's own choice, not a grid
// place); returns what the input queue answered.
int ScanSelectKey(int code, int fromPointer);
// Leaves the prediction-list strategy when it is current: the strategy is chosen again.
void ScanSpecialRecheck();
// Whether a press of grid key n is accepted; whether a grid place may be offered.
bool KeyInputAllowed(int n);
bool ScanPosAllowed(int row, int col);
// With block scanning: the current element's single-key bit, row and column.
bool ScanAtKey();
int ScanCurrentRow();
int ScanCurrentCol();
// The step timer restarted (with a click when beep is set) or stopped; the click.
void StepTimerRestart(int beep);
void StepTimerStop();
void ScanBeep();
// The cancel timer: returns an unattended scan to idle after ScanResetTime.
void CancelTimerStart();
void CancelTimerFree();
// Whether scanning takes touches as switch presses, and a touch going down (1) or up (0).
bool ScanOwnsTouch();
void ScanTouchEvent(int down);

// ---------------------------------------------------------------- switch inputs

// The ten inputs: 0-4 the jacks (masks 0x10, 0x08, 0x04, 0x02, 0x01), 5 the power button
// (0x100), 6 the tools key (0x20), 7-9 the user keys (0x40, 0x80, 0x200).
constexpr int SWITCH_INPUTS = 10;
constexpr int SWITCH_RING = 8;
constexpr int SWITCH_RELEASE = 0x8000;
struct SwitchInputRow {
    uint16_t mask;
    bool button;
};
extern const SwitchInputRow SwitchInputTable[SWITCH_INPUTS];

// Allocates the ten debounce timers and takes the inputs' present state as accepted.
void SwitchTimersCreate();
// Frees the ten timers and forgets the inputs' state and the ring's events.
void SwitchInputsClose();
// The debounce periods: AccTime for the jacks, the shortest rate for the buttons.
void SwitchTimersSetDelays();
// One tick of the timer thread: samples the inputs, takes one change a tick.
void SwitchPoll();
// The switch bits of the Bluetooth switch links (16, 4, 2), sampled with the jacks; installed by
// the frame (null: none).
extern uint32_t (*BluetoothSwitchBits)();
// Where a switch press comes from. Several sources may give the same mask (the screen used as
// a switch, the pointer's button and jack 2 all give 0x04): the switch is down while any of
// them holds it.
enum class SwitchSource : uint8_t { Jacks, Touch, Pointer };
constexpr int SWITCH_SOURCES = 3;
// A press (pressed 1) or release of mask by one source. When that changes the switch as the
// strategies see it (pressed by any source), the change goes into the ring as an event and
// the logic thread is woken; a source pressing a switch another one holds, or letting go
// while another still holds it, puts nothing.
void SwitchEventPut(int mask, int pressed, SwitchSource source = SwitchSource::Jacks);
// The next event (negative for a release), -1 when the ring is empty.
int SwitchEventGet();
// A wait of the logic thread that a switch press ends (PressWaitOpen, device/io.h): from
// SwitchWaitOpen to SwitchWaitClose a press the access method would act on goes to the wait
// instead of to the strategy, and so does its release, whenever it comes. SwitchWaitPressed
// tells whether a press came; SwitchWaitClose too, as it ends the wait.
void SwitchWaitOpen();
bool SwitchWaitPressed();
bool SwitchWaitClose();
// The accepted state of the jacks and of the buttons; the buttons held down.
uint32_t SwitchesAccepted();
uint32_t ButtonsDown();
// Whether a button press is posted under the system lock.
bool ButtonAllowed(uint32_t mask);

// ---------------------------------------------------------------- highlight

// Highlight types (the scan element types, plus 32 a pixel rectangle).
enum LedType : int {
    LED_NONE = 0, LED_BLOCK = 1, LED_PRED_LIST = 3, LED_USER_KEYS_OFF = 4, LED_USER_KEYS = 5, LED_KEY = 8,
    LED_KEY_BLOCK = 9, LED_PRED_ENTRY = 10, LED_USER_KEY = 12, LED_TEXT_AREA = 24, LED_PIXELS = 32
};
constexpr uint32_t LED_COLOR = 0x0033FF;   // red 255, green 51, blue 0
constexpr int NUM_UD_LEDS = 4;
struct LedRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const LedRect&) const = default;
};

// The strips under a frame that a highlight saves and puts back: corners x0, y0, x1, y1 as the
// screen's saved regions take them (top, bottom, left and right bars).
struct LedStrip {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
// The frame SetLed would draw for its arguments on the grid being scanned; false when it
// draws none (nothing to frame, or a frame that would leave the screen).
bool LedFrameRect(int type, int row, int col, int rows, int cols, LedRect* out);
void LedFrameStrips(const LedRect& frame, LedStrip strips[4]);

void SetLed(int type, int row, int col, int rows, int cols);
void LedErase();
// Hides the scan highlight and draws it again; nested, around every redraw of the key grid.
void LedStateSave();
void LedStateRestore();
// The frame on the screen (all 0 when none) and the one a save keeps; the nesting count.
LedRect LedCurrentFrame();
LedRect LedSavedFrame();
int LedSaveDepth();
// Whether the frame on screen is the text area's (the editor's caret leaves it alone).
bool LedIsWholeRow();
// The user keys' lamps: all on or off; one lamp (0 to 3) alone.
void UserKeyLedsAll(int on);
void UserKeyLedOne(int led);
// The code a user-key element posts (0 to 3: user keys 1 to 3, the tools key).
int UserKeyCode(int led);

// The highlight lock: the recursive lock around the scan highlight's drawing, its save and
// restore, which the editor's blinking caret takes too. It is taken after ProgramLock and
// before the screen guard.
plat::RecursiveLock& HighlightLock();

// ---------------------------------------------------------------- access methods

// A row of the access-method table: the settings it sets (-1: not applicable) and the
// prompt ids of its description.
struct AccessMethodRow {
    int32_t sel_tech, scan_type, quarter, direction, mode1, tracker;
    int32_t text_method, text_mode, text_third, text_pattern, text_extra;
};
constexpr int ACCESS_METHODS = 36;
extern const AccessMethodRow AccessMethods[ACCESS_METHODS];
// The rows offered: 36, or 35 on the board variant (no internal tracker).
int iAccessMethods();
// The row the access settings describe (the last that matches; 0 when none does).
int AccessMethodIndex();
// Writes the settings of a row (the chooser's choice) and restarts scanning; a row with
// another pattern kind deletes the stored default and home patterns of the layout.
void AccessMethodApply(int row);
// Scans the entries of the word-prediction list (SCAN-WORD-LIST).
void ScanWordList();

}  // namespace access_methods
