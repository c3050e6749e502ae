// Power services of the platform stand-in that end the program's run.
#pragma once

namespace plat {

// The exit status that asks the launcher (run.sh) to start the program again: the
// device's restart.
constexpr int kRestartExitStatus = 75;

// Restarts the device: the trace is closed and the process ends at once with
// kRestartExitStatus, saving nothing (as a restart does not).
[[noreturn]] void restart_device();

// Whether the device is powered off (its screen dark, waiting for a wake source): the test
// driver's "idle" returns while it is.
void set_device_off(bool off);
bool device_off();

}  // namespace plat
