// The logic thread's start-up and the helpers around it that other parts of the program call:
// the hooks installed at start-up, the settings reset and restore, the font check and the
// touch screen's recalibration. The dispatch loop is in init_logic.h, the output of messages in
// init_output.h.
#pragma once

namespace app {

// Installs what the floor (frame_core) and the touch input ask of the layers above: the
// error report, the effect of a reset of the global settings, the timer tick's switch poll,
// the roof's own routines (InstallRoofHooks) and the hit-test layers of touch input. Called
// first at start-up, before anything can report; calling it again changes nothing.
void InstallHooks();
// Installs the roof's routines that the subsystems and the device services call through
// frame/roof_hooks.h: save-and-exit, the end after a failed start-up, the settings reset and
// restore, the output of a stored message; and the device services' dispatch of the toolkit's
// input queue (device::InstallToolkitHooks). Part of InstallHooks.
void InstallRoofHooks();

void CheckFontFile();
void RecalibrateTouchScreen();
void ResetSettings(int redraw);
void RestoreSettings(int copy);

}  // namespace app
