// Power-off, wake and auto power-down, and the version text on the bare screen.
//
// The stand-in's power-off is a dark screen: on external power (the charger wait) only the
// power button wakes it after the power key, and any switch, button or touch after auto
// power-down; without external power the system is off until an armed source wakes it (the
// power button, the wake alarm, and with "WakeOnTouch" 1 a touch, switch or button). A
// close request meanwhile wakes the device, which then exits in order.
#pragma once
#include <atomic>
#include <cstdint>

namespace device {

// The program's build text, shown where the card has no version line.
inline constexpr const char* BUILD_TEXT = "5.10 Dec 27 2011";
// Powers the device off: with the exit request the program ends (ShutdownSaveAll); otherwise
// the device suspends and returns after the wake sequence.
void PowerOff(int exit_request, int power_key, int save_data, int save_flag, int lines_flag);
// Set once a power-off with the exit request has begun; it never goes back. Nobody is left to
// answer the error report's panel then (read by reports on any thread).
extern std::atomic<int32_t> bExiting;
// Restarts the idle time of auto power-down (every touch); the idle work's check of it; true
// when a touch only ends the auto power-down warning.
void AutoPowerDownRestart();
void AutoPowerDownCheck();
bool AutoPowerDownWarning();
// Set while an MP3 or sound file plays: auto power-down waits.
extern std::atomic<int32_t> AutoPowerDownHold;
// The wakes from a power-off since the program started.
uint32_t PowerWakeCount();
// The window's touches: counted so that a touch can wake the device.
void NoteTouchActivity();
// Arms (enable 1) the real-time clock's wake alarm seconds from now, or disarms it.
void SetWakeAlarm(uint32_t seconds, int enable);
// Deletes "\Storage Card\slp.flg"; 0 when it was deleted.
int DeleteSleepFlag();

}  // namespace device
