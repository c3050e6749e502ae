// The battery and charger monitor, and the hardware buttons it reads. Not built yet: each
// routine is a placeholder that leaves a "stub" line in the trace; the charge it reports is
// the stand-in values below, which tests set.
#pragma once
#include <atomic>
#include <cstdint>

namespace frame {

extern std::atomic<int32_t> BatteryStubPercent;
extern std::atomic<int32_t> BatteryStubValid;
extern std::atomic<int32_t> BatteryStubExternalPower;

// Starts the battery monitor thread.
void BatteryMonitorStart();
// The charge percentage (*valid set to 1 when given) and whether external power is present.
int BatteryPercent(int* valid);
int ExternalPowerPresent();
// True when the battery is low and no charger is present.
bool BatteryLowNoCharger();
// The idle work's step of the battery display.
void BatteryDisplayStep();
// Whether every hardware button of the mask is held.
bool HardwareButtonsHeld(uint32_t mask);

}  // namespace frame
