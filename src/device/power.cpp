// Power-off, wake and auto power-down, and the version text on the bare screen (power.h).
#include "power.h"

#include "access/headptr.h"

#include <string>
#include <vector>

#include "frame/Settings.h"
#include "battery.h"
#include "board.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "frame/roof_hooks.h"
#include "io.h"
#include "frame/timers.h"
#include "tones.h"
#include "access/scan.h"
#include "comm/BTModule.h"
#include "comm/irda.h"
#include "comm/phone.h"
#include "platform/board.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/power.h"
#include "platform/registry.h"
#include "platform/screen.h"
#include "platform/trace.h"
#include "speech/mp3player.h"
#include "speech/synth.h"
#include "ui/display.h"
#include "SoftKeys.h"
#include "ui/menu.h"
#include "ui/prompts.h"
#include "ui/texts.h"
#include "vocab/dbase.h"

namespace device {

std::atomic<int32_t> bExiting{0};
std::atomic<int32_t> AutoPowerDownHold{0};

namespace {

std::atomic<uint32_t> touch_count{0};
// Auto power-down: its timer, the warning period and the re-entry guard.
std::atomic<int> apd_timer{-1};
std::atomic<int32_t> apd_warning{0};
std::atomic<int32_t> apd_busy{0};
int brightness_timer = -1;
// The wakes since the start: a wait that runs the idle work sees by it that the device went off
// and came back meanwhile (the wake empties the input queue).
std::atomic<uint32_t> wakes{0};

constexpr uint16_t kPowerButton = 0x100;
constexpr int kPowerInput = 5;
constexpr int kMinutes[4] = {0, 2, 5, 10};

void set_wake_on_touch(uint32_t value) {
    plat::RegKey key;
    // A registry that cannot be written is no reason to stay on.
    if (key.create(plat::RegRoot::LocalMachine, "SYSTEM\\CurrentControlSet\\Control\\Power"))
        key.set_dword("WakeOnTouch", value);
}

uint32_t wake_on_touch() {
    plat::RegKey key;
    uint32_t v = 0;
    if (key.open(plat::RegRoot::LocalMachine, "SYSTEM\\CurrentControlSet\\Control\\Power")) key.get_dword("WakeOnTouch", &v);
    return v;
}

// The sources that may end a power-off. after_key: only the power button; otherwise any
// switch or button change, or a touch (with touch). Presses are counted by the board, so a
// press and release between two looks still wakes.
struct WakeWatch {
    uint32_t power_presses = plat::board_switch_presses(kPowerInput);
    uint32_t switch_changes = plat::board_switch_changes();
    uint32_t touches = touch_count.load();
    bool after_key = false;
    bool touch = false;
    const char* woken() {
        const uint32_t presses = plat::board_switch_presses(kPowerInput);
        const uint32_t changes = plat::board_switch_changes();
        const bool pressed = presses != power_presses;
        const bool changed = changes != switch_changes;
        power_presses = presses;
        switch_changes = changes;
        if (pressed) return "power button";
        if (plat::board_wake_alarm_due()) return "wake alarm";
        if (after_key) {
            touches = touch_count;
            return nullptr;
        }
        if (touch && touch_count != touches) return "touch";
        if (touch && changed) return "switch";
        return nullptr;
    }
};

void black_screen() {
    plat::Screen& s = plat::screen();
    auto lk = s.lock();
    s.fill_rect(0, 0, plat::kScreenWidth - 1, plat::kScreenHeight - 1, 0);
    s.mark_dirty();
}

// A reminder that comes due wakes the device.
bool reminder_due() {
    auto* due = frame::roofHooks.ReminderDue.load();
    return due && due();
}

}  // namespace

void NoteTouchActivity() { ++touch_count; }

uint32_t PowerWakeCount() { return wakes.load(); }

void SetWakeAlarm(uint32_t seconds, int enable) { plat::board_wake_alarm(seconds, enable != 0); }

int DeleteSleepFlag() { return plat::delete_file("\\Storage Card\\slp.flg") ? 0 : 1; }

void PowerOff(int exit_request, int power_key, int save_data, int save_flag, int lines_flag) {
    plat::trace("power", "off exit=%d key=%d", exit_request, power_key);
    if (exit_request) bExiting = 1;
    // Going down.
    if (ui::bSoftKeyPadShown) SoftKeyPadClose();
    DeleteSleepFlag();
    // The applications' share first (the open notebook put away, the data log written), then
    // the vocabulary's changes.
    if (auto* apps_off = frame::roofHooks.PowerOffTasks.load()) apps_off(save_data);
    if (save_data) vocab::SaveAllData(0, save_flag, 0, 0);
    // The phone closes first (its links go down with it, and the modem card's thread stops
    // talking to the card); the wake creates a phone of the same type again and reconnects
    // the Bluetooth phone. Then the Bluetooth workers pause, the paired list is saved, the
    // audio and computer links close, and the modules power down when neither is busy.
    const comm::PhoneSleep phone = comm::PhonePowerDown();
    comm::BtPowerDown();
    if (exit_request)
        if (auto* shutdown = frame::roofHooks.ShutdownSaveAll.load()) shutdown();
    access_methods::ScanStop();
    if (frame::status.OutMethod == 3) comm::IrdaShutdown(comm::g_irdaLink);
    // The pointer device goes down with the board; the wake opens it again.
    access_methods::PointerDeviceStop(0);
    speech::SpeechStop();
    speech::Mp3Stop(1);
    ToneStop();
    BatteryPowerHook(147);
    frame::bSuspended = 1;
    SignalOff(8);
    const uint16_t latch_a = LatchShadow(0), latch_b = LatchShadow(1);
    const uint32_t lines = LineShadow();
    {
        std::lock_guard<plat::RecursiveLock> lk(frame::InterruptLock);
        static const uint8_t kMute[6] = {0xFF, 0xFF, 0, 0, 0xFE, 0x01};
        CodecBusWrite(216, kMute, 6);
        CodecRegAccess(132, 225, 1);
        CodecRegAccess(130, 225, 1);
        if (frame::bVgxBoard) CodecRegAccess(134, 225, 1);
    }
    CodecResetLine(0);
    // The screen is kept to be put back at the wake.
    std::vector<uint16_t> saved;
    {
        plat::Screen& s = plat::screen();
        auto lk = s.lock();
        saved.assign(s.pixels(), s.pixels() + plat::kScreenWidth * plat::kScreenHeight);
    }
    set_wake_on_touch(power_key ? 0 : 1);
    if (lines_flag) BusLinesSet(0x1, 0);
    if (!frame::bVgxBoard) {
        if (power_key) {
            GpioPinOutput(2);
            GpioPinLow(2);
        } else {
            GpioPinInput(2);
        }
    }
    SignalOff(24);
    BatteryMonitorReset();
    // The main window is gone: the bare screen shows the version text, until the charger
    // wait covers it with its black window.
    black_screen();
    ui::DrawStartupVersion();
    bool covered = false;
    auto cover = [&] {
        if (covered) return;
        covered = true;
        black_screen();
    };
    if (ExternalPowerPresent()) cover();
    plat::set_device_off(true);
    const int32_t halted_before = frame::bHalted.exchange(1);
    ui::LogicWaitingForInput = 1;

    bool charger_waited = false;
    const char* source = nullptr;
    for (;;) {
        if (ExternalPowerPresent()) {
            charger_waited = true;
            cover();
            plat::trace("power", "charger wait");
            if (power_key) {
                while ((plat::board_switch_word() & kPowerButton) && !frame::ExitRequested && !frame::StopFlag) plat::sleep_ms(25);
            }
            plat::sleep_ms(400);
            WakeWatch watch;
            watch.after_key = power_key != 0;
            watch.touch = true;
            while (ExternalPowerPresent() && !source) {
                if (frame::ExitRequested || frame::StopFlag) source = "close request";
                else source = watch.woken();
                if (!source && reminder_due()) source = "reminder";
                if (!source) plat::sleep_ms(25);
            }
            if (source) break;
        }
        // The system is off: an armed source wakes it, and so does the charger going in. The
        // wake alarm is set for the next reminder.
        if (auto* arm = frame::roofHooks.ArmReminderWake.load()) arm();
        plat::trace("power", "suspend");
        WakeWatch watch;
        watch.touch = wake_on_touch() != 0;
        watch.after_key = !watch.touch;
        while (!source && !ExternalPowerPresent()) {
            if (frame::ExitRequested || frame::StopFlag) source = "close request";
            else source = watch.woken();
            if (!source) plat::sleep_ms(25);
        }
        if (source) break;
    }
    plat::trace("power", "wake %s", source);
    plat::set_device_off(false);
    ++wakes;

    // The wake sequence.
    if (charger_waited) CodecResetLine(1);
    frame::bHalted = halted_before;
    {
        // The latches and line register as they were; the line register keeps only bits still
        // set in hardware.
        std::lock_guard<plat::RecursiveLock> lk(frame::InterruptLock);
        for (int latch = 0; latch < 2; ++latch) {
            const uint16_t want = latch ? latch_b : latch_a;
            OutputClear(static_cast<uint16_t>(~want), latch);
            OutputSet(want, latch);
        }
        BusLinesClear(~(lines & plat::board_lines()), 0);
    }
    // The black window goes: the bare screen with the version text until the main window is
    // back.
    black_screen();
    ui::DrawStartupVersion();
    SignalOn(24);
    CodecResetLine(1);
    if (lines_flag) BusLinesClear(0x1, 0);
    {
        std::lock_guard<plat::RecursiveLock> lk(frame::InterruptLock);
        CodecRegAccess(132, 224, 1);
        CodecRegAccess(130, 224, 1);
    }
    plat::sleep_ms(4000);
    ui::InputFlush();
    AudioSetRoute(0);
    ApplyBrightness();
    {
        plat::Screen& s = plat::screen();
        auto lk = s.lock();
        std::copy(saved.begin(), saved.end(), s.pixels());
        s.mark_dirty();
    }
    {
        // The rest of the wake happens under "Please Wait...".
        ui::ProgressBox panel(ui::PromptText(ui::PROMPT_PLEASE_WAIT), 0, ui::ProgressBox::MODE_MESSAGE);
        ui::LogicWaitingForInput = 0;
        frame::bSuspended = 0;
        // Modules that were powered down are powered and started again; the workers resume;
        // the phone comes back and draws its status.
        comm::BtPowerUp();
        comm::PhonePowerUp(phone);
    }
    if (access_methods::PointerMethodActive()) access_methods::PointerDeviceStart();
    if (frame::status.OutMethod == 3) comm::IrdaStartup(comm::g_irdaLink);
    plat::trace("power", "awake");
}

bool AutoPowerDownWarning() { return apd_warning != 0; }

void AutoPowerDownRestart() {
    const int minutes = kMinutes[std::clamp<int>(frame::status.AutoPowerDown, 0, 3)];
    if (minutes == 0) return;
    if (apd_timer < 0) apd_timer = frame::TimerAlloc();
    if (apd_timer < 0) return;
    if (apd_warning) {
        CodecResetLine(1);
        frame::ProgramLockGuard lk;
        if (brightness_timer < 0) brightness_timer = frame::TimerAlloc();
        if (brightness_timer >= 0) {
            frame::TimerSet(brightness_timer, 10, ApplyBrightness);
            frame::TimerRestart(brightness_timer);
        }
    }
    apd_warning = 0;
    frame::TimerStart(apd_timer, static_cast<uint32_t>(minutes) * 6000);
}

void AutoPowerDownCheck() {
    const int t = apd_timer;
    if (AutoPowerDownHold || frame::status.AutoPowerDown == 0 || ui::TestModeOn() || t < 0 || !frame::TimerExpired(t) || apd_busy)
        return;
    apd_busy = 1;
    if (apd_warning) {
        plat::trace("power", "auto power-down");
        PowerOff(0, 0, 1, 0, 0);
        apd_warning = 0;
        AutoPowerDownRestart();
    } else {
        plat::trace("power", "auto power-down warning");
        apd_warning = 1;
        CodecResetLine(0);
        frame::TimerStart(t, 180000);
    }
    apd_busy = 0;
}

}  // namespace device
