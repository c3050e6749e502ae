#include "Stubs.h"

#include <cstdio>

#include "globals.h"
#include "main.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/screen.h"
#include "platform/textdraw.h"
#include "platform/trace.h"

namespace frame {

void StubCalled(const char* name) { plat::trace("stub", "%s", name); }

// ---------------------------------------------------------------- device services

void ClickBeep(int) {}
void Rasp() { StubCalled("Rasp"); }
void ToneStop() {}

void PowerOff(int exit_request, int power_key, int, int, int) {
    plat::trace("power", "off exit=%d key=%d", exit_request, power_key);
    if (exit_request) ShutdownSaveAll();
    // Suspend and wake are not built yet: the device comes straight back.
    plat::trace("power", "wake");
}

void AutoPowerDownRestart() {}
void AutoPowerDownCheck() {}

void DrawStartupVersion() {
    const std::string text = CardVersion.empty() ? std::string("5.10 Dec 27 2011") : CardVersion;
    const int px = 14;
    int w = plat::text_width(text, px);
    plat::ScreenRect clip{5, 596 - px - 2, 795, 599};
    plat::draw_text(795 - w, 596 - px - 2, text, px, plat::Screen::from_colorword(0x646464), clip);
}

void BoardBringUp() { StubCalled("BoardBringUp"); }
void BatteryDisplayStep() {}
bool BatteryLowNoCharger() { return false; }

void DisplayPaint() {}


// ---------------------------------------------------------------- vocabulary store

int32_t bKeyPicking = 0;
bool VocabHoldsBack(int, bool) { return false; }

// ---------------------------------------------------------------- language engine

int32_t bPredListShown = 0;
int32_t bQwertyShown = 0;
void CancelSystemMessage() {}

void FormatLocalTime(int, char* buffer, size_t size) {
    plat::LocalTime t = plat::local_time();
    int hour = t.hour % 12;
    if (hour == 0) hour = 12;
    snprintf(buffer, size, "%d:%02d %s", hour, t.minute, t.hour < 12 ? "AM" : "PM");
}

void StartWordQServer() { StubCalled("StartWordQServer"); }
void ShowKeyContextMenu(int, int) { StubCalled("ShowKeyContextMenu"); }
void KeyContextCommand(uint32_t id) { plat::trace("stub", "KeyContextCommand 0x%04X", id); }

// ---------------------------------------------------------------- speech

void SpeechNotify(intptr_t mark) { plat::trace("stub", "SpeechNotify %ld", static_cast<long>(mark)); }
void AcapelaNotify(uintptr_t code, const void*) {
    plat::trace("stub", "AcapelaNotify 0x%04lX", static_cast<unsigned long>(code));
}
void SpeakDisplayText() { StubCalled("SpeakDisplayText"); }
void SynthShutdown() { StubCalled("SynthShutdown"); }

// ---------------------------------------------------------------- access methods

void (**ScanStrategy)() = nullptr;
int32_t bScanTick = 0;
int32_t bPointerCursor = 0;
bool ScanIsTouch() { return ScanStrategy == nullptr; }
void SwitchPoll() {}
void SwitchEventDispatch() {}
bool KeyInputAllowed(int) { return true; }
void AuditoryPromptRequest(int row, int column) { plat::trace("stub", "AuditoryPrompt %d %d", row, column); }
void AuditoryPromptIdle() {}
void PromptSpeechStop() {}
void ScanStepRequest() { bScanTick = 1; }
void PointerTimerStart() { StubCalled("PointerTimerStart"); }
bool PointerMethodActive() { return false; }
void PointerButton(int, int, uint32_t) {}
void PointerClick(int, int) {}
void PointerHitsClear() {}
bool PointerMouseMessage(uint32_t, uintptr_t) { return false; }
void PointerSetCursorColor() {}
void MouseMove(int dx, int dy) { plat::trace("stub", "MouseMove %d %d", dx, dy); }

// ---------------------------------------------------------------- toolkit

int32_t bSoftKeyPadShown = 0;
int32_t bStatusKeysShown = 0;
void SoftKeyPadShow() { StubCalled("SoftKeyPadShow"); }

// ---------------------------------------------------------------- user applications

std::string CardVersion;

void ReadCardVersion() {
    CardVersion.clear();
    plat::File f;
    if (!f.open("\\Storage Card\\cardversion", plat::kFileRead, plat::Disposition::OpenExisting)) return;
    char buf[64] = {};
    long n = f.read(buf, sizeof buf - 1);
    if (n <= 0) return;
    std::string line(buf, static_cast<size_t>(n));
    line = line.substr(0, line.find_first_of("\r\n"));
    CardVersion = line.substr(0, 46);
}

void DataLogInit() { StubCalled("DataLogInit"); }
void RemindersCheck() {}

// ---------------------------------------------------------------- images and fonts

void IconDecoderCreate() { StubCalled("IconDecoderCreate"); }
void FontsLoad() { StubCalled("FontsLoad"); }

}  // namespace frame
