// The host's USB mouse, handed to the program as the handheld's HID mouse client driver hands
// its mouse over. ROOT/host.ini names the device: `USBMOUSE=/dev/input/event5`, a Linux input
// event device (evdev), or a FIFO that carries the same 24-byte `struct input_event` records
// (how tests and tools play a mouse without root). Any other path (missing, a directory, a
// regular file, a device that is no input device) is refused.
//
// While the mouse is open its driver is listed in the registry under
// HKLM\Drivers\Active\UsbMouse with "Name"="HID1:", as the device lists an active HID driver;
// the key goes when the mouse does (it is unplugged, the FIFO's writer closes it, or the
// program stops). Each movement report (the relative moves and buttons up to a SYN_REPORT) goes
// to the program in one of two ways, as on the device:
//   - while the named event "USB_MOUSE_DATA_BYPASS_EVENT" is set: the registered message
//     "UsbMouseDataMessage" posted to the window whose id the registry value "SendTo" of
//     HKLM\Drivers\HID\ClientDrivers\Mouse holds; wParam carries dx in its high and dy in its
//     low signed 16-bit half, lParam 2 when the left button went down, 4 when it went up;
//   - otherwise the system's own mouse: the cursor moves over the screen (kept on it) and the
//     window under it gets WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP and WM_RBUTTONUP, as a pen.
// The trace shows `usbmouse open PATH`, `usbmouse open PATH failed: REASON` and `usbmouse gone`.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {

// The size of one input event record of the host (struct input_event).
size_t usb_mouse_record_size();

// One movement report of the mouse.
struct UsbMouseReport {
    int dx = 0, dy = 0;
    bool left = false, right = false;   // the buttons held after the report
    bool left_changed = false, right_changed = false;
};

// Assembles input event records into movement reports: pure, one record at a time.
class UsbMouseDecoder {
public:
    // A whole record of usb_mouse_record_size() bytes; true when it ends a report worth
    // sending (a move or a button change), which *out then holds.
    bool put(const uint8_t* record, UsbMouseReport* out);

private:
    int dx_ = 0, dy_ = 0;
    bool left_ = false, right_ = false;
    bool left_changed_ = false, right_changed_ = false;
    bool dropping_ = false;   // the kernel lost events: skip to the next report
};

// Opens the mouse host.ini names (nothing when it names none) and starts its reader. False
// when none is named or it cannot be opened (traced). Called once the main window and the
// bypass event exist; calling it again first stops the previous mouse.
bool usb_mouse_start();
// Stops the reader, closes the mouse and takes its registry key away.
void usb_mouse_stop();
// Whether the mouse is open.
bool usb_mouse_present();
// Bytes of records the reader has acted on since the program started (the script's `rx
// USBMOUSE N` waits on it).
uint64_t usb_mouse_handled_bytes();

}  // namespace plat
