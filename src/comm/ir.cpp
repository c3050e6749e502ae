// Infrared: the names of the learned IR devices and functions, read from the IR area of the
// record database; the IR menus and sending are placeholders that leave a
// "stub" line in the trace.
#include "ir.h"

#include "platform/trace.h"

namespace comm {

void IrSetupMenu() { plat::trace_stub("IrSetupMenu"); }

void IrRemoteControlMenu() { plat::trace_stub("IrRemoteControlMenu"); }

void IrSendFunctions() { plat::trace_stub("IrSendFunctions"); }

int IrChooseDevice(int prompt) {
    plat::trace_stub("IrChooseDevice", "%d", prompt);
    return -1;
}

int IrChooseFunction(int device) {
    plat::trace_stub("IrChooseFunction", "%d", device);
    return -1;
}

}  // namespace comm
