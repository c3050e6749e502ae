// Services of the neighbouring subsystems that the frame calls. Each does the least the
// frame needs of it and leaves a "stub" line in the trace; the subsystems replace them as
// they are built.
#pragma once
#include <cstdint>
#include <string>

namespace frame {

// Writes "stub NAME" to the trace.
void StubCalled(const char* name);

// ---- device services of the frame built later (tones, power, board, display, touch)
void ClickBeep(int ms);
void Rasp();
void ToneStop();
// Powers the device off: with the exit request the program ends (ShutdownSaveAll);
// otherwise the device suspends and wakes again.
void PowerOff(int exit_request, int power_key, int save_data, int save_flag, int lines_flag);
void AutoPowerDownRestart();
void AutoPowerDownCheck();
void DrawStartupVersion();
void BoardBringUp();
void BatteryDisplayStep();
bool BatteryLowNoCharger();
void DisplayPaint();

// ---- vocabulary store
extern int32_t bKeyPicking;
bool VocabHoldsBack(int key, bool second_press);

// ---- language engine
extern int32_t bPredListShown;
extern int32_t bQwertyShown;
void CancelSystemMessage();
void FormatLocalTime(int flag, char* buffer, size_t size);
void StartWordQServer();
void ShowKeyContextMenu(int x, int y);
void KeyContextCommand(uint32_t id);

// ---- speech
void SpeechNotify(intptr_t mark);
void AcapelaNotify(uintptr_t code, const void* data);
void SpeakDisplayText();
void SynthShutdown();

// ---- access methods
extern void (**ScanStrategy)();     // null: the empty Touch row
extern int32_t bScanTick;
extern int32_t bPointerCursor;
bool ScanIsTouch();
void SwitchPoll();
void SwitchEventDispatch();
bool KeyInputAllowed(int key);
void AuditoryPromptRequest(int row, int column);
void AuditoryPromptIdle();
void PromptSpeechStop();
void ScanStepRequest();
void PointerTimerStart();
bool PointerMethodActive();
void PointerButton(int x, int y, uint32_t flags);
void PointerClick(int x, int y);
void PointerHitsClear();
bool PointerMouseMessage(uint32_t message, uintptr_t wParam);
void PointerSetCursorColor();
void MouseMove(int dx, int dy);

// ---- soft key pad, status keys and test mode of the toolkit
extern int32_t bSoftKeyPadShown;
extern int32_t bStatusKeysShown;
void SoftKeyPadShow();

// ---- user applications
extern std::string CardVersion;
void ReadCardVersion();
void DataLogInit();
void RemindersCheck();

// ---- image library, icons, fonts
void IconDecoderCreate();
void FontsLoad();

}  // namespace frame
