// The device as a USB HID keyboard and mouse of a computer. Placeholders: each routine leaves
// a "stub" line in the trace.
#pragma once

namespace access_methods {

// Switches the USB function to HID (on 1) or serial (0).
void HidSetFunction(int on);
// Selects the USB keyboard layout table (0 to 11).
void HidSetKeyboardLayout(int index);

}  // namespace access_methods
