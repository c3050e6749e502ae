// The logic thread's start-up and the helpers around it that other parts of the program call:
// the hooks installed at start-up, the settings reset and restore, the font check and the
// touch screen's recalibration. The dispatch loop is in init_logic.h, the output of messages in
// init_output.h.
#pragma once

namespace frame {

// Installs what the floor (frame_core) and the touch input ask of the layers above: the
// error report, the effect of a reset of the global settings, the timer tick's switch poll
// and the hit-test layers of touch input. Called first at start-up, before anything can
// report; calling it again changes nothing.
void InstallHooks();

void CheckFontFile();
void RecalibrateTouchScreen();
void ResetSettings(int redraw);
void RestoreSettings(int copy);

}  // namespace frame
