// The board: bring-up, signals and outputs, the OS image update, and the audio route,
// backlight and tone controls, and the directory listing. Not built yet, except the listing:
// each routine is a placeholder that leaves a "stub" line in the trace.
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
// Writes length bytes to the chip at a bus address of the board's two-wire bus (callers hold
// InterruptLock): 0 when the write went through, 1 when it failed.
int CodecBusWrite(uint8_t address, const uint8_t* data, int length);
// The frame's program-wide busy flag (raised by the SAPI warm-up while it runs).
extern int32_t FrameBusyFlag;
void AudioTimersInit();
void AudioRoute();
// Claims (On) or releases (Off) an audio path (1 speaker, 2 earphone, 3 both) for a requester
// (1 the synthesizer, 2 recorded speech; 3 both when releasing).
void AudioPathOn(int path, int requester);
void AudioPathOff(int path, int requester);
void SetBrightness();

// ---- The directory listing

// One entry of a listing: the name (8-bit, zero-terminated), the size and whether it is a
// folder.
struct FileFindRecord {
    char name[256];
    uint32_t size_high;
    uint32_t size_low;
    uint8_t directory;
};
// FIND_DIRECTORY in the attribute mask lists folders too; without it they are skipped. No
// other attribute filters anything.
inline constexpr uint32_t FIND_DIRECTORY = 16;
// Starts a listing of the entries that match a pattern ("\USB Storage\*.*"), closing the
// listing before it, and gives the first entry: 0 with the entry in the record, 1 when there
// is none (or the folder is missing). FindNext gives the next entry of the listing the same
// way. One listing exists at a time, for the whole program.
//
// Host names that have characters outside Latin-1 are not listed: their 8-bit form would name
// another file, or none.
int FindFirst(const char* pattern, uint32_t mask, FileFindRecord* fil);
int FindNext(FileFindRecord* fil);

// The backlight at the device-wide Brightness setting.
void ApplyBrightness();

}  // namespace frame
