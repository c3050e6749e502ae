// The board: bring-up, signals and outputs, GPIO and the chip bus, the FPGA load, the OS
// image update, the audio route, amplifiers, backlight and tone controls (board_audio.cpp),
// and the directory listing. Everything reaches the hardware through the platform's board
// model (platform/board.h).
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "frame/globals.h"
#include "osimage.h"

namespace device {

// ---- Board signals, outputs, GPIO and the chip bus

// The board revision (BoardRevision) is a program-wide word (globals.h), set at bring-up.
// Board signals 0 to 33 through the signal table (empty entries do nothing).
void SignalOn(int signal);
void SignalOff(int signal);
// Output bits by port: 0 latch A, 1 latch B, 2 the set/clear port, 3 a GPIO pin (active
// low; the mask is the pin number).
void OutputSet(uint32_t mask, int port);
void OutputClear(uint32_t mask, int port);
void OutputWrite(int on);
// The shadows of the write-only outputs (latch A, latch B, port 2's state, port 2's bits
// ever driven, the chip-bus line register).
uint16_t LatchShadow(int latch);
uint16_t Port2Shadow();
uint16_t Port2Driven();
uint32_t LineShadow();
void GpioPinHigh(int pin);
void GpioPinLow(int pin);
int GpioPinRead(int pin);
void GpioPinInput(int pin);
void GpioPinOutput(int pin);
// Waits the given microseconds on the board's 3.6864 MHz timer (the program clock); waits
// below the clock's millisecond are not waited.
void UDelay(uint32_t microseconds);
// The board timer's count (3.6864 MHz, wraps at 32 bits) and the ticks UDelay waits.
uint32_t OsTimerCount();
uint32_t UDelayTicks(uint32_t microseconds);
void BusLinesSet(uint32_t mask, int port);
void BusLinesClear(uint32_t mask, int port);
// Opens the chip-bus driver "I2C1:"; false when it is missing.
bool I2cOpen();
// Writes length bytes to the chip at a bus address of the board's two-wire bus (callers hold
// InterruptLock): 1 when the write went through, 0 when it failed or the bus driver is not
// open (a write that went nowhere is no success).
int CodecBusWrite(uint8_t address, const uint8_t* data, int length);
int CodecWriteBytes(uint8_t address, uint8_t byte);
// The wave driver's codec register access: 1 when done, 0 when it failed or the driver is
// not open.
int CodecRegAccess(uint32_t reg, uint32_t value, uint32_t operation);
void IrqLock();
void IrqUnlock();
// Waits while bit 0 of the board's status register is set, then until the register is
// non-zero; gives up (false) after 100 ms of the program clock, so a strobe that never comes
// does not hang the caller.
bool WaitHwStrobe();
void EmptyIoHook();

// ---- Bring-up, FPGA, platform, OS image update

// Bring-up at process start: the board variant, revision, wave driver, wake events, the
// signal-map probe (IoInit).
void BoardBringUp();
void IoInit();
// Board and programmable-logic start-up of the logic thread: the chip bus and the FPGA.
void BoardStartup();
// Loads the bitstream "\Storage Card\SB2.BIT" into the FPGA; FpgaConfigured tells whether
// it took its configuration.
void FpgaLoad();
extern std::atomic<int32_t> FpgaConfigured;
// The programmable logic's version text: the header field of the bitstream last read (its
// printable characters up to the first NUL), empty before a load or when it had none.
std::string FpgaVersionText();
// Switches a board signal off (0) or on (1); the output signal set at start-up.
void BoardSignal(int signal, int on);
void BoardOutputSignal();
// Checks for an OS image update on the card (OsImageUpdate).
void OsUpdateCheck();

// ---- The OS image update and the calibration copy (board_update.cpp)

// The OS image file of this board and the version file beside it.
const char* OsImageFileName();
inline constexpr const char* OS_VERSION_FILE = "\\Storage Card\\UPDATE\\version";
// 0 when an update should be done, 1 when not (no or a bad version file, the platform is not
// older, or the boot loader is too old to take a new image).
int OsUpdateNeeded();
// The boot loader's reply to the build-date request (BOOT_REPLY_SIZE bytes); false when the
// platform gives none.
bool BootLoaderReply(uint8_t* reply, size_t n);
// Updates the system in flash from the card's image when it is newer: reads and checks the
// whole image, programs it block by block, records its version and restarts the device. A bad
// image shows "ERROR: OS not loaded." and leaves the flash as it was.
void OsImageUpdate();
// Copies the touch calibration ("CalibrationData" of HKLM\Hardware\DeviceMap\Touch) to the
// last flash block.
void SaveTouchCalibration();

// Flash operations on the board's flash (addresses from FLASH_BASE, the uncached alias too).
inline constexpr int FLASH_RESULT_OK = 0, FLASH_RESULT_ERASE = 4, FLASH_RESULT_PROGRAM = 5, FLASH_RESULT_VERIFY = 7;
int FlashEraseBlock(uint32_t address);
// Programs 32-bit words and reads them back: FLASH_RESULT_VERIFY when one differs.
int FlashProgram(uint32_t address, const uint8_t* data, uint32_t words);

// Drawing straight into the frame buffer (the update screen): points outside the screen
// are left out; colours are ColorWords.
void FbPutPixel(int x, int y, uint32_t colour);
void FbHLine(int y, int x0, int x1, uint32_t colour);
void FbVLine(int x, int y0, int y1, uint32_t colour);
void FbFillRect(int y0, int x0, int y1, int x1, uint32_t colour);
void FbFrameRect(int y0, int x0, int y1, int x1, int thickness, uint32_t colour);
// The platform's "Version" and whether its "Name" marks the other board type.
uint32_t PlatformVersion();
int PlatformType();

// ---- Audio route, amplifiers, backlight and tone controls (board_audio.cpp)

// Writes the tone controls of the device-wide settings to the audio chips.
void ApplyToneControls();
// Programs the output levels from Volume and EarVolume: route 1 speaker, 2 earphone, 3
// both, 0 the saved route, 4 re-apply, 32 the alarm route.
void AudioSetRoute(int route);
// The program-wide busy flag (raised by the SAPI warm-up while it runs).
extern int32_t FrameBusyFlag;
// Start-up: the amplifiers off, the requester words cleared, the hold timer; the tone timer.
void AudioTimersInit();
void AudioPathInit();
// Start-up's re-apply: audio and backlight, and the path re-routed.
void AudioRoute();
void AudioPathReroute();
void ReapplyAudioAndBacklight();
// Claims (On) or releases (Off) an audio path (1 speaker, 2 earphone, 3 both) for a requester
// bit (1 the synthesizer, 2 recorded speech, 4 tones).
void AudioPathOn(int path, int requester);
void AudioPathOff(int path, int requester);
// The speech's path to the phone line: the speech queue says that speech starts (0, 0) and that
// it has ended (1, 0), and the current phone object, when there is one, puts the speech on its
// line or takes it off.
void PhoneMute(int state, int flags);
// The loudspeaker alone for a requester, whatever the routing settings: the requester joins
// the speaker word, the earphone word is emptied, the earphone amplifier goes off and the
// speaker's on (the alarm).
void AudioPathTakeSpeaker(int requester);
// The requester words of the speaker and the earphone path.
uint8_t SpeakerRequesters();
uint8_t EarphoneRequesters();
void AmpSwitch(int which, int on);
void AmpHoldExpired();
// The codec reset line: release 0 asserts it (audio off), 1 releases it.
void CodecResetLine(int release);
// Whether the earphone counts as in use (UseEarphone and AudPrompts, or the music player on
// the earphone path).
bool EarphoneInUse();
void SetBrightness();
// The backlight at the device-wide Brightness setting.
void ApplyBrightness();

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

}  // namespace device
