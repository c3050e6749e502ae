// Power-off, wake and auto power-down, and the version text on the bare screen. Suspend, wake
// and auto power-down are not built yet: the device comes straight back from a power-off, and
// the auto power-down routines are placeholders that leave a "stub" line in the trace.
#pragma once
#include <atomic>
#include <cstdint>

namespace frame {

// Powers the device off: with the exit request the program ends (ShutdownSaveAll); otherwise
// the device suspends and wakes again.
void PowerOff(int exit_request, int power_key, int save_data, int save_flag, int lines_flag);
// Set once a power-off with the exit request has begun; it never goes back. Nobody is left to
// answer the error report's panel then (read by reports on any thread).
extern std::atomic<int32_t> bExiting;
// Restarts the idle time of auto power-down (every touch); the idle work's check of it; true
// when a touch only ends the auto power-down warning.
void AutoPowerDownRestart();
void AutoPowerDownCheck();
bool AutoPowerDownWarning();
// Draws the card version (or the build text) at the bottom right of the bare screen.
void DrawStartupVersion();

}  // namespace frame
