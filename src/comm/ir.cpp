// Infrared: the names of the learned IR devices and functions, read from the IR area of the
// record database; the IR menus and sending are placeholders that leave a
// "stub" line in the trace.
#include "ir.h"

#include <cstdint>
#include <cstring>

#include "platform/trace.h"
#include "vocab/dbase.h"

namespace comm {

namespace {

int ReadIrName(int first, int second, char* name) {
    name[0] = 0;
    if (first < 0 || first > 255 || second < 0 || second > 255) return 0;
    const uint8_t key[2] = {static_cast<uint8_t>(first), static_cast<uint8_t>(second)};
    char label[vocab::DB_MAX_LABEL + 1] = "";
    if (vocab::DbReadRecord(vocab::IR_AREA, key, 2, {.label = label}) < 0) return 0;
    const size_t n = strnlen(label, IR_NAME_MAX);
    memcpy(name, label, n);
    name[n] = 0;
    return 1;
}

}  // namespace

int IrGetDeviceName(int device, char* name) { return ReadIrName(254, device, name); }

int IrGetFunctionName(int function, int device, char* name) { return ReadIrName(device, function, name); }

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
