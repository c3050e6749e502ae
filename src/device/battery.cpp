// The battery and charger monitor (battery.h): the sampling thread, the averaged charge and
// its flags, and the idle work that redraws the gauge, warns and powers down.
#include "battery.h"

#include <atomic>

#include "board.h"
#include "frame/globals.h"
#include "power.h"
#include "tones.h"
#include "platform/board.h"
#include "platform/clock.h"
#include "platform/sync.h"
#include "platform/trace.h"
#include "ui/menu.h"
#include "ui/prompts.h"
#include "ui/status.h"
#include "ui/texts.h"
#include "vocab/dbase.h"

namespace device {

BatteryMonitor Battery;

namespace {

// The converter's lines (board signals) and the outputs the monitor drives.
constexpr int kAdcSelect = 18, kAdcClock = 20, kAdcData = 22;
constexpr int kChargeLamp = 19, kLowOutput = 25;
constexpr int kLowMv = 10600, kCriticalMv = 10000;

// Step counters: quarter seconds (0-3), seconds (0-14), 15-second steps (0-3).
int quarter = -1, second = -1, fifteen = -1;

// The counters and the samples are the monitor thread's: a reset asked from elsewhere (the
// power-off on the logic thread) is owed and carried out by the thread at its next step.
std::atomic<bool> reset_owed{false};

void reset_now() {
    quarter = second = fifteen = -1;
    Battery.count = 0;
}


plat::Thread& monitor_thread() {
    static plat::Thread t;
    return t;
}

// The idle check's memory: what the gauge shows, whether the "too low to save" box was
// shown, and the save it makes on the charger while the battery is low: running (the box
// of a failed save runs the idle work again, which must not save once more inside it) and
// failed (a card that refused it is not asked again at every check, only after the charger
// has been out).
int shown_external = -1, shown_percent = -1;
bool save_warning_shown = false;
bool low_save_running = false, low_save_failed = false;

void clock_pulse() {
    SignalOff(kAdcClock);
    UDelay(1);
    SignalOn(kAdcClock);
}

}  // namespace

int BatteryReadAdc() {
    SignalOff(kAdcSelect);
    SignalOn(kAdcClock);
    UDelay(1);
    SignalOn(kAdcSelect);
    UDelay(1);
    static constexpr int kCommand[6] = {0, 0, 1, 0, 0, 0};
    for (int bit : kCommand) {
        if (bit)
            SignalOn(kAdcData);
        else
            SignalOff(kAdcData);
        clock_pulse();
    }
    int raw = 0;
    for (int i = 0; i < 10; ++i) {
        raw = (raw << 1) | ((plat::board_status() & 0x8000) ? 1 : 0);
        clock_pulse();
    }
    SignalOff(kAdcSelect);
    SignalOff(kAdcClock);
    return raw * 13200 / 1024;
}

void BatteryMonitorReset() { reset_owed = true; }

void BatteryMonitorStep() {
    if (reset_owed.exchange(false)) reset_now();
    // Counters: the quarter wraps into the second, the second into the 15-second step.
    quarter = (quarter + 1) % 4;
    if (quarter == 0) {
        second = (second + 1) % 15;
        if (second == 0) fifteen = (fifteen + 1) % 4;
    }
    const uint16_t st = plat::board_status();
    Battery.status_bit14 = (st >> 14) & 1;
    const int external = ExternalPowerPresent();
    const bool charging = external && (st & 0x2000);
    bool lamp;
    if (!external)
        lamp = false;
    else if (charging)
        lamp = !(quarter == 0 && (second & 1));
    else
        lamp = quarter & 1;
    if (lamp)
        SignalOn(kChargeLamp);
    else
        SignalOff(kChargeLamp);
    if (quarter != 0) return;
    if (Battery.count == 15) {
        for (int i = 1; i < 15; ++i) Battery.samples[i - 1] = Battery.samples[i];
        Battery.count = 14;
    }
    while (Battery.count < 15) {
        if (Battery.count > 0) UDelay(100);
        Battery.samples[Battery.count++] = BatteryReadAdc();
    }
    if (second != 0) return;
    int64_t sum = 0;
    for (int32_t s : Battery.samples) sum += s;
    const int avg = static_cast<int>(sum / 15);
    Battery.average_mv = avg;
    Battery.bLow = avg <= kLowMv ? 1 : 0;
    if (avg <= kLowMv)
        SignalOn(kLowOutput);
    else
        SignalOff(kLowOutput);
    Battery.bCritical = avg < kCriticalMv ? 1 : 0;
    const int d = external && !charging ? 2600 : 2500;
    Battery.percent = std::min(100, (avg - kCriticalMv) * 100 / d);
    plat::trace("battery", "%d %d low %d critical %d", avg, Battery.percent.load(), Battery.bLow.load(),
                Battery.bCritical.load());
}

void BatteryMonitorStart() {
    plat::Thread& t = monitor_thread();
    if (t.running()) return;
    reset_owed = false;
    reset_now();
    t.start("battery", [] {
        while (!frame::StopFlag) {
            // While the device is off nothing is sampled, unless the charger is in.
            while (frame::bSuspended && !frame::StopFlag && !ExternalPowerPresent()) plat::sleep_ms(100);
            if (frame::StopFlag) break;
            BatteryMonitorStep();
            plat::sleep_ms(250);
        }
        return 0;
    });
}

void BatteryMonitorStop() {
    // Joined also when it has already ended on StopFlag: a thread left unjoined is still the
    // process's at its end.
    monitor_thread().join(-1);
}

int BatteryPercent(int* valid) {
    if (valid) *valid = Battery.valid;
    return Battery.percent;
}

int ExternalPowerPresent() {
    const int present = plat::board_gpio_level(plat::kGpioExternalPower) ? 1 : 0;
    Battery.bExternalPower = present;
    return present;
}

int BatteryLowFlag() { return Battery.bLow; }

int BatteryCheckLow(int kind) {
    if (ExternalPowerPresent() || !Battery.bLow) return 1;
    Rasp(0);
    if (!frame::LogicThreadId) {
        plat::trace("battery", "too low: %s", ui::PromptText(ui::PROMPT_BATTERY_TOO_LOW));
    } else {
        ui::PromptBox(0, kind == 0 ? ui::PROMPT_BATTERY_TOO_LOW : ui::PROMPT_PLUG_IN_CHARGER_TO_SAVE);
    }
    return 0;
}

int BatteryOkForSave() { return BatteryCheckLow(0); }

bool BatteryLowNoCharger() { return Battery.bLow && !ExternalPowerPresent(); }

void BatteryDisplayStep() {
    const int external = ExternalPowerPresent();
    const int percent = Battery.percent;
    if (!external) low_save_failed = false;
    if (external != shown_external || percent != shown_percent) {
        shown_external = external;
        shown_percent = percent;
        ui::DrawBatteryGauge();
    }
    if (Battery.bLow) {
        bool dirty = false;
        for (const auto& f : vocab::DbDirty) dirty = dirty || f.load();
        if (dirty) {
            if (external) {
                if (!low_save_running && !low_save_failed) {
                    low_save_running = true;
                    low_save_failed = vocab::SaveAllData(0, 0, 0, 0) != 1;
                    low_save_running = false;
                }
                save_warning_shown = false;
            } else if (!save_warning_shown) {
                save_warning_shown = true;
                ui::PromptBox(0, ui::PROMPT_BATTERIES_TOO_LOW_TO_SAVE);
            }
        }
        if (external) save_warning_shown = false;
        if (!external && percent <= Battery.last_warned - 2) {
            AlarmMelody();
            Battery.last_warned = percent;
        }
    } else {
        Battery.last_warned = 255;
    }
    if (Battery.bCritical && !external) {
        {
            ui::ProgressBox panel(ui::PromptText(ui::PROMPT_BATTERIES_DEAD), 0, ui::ProgressBox::MODE_MESSAGE);
            AlarmMelody();
            plat::sleep_ms(2000);
            panel.Close();
        }
        // Too little charge is left to write anything: the device goes off without saving.
        PowerOff(0, 1, 0, 1, 0);
    }
}

bool HardwareButtonsHeld(uint32_t mask) {
    return mask != 0 && (plat::board_switch_word() & mask) == mask;
}

int BatteryPowerHook(int) { return 1; }

}  // namespace device
