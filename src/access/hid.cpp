// The USB HID function: placeholders for switching the USB function between HID and serial
// and for the keyboard layout, each leaving a "stub" line in the trace.
#include "hid.h"

#include "platform/trace.h"

namespace access_methods {

void HidSetFunction(int) { plat::trace_stub("HidSetFunction"); }

void HidSetKeyboardLayout(int) { plat::trace_stub("HidSetKeyboardLayout"); }

}  // namespace access_methods
