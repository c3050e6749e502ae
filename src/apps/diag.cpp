// Hardware diagnostics: the diagnostics menu with its rows, the touch activation timer, the
// touch calibration, the progress animation switch and the phone audio test. The test screens
// are in diag_tests.cpp, the speech and amplifier menu in diag_speech.cpp.
#include "diag.h"

#include "diag_internal.h"
#include "frame/Settings.h"
#include "device/board.h"
#include "frame/crt.h"
#include "device/io_touch.h"
#include "device/tones.h"
#include "frame/timers.h"
#include "platform/trace.h"
#include "speech/speech.h"
#include "speech/synth.h"
#include "ui/display.h"
#include "ui/display_keys.h"
#include "ui/menu.h"
#include "ui/menu_audit.h"
#include "ui/prompts.h"
#include "ui/status.h"
#include "ui/texts.h"

namespace apps {

// Drives the hardware diagnostics menu and the phone audio test. A pressed key reaches its option
// function with MENU_INCREASE; options for the test screens go through RunDiagTest, which holds
// bDiagRunning at 1 and saves the menu's state while the test runs its own loop. Options that put
// something else on the screen end in RestoreDiagMenu, which makes the 14-item table current
// again. Bluetooth, phone and infrared work is reached through DiagHost, whose entries may be null
// and are tested before each call. The phone test keeps its four switches in g_phone_on and puts
// the codec to rest when its menu ends.
std::atomic<int32_t> bDiagRunning{0};
std::atomic<int32_t> DiagTouchTimer{-1};
DiagServices DiagHost;

using ui::MenuItem;
using ui::KeyAt;

// The program lock is held from the allocation until the touch services have answered.
// DiagTouchTimer is written only after they accept the timer, so it stays at -1 on both early
// returns.
void DiagTimerInit() {
    frame::ProgramLockGuard guard;
    int timer = frame::TimerAlloc();
    if (timer < 0 || timer >= frame::TIMERS) return;
    frame::TimerSet(timer, 0, device::TouchActivate);
    // The touch services delay their presses with it; should they have taken a timer of their
    // own already, this one goes back.
    if (!device::TouchUseActivationTimer(timer)) {
        // The local index is freed; DiagTouchTimer never held it, so nothing else has to be reset.
        frame::TimerFree(&timer);
        return;
    }
    DiagTouchTimer = timer;
}

// Four presses of 208 leave the count at 4; the fifth returns true and sets it back to 0, so a
// sixth press begins a new row. The sequence 208, 208, 5, 208 ends with a count of 1.
bool CalibrationPresses::Take(int code) {
    // No input and the releases of keys leave the count alone: a key's release follows its press.
    if (code < 0 || (code & 0x8000)) return false;
    if (code != kDiagToolsKey) {
        count_ = 0;
        return false;
    }
    if (++count_ < 5) return false;
    count_ = 0;
    return true;
}

namespace {

// The speech engine's test phrase.
constexpr char kEnginePhrase[] = "[:np yu<15000,27>]";

void diag_on_off(int key, bool on) { ui::MenuShowValue(key, ui::TXT[on ? ui::PROMPT_ON : ui::PROMPT_OFF]); }

// ---------------------------------------------------------------- the phone audio test

// The codec as the phone test leaves it: the phone's paths off, both tone chips at rest.
void PhoneCodecRest() {
    // These are the off values of phone_row's four switches, written whether or not a switch was
    // on. Chip 130 is shared by rows 0 and 1 and gets the off word of row 0 here, not the 54689 of
    // row 1.
    device::OutputWrite(0);
    DiagCodecWrite(38, 256);
    DiagCodecWrite(28, 32768);
    DiagCodecWrite(26, 1028);
    DiagCodecWrite(32, 0);
    DiagChipWrite16(132, 54688);
    DiagChipWrite16(130, 54688);
    device::AudioSetRoute(4);
}

// The state of the four switches shown.
bool g_phone_on[4] = {};

// Increase switches the row on and decrease switches it off; any other action, such as a draw,
// leaves the hardware alone and just shows the stored state. The row is both the index into
// g_phone_on and the choice of hardware, so it must lie in 0 to 3. Rows 0 and 1 write the same
// chip, so the one moved last decides its word.
void phone_row(int action, int key, int row) {
    if (action == ui::MENU_INCREASE || action == ui::MENU_DECREASE) {
        const bool on = action == ui::MENU_INCREASE;
        g_phone_on[row] = on;
        switch (row) {
        case 0:
            DiagChipWrite16(130, on ? 50848 : 54688);
            if (on) {
                speech::SpeechStop();
                speech::SpeakString(kEnginePhrase);
            } else {
                speech::SpeechStop();
            }
            break;
        case 1:
            device::OutputWrite(on ? 1 : 0);
            DiagChipWrite16(130, on ? 53157 : 54689);
            break;
        case 2:
            DiagCodecWrite(38, on ? 0 : 256);
            DiagCodecWrite(28, on ? 1792 : 32768);
            DiagCodecWrite(26, on ? 0 : 1028);
            DiagCodecWrite(32, on ? 128 : 0);
            break;
        default: DiagChipWrite16(132, on ? 50084 : 54688); break;
        }
        // The route is set after the switch's own writes, whichever row was moved; PhoneCodecRest
        // ends with the same call.
        device::AudioSetRoute(4);
    }
    diag_on_off(key, g_phone_on[row]);
}
void DecOutOption(int action, int key, const MenuItem*) { phone_row(action, key, 0); }
void MicOutOption(int action, int key, const MenuItem*) { phone_row(action, key, 1); }
void PhoneHeadphoneOption(int action, int key, const MenuItem*) { phone_row(action, key, 2); }
void PhoneSpeakersOption(int action, int key, const MenuItem*) { phone_row(action, key, 3); }

// Silences speech and tones without touching g_phone_on, so the four rows keep the values they
// show.
void PhoneShutUpOption(int action, int, const MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    speech::SpeechStop();
    device::ToneStop();
}

// The count is taken with MenuCount where the menu is run, so a row can be added here without
// changing a number. PhoneAudioTest looks at no result of the run, so OK and Cancel are treated
// alike.
const MenuItem kPhoneItems[] = {
    ui::ValueItem(DecOutOption, ui::PROMPT_DEC_OUT_TEST, KeyAt(0, 0), ui::PROMPT_OFF, ui::PROMPT_ON),
    ui::ValueItem(MicOutOption, ui::PROMPT_MIC_OUT_TEST, KeyAt(1, 0), ui::PROMPT_OFF, ui::PROMPT_ON),
    ui::ValueItem(PhoneHeadphoneOption, ui::PROMPT_PHONE_TO_HEADPHONE_TEST, KeyAt(2, 0), ui::PROMPT_OFF, ui::PROMPT_ON),
    ui::ValueItem(PhoneSpeakersOption, ui::PROMPT_PHONE_TO_SPEAKERS_TEST, KeyAt(3, 0), ui::PROMPT_OFF, ui::PROMPT_ON),
    ui::KeyItem(PhoneShutUpOption, ui::PROMPT_SHUT_UP, KeyAt(0, 6), 11),
    ui::CancelItem(KeyAt(4, 7), 9),
    ui::OkItem(KeyAt(4, 8), 9),
};
const ui::MenuTab kPhoneMenu = {kDiagPhoneMenuNumber, kPhoneItems};

}  // namespace

// The shown states are cleared before the run so that the rows first draw as off. Opening the test
// writes nothing to the codec itself; the writes come from moved rows and from the rest state at
// the end.
void PhoneAudioTest() {
    for (bool& on : g_phone_on) on = false;
    ui::MenuRun(&kPhoneMenu, ui::MenuCount(kPhoneItems), ui::PROMPT_PHONE_TEST, 0, 1, 0);
    PhoneCodecRest();
}

namespace {

// ---------------------------------------------------------------- the diagnostics menu

bool bluetooth_present() { return DiagHost.bluetooth_present && DiagHost.bluetooth_present(); }

// This option and the five after it hand their test to RunDiagTest instead of calling it, because
// the flag, the saved menu state and the redraw afterwards all come from there.
void TouchTestOption(int action, int, const MenuItem*) {
    if (action == ui::MENU_INCREASE) RunDiagTest(TouchscreenTest);
}
void SwitchTestOption(int action, int, const MenuItem*) {
    if (action == ui::MENU_INCREASE) RunDiagTest(SwitchTest);
}
void SerialTestOption(int action, int, const MenuItem*) {
    if (action == ui::MENU_INCREASE) RunDiagTest(SerialTest);
}
void SpeechAmpOption(int action, int, const MenuItem*) {
    if (action == ui::MENU_INCREASE) RunDiagTest(SpeechAmpTest);
}
void LcdTestOption(int action, int, const MenuItem*) {
    if (action == ui::MENU_INCREASE) RunDiagTest(LcdColorTest);
}
void TrackerTestOption(int action, int, const MenuItem*) {
    if (action == ui::MENU_INCREASE) RunDiagTest(TrackerTest);
}

// Calibration is left alone while the random-key test runs: its presses would end in a
// calibration nobody made.
void CalibrateOption(int action, int, const MenuItem*) {
    if (action != ui::MENU_INCREASE || ui::TestModeOn()) return;
    device::CalibrateTouch(0, 0);
    // The calibration does not go through RunDiagTest, so the screen is put back here. The clear
    // comes first so that it cannot wipe what the two redraws put up.
    ui::ClearScreen(1);
    ui::RedrawStatusArea();
    RestoreDiagMenu();
}

// Asks the same question as diag_table, so the action agrees with the key's label. With Bluetooth
// present but no bt_test_menu entry, nothing is opened and the menu is just redrawn.
// PhoneAudioTest is called directly, so bDiagRunning is not set for it.
void PhoneTestOption(int action, int, const MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    if (bluetooth_present()) {
        if (DiagHost.bt_test_menu) DiagHost.bt_test_menu();
    } else {
        PhoneAudioTest();
    }
    RestoreDiagMenu();
}

void PhoneConfigOption(int action, int, const MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    // The menu is restored only when the configuration menu reports true; with a null entry or a
    // false answer it is left as it stands.
    if (DiagHost.phone_config && DiagHost.phone_config()) RestoreDiagMenu();
}

// Both forms of the menu carry this key, so a missing radio or entry has to be answered here, with
// a rasp and no redraw.
void BluetoothMenuOption(int action, int, const MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    if (!bluetooth_present() || !DiagHost.bt_menu) {
        device::Rasp();
        return;
    }
    DiagHost.bt_menu();
    RestoreDiagMenu();
}

// Increase stores 1, any other action but a draw stores 0, and a draw stores nothing. The text is
// taken from the setting after the store, so it shows what the setting really holds.
void ProgressAnimationOption(int action, int key, const MenuItem*) {
    if (action != ui::MENU_DRAW) frame::GlobalSettingSet(frame::Globals.WWUseAnimation, action == ui::MENU_INCREASE, 1);
    diag_on_off(key, frame::Globals.WWUseAnimation != 0);
}

void IrTestOption(int action, int, const MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    if (DiagHost.ir_test) DiagHost.ir_test();
    RestoreDiagMenu();
}

// The two forms differ in the key at row 2, column 3: with Bluetooth it opens the Bluetooth
// test menu instead of the phone test.
#define DIAG_ITEMS(phone_text)                                                                                             \
    ui::KeyItem(TouchTestOption, ui::PROMPT_TOUCHSCREEN_TEST, KeyAt(0, 0), 11),                                            \
        ui::KeyItem(SwitchTestOption, ui::PROMPT_SWITCH_TEST, KeyAt(1, 0), 11),                                            \
        ui::KeyItem(SerialTestOption, ui::PROMPT_SERIAL_TEST, KeyAt(2, 0), 11),                                            \
        ui::KeyItem(SpeechAmpOption, ui::PROMPT_SPEECH_AMP_TEST, KeyAt(3, 0), 11),                                         \
        ui::KeyItem(LcdTestOption, ui::PROMPT_LCD_COLOR_MATCH_TEST, KeyAt(4, 0), 11),                                      \
        ui::KeyItem(CalibrateOption, ui::PROMPT_CALIBRATE_TOUCHSCREEN, KeyAt(0, 3), 11),                                   \
        ui::KeyItem(TrackerTestOption, ui::PROMPT_TRACKER_TEST, KeyAt(1, 3), 11),                                          \
        ui::KeyItem(PhoneTestOption, phone_text, KeyAt(2, 3), 11),                                                         \
        ui::KeyItem(PhoneConfigOption, ui::PROMPT_PHONE_CONFIGURATION, KeyAt(3, 3), 11),                                   \
        ui::KeyItem(BluetoothMenuOption, ui::PROMPT_BLUETOOTH_MENU, KeyAt(4, 3), 11),                                      \
        ui::ValueItem(ProgressAnimationOption, ui::PROMPT_PROGRESS_ANIMATION, KeyAt(0, 6), ui::PROMPT_OFF, ui::PROMPT_ON), \
        ui::KeyItem(IrTestOption, ui::PROMPT_IR_TEST, KeyAt(1, 6), 11),                                                    \
        ui::CancelItem(KeyAt(4, 7), 9),                                                                                    \
        ui::OkItem(KeyAt(4, 8), 9)

const MenuItem kDiagItems[] = {DIAG_ITEMS(ui::PROMPT_PHONE_TEST)};
const MenuItem kDiagBtItems[] = {DIAG_ITEMS(ui::PROMPT_BLUETOOTH_TEST_MENU)};
#undef DIAG_ITEMS
// The count 14 is written as a literal in RestoreDiagMenu, in DiagnosticsMenu and in the two audit
// openers. A row added to DIAG_ITEMS stops the build here until this check and those literals are
// changed together.
static_assert(ui::MenuCount(kDiagItems) == 14 && ui::MenuCount(kDiagBtItems) == 14);

const ui::MenuTab kDiagMenu = {kDiagMenuNumber, kDiagItems};
const ui::MenuTab kDiagBtMenu = {kDiagMenuNumber, kDiagBtItems};

// Evaluated at every call, so a menu restored after a test has the form that fits Bluetooth's
// presence at that moment.
const ui::MenuTab* diag_table() { return bluetooth_present() ? &kDiagBtMenu : &kDiagMenu; }

}  // namespace

// The table must be current before the redraw, or the redraw would work on the table the nested
// screen left behind.
void RestoreDiagMenu() {
    ui::MenuSetCurrent(diag_table(), 14);
    ui::MenuResume();
    ui::MenuRedraw();
}

void RunDiagTest(void (*test)()) {
    // The flag is set and cleared, not counted, so a test must not start another one through
    // RunDiagTest: the inner one would clear it too early.
    bDiagRunning = 1;
    {
        // The menu's state and its message line come back as they were.
        ui::MenuStateSave saved(1);
        // The inner block ends the saved state's lifetime before RestoreDiagMenu runs; otherwise
        // its restoring would come after the menu was made current and could undo that.
        test();
    }
    bDiagRunning = 0;
    RestoreDiagMenu();
}

void DiagnosticsMenu(int draw) {
    plat::trace("diag", "menu");
    ui::MenuRun(diag_table(), 14, 0, 1, draw, 0);
}

// ---- the screen audit's openers (ui/menu_audit.h)
namespace {

// The two openers name their tables directly instead of asking diag_table, so the audit can open
// both forms whatever hardware is present.
void AuditDiag() { ui::MenuRun(&kDiagMenu, 14, 0, 1, 1, 0); }
void AuditDiagBt() { ui::MenuRun(&kDiagBtMenu, 14, 0, 1, 1, 0); }
void AuditPhone() { PhoneAudioTest(); }
// Registration happens during static initialization, after the tables above it in this file. The
// calls are chained with &&, so one that returns false keeps the later ones from running.
[[maybe_unused]] const bool kDiagMenuAudit = ui::MenuAuditRegister(__FILE__, "kDiagMenu", kDiagMenu.menu_ptr, AuditDiag) &&
    ui::MenuAuditRegister(__FILE__, "kDiagBtMenu", kDiagBtMenu.menu_ptr, AuditDiagBt) &&
    ui::MenuAuditRegister(__FILE__, "kPhoneMenu", kPhoneMenu.menu_ptr, AuditPhone);

}  // namespace

}  // namespace apps
