// What the hardware diagnostics' files share: the menu numbers, the test screens the menu
// opens, the way back to the menu and the codec writes.
#pragma once
#include <cstdint>

namespace apps {

inline constexpr int kDiagMenuNumber = 1031;
inline constexpr int kDiagSpeechMenuNumber = 1026;
inline constexpr int kDiagSwitchMenuNumber = 1027;   // the switch test, and the serial test
inline constexpr int kDiagTouchMenuNumber = 1028;    // the touch test, and the tracker test
inline constexpr int kDiagLcdMenuNumber = 1030;
inline constexpr int kDiagPhoneMenuNumber = 0;
// The device button whose five presses save the calibration (the Tools key).
inline constexpr int kDiagToolsKey = 208;

// The test screens.
void TouchscreenTest();
void SwitchTest();
void SerialTest();
void SpeechAmpTest();
void LcdColorTest();
void TrackerTest();
void PhoneAudioTest();

// Runs a test screen with bDiagRunning set, then puts the diagnostics menu back.
void RunDiagTest(void (*test)());
// Makes the diagnostics menu current again (14 items, running) and redraws it.
void RestoreDiagMenu();

// Codec writes under the interrupt lock: a register of the codec access, and a byte or a
// 16-bit word (low byte first, as the word lies in memory) to a chip of the codec bus.
void DiagCodecWrite(uint32_t reg, uint32_t value);
void DiagChipWrite8(uint8_t address, uint8_t value);
void DiagChipWrite16(uint8_t address, uint16_t value);

// Waits for input the way the input pump does, counting as waiting for input once a round
// of idle work has run: the next code, or -1 after one round (about 50 ms) without one. While
// the screen audit runs: its queued presses, then end_code (the screen's way out). Raw input
// hands on the power key as it is.
int DiagReadInput(int* idle_rounds, bool idle_work = true, int end_code = 0, bool raw = false);

}  // namespace apps
