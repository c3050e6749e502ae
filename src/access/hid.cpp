#include "hid.h"

#include "platform/trace.h"

namespace access_methods {

void HidSetFunction(int) { plat::trace_stub("HidSetFunction"); }

void HidSetKeyboardLayout(int) { plat::trace_stub("HidSetKeyboardLayout"); }

}  // namespace access_methods
