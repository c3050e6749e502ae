// The board: bring-up, signals and outputs, the OS image update, and the audio route,
// backlight and tone controls. Not built yet: each routine is a placeholder that leaves a
// "stub" line in the trace.
#pragma once
#include <cstdint>

namespace frame {

// The board revision, set at bring-up (0 until the board is brought up).
extern int32_t BoardRevision;
// Bring-up at process start: register blocks, touch events, wave driver.
void BoardBringUp();
// Board and programmable-logic start-up of the logic thread.
void BoardStartup();
// Switches a board signal off (0) or on (1); the output signal set at start-up.
void BoardSignal(int signal, int on);
void BoardOutputSignal();
// Checks for an OS image update on the card.
void OsUpdateCheck();

// Writes the tone controls of the device-wide settings to the audio chips.
void ApplyToneControls();
// Programs the output levels from Volume and EarVolume (route 0 keeps the route); the audio
// timers; the audio path routed again; the backlight brightness.
void AudioSetRoute(int route);
void AudioTimersInit();
void AudioRoute();
void SetBrightness();

}  // namespace frame
