// Infrared: the learned infrared devices and their functions, kept as records of the IR area
// of the record database, the IR setup menus, the remote-control screen and sending a
// function; and the IrDA link.
//
// Records of the IR area (keys are bytes, numbers below 250):
//   {254, d}       device d's name, 1 to 15 characters without a terminating zero
//   {d, f}         function f of device d: its name and a zero; for a user device (d >= 2)
//                  zero bytes up to a multiple of 4 and the learned IrCode follow when it was
//                  learned; built-in devices 0 and 1 hold a command text and its zero after the
//                  name, device 1 then padding and an IrCode
//   {254, d, 0}, {d, f, 0}   the placeholder " " left where a name or function was deleted,
//                  so that numbers are handed out again only after all were used once
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "irda.h"

namespace comm {

// ---------------------------------------------------------------- records (ir_devices.cpp)

// The longest name of a learned infrared device or function.
inline constexpr int IR_NAME_MAX = 15;
// The first key byte of the device name records.
inline constexpr uint8_t IR_DEVICE_KEY = 254;
// Device and function numbers are bytes below this.
inline constexpr int IR_NUMBERS = 250;
inline constexpr int IR_MAX_DEVICES = 16;
inline constexpr int IR_MAX_FUNCTIONS = 48;
// The first user device: 0 and 1 are the built-in serial infrared devices.
inline constexpr int IR_FIRST_USER_DEVICE = 2;
// The longest code a learned-function record carries after the padded name.
inline constexpr size_t IR_RECORD_CODE_MAX = 8162;

// Copies the name of device `device` (record {254, device}), or of function `function` of
// that device (record {device, function}, the message up to its zero), cut to IR_NAME_MAX
// characters, into name (IR_NAME_MAX + 1 bytes): 1; 0 when there is no such record or a
// number lies outside 0 to 255, and name is then left as it was.
int IrGetDeviceName(int device, char* name);
int IrGetFunctionName(int function, int device, char* name);

// Kinds of the name and number searches.
inline constexpr int IR_KIND_FUNCTION = 0;   // functions of the current device
inline constexpr int IR_KIND_DEVICE = 1;     // devices

// 1 when the name is in use: kind 1 among all device names, kind 0 among the function names
// of the current device. A match on the record numbered `except` does not count (-1: every
// match counts). 1 also for another kind or a null name; 0 when the area holds no records.
int IrNameInUse(int kind, const char* name, int except);

// The next free number of the kind: the first number whose key has never been used; once
// all 250 were used, a number whose placeholder is found (the placeholder is deleted).
// IR_FULL when the device already has 16 devices (48 functions), -1 when no number is left
// or there is no current device for kind 0.
inline constexpr int IR_FULL = -10;
int IrFindFreeNumber(int kind);

// Deletes function f of device d, leaving its placeholder: 1 deleted, 0 when it did not exist.
int IrDeleteFunctionRecord(int device, int function);
// Deletes device d's functions (at most 48) and its name record, leaving placeholders.
void IrDeleteDevice(int device);

// The parts of a function record as stored.
struct IrFunctionParts {
    std::string name;          // up to the zero (not cut)
    std::string command;       // built-in devices: the command text
    const uint8_t* code = nullptr;   // the code bytes inside `message`, null when none
    size_t code_size = 0;
    std::string message;       // the whole record message
};
// Reads {device, function} and splits it: false when the record is absent.
bool IrReadFunction(int device, int function, IrFunctionParts* parts);
// Splits a function message of the device as IrReadFunction does.
void IrSplitFunction(int device, std::string message, IrFunctionParts* parts);
// The offset of the code in a function message whose name (and, for the built-in devices,
// command text) ends at `text_end` (the offset of its last zero): the next multiple of 4.
inline size_t IrCodeOffset(size_t text_end) { return (text_end + 1 + 3) & ~static_cast<size_t>(3); }
// The message of a learned function of a user device: name, zero, padding, then the code
// bytes (at most IR_RECORD_CODE_MAX).
std::string IrFunctionMessage(const char* name, const uint8_t* code, size_t code_size);
// Whether a code of code_size bytes fits a learned-function record beside the name: within
// IR_RECORD_CODE_MAX and within the database's message limit with the padded name.
bool IrCodeFitsRecord(const char* name, size_t code_size);
// Writes a message as the record {device, function} (replacing one there): the database's
// result (1 stored, -2 no room).
int IrWriteRecord(int device, int function, const std::string& message);

// ---------------------------------------------------------------- lists and the current device

struct IrListEntry {
    int32_t number = 0;
    int32_t has_signal = 0;   // a device with any learned function; a learned function
    char name[20] = {};
};
struct IrDeviceList {
    IrListEntry entry[IR_MAX_DEVICES];
    int count = 0;
};
struct IrFunctionList {
    IrListEntry entry[IR_MAX_FUNCTIONS];
    int count = 0;
};
// Sorts entries by name (byte order).
void IrSortList(IrListEntry* entries, int count);
// Rebuilds the lists from the database.
void IrBuildDeviceList(IrDeviceList* list);
void IrBuildFunctionList(int device, IrFunctionList* list);

// The lists the menus show and the current positions in them (kept while the program runs).
extern IrDeviceList g_irDevices;
extern IrFunctionList g_irFunctions;
extern uint8_t g_irCurrentDevice;
extern uint8_t g_irCurrentFunction;
// The number of the current device, -1 when the list has none there.
int IrCurrentDeviceNumber();
// The number of the current function, -1 when none.
int IrCurrentFunctionNumber();
// Rebuilds the device list and the current device's function list.
void IrRefreshLists();

// ---------------------------------------------------------------- sending (ir_remote.cpp)

// A name as a key shows it: up to 9 characters on one line; a longer name under 19 characters
// breaks after the last of "- /,._" at positions 8 down to length - 10, else (and from 19
// characters on) after the ninth character.
std::string IrWrapName(const char* name);

// Sends function f of device d (numbers, not argument bytes). With show_message the message
// line tells that a command is being sent, and a function that is gone or was never learned
// is explained in a message box; without it a gone function gives the error buzz alone.
// 1 when something was sent.
int IrSendCommand(int device, int function, int show_message);
// Key function IR: the argument bytes are device + 1 and function + 1 (0: none).
void IrSendFunctions(int device_arg, int function_arg, int show_message);

// The dialling packets of built-in device 0's dial function: the command text as prefix, then
// the number read from text (digits, "*", "#", the dialling words; spaces, "-", "(" and ")"
// skipped; "." or the next function element ends it), each packet ended by "."; *consumed
// receives how many bytes of text the number took.
std::vector<std::string> IrDialPackets(const char* prefix, const char* text, int* consumed);

// The remote screen's buttons: 39 keys, the first 34 with candidate names.
inline constexpr int IR_REMOTE_BUTTONS = 39;
inline constexpr int IR_REMOTE_NAMED = 34;
inline constexpr int IR_REMOTE_QUEUE = 5;
// Assigns the functions of a list to the buttons: each named button takes the first free
// function whose name is one of its candidates, then the buttons left (in order) take the
// functions left (in list order). assigned[b] is an index into the list or -1.
void IrAssignButtons(const IrFunctionList& list, int assigned[IR_REMOTE_BUTTONS]);
// The candidates of button b ("~" separating alternatives), empty for the unnamed ones.
const char* IrButtonNames(int button);

// ---------------------------------------------------------------- menus (ir_menus.cpp)

// IR-SETUP-MENU, the advanced infrared setup of the settings menus, IR-REMOTE.
void IrSetupMenu();
void IrAdvancedSetupMenu();
void IrRemoteControlMenu();

// The choice menu of devices (under the prompt as its message) and of a device's functions:
// the chosen number, -1 when cancelled.
int IrChooseDevice(int prompt);
int IrChooseFunction(int device);

}  // namespace comm
