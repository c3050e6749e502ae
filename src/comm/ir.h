// Infrared: the IR serial port, the IrDA link and the names of the learned infrared devices
// and functions. The names are read from the record database; the other routines are
// placeholders that leave a "stub" line in the trace.
#pragma once
#include "irda.h"

namespace comm {

// The longest name of a learned infrared device or function.
inline constexpr int IR_NAME_MAX = 15;
// Copies the name of learned device `device` (the label of its record {254, device} in the
// infrared area), or of function `function` of that device (record {device, function}), cut
// to IR_NAME_MAX characters, into name (IR_NAME_MAX + 1 bytes): 1; 0 and an empty name when
// there is no such record or a number lies outside 0 to 255.
int IrGetDeviceName(int device, char* name);
int IrGetFunctionName(int function, int device, char* name);

// IR-SETUP-MENU, IR-REMOTE and IR (sending the codes of the function).
void IrSetupMenu();
void IrRemoteControlMenu();
void IrSendFunctions();

// The infrared device menu under the title prompt and the function menu of a device: the
// chosen number, -1 when cancelled. Not built yet: placeholders that leave a "stub" line in
// the trace and are cancelled.
int IrChooseDevice(int prompt);
int IrChooseFunction(int device);

}  // namespace comm
