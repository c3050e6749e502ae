// The rows of the device's own key functions (power, backlight, tones, delete-last) and those
// of the applications, communication and access methods, whose folders sit below the language
// engine; and the start-up registration of every subsystem's rows.
#include "function_rows.h"

#include "frame/Settings.h"
#include "access/headptr.h"
#include "access/mouse.h"
#include "access/scan.h"
#include "apps/calculator.h"
#include "apps/datalog.h"
#include "apps/hshelp.h"
#include "apps/notebook.h"
#include "apps/reminders.h"
#include "device/battery.h"
#include "device/board.h"
#include "frame/buffer.h"
#include "comm/ir.h"
#include "comm/phone.h"
#include "init.h"
#include "init_logic.h"
#include "init_output.h"
#include "language/function.h"
#include "language/function_codes.h"
#include "language/function_table.h"
#include "language/getnext.h"
#include "language/wordpred.h"
#include "language/wp_displ.h"
#include "device/power.h"
#include "speech/function_rows.h"
#include "device/tones.h"
#include "device/access_menus.h"
#include "ui/menu.h"
#include "ui/prompts.h"
#include "vocab/function_rows.h"

namespace app {

namespace {

using language::FunctionCall;
using language::FunctionRow;

// ---------------------------------------------------------------- the device

void Brightness(int step) {
    frame::GlobalSettingSet(frame::Globals.Brightness, frame::Globals.Brightness + step, 1);
    device::ApplyBrightness();
}

void PowerOffFunction(const FunctionCall&, int) {
    if (ui::TestModeOn()) return;
    // The device goes off in any case; a low battery without external power is no time to
    // write the card, so the open notebook and the changed data are saved only otherwise.
    const bool healthy = !device::BatteryLowNoCharger();
    // A text that could not be written stays open: the device wakes with it.
    if (healthy && apps::NotebookIsOpen()) apps::NotebookSave();
    device::PowerOff(0, 0, healthy ? 1 : 0, 0, 0);
}

constexpr FunctionRow kDeviceRows[] = {
    {FN_DELETE_LAST_SELECTION, [](const FunctionCall&, int) { DeleteLast(); }},
    {FN_CALL, [](const FunctionCall&, int) { device::PlayFanfare(); }},
    {FN_ALARM, [](const FunctionCall&, int) { device::PlayAlarm(); }},
    {FN_BACKLIGHT_INTENSITY_UP, [](const FunctionCall&, int) { Brightness(1); }},
    {FN_BACKLIGHT_INTENSITY_DOWN, [](const FunctionCall&, int) { Brightness(-1); }},
    {FN_POWER_OFF, PowerOffFunction},
};

// ---------------------------------------------------------------- applications

// HELP: the next key (its message's first element) is not carried out but explained; a
// character has no help, and what was playing is dropped; GOTO-TOOLBOX is carried out.
void HelpFunction(const FunctionCall&, int) {
    apps::HelpShowTitle(1);
    language::GetNext(1);
    apps::HelpShowTitle(0);
    if (language::msgParser.CurrentChar) {
        if (language::msgParser.PlayingMessage) frame::BufFree(&language::msgParser.PlayingMessage);
        language::msgParser.PlayPosition = 0;
        device::Rasp();
        return;
    }
    const int code = language::msgParser.CurrentCode;
    if (code == 0 || code == FN_HELP) return;
    if (code == FN_GOTO_TOOLBOX) {
        language::ExecuteFunction(language::ParsedCall(), 0);
        return;
    }
    apps::ShowHelp(code, 0, 0);
}

void ShowHelpOf(const FunctionCall& call, int) { apps::ShowHelp(call.code, 0, 0); }

constexpr FunctionRow kAppsRows[] = {
    {FN_NOTEBOOK_MENU, [](const FunctionCall&, int) { apps::NotebookMenu(); }},
    {FN_CALCULATOR, [](const FunctionCall&, int) { apps::CalculatorOpen(); }},
    {FN_REMINDERS_MENU, [](const FunctionCall&, int) { apps::RemindersScreen(); }},
    {FN_HELP, HelpFunction},
    {FN_ONLINE_MANUAL, ShowHelpOf},
    {FN_LESSON_PLAN, ShowHelpOf},
    {FN_KXM_MARKER, [](const FunctionCall&, int) { apps::DataLogSpokenText(); }},
    {FN_PRINT_NOTEBOOK, [](const FunctionCall&, int) { apps::NotebookSendText(); }},
    {FN_OPEN_NOTEBOOK, [](const FunctionCall&, int) { apps::NotebookReopen(); }},
    {FN_CLOSE_NOTEBOOK, [](const FunctionCall&, int) { apps::NotebookClose(); }},
    {FN_SPEAK_NOTEBOOK, [](const FunctionCall& call, int) { apps::NotebookSpeakFile(call.param); }},
    {FN_SAVE_NOTEBOOK, [](const FunctionCall&, int) { apps::NotebookSave(); }},
    {FN_HIDE_SHOW_NOTEBOOK, [](const FunctionCall&, int) { apps::NotebookToggleView(); }},
};

// ---------------------------------------------------------------- communication

constexpr FunctionRow kCommRows[] = {
    {FN_IR_SETUP_MENU, [](const FunctionCall&, int) { comm::IrSetupMenu(); }},
    {FN_IR_REMOTE, [](const FunctionCall&, int) { comm::IrRemoteControlMenu(); }},
    {FN_IR, [](const FunctionCall& call, int) { comm::IrSendFunctions(call.args[0], call.args[1], 1); }},
    {FN_PHONE_TEXT_MESSAGES, [](const FunctionCall&, int) { comm::PhoneMessagesMenu(); }},
    {FN_PHONE_DIAL_PAD, [](const FunctionCall&, int) { comm::PhoneDialPad(); }},
    {FN_PHONE_SEND_END, [](const FunctionCall&, int) { comm::PhoneSendEnd(); }},
    {FN_PHONE_DIAL_NUMBER, [](const FunctionCall& call, int) { comm::PhoneDialNumber(call.param); }},
    {FN_PHONE_SEND_TEXT_MESSAGE, [](const FunctionCall& call, int) { comm::PhoneSendTextMessage(call.param); }},
};

// ---------------------------------------------------------------- access methods

// MOUSE-MOVE and MOUSE-SET index their tables by the argument a key stored (row + 1); a key
// from an imported vocabulary may hold any byte there: the error buzz, and nothing is sent.
void MouseMoveFunction(const FunctionCall& call, int) {
    if (access_methods::MouseGoRunning()) access_methods::MouseStop();
    if (!access_methods::MouseMoveEntry(call.args[0] - 1)) device::Rasp();
}

void MouseSet(const FunctionCall& call, int) {
    if (access_methods::MouseGoRunning()) access_methods::MouseStop();
    const int row = call.args[0] - 1;
    if (row < 0 || row >= access_methods::MOUSE_SETTINGS) {
        device::Rasp();
        return;
    }
    // The position table is in the computer's screen units: the computer's screen size must be
    // known unless the device's own pointer is driven.
    const bool known = frame::status.OutInternal ||
                       (frame::status.RemoteType == 0 ? frame::status.IBMwidth > 0 && frame::status.IBMheight > 0
                                               : frame::status.MACwidth > 0 && frame::status.MACheight > 0);
    if (!known) {
        device::Rasp();
        ui::PromptBox(ui::MB_OK, ui::PROMPT_CALIBRATE_MOUSE);
        return;
    }
    access_methods::MouseSetPosition(row);
}

void ScanWordList(const FunctionCall&, int) {
    if (frame::status.SelTech == 0 || frame::status.SelTech == 3) return;
    language::RefreshPrediction();
    if (language::wpDisplay.bPredListShown) access_methods::ScanWordList();
}

void StartScan(const FunctionCall&, int) {
    language::DropCtrl();
    if (!access_methods::ScanIsTouch()) access_methods::ScanStepRequest();
}

constexpr FunctionRow kAccessRows[] = {
    {FN_ACCESS_METHOD_MENU, [](const FunctionCall&, int) { device::AccessMethodMenu(); }},
    {FN_SCAN_WORD_LIST, ScanWordList},
    {FN_START_SCAN, StartScan},
    {FN_DISABLE_HEADPTR, [](const FunctionCall&, int) { access_methods::HeadPointerDisableMessage(); }},
    {FN_CC_HP_MODE_ON, [](const FunctionCall&, int) { access_methods::CCHPModeOn(); }},
    {FN_CC_HP_MODE_OFF, [](const FunctionCall&, int) { access_methods::CCHPModeOff(); }},
    {FN_MOUSE_MOVE, MouseMoveFunction},
    {FN_MOUSE_SET, MouseSet},
    {FN_MOUSE_BUTTON, [](const FunctionCall& call, int) { access_methods::MouseButton(call.args[0] - 1); }},
    {FN_MOUSE_GO,
     [](const FunctionCall& call, int) { access_methods::MouseGo(call.args[0] - 1, call.args[1]); }},
    {FN_MOUSE_STOP, [](const FunctionCall&, int) { access_methods::MouseStop(); }},
};

}  // namespace

void RegisterAllKeyFunctions() {
    language::RegisterKeyFunctions();
    RegisterScreenKeyFunctions();
    vocab::RegisterKeyFunctions();
    speech::RegisterKeyFunctions();
    language::RegisterFunctionRows(kDeviceRows);
    language::RegisterFunctionRows(kAppsRows);
    language::RegisterFunctionRows(kCommRows);
    // A number the phone book knows shows as the contact's name.
    language::RegisterParamDisplay(FN_PHONE_DIAL_NUMBER, comm::PhoneBookNameForNumber);
    language::RegisterParamDisplay(FN_PHONE_SEND_TEXT_MESSAGE, comm::PhoneBookNameForNumber);
    language::RegisterFunctionRows(kAccessRows);
}

}  // namespace app
