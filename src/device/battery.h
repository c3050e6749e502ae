// The battery and charger monitor: a thread samples the battery through the board's serial
// converter every second, averages 15 samples every 15 seconds into the charge percentage
// and the low and critical flags, drives the charge indicator and the low-battery output;
// the logic thread's idle work redraws the gauge, warns, saves in time and powers the device
// off when the battery is dead. The hardware buttons are read here too.
#pragma once
#include <atomic>
#include <cstdint>

namespace device {

struct BatteryMonitor {
    // Written by the monitor thread, read by the logic thread and the menus.
    std::atomic<int32_t> bLow{0};            // average <= 10600 mV
    std::atomic<int32_t> bCritical{0};       // average < 10000 mV
    std::atomic<int32_t> bExternalPower{0};  // the charger is plugged in
    std::atomic<int32_t> average_mv{12500};
    std::atomic<int32_t> percent{100};
    std::atomic<int32_t> last_warned{255};   // percentage of the last low-battery sound
    std::atomic<int32_t> status_bit14{0};
    // Whether the percentage may be shown (always, on this board; tests take it away).
    std::atomic<int32_t> valid{1};
    // The samples, only touched by the monitor thread (and tests' direct steps).
    int32_t count = 0;
    int32_t samples[15] = {};
};
extern BatteryMonitor Battery;

// Starts the monitor thread; it ends when StopFlag is set (BatteryMonitorStop joins it).
void BatteryMonitorStart();
void BatteryMonitorStop();
// One 250 ms step of the monitor thread (tests call it directly).
void BatteryMonitorStep();
// Starts sampling afresh on the next step (power-off before a suspend).
void BatteryMonitorReset();
// One conversion of the battery converter, in mV.
int BatteryReadAdc();
// The charge percentage (*valid set to 1 when given) and whether external power is present.
int BatteryPercent(int* valid);
int ExternalPowerPresent();
int BatteryLowFlag();
// 1 when external power is present or the battery is not low; otherwise the error buzz, the
// low-battery message (kind 0 "too low to perform", other kinds "too low to save"), 0.
int BatteryCheckLow(int kind);
// Asked before writing vocabulary, settings or other files.
int BatteryOkForSave();
// True when the battery is low and no charger is present.
bool BatteryLowNoCharger();
// The idle work's step: the gauge, the warnings, the save in time, the dead battery.
void BatteryDisplayStep();
// Whether every hardware button of the mask is held (the board's switch-input word).
bool HardwareButtonsHeld(uint32_t mask);
// Does nothing and returns 1 (the power-off's hook).
int BatteryPowerHook(int code);

}  // namespace device
