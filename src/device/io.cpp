// The dispatch of the input queue (io.h): the power key and its release, the key state's hold
// on a press, the speak key and the Tools button as the pump meets them, and the idle work the
// pump runs between polls; installed in the queue's hooks (ui/input.h) at start-up.
#include "io.h"

#include <cstdio>
#include <cstring>

#include "frame/Settings.h"
#include "battery.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "io_tools.h"
#include "io_touch.h"
#include "power.h"
#include "tones.h"
#include "access/audp.h"
#include "access/headptr.h"
#include "access/scan.h"
#include "language/function.h"
#include "language/getnext.h"
#include "language/wp_displ.h"
#include "platform/board.h"
#include "platform/trace.h"
#include "frame/timers.h"
#include "speech/speech.h"
#include "ui/softkey_pad.h"
#include "ui/error_report.h"
#include "ui/menu.h"
#include "ui/status.h"
#include "ui/toolkit_hooks.h"
#include "vocab/keys.h"
#include "vocab/page.h"
#include "vocab/store.h"

namespace device {

const char* HandedOverText = nullptr;

namespace {

// The clock of the status strip.
int clock_timer = -1;
char clock_text[32] = "";

// The power button among the board's switch inputs.
constexpr uint32_t kPowerButtonBit = 0x100;

}  // namespace

bool WaitPowerKeyRelease() {
    // The power key acts when it is released. Until then the program waits for input as a
    // menu does: the idle work goes on, and once a round of it has run the wait counts as a
    // rest. The device goes off at the release, and its wake empties the ring, so what comes
    // meanwhile is taken and dropped here, each code in the trace. A close request ends the
    // program at once.
    const uint32_t wakes = PowerWakeCount();
    for (int idle_rounds = 0;; ++idle_rounds) {
        if (frame::ExitRequested.exchange(0) && !frame::StopFlag) PowerOff(1, 0, 1, 0, 0);
        if (frame::StopFlag) return false;
        // Raw: a second press of the power key is only dropped.
        const int c = ui::ReadInput(1);
        if (c == (ui::KEY_POWER | ui::KEY_RELEASE)) return true;
        if (c == 0 && ui::KeyboardWord) {
            plat::trace("input", "dropped keyboard word 0x%04X", ui::KeyboardWord);
            ui::KeyboardWord = 0;
        } else if (c >= 0) {
            plat::trace("input", "dropped 0x%04X", c);
        }
        if (c >= 0) idle_rounds = 0;
        // Once the button is up its release is on the way: that is no rest yet.
        const bool held = (plat::board_switch_word() & kPowerButtonBit) != 0;
        ui::LogicWaitingForInput = idle_rounds > 0 && held ? 1 : 0;
        IdleWork(1);
        ui::LogicWaitingForInput = 0;
        // The idle work took the device off (a dead battery, auto power-down) and it woke
        // again: the press went the way the key would have taken it, and the wake emptied the
        // ring, this press's release with it.
        if (PowerWakeCount() != wakes) {
            plat::trace("input", "power key press ended by a power-off");
            return false;
        }
    }
}

void IdleWork(int wait) {
    if (wait && frame::WakeEvent) frame::WakeEvent->wait(50);

    // The clock of the status strip, redrawn when its text changes. Its timer is ticked by the
    // timer thread, so it is looked at under ProgramLock; the drawing is done outside it.
    bool clock_due = false;
    {
        frame::ProgramLockGuard guard;
        if (clock_timer < 0) {
            clock_timer = frame::TimerAlloc();
            if (clock_timer >= frame::TIMERS) clock_timer = -1;
            if (clock_timer >= 0) frame::TimerSet(clock_timer, 100, nullptr);
        }
        if (clock_timer >= 0 && (frame::TimerExpired(clock_timer) || frame::TimerRemaining(clock_timer) == 0)) {
            clock_due = true;
            frame::TimerRestart(clock_timer);
        }
    }
    if (clock_due) {
        char text[32];
        language::FormatLocalTime(0, text, sizeof text);
        if (strcmp(text, clock_text) != 0 && !language::wpDisplay.bPredListShown && !ui::bStatusKeysShown &&
            !access_methods::bPointerCursor)
            ui::DrawClockText(text);
        snprintf(clock_text, sizeof clock_text, "%s", text);
    }

    {
        // Scanning's restart request and its begin step, then one switch event.
        frame::ProgramLockGuard guard;
        access_methods::ScanIdle(ui::InputRingEmpty());
    }
    ui::ShowPendingReports();
    access_methods::SwitchEventDispatch();
    BatteryDisplayStep();
    AutoPowerDownCheck();
    access_methods::AuditoryPromptIdle();
}

void PressWaitOpen() {
    TouchWaitOpen();
    access_methods::SwitchWaitOpen();
}

bool PressWaitTaken() { return TouchWaitTapped() || access_methods::SwitchWaitPressed(); }

bool PressWaitClose() {
    const bool tapped = TouchWaitClose();
    const bool pressed = access_methods::SwitchWaitClose();
    return tapped || pressed;
}

namespace {

// The key state's hold on a press of a grid key: not for the prediction list's entries while
// it is shown, the soft key pad's keys, codes from 112 on, nor while a key is being picked.
bool KeyHeldBack(int key, bool prompted) {
    const bool unfiltered = (key >= ui::KEY_PRED_FIRST && key <= ui::KEY_PRED_LAST && language::wpDisplay.bPredListShown) ||
                            ui::bSoftKeyPadShown || key >= 112;
    return !unfiltered && !vocab::storeFlags.bKeyPicking && vocab::VocabHoldsBack(key, prompted);
}

void PressPut() {
    if (frame::status.Beeps) ClickBeep(64);
    language::CancelSystemMessage();
}

void PowerKey() {
    if (bPowerKeyDisabled) return;
    if (!WaitPowerKeyRelease()) return;
    PowerOff(0, 1, BatteryLowNoCharger() ? 0 : 1, 1, 0);
}

}  // namespace

void InstallToolkitHooks() {
    ui::InputHooks& h = ui::InputDispatchHooks();
    h.KeyHeldBack = KeyHeldBack;
    h.PressPut = PressPut;
    h.KeyboardShown = [] { return language::msgParser.bQwertyShown != 0; };
    h.PredictionShown = [] { return language::wpDisplay.bPredListShown != 0; };
    h.PowerKey = PowerKey;
    h.ExitRequest = [] { PowerOff(1, 0, 1, 0, 0); };
    h.SpeakKey = [] { speech::SpeakDisplayText(); };
    h.ToolsButton = ToolsButtonInput;
    h.IdleWork = IdleWork;
    h.GridSize = [](int* rows, int* columns) { vocab::GetGridSize(frame::status.Locations, rows, columns); };
    ui::ToolkitHooks& t = ui::ToolkitUpHooks();
    t.Rasp = Rasp;
    t.ToneStop = ToneStop;
    t.PowerOff = PowerOff;
    t.Exiting = [] { return bExiting.load() != 0; };
    t.KeyPressCancel = KeyPressCancel;
    t.TouchKeyByCode = TouchKeyByCode;
    InstallEditorHooks();
    RegisterDeviceTouchLayers();
}

}  // namespace device
