// Pointer devices (head pointer, serial and USB mouse) with dwell selection, and the head
// pointer's gestures.
#pragma once
#include <atomic>
#include <cstdint>

namespace access_methods {

// Set while a pointer device drives the cursor: the main window then keeps its own cursor and
// the status strip is not drawn. Written by the pointer code; read by the UI thread and the
// logic thread.
extern std::atomic<int32_t> bPointerCursor;

// ---------------------------------------------------------------- pointer devices

// The device kinds on the pointer port "COM1:".
enum PointerKind : int { POINTER_HEAD = 0, POINTER_MOUSE = 1 };
constexpr int POINTER_KEYS = 262;   // dwell counters: one per key code 0..261

// What the pointer code needs of the layers above it; the frame fills it at start-up and an
// empty entry gives the neutral answer.
struct PointerServices {
    // Opens "COM1:" for a kind with its packet reader (the head pointer at 57600 baud, the
    // serial mouse at 1200 baud, 7 data bits); true when open. Closes it; writes one byte.
    bool (*port_open)(int kind) = nullptr;
    void (*port_close)() = nullptr;
    int (*port_write)(uint8_t byte) = nullptr;
    // The pointer port's line bits, and the board signal that powers the head pointer.
    void (*port_lines)(int set) = nullptr;
    void (*port_power)(int on) = nullptr;
    // The key under a screen point as touch finds it (-1 none), with its top-left corner.
    int (*hit_test)(int x, int y, int* key_x, int* key_y) = nullptr;
    // Posts a message to the main window (the UI thread acts on it).
    void (*post_main)(uint32_t message, uintptr_t wParam) = nullptr;
    // The event that hands a USB mouse's movements to the main window: set or reset.
    void (*usb_bypass)(int set) = nullptr;
    // The DISABLE-HEADPTR box; its answer.
    int (*disable_box)() = nullptr;
    // Whether a vocabulary transfer over a serial link runs (dwell pauses).
    bool (*serial_transfer)() = nullptr;
    // Stops the input queue's key-repeat timer.
    void (*key_repeat_stop)() = nullptr;
    // Whether the pointer-devices settings menu is the current menu.
    bool (*pointer_menu_current)() = nullptr;
    // The board's platform type (0 or 1).
    int (*platform_type)() = nullptr;
    // The board-variant flag and byte.
    bool (*variant_board)() = nullptr;
    int (*variant_byte)() = nullptr;
    // Whether switch events go straight to the scan strategy (diagnostics, recording).
    bool (*direct_switch)() = nullptr;
};
extern PointerServices PointerHost;

// Set while the hardware diagnostics' pointer test runs: grey cursor, fixed head-pointer scale,
// the head pointer whatever Tracker says, no cursor limit.
extern std::atomic<int32_t> PointerTestFlag;

// Start-up: the poll timer allocated (not started).
void PointerInit();
// Opens the pointer device of the Tracker setting (switching kinds when another is open), or
// closes it (keepLines: the port's line bits stay set).
void PointerDeviceStart();
void PointerDeviceStop(int keepLines);
// The USB-mouse check timer (every 5 s while no pointer device is open).
void PointerTimerStart();
// The one entry of all pointer sources: kind 0 the head pointer's absolute point, kind 1 a
// mouse (relative 1: a movement, 0: a screen point); button: the left button as switch 4.
void PointerUpdate(int x, int y, int button, int kind, int relative);
// Whether the pointer strategy is current.
bool PointerMethodActive();
// The main window's messages: a USB mouse report (dx, dy, flags: 2 button down, 4 up), a
// pen move with the pen up, the cursor-visibility heuristic of mouse messages (never claims
// the message: false), the dwell counts cleared.
void PointerButton(int dx, int dy, uint32_t flags);
void PointerClick(int x, int y);
void PointerHitsClear();
bool PointerMouseMessage(uint32_t message, uintptr_t wParam);
// The system cursor moved; its colours from HpColor (message 0x465); that message posted
// while the pointer strategy is current; the cursor shown or hidden (message 0x464).
void PointerSetCursorPos(int x, int y);
void PointerSetCursorColor();
void PointerNotify();
void PointerShowCursor(int on);
// The key code of a position in the front-key zone at the top edge; -1 elsewhere.
int PointerZoneKey(int x);
// The key under the cursor (-1 none).
int PointerCurrentKey();
// The dwell timer's step (every 100 ms) and the USB-mouse check (every 5 s), for tests.
void PointerPoll();
void PointerUsbMouseCheck();
// The head pointer's raw coordinates on the screen.
int PointerScaleX(int raw);
int PointerScaleY(int raw);

// Packet assembly of the two serial pointers: pure, one byte at a time.
struct HeadPointerPacket {
    uint8_t bytes[5] = {};
    int count = 5;   // no packet started yet
};
// True when the byte completes a packet: its raw 17-bit x and y.
bool HeadPointerPacketPut(HeadPointerPacket& p, uint8_t byte, int* rawX, int* rawY);
struct SerialMousePacket {
    uint8_t bytes[3] = {};
    int count = 0;
};
enum SerialMouseResult : int { MOUSE_PARTIAL = 0, MOUSE_REPORT = 1, MOUSE_MALFORMED = 2 };
// MOUSE_REPORT with the movement and the left button when the byte completes a good packet.
int SerialMousePacketPut(SerialMousePacket& p, uint8_t byte, int* dx, int* dy, int* button);
// What the readers do with a received byte (their packet state is the pointer's).
void HeadPointerReceive(uint8_t byte);
void SerialMouseReceive(uint8_t byte);
// The head pointer's start-up command: its field-of-view letter and "A".
void HeadPointerHello();
// The field-of-view letter of the FieldOfView setting.
char HeadPointerFieldLetter();

// The pointer's state, for tests.
struct PointerStateView {
    int prev_x, prev_y, offset_x, offset_y, current_key, pressed_key, idle;
    bool open, shown, held;
    int kind;
};
PointerStateView PointerStateGet();
// Back to the state of a fresh start (tests).
void PointerStateReset();

// The head-pointer gesture detector: a repeated back-and-forth movement of one raw coordinate
// (a nod or a shake) within a set time sounds a 3000 Hz tone. Switched on by the Gesturing
// setting; fed with every head-pointer packet.
struct GestureDetector {
    bool enabled = false;
    int repetitions = 2;
    int distance = 1000;      // raw position units
    int orientation = 0;      // 1 the raw x, 0 the raw y
    int period = 250;         // timer ticks
    bool armed = false;
    int low = 0, high = 0;
    int count = 0;            // swings completed
    bool rise_expected = true;
    int timer = -1;
};
extern GestureDetector Gesture;
// Start-up after the settings are loaded: the detector configured from the Gest* settings.
void GestureInit();
// The tone of a recognised gesture (installed by the frame; none in tests without it).
extern void (*GestureTone)(int frequency, int duration_ms);
void GestureReset();
// One sample: true when it completes a gesture.
bool GestureFeed(int v);
// A head-pointer packet's raw position.
void GestureInput(int rawX, int rawY);

// DISABLE-HEADPTR: the notice during which head-pointer dwell selects nothing; the box's answer.
int HeadPointerDisableMessage();

// CC-HP-MODE-ON and CC-HP-MODE-OFF: the CCHPMode setting, re-centring the head pointer when on.
void CCHPModeOn();
void CCHPModeOff();

}  // namespace access_methods
