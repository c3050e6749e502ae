// The output menus (OUTPUT-MENU): one menu per output method (RS232, USB, BlueTooth, IrDA,
// Infrared), switched in place while the menu runs when the user steps the method. The items
// set how text goes to a connected computer: the method, output on or off, immediate or delayed
// output, line feeds, pacing, the serial rate or the USB keyboard layout, the computer type;
// the BlueTooth menu also pairs the computer's adapter and shows the link's state.
#include <algorithm>
#include <cstdio>

#include "access/hid.h"
#include "comm/BTModule.h"
#include "comm/bt_devices.h"
#include "comm/bt_menus.h"
#include "comm/bt_parse.h"
#include "comm/ir.h"
#include "comm/irda.h"
#include "display.h"
#include "fonts.h"
#include "frame/Settings.h"
#include "frame/crt.h"
#include "device/serial.h"
#include "device/tones.h"
#include "menu.h"
#include "menu_audit.h"
#include "menu_screens.h"
#include "menu_settings.h"
#include "mouse_menus.h"
#include "platform/trace.h"
#include "status.h"
#include "texts.h"
#include "ui/prompts.h"
#include "vocab/areas.h"

namespace ui {

namespace {

constexpr const char* kBaudTexts[10] = {"110", "300", "1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"};

}  // namespace

const char* BaudText(int index) { return kBaudTexts[std::clamp(index, 0, 9)]; }

int NextOutputMethod(int method, int step, bool usb_available, bool bt_module) {
    method = std::clamp(method + (step > 0 ? 1 : step < 0 ? -1 : 0), 0, 4);
    auto absent = [&](int m) { return (m == 1 && !usb_available) || (m == 2 && !bt_module); };
    // Skip in the direction of the step; at the end of the range, turn back to the nearest one.
    while (absent(method)) method += step > 0 ? 1 : -1;
    return std::clamp(method, 0, 4);
}

namespace {

using frame::status;

void ShowOutputOnOff(int key, int on) { MenuShowValue(key, TXT[on ? PROMPT_ON : PROMPT_OFF]); }

void SetOutputSwitch(frame::IntSetting& setting, int action, int up, int down) {
    if (action == MENU_INCREASE) IntSettingSet(setting, up);
    else if (action == MENU_DECREASE) IntSettingSet(setting, down);
}

// The method whose menu shows: an OutMethod outside the table shows the RS232 menu.
int MethodIndex() { return std::clamp<int>(status.OutMethod, 0, 4); }

void OutputOption(int action, int key, const MenuItem*);

void OutputMethodOption(int action, int key, const MenuItem*) {
    if (action != MENU_DRAW) {
        const int before = status.OutMethod;
        const int next = NextOutputMethod(before, action == MENU_INCREASE ? 1 : -1,
                                          access_methods::bUsbKbdAvailable.load() != 0,
                                          comm::g_btModulePresent.load() != 0);
        IntSettingSet(status.OutMethod, next);
        OutputMenuSwitch();
        OutputLamp();
        if (status.OutMethod != before) {
            vocab::OpenOutputPort();
            if (status.OutMethod == 3 && status.Output) {
                // IrDA discovery and the user's choice of device; without a link the Output
                // value is shown again (the user may have switched output off).
                if (!comm::IrdaEnsureConnected(comm::g_irdaLink)) {
                    const int output = MenuFindOption(OutputOption);
                    if (output >= 0) OutputOption(MENU_DRAW, MenuCurrentTable()->menu_ptr[output].key, nullptr);
                }
            }
        }
    }
    MenuShowValue(key, ValueTableText(PROMPT_OUTPUT_METHOD_VALUES, MethodIndex()).c_str());
}

void OutputOption(int action, int key, const MenuItem*) {
    const int before = status.Output;
    SetOutputSwitch(status.Output, action, 1, 0);
    if (status.Output != before) OutputLamp();
    ShowOutputOnOff(key, status.Output);
}

void OutputModeOption(int action, int key, const MenuItem*) {
    SetOutputSwitch(status.DelayedOutput, action, 1, 0);
    MenuShowValue(key, TXT[status.DelayedOutput ? PROMPT_DELAYED : PROMPT_IMMEDIATE]);
}

void AutoLFOption(int action, int key, const MenuItem*) {
    SetOutputSwitch(status.AutoLF, action, 1, 0);
    ShowOutputOnOff(key, status.AutoLF);
}

void PacingOption(int action, int key, const MenuItem*) {
    SetOutputSwitch(status.Pacing, action, 1, 0);
    ShowOutputOnOff(key, status.Pacing);
}

void BaudRateOption(int action, int key, const MenuItem*) {
    switch (static_cast<int>(status.OutMethod)) {
    case 4:
        // The infrared port keeps its own rate: 300 or 1200.
        if (action != MENU_DRAW) {
            IntSettingSet(status.IrBaudRate, status.IrBaudRate ? 0 : 1);
            device::SetBaudByIndex(status.BaudRate);
        }
        MenuShowValue(key, status.IrBaudRate ? "1200" : "300");
        return;
    case 3:
        if (action != MENU_DRAW) device::Rasp();
        MenuShowValue(key, "IrDA");
        return;
    default: break;
    }
    if (action != MENU_DRAW) {
        const int low = std::max(0, status.BaudRate.LowerBound());
        const int high = std::min(9, status.BaudRate.UpperBound());
        IntSettingSet(status.BaudRate, std::clamp(status.BaudRate + (action == MENU_INCREASE ? 1 : -1), low, high));
        device::SetBaudByIndex(std::clamp<int>(status.BaudRate, 0, 9));
    }
    MenuShowValue(key, BaudText(status.BaudRate));
}

void KbdLayoutOption(int action, int key, const MenuItem*) {
    const int count = std::min(access_methods::NUM_KBD_LAYOUTS, ValueTableSize(PROMPT_KEYBOARD_LAYOUT_VALUES));
    if (action != MENU_DRAW) {
        const int next = std::clamp(frame::Globals.KbdLayout + (action == MENU_INCREASE ? 1 : -1), 0, count - 1);
        GlobalSettingSet(frame::Globals.KbdLayout, next, 1);
        access_methods::HidSetKeyboardLayout(frame::Globals.KbdLayout);
    }
    MenuShowValue(key, ValueTableText(PROMPT_KEYBOARD_LAYOUT_VALUES, std::clamp<int>(frame::Globals.KbdLayout, 0, count - 1)).c_str());
}

void RemoteTypeOption(int action, int key, const MenuItem*) {
    if (action == MENU_INCREASE && status.RemoteType < 1) IntSettingSet(status.RemoteType, status.RemoteType + 1);
    else if (action == MENU_DECREASE && status.RemoteType > 0) IntSettingSet(status.RemoteType, status.RemoteType - 1);
    MenuShowValue(key, ValueTableText(PROMPT_HOST_COMPUTER_VALUES, status.RemoteType).c_str());
}

// Runs a screen of another module from an item and comes back to this menu.
template <typename F>
void RunAndReturn(F run) {
    const MenuTab* table = MenuCurrentTable();
    const int count = MenuItemCount();
    run();
    MenuSetCurrent(table, count);
    MenuResume();
    MenuRedraw();
}

void CalibrateMouseOption(int action, int, const MenuItem*) {
    if (action == MENU_INCREASE) RunAndReturn(MouseCalibrate);
}

void IrAdvancedOption(int action, int, const MenuItem*) {
    if (action == MENU_INCREASE) RunAndReturn(comm::IrAdvancedSetupMenu);
}

void PairedDevicesOption(int action, int, const MenuItem*) {
    if (action == MENU_INCREASE) RunAndReturn([] { comm::BtPairedDevicesMenu(comm::BT_COMPUTER); });
}

// Searches for the computer's adapter until one answers, the search fails or the user
// cancels; pairs and connects the one found (or chosen).
void PairAdapter() {
    int found = 0;
    {
        ProgressBox panel(TXT[PROMPT_SEARCHING_FOR_BT_ADAPTER], 1, ProgressBox::MODE_MESSAGE);
        for (;;) {
            found = comm::BtDiscoverDevices(comm::BT_COMPUTER, false, 3);
            if (found != 0 || panel.CheckCancel()) break;
        }
        if (found < 0) found = 0;
    }
    if (found == 0) return;
    const int chosen = comm::BtChooseFoundDevice(found);
    if (chosen < 0) return;
    if (found > 1) MenuRedraw();
    comm::BTProfile* link = comm::BtFindIdleProfile(comm::BtFoundDeviceProfiles(chosen));
    int ok = 0;
    {
        ProgressBox wait(TXT[PROMPT_PLEASE_WAIT], 0, ProgressBox::MODE_MESSAGE);
        if (link) ok = comm::BtPairDevice(link, chosen, 3);
    }
    if (!ok || !comm::BtProfileIsConnected(link)) PromptBox(MB_OK, PROMPT_DEVICE_FAILED_TO_CONNECT);
}

void PairOption(int action, int, const MenuItem*) {
    if (action == MENU_INCREASE && comm::g_btModulePresent.load() && !TestModeOn()) {
        const MenuTab* table = MenuCurrentTable();
        const int count = MenuItemCount();
        PairAdapter();
        MenuSetCurrent(table, count);
        MenuResume();
    }
    MenuDrawBluetoothStatus();
}

void DisconnectOption(int action, int, const MenuItem*) {
    if (action == MENU_INCREASE) {
        comm::BTProfile& link = comm::BtComputerLink();
        if (comm::BtProfileIsConnected(&link)) link.Disconnect();
    }
    MenuDrawBluetoothStatus();
}

// Cancel: the settings as they were, except the page the user is on and the mask update flag.
// A method or rate that the menu had already put into force is put back on the link too, so
// that the output goes where the settings say.
void OutputCancel(int action, int key, const MenuItem* item) {
    if (action != MENU_INCREASE) return;
    const int page = status.CrntPage;
    const int masks = status.bUpdateMasks;
    const int method = status.OutMethod, baud = status.BaudRate, ir_baud = status.IrBaudRate;
    status = frame::SettingsWorkCopy;
    IntSettingSet(status.CrntPage, page);
    IntSettingSet(status.bUpdateMasks, masks);
    if (status.OutMethod != method) vocab::OpenOutputPort();
    else if (status.BaudRate != baud || status.IrBaudRate != ir_baud) device::SetBaudByIndex(std::clamp<int>(status.BaudRate, 0, 9));
    MenuCancel(action, key, item);
}

constexpr MenuItem kOutputMethod = ValueItem(OutputMethodOption, PROMPT_OUTPUT_METHOD, KeyAt(0, 3));
constexpr MenuItem kOutputOutput = ValueItem(OutputOption, PROMPT_OUTPUT, KeyAt(1, 0), PROMPT_OFF, PROMPT_ON);
constexpr MenuItem kOutputMode = ValueItem(OutputModeOption, PROMPT_OUTPUT_MODE, KeyAt(2, 0), PROMPT_IMMEDIATE, PROMPT_DELAYED);
constexpr MenuItem kOutputLineFeed = ValueItem(AutoLFOption, PROMPT_AUTO_LINE_FEED, KeyAt(1, 3), PROMPT_OFF, PROMPT_ON);
constexpr MenuItem kOutputPacing = ValueItem(PacingOption, PROMPT_CHARACTER_PACING, KeyAt(3, 0), PROMPT_OFF, PROMPT_ON);
constexpr MenuItem kOutputBaud = ValueItem(BaudRateOption, PROMPT_BAUD_RATE, KeyAt(4, 0));
constexpr MenuItem kOutputLayout = ValueItem(KbdLayoutOption, PROMPT_KEYBOARD_LAYOUT, KeyAt(4, 0));
constexpr MenuItem kOutputComputer = ValueItem(RemoteTypeOption, PROMPT_HOST_COMPUTER_TYPE, KeyAt(1, 6));
constexpr MenuItem kOutputCalibrate = KeyItem(CalibrateMouseOption, PROMPT_CALIBRATE_MOUSE_TITLE, KeyAt(2, 6), 11);
constexpr MenuItem kOutputOk = OkItem(KeyAt(4, 8));
constexpr MenuItem kOutputCancel = KeyItem(OutputCancel, PROMPT_CANCEL, KeyAt(4, 7));

const MenuItem kRs232Items[] = {kOutputMethod, kOutputOutput, kOutputMode, kOutputLineFeed, kOutputPacing, kOutputBaud, kOutputComputer, kOutputCalibrate, kOutputOk, kOutputCancel};
const MenuItem kIrdaItems[] = {kOutputMethod, kOutputOutput, kOutputMode, kOutputLineFeed, kOutputComputer, kOutputCalibrate, kOutputOk, kOutputCancel};
const MenuItem kInfraredItems[] = {
    kOutputMethod, kOutputOutput, kOutputMode, kOutputLineFeed, KeyItem(IrAdvancedOption, PROMPT_ADVANCED_SETTINGS, KeyAt(2, 3), 11),
    kOutputPacing, kOutputBaud,   kOutputComputer, kOutputCalibrate, kOutputOk, kOutputCancel};
const MenuItem kUsbItems[] = {kOutputMethod, kOutputOutput, kOutputMode, kOutputPacing, kOutputLayout, kOutputLineFeed, kOutputComputer, kOutputCalibrate, kOutputOk, kOutputCancel};
const MenuItem kBluetoothItems[] = {
    kOutputMethod, kOutputOutput, kOutputMode, kOutputPacing, kOutputLayout, kOutputLineFeed, kOutputComputer, kOutputCalibrate,
    KeyItem(PairedDevicesOption, PROMPT_PAIRED_DEVICES, KeyAt(2, 3), 11),
    KeyItem(PairOption, PROMPT_PAIR_WITH_BT_ADAPTER, KeyAt(3, 3), 11),
    KeyItem(DisconnectOption, PROMPT_DISCONNECT, KeyAt(4, 3), 11),
    kOutputOk, kOutputCancel};

const MenuTab kRs232Menu = {1039, kRs232Items};
const MenuTab kUsbMenu = {1085, kUsbItems};
const MenuTab kBluetoothMenu = {1039, kBluetoothItems};
const MenuTab kIrdaMenu = {1040, kIrdaItems};
const MenuTab kInfraredMenu = {1063, kInfraredItems};

struct MethodMenu {
    const MenuTab* table;
    int count;
};
const MethodMenu kMethodMenus[5] = {
    {&kRs232Menu, MenuCount(kRs232Items)},         {&kUsbMenu, MenuCount(kUsbItems)},
    {&kBluetoothMenu, MenuCount(kBluetoothItems)}, {&kIrdaMenu, MenuCount(kIrdaItems)},
    {&kInfraredMenu, MenuCount(kInfraredItems)},
};

}  // namespace

void OutputMenuSwitch() {
    const MethodMenu& m = kMethodMenus[MethodIndex()];
    MenuSetCurrent(m.table, m.count);
    MenuAuditTraceRun(m.table);  // the method's items, in place of the ones before
    MenuDrawAll(1);
}

void DrawBluetoothStatusPanel(int profile, int row) {
    const bool switches = profile == comm::BT_SWITCH;
    const int y = row * 91 + 162;
    const int height = switches ? 99 : 68;
    MenuTracePanel(544, y - 4, 544 + 252 - 1, y - 4 + height - 1, "bluetooth status");
    Draw3DFrame(544, y - 4, 252, height);
    char title[64];
    snprintf(title, sizeof title, " %s ", TXT[PROMPT_BLUETOOTH_STATUS]);
    DrawTextInRect(GRID_COLOR, BLACK, 2, title, plat::Rect{563, y - 10, 796, y + 3},
                   plat::DT_LEFT | plat::DT_SINGLELINE);
    const plat::Rect box{549, y + 20, 790, y + (switches ? 87 : 56)};
    FillRectColor(box.left, box.top, box.right - 1, box.bottom - 1, GRID_COLOR);
    comm::BTProfile& link = switches ? comm::BtSwitchProfile(0) : comm::BtComputerLink();
    const bool connected = comm::BtProfileIsConnected(&link);
    std::string text;
    if (comm::BtCountPaired(static_cast<uint16_t>(profile)) == 0) {
        text = ValueTableText(PROMPT_BT_STATUS_VALUES, 0);
    } else {
        text = ValueTableText(PROMPT_BT_STATUS_VALUES, 1) + ", " + TXT[connected ? PROMPT_CONNECTED : PROMPT_NOT_CONNECTED];
    }
    DrawTextInRect(GRID_COLOR, BLACK, 3, text.c_str(), box, plat::DT_LEFT | plat::DT_WORDBREAK);
    if (switches && connected) {
        const int battery = comm::BtSwitchBattery(comm::BtSwitchLinkN(0));
        if (battery >= 0) {
            char line[64];
            snprintf(line, sizeof line, ValueTableText(PROMPT_BT_STATUS_VALUES, 2).c_str(), battery);
            DrawTextInRect(GRID_COLOR, BLACK, 3, line, plat::Rect{box.left, box.top + 28, box.right, box.bottom},
                           plat::DT_LEFT | plat::DT_WORDBREAK);
        }
    }
}

void MenuDrawBluetoothStatus() {
    if (!MenuActive() || MenuCurrentTable() != &kBluetoothMenu || status.OutMethod != 2) return;
    DrawBluetoothStatusPanel(comm::BT_COMPUTER, 3);
}

void OutputMenu() {
    if (status.OutMethod < 0 || status.OutMethod > 4) {
        frame::AssertFailed("\"status.OutMethod out of range!\" && FALSE", __FILE__, __LINE__);
        IntSettingSet(status.OutMethod, 0);
    }
    const MethodMenu& m = kMethodMenus[MethodIndex()];
    menuState.menu_result = 0;
    MenuRunLoop(m.table, m.count, MenuTitle(PROMPT_OUTPUT_MENU, PROMPT_CHOOSE_OUTPUT_METHOD), 1, 1, 0);
    plat::trace("menu", "output %s", menuState.menu_result == MENU_RESULT_CANCEL ? "cancel" : "ok");
}

// ---- the screen audit's openers (menu_audit.h)
namespace {

// Each menu is opened with its method set, and the method put back afterwards.
void audit_method(int method) {
    const int saved = status.OutMethod;
    IntSettingSet(status.OutMethod, method);
    OutputMenu();
    IntSettingSet(status.OutMethod, saved);
}
void AuditRs232() { audit_method(0); }
void AuditUsb() { audit_method(1); }
void AuditBluetooth() { audit_method(2); }
void AuditIrda() { audit_method(3); }
void AuditInfrared() { audit_method(4); }
TOLVERN_MENU_AUDIT(kRs232Menu, "", AuditRs232);
TOLVERN_MENU_AUDIT(kUsbMenu, "", AuditUsb);
TOLVERN_MENU_AUDIT(kBluetoothMenu, "", AuditBluetooth);
TOLVERN_MENU_AUDIT(kIrdaMenu, "", AuditIrda);
TOLVERN_MENU_AUDIT(kInfraredMenu, "", AuditInfrared);

}  // namespace

}  // namespace ui
