// The infrared setup menus: the device menu, a device's function menu with learning and
// testing, the advanced infrared settings, and the choice menu of devices or functions.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "frame/Settings.h"
#include "device/tones.h"
#include "ir.h"
#include "ir_signal.h"
#include "platform/trace.h"
#include "ui/display.h"
#include "ui/menu.h"
#include "ui/menu_audit.h"
#include "ui/prompts.h"
#include "ui/texts.h"
#include "vocab/dbase.h"
#include "vocab/textentry.h"

namespace comm {

namespace {

// Runs the screens for infrared devices: a device menu, the function menu of the selected device,
// a page of unit and protocol settings, and a paged chooser. Each menu is a table of items whose
// handlers receive an action and a key; a draw action shows a value or a list, the others change
// something. The handlers share the global lists and current positions, so a change is written to
// the database first, then the lists are rebuilt and the menu is redrawn. Learning passes from
// capture through encoding and a size check to the record. The chooser returns its result through
// g_choice.
const char* T(int prompt) { return ui::TXT[prompt]; }

// The prompt text is itself the printf format, so it may hold at most two %s and no other
// conversion that takes an argument. The result is cut to MAX_MSGBOX_LEN characters.
std::string Format(int prompt, const char* a, const char* b = "") {
    char text[ui::MAX_MSGBOX_LEN + 1];
    std::snprintf(text, sizeof text, T(prompt), a, b);
    return text;
}

void Tell(const std::string& text) { ui::message_box(ui::MB_OK, text.c_str()); }
bool Ask(const std::string& text) { return ui::message_box(ui::MB_YESNO, text.c_str()) == ui::MB_ANSWER_YES; }
// Sounds the error buzz and, for a non-zero prompt, explains it in a box. As it returns void,
// handlers can leave at once with return Refuse(...).
void Refuse(int prompt) {
    device::Rasp();
    if (prompt) Tell(T(prompt));
}

// The pointer leads into g_irDevices, so the text can change when the list is rebuilt; copy the
// name to keep it longer. A position past the end gives an empty string, not null, so the result
// can go straight into Format.
const char* CurrentDeviceName() {
    return g_irCurrentDevice < g_irDevices.count ? g_irDevices.entry[g_irCurrentDevice].name : "";
}
const char* CurrentFunctionName() {
    return g_irCurrentFunction < g_irFunctions.count ? g_irFunctions.entry[g_irCurrentFunction].name : "";
}

// Asks for a name of the kind (at most 15 characters, upper-cased) until it is not in use;
// false when the entry was cancelled or left empty. except: the record being renamed.
bool AskName(const std::string& prompt, char name[IR_NAME_MAX + 1], int kind, int except) {
    for (;;) {
        int length = 0;
        int ok;
        {
            // The entry shows its own keyboard: the menu's table, count and message come back
            // afterwards.
            ui::MenuStateSave saved(1);
            ui::OutsideMenu outside;
            ok = vocab::EditTextBuffer(IR_NAME_MAX, name, &length, prompt.c_str(), 0, nullptr, 0);
        }
        // The redraw stands outside the block so that both guards have ended by then and the
        // menu's state is back.
        ui::MenuRedraw();
        if (!ok || name[0] == 0) return false;
        // Upper-casing comes before the check because IrNameInUse compares byte for byte: play
        // would otherwise pass beside a stored PLAY. The cast is needed, as toupper is undefined
        // for negative char values other than EOF.
        for (char* p = name; *p; ++p) *p = static_cast<char>(toupper(static_cast<unsigned char>(*p)));
        if (!IrNameInUse(kind, name, except)) return true;
        Tell(T(ui::PROMPT_NAME_ALREADY_IN_USE));
    }
}

// ---------------------------------------------------------------- learning

enum class Learned { Code, Declined, NoCode };

// Captures a signal for a function of the current device and encodes it to fit the record
// beside the name (the code is in *code).
Learned CaptureForFunction(const char* function_name, std::vector<uint8_t>* code) {
    char line2[ui::MAX_MENU_MSG + 1];
    std::snprintf(line2, sizeof line2, "%s%s, %s", T(ui::PROMPT_REMOTE_BUTTON_FOR), CurrentDeviceName(), function_name);
    ui::MenuSetMessageText(T(ui::PROMPT_TO_LEARN_SIGNAL_AIM_REMOTE), line2);
    const ui::MenuTab* table = ui::MenuCurrentTable();
    const int count = ui::MenuItemCount();
    ui::MenuSetCurrent(table, 0);   // the keys are hidden while the remote is awaited
    ui::MenuRedraw();
    const auto restore = [&] {
        ui::MenuSetCurrent(table, count);
        ui::MenuRedraw();
    };
    int words = 0;
    uint32_t* samples = nullptr;
    for (;;) {
        samples = IrCaptureSignal(&words);
        if (samples && words > 0) break;
        // A missing signal leads to another try for as long as the user says yes. Declined is kept
        // apart from NoCode because RelearnAll stops on the first and goes on after the second.
        if (!Ask(T(ui::PROMPT_NO_SIGNAL_DETECTED_TRY_AGAIN_Q))) {
            restore();
            return Learned::Declined;
        }
    }
    *code = IrEncodeSignal(samples, words);
    IrReleaseSamples();
    // A code the record cannot hold whole would be stored cut and never decode: refused.
    if (!IrCodeFitsRecord(function_name, code->size())) {
        code->clear();
        restore();
        Refuse(ui::PROMPT_COULD_NOT_COMPRESS_SIGNAL);
        return Learned::NoCode;
    }
    restore();
    return Learned::Code;
}

// Learns and writes the current device's function: false when declined or nothing stored.
bool LearnAndStore(int device, int function, const char* name) {
    std::vector<uint8_t> code;
    if (CaptureForFunction(name, &code) != Learned::Code) return false;
    if (IrWriteRecord(device, function, IrFunctionMessage(name, code.data(), code.size())) == vocab::DB_FULL) {
        Tell(T(ui::PROMPT_NO_MEMORY_TO_STORE_SIGNAL));
        return false;
    }
    plat::trace("ir", "learned %d,%d \"%s\" %zu bytes", device, function, plat::trace_quoted(name, {.latin1 = true}).c_str(), code.size());
    return true;
}

// ---------------------------------------------------------------- the function menu

void RebuildFunctions() {
    IrBuildFunctionList(IrCurrentDeviceNumber(), &g_irFunctions);
    // The rebuilt list may have a new order, so the old position means nothing. Callers that need
    // the function's number must read it before this call.
    g_irCurrentFunction = 0;
}

void AddFunction() {
    const int device = IrCurrentDeviceNumber();
    // This covers the -1 of an empty device list as well as built-in devices 0 and 1.
    if (device < IR_FIRST_USER_DEVICE) return Refuse(0);
    // The search may delete a placeholder to recycle its number. If the user then cancels, nothing
    // is stored under that number and a later search can find it as never used.
    const int function = IrFindFreeNumber(IR_KIND_FUNCTION);
    if (function == IR_FULL) return Refuse(ui::PROMPT_TOO_MANY_FUNCTIONS);
    if (function < 0) return Refuse(0);
    char name[IR_NAME_MAX + 1] = "";
    if (!AskName(Format(ui::PROMPT_SPELL_NEW_FUNCTION_NAME, CurrentDeviceName()), name, IR_KIND_FUNCTION, -1)) return;
    if (!LearnAndStore(device, function, name)) return;
    RebuildFunctions();
    ui::MenuRedraw();
}

void RenameFunction() {
    const int device = IrCurrentDeviceNumber(), function = IrCurrentFunctionNumber();
    IrFunctionParts parts;
    if (function < 0 || !IrReadFunction(device, function, &parts)) return Refuse(0);
    char name[IR_NAME_MAX + 1];
    std::snprintf(name, sizeof name, "%s", parts.name.c_str());
    // Passing the function's own number as the exception lets the user confirm the name unchanged.
    if (!AskName(Format(ui::PROMPT_SPELL_NEW_NAME_FOR, parts.name.c_str()), name, IR_KIND_FUNCTION, function)) return;
    std::string message(name);
    message.push_back('\0');
    // IrSplitFunction expects the command text and its zero between name and code for built-in
    // devices, so they are written back in that order.
    if (device < IR_FIRST_USER_DEVICE) {
        message += parts.command;
        message.push_back('\0');
    }
    if (device != 0 && parts.code) {
        // The code's own length field, bounded by what the record holds.
        size_t n = parts.code_size;
        if (n >= 8) {
            // Bytes 4 to 7 are a little-endian count of 32-bit words: 05 00 00 00 means 5 words or
            // 20 bytes, so of 22 stored bytes 20 are copied. The top byte is made unsigned first
            // so that its shift cannot overflow int.
            const uint32_t words = parts.code[4] | parts.code[5] << 8 | parts.code[6] << 16 | uint32_t(parts.code[7]) << 24;
            // The product is formed in 64 bits, as a large count times 4 would wrap in 32 and look
            // small. A count beyond the stored bytes leaves n as it is.
            if (static_cast<uint64_t>(words) * 4 < n) n = static_cast<size_t>(words) * 4;
        }
        // The padding is worked out anew because the code moves with the name's length. On a user
        // device PLAY puts it at offset 8, while FAST REWIND, with its zero at 11, puts it at 12.
        message.resize(IrCodeOffset(message.size() - 1), '\0');
        message.append(reinterpret_cast<const char*>(parts.code), n);
    }
    // The new record replaces the old only when it fits: a failed rename keeps the function.
    if (IrWriteRecord(device, function, message) == vocab::DB_FULL) {
        Tell(T(ui::PROMPT_NO_MEMORY_TO_RENAME_FUNCTION));
        return;
    }
    RebuildFunctions();
    ui::MenuRedraw();
}

void DeleteFunction() {
    const int device = IrCurrentDeviceNumber(), function = IrCurrentFunctionNumber();
    if (function < 0) return Refuse(0);
    if (!Ask(Format(ui::PROMPT_REALLY_DELETE_Q, CurrentFunctionName()))) return;
    IrDeleteFunctionRecord(device, function);
    RebuildFunctions();
    ui::MenuRedraw();
}

void RelearnFunction() {
    const int device = IrCurrentDeviceNumber(), function = IrCurrentFunctionNumber();
    if (function < 0 || device < IR_FIRST_USER_DEVICE) return Refuse(0);
    const std::string name = CurrentFunctionName();
    // The old record stays until the new one is written in its place.
    if (LearnAndStore(device, function, name.c_str())) RebuildFunctions();
    ui::MenuRedraw();
}

void RelearnAll() {
    const int device = IrCurrentDeviceNumber();
    if (g_irFunctions.count == 0 || device < IR_FIRST_USER_DEVICE) return Refuse(0);
    // The loop works on a copy, so its names and numbers do not depend on the shared list.
    const IrFunctionList list = g_irFunctions;
    for (int i = 0; i < list.count; ++i) {
        g_irCurrentFunction = static_cast<uint8_t>(i);
        std::vector<uint8_t> code;
        const Learned r = CaptureForFunction(list.entry[i].name, &code);
        // Declining ends the whole run, and functions learned before it keep their new records. A
        // code that does not fit skips this function only, whose old record stays.
        if (r == Learned::Declined) break;
        if (r != Learned::Code) continue;
        if (IrWriteRecord(device, list.entry[i].number,
                          IrFunctionMessage(list.entry[i].name, code.data(), code.size())) == vocab::DB_FULL) {
            Tell(T(ui::PROMPT_NO_MEMORY_TO_STORE_SIGNAL));
            break;
        }
    }
    RebuildFunctions();
    ui::MenuRedraw();
}

void TestSignal() {
    const int device = IrCurrentDeviceNumber(), function = IrCurrentFunctionNumber();
    // Records of device 0 hold a command text and no code to test. With no devices the function
    // list is empty, so function is -1 and the second test refuses.
    if (device == 0 || function < 0) return Refuse(0);
    IrSendCommand(device, function, 0);
}

// Framed white panel with a title, as the lists show.
void ListPanel(int left, int top, int right, int bottom, const char* title, const char* what) {
    ui::FillRectColor(left, top, right, bottom, 0x000000);
    ui::FillRectColor(left + 1, top + 1, right - 1, bottom - 1, 0xFFFFFF);
    ui::MenuTracePanel(left, top, right, bottom, what);
    ui::MenuDrawTextAt(left + 8, top + 4, 0x000000, 0xFFFFFF, title, 0, 0);
}

void DrawFunctionList() {
    const int left = 100, top = 240;
    ListPanel(left, top, left + 3 * 144 + 8, top + 20 + 16 * 12 + 4, T(ui::PROMPT_FUNCTION_LIST), "ir function list");
    for (int i = 0; i < g_irFunctions.count; ++i) {
        const IrListEntry& e = g_irFunctions.entry[i];
        const std::string line = std::string(e.has_signal ? "." : " ") + e.name;
        // Three columns of 16 rows take all 48 entries. Entry 17 falls in column 1, row 1, and is
        // drawn at x = 100 + 6 + 144 = 250 and y = 240 + 20 + 12 = 272.
        ui::MenuDrawTextAt(left + 6 + (i / 16) * 144, top + 20 + (i % 16) * 12, 0x000000, 0xFFFFFF, line.c_str(), 0, 0);
    }
}

void FunctionCommand(int action, int key, const ui::MenuItem*) {
    if (action == ui::MENU_DRAW) {
        // All command keys share this handler, so the list is tied to one of them and not painted
        // again for the others.
        if (key == ui::KeyAt(0, 0)) DrawFunctionList();
        return;
    }
    if (action != ui::MENU_INCREASE) return;
    switch (key) {
    case ui::KeyAt(0, 0): AddFunction(); break;
    case ui::KeyAt(1, 0): RenameFunction(); break;
    case ui::KeyAt(2, 0): DeleteFunction(); break;
    case ui::KeyAt(3, 0): RelearnFunction(); break;
    case ui::KeyAt(4, 0): RelearnAll(); break;
    case ui::KeyAt(4, 3): TestSignal(); break;
    default: break;
    }
}

void FunctionStep(int action, int key, const ui::MenuItem*) {
    if (action != ui::MENU_DRAW) {
        const int n = g_irFunctions.count;
        if (n == 0) return Refuse(0);
        // Steps wrap at both ends. Adding n - 1 instead of subtracting 1 keeps the sum from going
        // negative: from position 0 of 5, (0 + 4) % 5 is 4. The refusal above also keeps n from
        // being 0 here.
        g_irCurrentFunction = static_cast<uint8_t>(action == ui::MENU_INCREASE ? (g_irCurrentFunction + 1) % n
                                                                              : (g_irCurrentFunction + n - 1) % n);
    }
    ui::MenuShowValue(key, CurrentFunctionName());
}

// The keys must match the cases in FunctionCommand, which tells its commands apart by key alone.
const ui::MenuItem kIrFunctionItems[] = {
    {FunctionCommand, -1, 1, ui::KeyAt(0, 0), ui::SM_MENU_KEY, ui::PROMPT_ADD_A_FUNCTION},
    {FunctionCommand, -1, 1, ui::KeyAt(1, 0), ui::SM_MENU_KEY, ui::PROMPT_RENAME_A_FUNCTION},
    {FunctionCommand, -1, 1, ui::KeyAt(2, 0), ui::SM_MENU_KEY, ui::PROMPT_DELETE_SELECTED_FUNCTION},
    {FunctionCommand, -1, 1, ui::KeyAt(3, 0), ui::SM_MENU_KEY, ui::PROMPT_RELEARN_A_SIGNAL},
    {FunctionCommand, -1, 1, ui::KeyAt(4, 0), ui::SM_MENU_KEY, ui::PROMPT_RELEARN_ALL_SIGNALS},
    {FunctionCommand, -1, 1, ui::KeyAt(4, 3), ui::SM_MENU_KEY, ui::PROMPT_TEST_SIGNAL},
    {FunctionStep, ui::PROMPT_IR_FUNCTION, 2, ui::KeyAt(0, 3), ui::SM_MENU_KEY, ui::PROMPT_ARROW_DOWN, ui::PROMPT_ARROW_UP},
    ui::CancelItem(ui::KeyAt(4, 7)),
    ui::OkItem(ui::KeyAt(4, 8)),
};
const ui::MenuTab kIrFunctionMenu = {1007, kIrFunctionItems};

// Borrows the message line and the current table from the menu that opened it and gives both back
// at the end. With add_at_once the first function is asked for before this menu's own loop starts.
void RunFunctionMenu(bool add_at_once) {
    RebuildFunctions();
    const std::string message = Format(ui::PROMPT_ADD_MODIFY_TEST_FUNCTIONS, CurrentDeviceName());
    // The title of the menu that opened this one comes back with it.
    const std::string outer_message = ui::MenuGetMessageBuffer();
    ui::MenuSetMessageText(T(ui::PROMPT_IR_SETUP_MENU), message.c_str());
    // The menu that opened this one gets its table back afterwards, whatever the learning
    // and the nested run did with the current table.
    const ui::MenuTab* outer = ui::MenuCurrentTable();
    const int outer_count = ui::MenuItemCount();
    if (add_at_once) {
        // CaptureForFunction puts back whatever table was current when it started, so the function
        // menu has to be current before AddFunction runs; otherwise the redraws would show the
        // outer menu's keys.
        ui::MenuSetCurrent(&kIrFunctionMenu, ui::MenuCount(kIrFunctionItems));
        AddFunction();
        ui::MenuSetCurrent(outer, outer_count);
    }
    ui::MenuRunLoop(&kIrFunctionMenu, ui::MenuCount(kIrFunctionItems), ui::MenuTitleText(T(ui::PROMPT_IR_SETUP_MENU), message.c_str()), 1, 1, 0);
    // With no outer table there is nothing to give back.
    if (outer) ui::MenuSetCurrent(outer, outer_count);
    snprintf(ui::MenuGetMessageBuffer(), ui::MAX_MENU_MSG + 1, "%s", outer_message.c_str());
    ui::MenuDrawMessage();
}

// ---------------------------------------------------------------- the device menu

void RebuildDevices() {
    IrRefreshLists();
}

void SelectDevice(int number) {
    // The list is sorted by name, so the position has to be looked up by number: a device stored
    // last can stand first. An unknown number leaves the position as it was.
    for (int i = 0; i < g_irDevices.count; ++i)
        if (g_irDevices.entry[i].number == number) g_irCurrentDevice = static_cast<uint8_t>(i);
    RebuildFunctions();
}

void AddDevice() {
    const int device = IrFindFreeNumber(IR_KIND_DEVICE);
    if (device == IR_FULL) return Refuse(ui::PROMPT_TOO_MANY_DEVICES);
    if (device < 0) return Refuse(0);
    char name[IR_NAME_MAX + 1] = "";
    if (!AskName(T(ui::PROMPT_SPELL_NAME_FOR_NEW_DEVICE), name, IR_KIND_DEVICE, -1)) return;
    const uint8_t key[2] = {IR_DEVICE_KEY, static_cast<uint8_t>(device)};
    // Unlike a function name, a device name is stored without its zero, so messageLen is
    // strlen(name) alone.
    if (vocab::DbReplaceRecord(vocab::IR_AREA, key, 2, {.message = name, .messageLen = static_cast<int>(strlen(name))}) ==
        vocab::DB_FULL) {
        Tell(T(ui::PROMPT_NO_MEMORY_TO_STORE_DEVICE));
        return;
    }
    plat::trace("ir", "device %d \"%s\" added", device, plat::trace_quoted(name, {.latin1 = true}).c_str());
    RebuildDevices();
    // The rebuild must come first, because the new number is looked up in the refreshed list.
    // RunFunctionMenu then works on the device selected here.
    SelectDevice(device);
    RunFunctionMenu(true);
    RebuildDevices();
    ui::MenuRedraw();
}

void RenameDevice() {
    const int device = IrCurrentDeviceNumber();
    if (device < 0) return Refuse(0);
    char name[IR_NAME_MAX + 1];
    std::snprintf(name, sizeof name, "%s", CurrentDeviceName());
    if (!AskName(Format(ui::PROMPT_SPELL_NEW_NAME_FOR, CurrentDeviceName()), name, IR_KIND_DEVICE, device)) return;
    const uint8_t key[2] = {IR_DEVICE_KEY, static_cast<uint8_t>(device)};
    // Replaced in place: when the new name does not fit, the old one stays.
    if (vocab::DbReplaceRecord(vocab::IR_AREA, key, 2, {.message = name, .messageLen = static_cast<int>(strlen(name))}) ==
        vocab::DB_FULL) {
        Tell(T(ui::PROMPT_NO_MEMORY_TO_RENAME_DEVICE));
        return;
    }
    // A new name can move the device in the sorted list, so its position is looked up again by
    // number.
    RebuildDevices();
    SelectDevice(device);
    ui::MenuRedraw();
}

void DeleteDevice() {
    const int device = IrCurrentDeviceNumber();
    if (device < 0) return Refuse(0);
    if (!Ask(Format(ui::PROMPT_REALLY_DELETE_Q, CurrentDeviceName()))) return;
    IrDeleteDevice(device);
    g_irCurrentDevice = 0;
    g_irCurrentFunction = 0;
    RebuildDevices();
    ui::MenuRedraw();
}

void DrawDeviceList() {
    const int left = 100, top = 240;
    ListPanel(left, top, left + 200, top + 20 + IR_MAX_DEVICES * 12 + 4, T(ui::PROMPT_DEVICE_LIST), "ir device list");
    for (int i = 0; i < g_irDevices.count; ++i) {
        const IrListEntry& e = g_irDevices.entry[i];
        const std::string line = std::string(e.has_signal ? "." : " ") + e.name;
        ui::MenuDrawTextAt(left + 6, top + 20 + i * 12, 0x000000, 0xFFFFFF, line.c_str(), 0, 0);
    }
}

void DeviceCommand(int action, int key, const ui::MenuItem*) {
    if (action == ui::MENU_DRAW) {
        if (key == ui::KeyAt(1, 0)) DrawDeviceList();
        return;
    }
    if (action != ui::MENU_INCREASE) return;
    switch (key) {
    case ui::KeyAt(1, 0): AddDevice(); break;
    case ui::KeyAt(2, 0):
        if (IrCurrentDeviceNumber() < 0) return Refuse(0);
        RunFunctionMenu(false);
        // Functions added or deleted in the nested menu can change the dot beside the device,
        // which is worked out only when the device list is rebuilt.
        RebuildDevices();
        ui::MenuRedraw();
        break;
    case ui::KeyAt(3, 0): DeleteDevice(); break;
    case ui::KeyAt(4, 0): RenameDevice(); break;
    default: break;
    }
}

void DeviceStep(int action, int key, const ui::MenuItem*) {
    if (action != ui::MENU_DRAW) {
        const int n = g_irDevices.count;
        if (n == 0) return Refuse(0);
        g_irCurrentDevice = static_cast<uint8_t>(action == ui::MENU_INCREASE ? (g_irCurrentDevice + 1) % n
                                                                            : (g_irCurrentDevice + n - 1) % n);
        // The function list belongs to the selected device, so each step reloads it and returns to
        // its first entry.
        RebuildFunctions();
    }
    ui::MenuShowValue(key, CurrentDeviceName());
}

const ui::MenuItem kIrSetupItems[] = {
    {DeviceCommand, -1, 1, ui::KeyAt(1, 0), ui::SM_MENU_KEY, ui::PROMPT_ADD_A_DEVICE},
    {DeviceCommand, -1, 1, ui::KeyAt(2, 0), ui::SM_MENU_KEY, ui::PROMPT_MODIFY_SELECTED_DEVICE},
    {DeviceCommand, -1, 1, ui::KeyAt(3, 0), ui::SM_MENU_KEY, ui::PROMPT_DELETE_A_DEVICE},
    {DeviceCommand, -1, 1, ui::KeyAt(4, 0), ui::SM_MENU_KEY, ui::PROMPT_RENAME_A_DEVICE},
    {DeviceStep, ui::PROMPT_IR_DEVICE, 2, ui::KeyAt(0, 3), ui::SM_MENU_KEY, ui::PROMPT_ARROW_DOWN, ui::PROMPT_ARROW_UP},
    ui::CancelItem(ui::KeyAt(4, 7)),
    ui::OkItem(ui::KeyAt(4, 8)),
};
const ui::MenuTab kIrSetupMenu = {1008, kIrSetupItems};

// ---------------------------------------------------------------- advanced settings

void StepSetting(frame::IntSetting& setting, int action, int low, int high) {
    // Values go round within low to high: with 0 to 3, an increase from 3 gives 0 and a decrease
    // from 0 gives 3. A draw action leaves v alone, so painting the menu writes no setting.
    int v = setting;
    if (action == ui::MENU_INCREASE) v = v >= high ? low : v + 1;
    else if (action == ui::MENU_DECREASE) v = v <= low ? high : v - 1;
    if (v != setting) frame::IntSettingSet(setting, v);
}

void ShowNumber(int key, int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    ui::MenuShowValue(key, text);
}

void UnitNumber(int action, int key, const ui::MenuItem*) {
    StepSetting(frame::status.OurIrId, action, 0, 3);
    // The setting counts from 0 and the key from 1: 0 to 3 reads as 1 to 4.
    ShowNumber(key, frame::status.OurIrId + 1);
}
void PhoneUnit(int action, int key, const ui::MenuItem*) {
    StepSetting(frame::status.PhoneIrId, action, 0, 3);
    ShowNumber(key, frame::status.PhoneIrId + 1);
}
void PhoneBaud(int action, int key, const ui::MenuItem*) {
    // With only two values either arrow switches to the other one: 0 shows 300 and 1 shows 1200.
    StepSetting(frame::status.IrPhoneBaud, action, 0, 1);
    ShowNumber(key, frame::status.IrPhoneBaud ? 1200 : 300);
}
void IrrUnit(int action, int key, const ui::MenuItem*) {
    StepSetting(frame::status.IrrIrId, action, 0, 1);
    ShowNumber(key, frame::status.IrrIrId + 1);
}
void IrrProtocol(int action, int key, const ui::MenuItem*) {
    // Each side of the key selects a fixed value, increase 1 (PACKET) and decrease 0 (PIPELINE),
    // so pressing the same side again changes nothing.
    if (action == ui::MENU_INCREASE) frame::IntSettingSet(frame::status.IrrProtocol, 1);
    else if (action == ui::MENU_DECREASE) frame::IntSettingSet(frame::status.IrrProtocol, 0);
    ui::MenuShowValue(key, T(frame::status.IrrProtocol ? ui::PROMPT_PACKET : ui::PROMPT_PIPELINE));
}

const ui::MenuItem kIrAdvancedItems[] = {
    {UnitNumber, ui::PROMPT_UNIT_NUMBER, 2, ui::KeyAt(0, 0), ui::SM_MENU_KEY, ui::PROMPT_ARROW_DOWN, ui::PROMPT_ARROW_UP},
    {PhoneUnit, ui::PROMPT_EZ_PHONE_UNIT_NUMBER, 2, ui::KeyAt(1, 0), ui::SM_MENU_KEY, ui::PROMPT_ARROW_DOWN, ui::PROMPT_ARROW_UP},
    {PhoneBaud, ui::PROMPT_EZ_PHONE_BAUD, 2, ui::KeyAt(2, 0), ui::SM_MENU_KEY, ui::PROMPT_ARROW_DOWN, ui::PROMPT_ARROW_UP},
    {IrrUnit, ui::PROMPT_IRR_UNIT_NUMBER, 2, ui::KeyAt(3, 0), ui::SM_MENU_KEY, ui::PROMPT_ARROW_DOWN, ui::PROMPT_ARROW_UP},
    {IrrProtocol, ui::PROMPT_IR_RECEIVER_PROTOCOL, 2, ui::KeyAt(4, 0), ui::SM_MENU_KEY, ui::PROMPT_PIPELINE, ui::PROMPT_PACKET},
    ui::CancelItem(ui::KeyAt(4, 7)),
    ui::OkItem(ui::KeyAt(4, 8)),
};
const ui::MenuTab kIrAdvancedMenu = {1009, kIrAdvancedItems};

// ---------------------------------------------------------------- the choice menu

constexpr int kChoicePage = 36;

// Shared between RunChoice and the key handlers, which have no parameter for it. There is one such
// state, so a second RunChoice must not start before the first has returned. first is the index
// behind key (0, 0), and chosen stays -1 until an entry is picked.
struct ChoiceState {
    IrListEntry entries[IR_MAX_FUNCTIONS];
    int count = 0;
    int first = 0;
    int chosen = -1;
};
ChoiceState g_choice;

void ChoiceEntry(int action, int key, const ui::MenuItem*) {
    const int row = key >> 4, column = key & 15;
    // The key holds its column in the low four bits and its row above them. Key 0x12 is row 1,
    // column 2: index 9 + 2 = 11 on the first page and 36 + 11 = 47 on the second.
    const int index = g_choice.first + row * 9 + column;
    const bool exists = index < g_choice.count;
    if (action == ui::MENU_DRAW) {
        if (exists) ui::MenuKeyText(key, ui::SM_MENU_KEY, IrWrapName(g_choice.entries[index].name).c_str(), 0, 0, 0);
        return;
    }
    if (action != ui::MENU_INCREASE) return;
    if (!exists) return Refuse(0);
    g_choice.chosen = g_choice.entries[index].number;
    ui::MenuEnd();
}

void ChoiceMore(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    g_choice.first += kChoicePage;
    // Wraps to the first page: with 40 entries first goes from 0 to 36 and then, as 72 is past the
    // end, back to 0. A list that fits one page stays at 0.
    if (g_choice.first >= g_choice.count) g_choice.first = 0;
    ui::MenuRedraw();
}

ui::MenuItem g_choiceItems[2 + kChoicePage];
const ui::MenuTab kIrChoiceMenu = {1010, g_choiceItems};

int BuildChoiceItems() {
    int n = 0;
    g_choiceItems[n++] = ui::MenuItem{ChoiceMore, -1, 1, ui::KeyAt(4, 6), ui::SM_MENU_KEY, ui::PROMPT_MORE_ITEMS};
    g_choiceItems[n++] = ui::CancelItem(ui::KeyAt(4, 7));
    for (int i = 0; i < kChoicePage; ++i)
        g_choiceItems[n++] = ui::MenuItem{ChoiceEntry, -1, 1, ui::KeyAt(i / 9, i % 9), ui::SM_MENU_KEY};
    // The two fixed keys come first in the array so that a shorter count drops entry keys only: 5
    // devices give 7 items, an empty list gives 2, and 36 or more entries give all 38.
    return g_choice.count + 2 < 2 + kChoicePage ? g_choice.count + 2 : 2 + kChoicePage;
}

int RunChoice(const IrListEntry* entries, int count, const char* message) {
    // count must not exceed IR_MAX_FUNCTIONS, the size of the array copied into; both list types
    // stay within it.
    g_choice.count = count;
    for (int i = 0; i < count; ++i) g_choice.entries[i] = entries[i];
    g_choice.first = 0;
    g_choice.chosen = -1;
    // BuildChoiceItems reads g_choice.count and fills the array behind kIrChoiceMenu, so it has to
    // run after the count is set and before the loop starts.
    ui::MenuRunLoop(&kIrChoiceMenu, BuildChoiceItems(), message, 1, 1, 0);
    plat::trace("ir", "chosen %d", g_choice.chosen);
    return g_choice.chosen;
}

void AuditSetup() { IrSetupMenu(); }
void AuditFunctions() {
    // RunFunctionMenu reloads only the functions, so the device list from which it takes the
    // current device is loaded first.
    IrRefreshLists();
    RunFunctionMenu(false);
}
void AuditAdvanced() { IrAdvancedSetupMenu(); }
void AuditChoice() { IrChooseDevice(ui::PROMPT_IR_SETUP_MENU); }

}  // namespace

// ---------------------------------------------------------------- entry points

void IrSetupMenu() {
    // The menu's first draw already shows the current device and the list, so both must be loaded
    // before the loop.
    RebuildDevices();
    ui::MenuRunLoop(&kIrSetupMenu, ui::MenuCount(kIrSetupItems),
                    ui::MenuTitleText(T(ui::PROMPT_IR_SETUP_MENU), T(ui::PROMPT_CREATE_OR_MODIFY_IR_DEVICES)), 1, 1, 0);
}

void IrAdvancedSetupMenu() {
    ui::MenuRunLoop(&kIrAdvancedMenu, ui::MenuCount(kIrAdvancedItems),
                    ui::MenuTitleText(T(ui::PROMPT_ADVANCED_INFRARED_SETUP_MENU), T(ui::PROMPT_MODIFY_SETTINGS_AS_NEEDED)), 1,
                    1, 0);
    // When this menu was opened from another one that is still active, that one has to be painted
    // again.
    if (ui::MenuActive()) ui::MenuRedraw();
}

int IrChooseDevice(int prompt) {
    IrBuildDeviceList(&g_irDevices);
    return RunChoice(g_irDevices.entry, g_irDevices.count, T(prompt));
}

int IrChooseFunction(int device) {
    // A local list leaves g_irFunctions, which the function menu works on, as it was. A device
    // number outside 0 to 255 gives an empty list, so only -1 can come back.
    IrFunctionList list;
    IrBuildFunctionList(device, &list);
    return RunChoice(list.entry, list.count, T(ui::PROMPT_SELECT_FUNCTION_TO_STORE));
}

TOLVERN_MENU_AUDIT(kIrSetupMenu, "", AuditSetup);
TOLVERN_MENU_AUDIT(kIrFunctionMenu, "", AuditFunctions);
TOLVERN_MENU_AUDIT(kIrAdvancedMenu, "", AuditAdvanced);
TOLVERN_MENU_AUDIT(kIrChoiceMenu, "", AuditChoice);

}  // namespace comm
