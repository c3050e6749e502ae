// The device as a USB HID keyboard and mouse of a computer. Text for the computer passes one
// character translator: plain characters become key presses through the chosen keyboard
// layout, ESC ... "." commands become modifier changes, named keys or mouse reports.
#pragma once
#include <atomic>
#include <cstdint>

namespace access_methods {

// The USB function driver's HID side: the HID device file and the three named events of the
// function switch. One object for the program (g_HidDevice).
class HidDevice;
extern HidDevice& g_HidDevice;

// The keyboard layouts: US, UK, German, Swiss, French, French Canadian, Danish, Spanish,
// Dutch, Italian, Swedish, Slovenian.
inline constexpr int NUM_KBD_LAYOUTS = 12;

// Switches the USB function to HID (hid true) or to serial.
void HidSetFunction(HidDevice& device, bool hid);
// Non-zero while the USB keyboard function is available to the output menus (the USB output
// method is skipped otherwise).
extern std::atomic<int32_t> bUsbKbdAvailable;
// Selects the keyboard layout table (0 to 11); a larger index keeps the current one.
void HidSetKeyboardLayout(int index);

// Sends text to the computer through the translator, paced by the device's status: 1 when
// all of it was handled, 0 when the device stopped being ready (or a report failed), -1 when
// the user abandoned the send.
int HidSendText(HidDevice& device, const uint8_t* text, int length);
// One send at a time passes the translator: a send that meets another one running waits for
// it to end. While a HidNoWaitScope lives, this thread's sends do not wait: one that meets
// another send is dropped (HidSendText answers 0), and so is a report the device answers busy
// or a send while the computer takes no data (no panel, no pacing). The UI thread's steps of continuous movement send this way: the window is never held up,
// and a step that is dropped is made good by the next one.
class HidNoWaitScope {
public:
    HidNoWaitScope();
    ~HidNoWaitScope();
    HidNoWaitScope(const HidNoWaitScope&) = delete;
    HidNoWaitScope& operator=(const HidNoWaitScope&) = delete;

private:
    bool previous_;
};
// Feeds one character to the translator; 0 releases every key.
void HidSendChar(int c);

// The mouse: a relative move of any size, sent as reports of at most 127 in each axis with
// the current button state (at least one report); 1 when every report went out, else 0.
int HidMouseMove(int dx, int dy);
// A mouse command string without its leading ",": "move,DX,DY", "goto,X,Y", "click,left",
// "dblclick", "moulock,right", "mourel", "moureset" ...; 1 unless a report failed.
int HidMouseCommand(const char* command);

// What the sender needs of the layers above while the computer takes no data: a wait step
// that shows the progress panel with the busy (kind 1) or not-accepting (kind 2) message, runs
// the idle work and returns true once the user cancelled; kind 0 takes the panel down again.
// `waiting` is true for the steps of a loop that waits on the computer (the program rests there
// as in a menu), false for the single step between paced characters. Without it a stopped
// computer ends the send at once.
struct HidServices {
    bool (*wait_step)(int kind, bool waiting) = nullptr;
    // Whether a progress panel of another operation is open.
    bool (*panel_open)() = nullptr;
    // The Bluetooth computer-access link's key and mouse reports (the text route 2).
    void (*bt_key)(uint8_t key, uint8_t mods) = nullptr;
    void (*bt_mouse)(int dx, int dy, uint8_t buttons) = nullptr;
};
extern HidServices HidHost;

// Back to the translator's first state: plain characters, no modifier locked or held, no key
// or button down (tests and the tool).
void HidTranslatorReset();
// The current layout index.
int HidKeyboardLayout();

}  // namespace access_methods
