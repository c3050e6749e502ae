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
#include "ui/display.h"
#include "ui/fonts.h"
#include "frame/Settings.h"
#include "frame/crt.h"
#include "device/serial.h"
#include "device/tones.h"
#include "ui/menu.h"
#include "ui/menu_audit.h"
#include "menu_settings.h"
#include "ui/mouse_menus.h"
#include "platform/trace.h"
#include "ui/status.h"
#include "ui/texts.h"
#include "ui/prompts.h"
#include "vocab/areas.h"

namespace app {

namespace {

// The position of a text is the baud index held in status.BaudRate and passed to
// device::SetBaudByIndex, so the order must stay as it is; BaudText and BaudRateOption both clamp
// to 0 to 9 to match these ten entries.
constexpr const char* kBaudTexts[10] = {"110", "300", "1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"};

}  // namespace

// The pointer is to a static string, so callers may keep it. An index past either end gives the
// end entry: -1 gives "110" and 12 gives "115200".
const char* BaudText(int index) { return kBaudTexts[std::clamp(index, 0, 9)]; }

// The range is clamped first and absent methods are skipped afterwards. With neither USB nor
// Bluetooth, a step up from 0 lands on 1, is pushed past 2 and ends at 3; a step down from 3 runs
// back to 0. A step of 0 keeps the method unless it is absent, and then moves down.
int NextOutputMethod(int method, int step, bool usb_available, bool bt_module) {
    method = std::clamp(method + (step > 0 ? 1 : step < 0 ? -1 : 0), 0, 4);
    // Methods 0, 3 and 4 never count as absent, which is what ends the skipping loop in either
    // direction before it leaves the range.
    auto absent = [&](int m) { return (m == 1 && !usb_available) || (m == 2 && !bt_module); };
    // Skip in the direction of the step; at the end of the range, turn back to the nearest one.
    while (absent(method)) method += step > 0 ? 1 : -1;
    return std::clamp(method, 0, 4);
}

namespace {

using frame::status;

void ShowOutputOnOff(int key, int on) { ui::MenuShowValue(key, ui::TXT[on ? ui::PROMPT_ON : ui::PROMPT_OFF]); }

// The action picks a fixed value and does not toggle, so repeating MENU_INCREASE leaves the
// setting at the same value. Any other action, such as MENU_DRAW, changes nothing, which lets the
// option functions call this without checking first.
void SetOutputSwitch(frame::IntSetting& setting, int action, int up, int down) {
    if (action == ui::MENU_INCREASE) IntSettingSet(setting, up);
    else if (action == ui::MENU_DECREASE) IntSettingSet(setting, down);
}

// The method whose menu shows: an OutMethod outside the table shows the RS232 menu.
int MethodIndex() { return std::clamp<int>(status.OutMethod, 0, 4); }

// Declared ahead because OutputMethodOption finds the Output item by this function's address and
// then calls it to show the value again.
void OutputOption(int action, int key, const ui::MenuItem*);

// Steps the method, swaps the running menu to the one for the new method, and only then opens the
// port. The value is shown last through the key passed in, which still fits after the swap because
// all five menus share kOutputMethod at the same key place.
void OutputMethodOption(int action, int key, const ui::MenuItem*) {
    if (action != ui::MENU_DRAW) {
        const int before = status.OutMethod;
        const int next = NextOutputMethod(before, action == ui::MENU_INCREASE ? 1 : -1,
                                          access_methods::bUsbKbdAvailable.load() != 0,
                                          comm::g_btModulePresent.load() != 0);
        IntSettingSet(status.OutMethod, next);
        OutputMenuSwitch();
        ui::OutputLamp();
        // The stored setting is compared, so a step that leads nowhere, such as up from 4, does
        // not reopen the port, although the menu has been redrawn.
        if (status.OutMethod != before) {
            vocab::OpenOutputPort();
            if (status.OutMethod == 3 && status.Output) {
                // IrDA discovery and the user's choice of device; without a link the Output
                // value is shown again (the user may have switched output off).
                if (!comm::IrdaEnsureConnected(comm::g_irdaLink)) {
                    // The search runs in the menu that OutputMenuSwitch has just made current, and
                    // a negative result means it has no such item. Calling the option with
                    // MENU_DRAW shows the value without changing it.
                    const int output = ui::MenuFindOption(OutputOption);
                    if (output >= 0) OutputOption(ui::MENU_DRAW, ui::MenuCurrentTable()->menu_ptr[output].key, nullptr);
                }
            }
        }
    }
    ui::MenuShowValue(key, ValueTableText(ui::PROMPT_OUTPUT_METHOD_VALUES, MethodIndex()).c_str());
}

void OutputOption(int action, int key, const ui::MenuItem*) {
    const int before = status.Output;
    SetOutputSwitch(status.Output, action, 1, 0);
    // The lamp is refreshed only on a real change, so drawing the item or repeating the same
    // action does not touch it.
    if (status.Output != before) ui::OutputLamp();
    ShowOutputOnOff(key, status.Output);
}

void OutputModeOption(int action, int key, const ui::MenuItem*) {
    SetOutputSwitch(status.DelayedOutput, action, 1, 0);
    ui::MenuShowValue(key, ui::TXT[status.DelayedOutput ? ui::PROMPT_DELAYED : ui::PROMPT_IMMEDIATE]);
}

void AutoLFOption(int action, int key, const ui::MenuItem*) {
    SetOutputSwitch(status.AutoLF, action, 1, 0);
    ShowOutputOnOff(key, status.AutoLF);
}

void PacingOption(int action, int key, const ui::MenuItem*) {
    SetOutputSwitch(status.Pacing, action, 1, 0);
    ShowOutputOnOff(key, status.Pacing);
}

// What the item steps depends on the method: infrared has a two-value rate of its own, IrDA shows
// a fixed text, and the other methods step through the baud table.
void BaudRateOption(int action, int key, const ui::MenuItem*) {
    switch (static_cast<int>(status.OutMethod)) {
    case 4:
        // The infrared port keeps its own rate: 300 or 1200.
        if (action != ui::MENU_DRAW) {
            // With only two rates, both directions flip the value: 0 (300) becomes 1 (1200) and
            // the next action brings 300 back.
            IntSettingSet(status.IrBaudRate, status.IrBaudRate ? 0 : 1);
            device::SetBaudByIndex(status.BaudRate);
        }
        ui::MenuShowValue(key, status.IrBaudRate ? "1200" : "300");
        return;
    case 3:
        if (action != ui::MENU_DRAW) device::Rasp();
        ui::MenuShowValue(key, "IrDA");
        return;
    default: break;
    }
    if (action != ui::MENU_DRAW) {
        // The limits are the overlap of the setting's own bounds and the ten table entries, so a
        // step stays valid for both. From index 5 (9600) an increase gives 6 (19200); at the upper
        // limit it stays there.
        const int low = std::max(0, status.BaudRate.LowerBound());
        const int high = std::min(9, status.BaudRate.UpperBound());
        IntSettingSet(status.BaudRate, std::clamp(status.BaudRate + (action == ui::MENU_INCREASE ? 1 : -1), low, high));
        device::SetBaudByIndex(std::clamp<int>(status.BaudRate, 0, 9));
    }
    ui::MenuShowValue(key, BaudText(status.BaudRate));
}

void KbdLayoutOption(int action, int key, const ui::MenuItem*) {
    // The smaller of the two counts is used so that an index is valid both as a layout and as a
    // displayed name. The clamps below need this count to be at least 1.
    const int count = std::min(access_methods::NUM_KBD_LAYOUTS, ValueTableSize(ui::PROMPT_KEYBOARD_LAYOUT_VALUES));
    if (action != ui::MENU_DRAW) {
        const int next = std::clamp(frame::Globals.KbdLayout + (action == ui::MENU_INCREASE ? 1 : -1), 0, count - 1);
        GlobalSettingSet(frame::Globals.KbdLayout, next, 1);
        access_methods::HidSetKeyboardLayout(frame::Globals.KbdLayout);
    }
    ui::MenuShowValue(key, ValueTableText(ui::PROMPT_KEYBOARD_LAYOUT_VALUES, std::clamp<int>(frame::Globals.KbdLayout, 0, count - 1)).c_str());
}

void RemoteTypeOption(int action, int key, const ui::MenuItem*) {
    // The value is 0 or 1 and stops at the ends without wrapping; MENU_DRAW falls through both
    // tests and only shows the text.
    if (action == ui::MENU_INCREASE && status.RemoteType < 1) IntSettingSet(status.RemoteType, status.RemoteType + 1);
    else if (action == ui::MENU_DECREASE && status.RemoteType > 0) IntSettingSet(status.RemoteType, status.RemoteType - 1);
    ui::MenuShowValue(key, ValueTableText(ui::PROMPT_HOST_COMPUTER_VALUES, status.RemoteType).c_str());
}

// Runs a screen of another module from an item and comes back to this menu.
template <typename F>
void RunAndReturn(F run) {
    // The table and count are taken before the screen runs, because that screen may make a menu of
    // its own current. Afterwards this menu must be made current again before it is resumed and
    // redrawn.
    const ui::MenuTab* table = ui::MenuCurrentTable();
    const int count = ui::MenuItemCount();
    run();
    ui::MenuSetCurrent(table, count);
    ui::MenuResume();
    ui::MenuRedraw();
}

void CalibrateMouseOption(int action, int, const ui::MenuItem*) {
    if (action == ui::MENU_INCREASE) RunAndReturn(ui::MouseCalibrate);
}

void IrAdvancedOption(int action, int, const ui::MenuItem*) {
    if (action == ui::MENU_INCREASE) RunAndReturn(comm::IrAdvancedSetupMenu);
}

void PairedDevicesOption(int action, int, const ui::MenuItem*) {
    if (action == ui::MENU_INCREASE) RunAndReturn([] { comm::BtPairedDevicesMenu(comm::BT_COMPUTER); });
}

// Searches for the computer's adapter until one answers, the search fails or the user
// cancels; pairs and connects the one found (or chosen).
void PairAdapter() {
    int found = 0;
    {
        // The inner block ends the life of the search box before the device chooser or any later
        // box appears.
        ui::ProgressBox panel(ui::TXT[ui::PROMPT_SEARCHING_FOR_BT_ADAPTER], 1, ui::ProgressBox::MODE_MESSAGE);
        for (;;) {
            found = comm::BtDiscoverDevices(comm::BT_COMPUTER, false, 3);
            // A result of 0 means nothing answered this round, so the search repeats. Cancel is
            // checked only in that case, so a device found in the same round is still used.
            if (found != 0 || panel.CheckCancel()) break;
        }
        // A negative result is a failed search; turning it into 0 sends it through the same silent
        // exit as a cancelled one.
        if (found < 0) found = 0;
    }
    if (found == 0) return;
    const int chosen = comm::BtChooseFoundDevice(found);
    if (chosen < 0) return;
    if (found > 1) ui::MenuRedraw();
    // This can be null when no profile is free. Pairing is then skipped and ok stays 0, so the
    // test at the end reports the failure without looking at the null link.
    comm::BTProfile* link = comm::BtFindIdleProfile(comm::BtFoundDeviceProfiles(chosen));
    int ok = 0;
    {
        ui::ProgressBox wait(ui::TXT[ui::PROMPT_PLEASE_WAIT], 0, ui::ProgressBox::MODE_MESSAGE);
        if (link) ok = comm::BtPairDevice(link, chosen, 3);
    }
    // A successful pairing is not enough: the link must also be up, otherwise the user gets the
    // failure message.
    if (!ok || !comm::BtProfileIsConnected(link)) ui::PromptBox(ui::MB_OK, ui::PROMPT_DEVICE_FAILED_TO_CONNECT);
}

void PairOption(int action, int, const ui::MenuItem*) {
    if (action == ui::MENU_INCREASE && comm::g_btModulePresent.load() && !ui::TestModeOn()) {
        // The menu is saved and restored here much as in RunAndReturn, but without a full redraw;
        // PairAdapter redraws by itself when several devices were found. The table must be current
        // again before the status panel is drawn, since MenuDrawBluetoothStatus checks it.
        const ui::MenuTab* table = ui::MenuCurrentTable();
        const int count = ui::MenuItemCount();
        PairAdapter();
        ui::MenuSetCurrent(table, count);
        ui::MenuResume();
    }
    // Reached for every action, including MENU_DRAW, so drawing this item also draws the status
    // panel.
    MenuDrawBluetoothStatus();
}

void DisconnectOption(int action, int, const ui::MenuItem*) {
    if (action == ui::MENU_INCREASE) {
        comm::BTProfile& link = comm::BtComputerLink();
        if (comm::BtProfileIsConnected(&link)) link.Disconnect();
    }
    MenuDrawBluetoothStatus();
}

// Cancel: the settings as they were, except the page the user is on and the mask update flag.
// A method or rate that the menu had already put into force is put back on the link too, so
// that the output goes where the settings say.
void OutputCancel(int action, int key, const ui::MenuItem* item) {
    if (action != ui::MENU_INCREASE) return;
    // The assignment below replaces the whole of status, so the values that must survive it are
    // copied out first, along with the method and rates now in force for the comparison
    // afterwards.
    const int page = status.CrntPage;
    const int masks = status.bUpdateMasks;
    const int method = status.OutMethod, baud = status.BaudRate, ir_baud = status.IrBaudRate;
    status = frame::SettingsWorkCopy;
    IntSettingSet(status.CrntPage, page);
    IntSettingSet(status.bUpdateMasks, masks);
    // Example: the menu opened on RS232 (0) and the user stepped to USB (1). After the copy
    // OutMethod is 0 but method is 1, so the port is opened again. The rate alone is set only when
    // the method did not change.
    if (status.OutMethod != method) vocab::OpenOutputPort();
    else if (status.BaudRate != baud || status.IrBaudRate != ir_baud) device::SetBaudByIndex(std::clamp<int>(status.BaudRate, 0, 9));
    ui::MenuCancel(action, key, item);
}

// These items are shared between the method menus, so a setting keeps its key place when the menu
// is swapped.
constexpr ui::MenuItem kOutputMethod = ValueItem(OutputMethodOption, ui::PROMPT_OUTPUT_METHOD, ui::KeyAt(0, 3));
constexpr ui::MenuItem kOutputOutput = ValueItem(OutputOption, ui::PROMPT_OUTPUT, ui::KeyAt(1, 0), ui::PROMPT_OFF, ui::PROMPT_ON);
constexpr ui::MenuItem kOutputMode = ValueItem(OutputModeOption, ui::PROMPT_OUTPUT_MODE, ui::KeyAt(2, 0), ui::PROMPT_IMMEDIATE, ui::PROMPT_DELAYED);
constexpr ui::MenuItem kOutputLineFeed = ValueItem(AutoLFOption, ui::PROMPT_AUTO_LINE_FEED, ui::KeyAt(1, 3), ui::PROMPT_OFF, ui::PROMPT_ON);
constexpr ui::MenuItem kOutputPacing = ValueItem(PacingOption, ui::PROMPT_CHARACTER_PACING, ui::KeyAt(3, 0), ui::PROMPT_OFF, ui::PROMPT_ON);
// The baud rate and the keyboard layout both use key place (4, 0), so a menu may hold one of them
// but not both.
constexpr ui::MenuItem kOutputBaud = ValueItem(BaudRateOption, ui::PROMPT_BAUD_RATE, ui::KeyAt(4, 0));
constexpr ui::MenuItem kOutputLayout = ValueItem(KbdLayoutOption, ui::PROMPT_KEYBOARD_LAYOUT, ui::KeyAt(4, 0));
constexpr ui::MenuItem kOutputComputer = ValueItem(RemoteTypeOption, ui::PROMPT_HOST_COMPUTER_TYPE, ui::KeyAt(1, 6));
constexpr ui::MenuItem kOutputCalibrate = KeyItem(CalibrateMouseOption, ui::PROMPT_CALIBRATE_MOUSE_TITLE, ui::KeyAt(2, 6), 11);
constexpr ui::MenuItem kOutputOk = ui::OkItem(ui::KeyAt(4, 8));
constexpr ui::MenuItem kOutputCancel = KeyItem(OutputCancel, ui::PROMPT_CANCEL, ui::KeyAt(4, 7));

const ui::MenuItem kRs232Items[] = {kOutputMethod, kOutputOutput, kOutputMode, kOutputLineFeed, kOutputPacing, kOutputBaud, kOutputComputer, kOutputCalibrate, kOutputOk, kOutputCancel};
const ui::MenuItem kIrdaItems[] = {kOutputMethod, kOutputOutput, kOutputMode, kOutputLineFeed, kOutputComputer, kOutputCalibrate, kOutputOk, kOutputCancel};
const ui::MenuItem kInfraredItems[] = {
    kOutputMethod, kOutputOutput, kOutputMode, kOutputLineFeed, KeyItem(IrAdvancedOption, ui::PROMPT_ADVANCED_SETTINGS, ui::KeyAt(2, 3), 11),
    kOutputPacing, kOutputBaud,   kOutputComputer, kOutputCalibrate, kOutputOk, kOutputCancel};
const ui::MenuItem kUsbItems[] = {kOutputMethod, kOutputOutput, kOutputMode, kOutputPacing, kOutputLayout, kOutputLineFeed, kOutputComputer, kOutputCalibrate, kOutputOk, kOutputCancel};
const ui::MenuItem kBluetoothItems[] = {
    kOutputMethod, kOutputOutput, kOutputMode, kOutputPacing, kOutputLayout, kOutputLineFeed, kOutputComputer, kOutputCalibrate,
    KeyItem(PairedDevicesOption, ui::PROMPT_PAIRED_DEVICES, ui::KeyAt(2, 3), 11),
    KeyItem(PairOption, ui::PROMPT_PAIR_WITH_BT_ADAPTER, ui::KeyAt(3, 3), 11),
    KeyItem(DisconnectOption, ui::PROMPT_DISCONNECT, ui::KeyAt(4, 3), 11),
    kOutputOk, kOutputCancel};

const ui::MenuTab kRs232Menu = {1039, kRs232Items};
const ui::MenuTab kUsbMenu = {1085, kUsbItems};
// This number is the same as that of the RS232 menu, so the number does not tell the two apart;
// MenuDrawBluetoothStatus compares the table's address instead.
const ui::MenuTab kBluetoothMenu = {1039, kBluetoothItems};
const ui::MenuTab kIrdaMenu = {1040, kIrdaItems};
const ui::MenuTab kInfraredMenu = {1063, kInfraredItems};

// Keeps a table together with its item count, since MenuRunLoop and MenuSetCurrent need both.
struct MethodMenu {
    const ui::MenuTab* table;
    int count;
};
// Indexed by OutMethod: 0 RS232, 1 USB, 2 BlueTooth, 3 IrDA, 4 Infrared. The order must match the
// method numbers, and the clamps to 0 to 4 must match the length.
const MethodMenu kMethodMenus[5] = {
    {&kRs232Menu, ui::MenuCount(kRs232Items)},         {&kUsbMenu, ui::MenuCount(kUsbItems)},
    {&kBluetoothMenu, ui::MenuCount(kBluetoothItems)}, {&kIrdaMenu, ui::MenuCount(kIrdaItems)},
    {&kInfraredMenu, ui::MenuCount(kInfraredItems)},
};

}  // namespace

void OutputMenuSwitch() {
    const MethodMenu& m = kMethodMenus[MethodIndex()];
    // The table has to be current before anything is drawn, because the Bluetooth status panel
    // draws only while its own menu is the current one.
    ui::MenuSetCurrent(m.table, m.count);
    ui::MenuAuditTraceRun(m.table);  // the method's items, in place of the ones before
    ui::MenuDrawAll(1);
}

void DrawBluetoothStatusPanel(int profile, int row) {
    const bool switches = profile == comm::BT_SWITCH;
    // A row is 91 pixels high. Row 3 gives y = 435, so the frame starts at 431 and, at 68 pixels
    // high, ends at 498.
    const int y = row * 91 + 162;
    const int height = switches ? 99 : 68;
    ui::MenuTracePanel(544, y - 4, 544 + 252 - 1, y - 4 + height - 1, "bluetooth status");
    ui::Draw3DFrame(544, y - 4, 252, height);
    char title[64];
    snprintf(title, sizeof title, " %s ", ui::TXT[ui::PROMPT_BLUETOOTH_STATUS]);
    // The title's rectangle spans the top edge of the frame (425 to 438 for row 3, with the edge
    // at 431), so the text sits on the border line.
    ui::DrawTextInRect(ui::GRID_COLOR, ui::BLACK, 2, title, plat::Rect{563, y - 10, 796, y + 3},
                   plat::DT_LEFT | plat::DT_SINGLELINE);
    const plat::Rect box{549, y + 20, 790, y + (switches ? 87 : 56)};
    ui::FillRectColor(box.left, box.top, box.right - 1, box.bottom - 1, ui::GRID_COLOR);
    comm::BTProfile& link = switches ? comm::BtSwitchProfile(0) : comm::BtComputerLink();
    const bool connected = comm::BtProfileIsConnected(&link);
    std::string text;
    // Pairing is counted for the profile asked for, while the connection is read from one link:
    // switch 0 or the computer link. With nothing paired the connection state is left out of the
    // text.
    if (comm::BtCountPaired(static_cast<uint16_t>(profile)) == 0) {
        text = ValueTableText(ui::PROMPT_BT_STATUS_VALUES, 0);
    } else {
        text = ValueTableText(ui::PROMPT_BT_STATUS_VALUES, 1) + ", " + ui::TXT[connected ? ui::PROMPT_CONNECTED : ui::PROMPT_NOT_CONNECTED];
    }
    ui::DrawTextInRect(ui::GRID_COLOR, ui::BLACK, 3, text.c_str(), box, plat::DT_LEFT | plat::DT_WORDBREAK);
    if (switches && connected) {
        const int battery = comm::BtSwitchBattery(comm::BtSwitchLinkN(0));
        if (battery >= 0) {
            char line[64];
            // Entry 2 of the value table serves as the format string, so its text must hold
            // exactly one integer conversion for the battery value. A negative battery value means
            // the line is not drawn.
            snprintf(line, sizeof line, ValueTableText(ui::PROMPT_BT_STATUS_VALUES, 2).c_str(), battery);
            ui::DrawTextInRect(ui::GRID_COLOR, ui::BLACK, 3, line, plat::Rect{box.left, box.top + 28, box.right, box.bottom},
                           plat::DT_LEFT | plat::DT_WORDBREAK);
        }
    }
}

void MenuDrawBluetoothStatus() {
    // The table and the method are both checked because they disagree for a moment during a method
    // step: OutMethod is set before OutputMenuSwitch changes the table.
    if (!ui::MenuActive() || ui::MenuCurrentTable() != &kBluetoothMenu || status.OutMethod != 2) return;
    DrawBluetoothStatusPanel(comm::BT_COMPUTER, 3);
}

void OutputMenu() {
    // A value outside the range is reported and replaced by RS232, so the menu and the stored
    // setting agree from the start.
    if (status.OutMethod < 0 || status.OutMethod > 4) {
        frame::AssertFailed("\"status.OutMethod out of range!\" && FALSE", __FILE__, __LINE__);
        IntSettingSet(status.OutMethod, 0);
    }
    // This is only the menu to start with; OutputMethodOption may swap in another while
    // MenuRunLoop is still running.
    const MethodMenu& m = kMethodMenus[MethodIndex()];
    // Cleared first so that the trace after the loop does not read the result of an earlier menu.
    ui::menuState.menu_result = 0;
    ui::MenuRunLoop(m.table, m.count, ui::MenuTitle(ui::PROMPT_OUTPUT_MENU, ui::PROMPT_CHOOSE_OUTPUT_METHOD), 1, 1, 0);
    plat::trace("menu", "output %s", ui::menuState.menu_result == ui::MENU_RESULT_CANCEL ? "cancel" : "ok");
}

// ---- the screen audit's openers (menu_audit.h)
namespace {

// Each menu is opened with its method set, and the method put back afterwards.
void audit_method(int method) {
    // OutputMenu can change OutMethod itself, through a method step or Cancel, so the saved value
    // is written back whatever happened inside.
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
// Each table is paired with the opener that sets its own method, so the numbers in the openers
// must follow the order of kMethodMenus.
TOLVERN_MENU_AUDIT(kRs232Menu, "", AuditRs232);
TOLVERN_MENU_AUDIT(kUsbMenu, "", AuditUsb);
TOLVERN_MENU_AUDIT(kBluetoothMenu, "", AuditBluetooth);
TOLVERN_MENU_AUDIT(kIrdaMenu, "", AuditIrda);
TOLVERN_MENU_AUDIT(kInfraredMenu, "", AuditInfrared);

}  // namespace

}  // namespace app
