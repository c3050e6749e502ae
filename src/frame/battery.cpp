/*
 * Answers the battery, charger and button queries from three atomics or from fixed values, after
 * leaving a line in the trace. No hardware is read, and no call depends on an earlier one.
 */
#include "battery.h"

#include "platform/trace.h"

namespace frame {

std::atomic<int32_t> BatteryStubPercent{100};
std::atomic<int32_t> BatteryStubValid{1};
std::atomic<int32_t> BatteryStubExternalPower{0};

void BatteryMonitorStart() { plat::trace_stub("BatteryMonitorStart"); }

int BatteryPercent(int* valid) {
    plat::trace_stub("BatteryPercent");
    // Null suits a caller that wants only the percentage.
    if (valid) *valid = BatteryStubValid;
    return BatteryStubPercent;
}

int ExternalPowerPresent() {
    plat::trace_stub("ExternalPowerPresent");
    return BatteryStubExternalPower;
}

bool BatteryLowNoCharger() {
    plat::trace_stub("BatteryLowNoCharger");
    return false;
}

void BatteryDisplayStep() { plat::trace_stub_once("BatteryDisplayStep"); }

bool HardwareButtonsHeld(uint32_t) {
    plat::trace_stub("HardwareButtonsHeld");
    return false;
}

}  // namespace frame
