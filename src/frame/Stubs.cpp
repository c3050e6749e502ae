/*
 * Gives the frame its calls into speech, scanning, vocabulary, editor, battery and drawing
 * services, so that its control flow runs from end to end. The functions fall into three groups:
 * fixed neutral answers such as false, 0, -1 or null, calls that mainly leave a trace line, and
 * thin forwards to vocab, ui and plat. A few globals carry state between them: CardVersion passes
 * from ReadCardVersion to DrawStartupVersion, editor_visible ties the editor calls together, and
 * CrntFunction names the function that ExecuteFunction reports. Callers that want the card's own
 * version on screen must therefore read it before drawing.
 */
#include "Stubs.h"

#include <cstdio>
#include <cstring>

#include "Settings.h"
#include "buffer.h"

#include "globals.h"
#include "init.h"
#include "io.h"
#include "main.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/screen.h"
#include "platform/textdraw.h"
#include "platform/trace.h"
#include "vocab/activity.h"
#include "vocab/dbase.h"
#include "vocab/keys.h"
#include "vocab/page.h"
#include "ui/fonts.h"
#include "ui/status.h"
#include "ui/texts.h"

namespace frame {

// The name is passed as an argument to "%s" and not as the format itself, so a percent sign in it
// is printed as it stands.
void StubCalled(const char* name) { plat::trace("stub", "%s", name); }

// ---------------------------------------------------------------- device services

void ClickBeep(int) {}
void Rasp() { StubCalled("Rasp"); }
void ToneStop() {}

// The two requests are independent. When both are set, the vocabulary is saved first and
// ShutdownSaveAll follows; with neither set, only the trace lines are left.
void PowerOff(int exit_request, int power_key, int save_data, int save_flag, int) {
    plat::trace("power", "off exit=%d key=%d", exit_request, power_key);
    if (save_data) vocab::SaveAllData(0, save_flag, 0, 0);
    if (exit_request) ShutdownSaveAll();
    // Suspend and wake are not built yet: the device comes straight back.
    plat::trace("power", "wake");
}

void AutoPowerDownRestart() {}
void AutoPowerDownCheck() {}

// The text is right-aligned by measuring it first: a text 100 pixels wide starts at x = 795 - 100
// = 695, with its top at 596 - 14 - 2 = 580. Measuring and drawing must use the same px, or the
// right edge moves away from 795. A text wider than 790 pixels starts left of the clip rectangle
// and loses its beginning.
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
int32_t BoardRevision = 0;
void ApplyToneControls() { StubCalled("ApplyToneControls"); }


// ---------------------------------------------------------------- vocabulary store

int32_t bKeyPicking = 0;
bool VocabHoldsBack(int, bool) { return false; }

// ---------------------------------------------------------------- language engine

int32_t bPredListShown = 0;
int32_t bQwertyShown = 0;
void CancelSystemMessage() {}

// Turns the 24-hour clock into a 12-hour text: 0:05 gives "12:05 AM", 12:30 gives "12:30 PM" and
// 13:05 gives "1:05 PM". snprintf cuts the text to size bytes including the NUL, so a short buffer
// is not overrun.
void FormatLocalTime(int, char* buffer, size_t size) {
    plat::LocalTime t = plat::local_time();
    // Hours 0 and 12 both leave 0 here and are shown as 12. AM or PM is chosen from the unreduced
    // t.hour, because the reduced hour no longer tells morning from afternoon.
    int hour = t.hour % 12;
    if (hour == 0) hour = 12;
    snprintf(buffer, size, "%d:%02d %s", hour, t.minute, t.hour < 12 ? "AM" : "PM");
}

void StartWordQServer() { StubCalled("StartWordQServer"); }
void ShowKeyContextMenu(int, int) { StubCalled("ShowKeyContextMenu"); }
void KeyContextCommand(uint32_t id) { plat::trace("stub", "KeyContextCommand 0x%04X", id); }

// ---------------------------------------------------------------- speech

void SpeechNotify(intptr_t mark) { plat::trace("stub", "SpeechNotify %ld", static_cast<long>(mark)); }
// The cast makes the argument match %lX whatever type uintptr_t is. The code is padded to at least
// four digits, so 0x2A is traced as 0x002A.
void AcapelaNotify(uintptr_t code, const void*) {
    plat::trace("stub", "AcapelaNotify 0x%04lX", static_cast<unsigned long>(code));
}
void SpeakDisplayText() { StubCalled("SpeakDisplayText"); }
void SynthShutdown() { StubCalled("SynthShutdown"); }

// ---------------------------------------------------------------- access methods

void (**ScanStrategy)() = nullptr;
int32_t bScanTick = 0;
int32_t bPointerCursor = 0;
// Only the outer pointer is tested: a ScanStrategy that points to a row counts as scanning,
// whatever function pointer that row holds.
bool ScanIsTouch() { return ScanStrategy == nullptr; }
void SwitchPoll() {}
void SwitchEventDispatch() {}
bool KeyInputAllowed(int) { return true; }
void AuditoryPromptRequest(int row, int column) { plat::trace("stub", "AuditoryPrompt %d %d", row, column); }
void AuditoryPromptIdle() {}
void PromptSpeechStop() {}
// Requests do not add up: the flag is set to 1, so two requests made before it is cleared count as
// one step.
void ScanStepRequest() { bScanTick = 1; }
void PointerTimerStart() { StubCalled("PointerTimerStart"); }
bool PointerMethodActive() { return false; }
void PointerButton(int, int, uint32_t) {}
void PointerClick(int, int) {}
void PointerHitsClear() {}
bool PointerMouseMessage(uint32_t, uintptr_t) { return false; }
void PointerSetCursorColor() {}
void MouseMove(int dx, int dy) { plat::trace("stub", "MouseMove %d %d", dx, dy); }

// ---------------------------------------------------------------- communication

void BtModuleSetGain(int module, int input_gain, int output_gain) {
    // Module 0 is traced as A and any other number as B; the number is not range-checked.
    plat::trace("stub", "BtModuleSetGain %c %d %d", module == 0 ? 'A' : 'B', input_gain, output_gain);
}

// ---------------------------------------------------------------- toolkit

int32_t bSoftKeyPadShown = 0;
int32_t bStatusKeysShown = 0;
void SoftKeyPadShow() { StubCalled("SoftKeyPadShow"); }

// ---------------------------------------------------------------- user applications

std::string CardVersion;

// Keeps the first line of the card's version file, at most 46 bytes of it. A file that is absent,
// empty or unreadable leaves CardVersion empty, which makes DrawStartupVersion use its built-in
// text.
void ReadCardVersion() {
    // Cleared before the file is tried, so that a failed read cannot leave the version of an
    // earlier card in place.
    CardVersion.clear();
    plat::File f;
    if (!f.open("\\Storage Card\\cardversion", plat::kFileRead, plat::Disposition::OpenExisting)) return;
    char buf[64] = {};
    long n = f.read(buf, sizeof buf - 1);
    // This covers both an empty file and a read error. It must come before the cast below, which
    // would turn a negative count into a huge length.
    if (n <= 0) return;
    std::string line(buf, static_cast<size_t>(n));
    // Without a line end find_first_of gives npos, and substr then keeps the whole text. A file
    // that begins with a line end gives an empty version.
    line = line.substr(0, line.find_first_of("\r\n"));
    CardVersion = line.substr(0, 46);
}

void DataLogInit() { StubCalled("DataLogInit"); }
void RemindersCheck() {}

// ---------------------------------------------------------------- images and fonts

void IconDecoderCreate() { StubCalled("IconDecoderCreate"); }
void FontsLoad() { ui::LoadFonts(); }


// ---------------------------------------------------------------- touch services

bool SoftKeyPadHitTest(int, int) { return false; }
int WpHitTest(int, int) { return -1; }
bool HPUserKeysOn() { return false; }
int PointerZoneKey(int) { return -1; }
// The right edge is exclusive and the bottom edge inclusive: (799, 68) is inside, while (800, 68)
// and (799, 69) are outside.
bool MessageWindowContains(int x, int y) { return x >= 0 && x < 800 && y >= 0 && y <= 68; }
bool TouchHookClaims(int, int) { return false; }
bool QwertyKeyOrigin(int, int*, int*) { return false; }
int PageKeySize() { return vocab::PageKeySize(); }
bool ScanOwnsTouch() { return false; }
void ScanTouchEvent(int) {}
void ScanStop() {}
bool AutoPowerDownWarning() { return false; }
bool SceneCoversKey(int) { return false; }

// ---------------------------------------------------------------- key and screen drawing

void LedStateSave() {}
void LedStateRestore() {}
// The menu test comes first, so an open menu overrides whatever type the grid has.
int CrntKeyType() {
    if (in_menu) return 1;
    return ui::GridKeyType();
}
std::atomic<int32_t> bSoundPlaying{0};
void WpHideArea() {}
void WpShowArea() {}
// Returns the caller's own pointer and not a copy: the result lives only as long as the text
// passed in and must not be freed separately.
const char* IconToPictureText(const char* text) { return text; }
void ClearKeyCache() {}
// Copies the text as it stands, cut to max_length: "Hello" with max_length 3 gives "Hel" and
// returns 3. The out buffer needs one byte more than max_length for the NUL. A null text gives an
// empty string.
int FunctionParamText(const char* text, int max_length, char* out, int) {
    // A negative max_length would become a huge size in the casts below. On this path nothing is
    // written to out, not even the NUL.
    if (!out || max_length < 0) return 0;
    // strnlen looks at no more than max_length bytes, so a text that fills its field without a NUL
    // can be passed.
    size_t n = text ? strnlen(text, static_cast<size_t>(max_length)) : 0;
    // Skipped at length 0 because text may be null then, and memcpy must not be given a null
    // pointer even for 0 bytes.
    if (n) memcpy(out, text, n);
    out[n] = 0;
    return static_cast<int>(n);
}
// The 0 means not found, and neither size nor ref is written, so callers must not use the IconRef
// after it.
int GetIconBitsForDraw(const char*, int*, IconRef*, int) { return 0; }
int DrawSetZyIcon(const IconRef&, int, uint8_t*) { return 0; }
int DrawSetIconImage(const IconRef&, int, int, int, int, int, uint32_t, int, plat::DC*) { return 0; }
int LoadIconFile(int, int, const char*, int, int, uint32_t, int, plat::DC*) { return 0; }

// ---------------------------------------------------------------- logic loop services

int PageForLocation(int location) { return vocab::PageForLocation(location); }
// The message pointer is set to null before the store is asked, so the caller never tests or frees
// a stale value when nothing is read. The address itself must not be null. ReadActivityKey follows
// the same rule.
int ReadPageKey(int page, int location, char** message) {
    *message = nullptr;
    return vocab::ReadPageKey(page, location, {.message = message});
}
// The page code reports nothing to log for an empty key: an empty page key gives the buzz.
bool PageLoggedEmptyKey() { return false; }
void GoToPage(int page, int no_log) { vocab::GoToPage(page, no_log); }
void PageReturnToggle() { vocab::PageReturnToggle(); }
const char* KeyContents(int key) { return vocab::KeyContentsAt(key); }
// The cast keeps only the low eight bits of the icon number.
uint8_t KeyCharacter(int key) { return static_cast<uint8_t>(vocab::KeyIconAt(key)); }
const char* IconLabel(int icon) { return vocab::IconLabel(icon); }
bool IsActivityRowKey(int key) { return vocab::bIsActRowKey(key); }
int ReadActivityKey(int key, char** message) {
    *message = nullptr;
    return vocab::ReadActivityRowKey(key, message);
}
// The 9 in the parameter is not enforced by the language, since the array is passed as a plain
// pointer: the caller must supply nine bytes.
void SaveScreenState(uint8_t record[9]) { vocab::SaveScreenState(record); }
void RestoreScreenState(const uint8_t* record) { vocab::RestoreScreenState(record); }
bool LoadVocabularyFolder() { return vocab::LoadVocabularyFolder(nullptr, 1) != 0; }
void MarkAllAreasChanged() { vocab::MarkAllDirty(0); }

// The element lead bytes and the separators; the function and punctuation marks come with
// the language engine's function table.
const uint8_t FunctionAttr[256] = {
    /*   0 */ FA_SEPARATOR, 0, 0, 0, 0, 0, 0, 0, 0, 0, FA_SEPARATOR, 0, 0, FA_SEPARATOR, 0, 0,
    /*  16 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /*  32 */ FA_SEPARATOR, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /*  48 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /*  64 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /*  80 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /*  96 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* 112 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* 128 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* 144 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* 160 */ 0, 0, 0, 0, FA_LEAD, FA_LEAD, FA_LEAD, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* 176 */ FA_SEPARATOR, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* 192 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* 208 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* 224 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* 240 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};
uint8_t CrntFunction = 0;
uint8_t CrntElement = 0;
uint8_t FuncArgs[2] = {0, 0};
char ParsedParam[261] = "";
// Until the function table exists every function may take a parameter: a "(" right after a
// function element is only ever written for one that does.
bool FunctionTakesParameter(uint8_t) { return true; }
// The function number comes from the shared CrntFunction and not from a parameter, so it must be
// set before this call.
void ExecuteFunction(int flag) { plat::trace("stub", "ExecuteFunction %d flag %d", CrntFunction, flag); }
// The result 0 with a null message tells the caller that the icon has produced no stored message
// to play or to free.
int IconSequenceAdd(uint8_t icon, char** message) {
    plat::trace("stub", "IconSequenceAdd %d", icon);
    *message = nullptr;
    return 0;
}
bool IconSequenceOpen() { return false; }
void IconSequenceRemoveLast() { StubCalled("IconSequenceRemoveLast"); }
const char* SequenceAbortText() { return "ABORT"; }
void RefreshPrediction() {}
int ShowSystemMessage() { return 0; }
void HideSystemMessage() {}
const char* WpSelectWord(int) { return nullptr; }
// Both outputs are written without a null test, so both addresses must be given. Zero in both
// means that the key has neither a character nor a function.
void QwertyKeyAt(int, uint8_t* character, uint8_t* function) {
    *character = 0;
    *function = 0;
}
int RavuShowWord(const char*) { return 0; }
void RavuHide() {}
// Both ends of the range count: 0 and 4 are accepted, -1 and 5 are refused.
bool LanguageAvailable(int language) { return language >= 0 && language <= 4; }

namespace {
// The one visibility state behind the show, hide and query calls of the editor; it starts as
// visible. Being atomic, it can be read on one thread while another changes it.
std::atomic<int32_t> editor_visible{1};
}
bool EditorIsVisible() { return editor_visible.load() != 0; }
void EditorShow() { editor_visible = 1; }
void EditorHideCaret() {}
// The precision limits the output to length bytes, so the text needs no NUL at that point. A
// negative length counts as no limit, and the text must then end in a NUL.
void EditorInsertText(const char* text, int length) {
    plat::trace("editor", "insert \"%.*s\"", length, text);
}
void EditorDeleteSinceMark() { StubCalled("EditorDeleteSinceMark"); }
bool EditorHasSelection() { return false; }
void EditorDeleteBeforeCaret() { StubCalled("EditorDeleteBeforeCaret"); }
bool IsSystemLocked() { return false; }
void ShowSystemLocked() { StubCalled("ShowSystemLocked"); }
void StatusStripRedraw() { ui::RedrawStatusArea(); }
bool SecondModifierLatched() { return ui::bSecondModifier != 0; }
void ApplySettings() { StubCalled("ApplySettings"); }

// With owned set the buffer passes to this function, which frees it, so it must be one that
// BufFree accepts. BufFree gets the address of the local parameter: the caller's own pointer does
// not change and must not be used afterwards. With owned 0 the caller keeps the buffer.
int SendToHost(char* data, int count, int owned) {
    plat::trace("serial", "send %d bytes", count);
    if (owned) BufFree(&data);
    return 1;
}
void SpeakRangeText(const char*, int) {}
void LogActivation(const char*, int, const char*) {}
bool DataLogRecordsPositions() { return false; }
void DataLogAdd(const char* text, const char* kind) { plat::trace("stub", "DataLogAdd %s %s", kind, text); }

bool HardwareButtonsHeld(uint32_t) { return false; }
void BoardSignal(int, int) {}
void ClearSystemLockSettings() { StubCalled("ClearSystemLockSettings"); }

// ---------------------------------------------------------------- status strip, gauges, colour choosers

void UpdateSpeechLamp() {
    StubCalled("UpdateSpeechLamp");
    // Both states fill the same rectangle, so switching speech off paints the grey over the green
    // with no separate erase.
    ui::FillRectColor(769, 124, 784, 129, status.SpeechOn ? 0x33FF00u : 0xDDDDDDu);
}

void DrawClockText(const char* text) {
    // The field is filled before the text is drawn, otherwise the new digits would land on top of
    // the old ones. The same rectangle is the clip below, so a long text cannot spill over the
    // strip.
    ui::FillRectColor(537, 74, 672, 91, 0xDDDDDD);
    // The object needs a name to live until the closing brace; an unnamed one would be destroyed
    // before draw_text runs.
    ui::ScreenDC guard;
    plat::draw_text(542, 76, text, 14, plat::Screen::from_colorword(0x000000), plat::ScreenRect{537, 74, 672, 91});
}

void DrawClock() {
    StubCalled("DrawClock");
    // While the prediction list is shown the clock leaves the screen alone, as its field would be
    // painted over the list.
    if (bPredListShown) return;
    char text[32];
    FormatLocalTime(0, text, sizeof text);
    DrawClockText(text);
}

int HighlightColorMenu(int, uint32_t*, uint32_t*) {
    StubCalled("HighlightColorMenu");
    return 0;
}

void PhoneUpdateStatus(int) { StubCalled("PhoneUpdateStatus"); }
bool BtOutputLinkConnected() {
    StubCalled("BtOutputLinkConnected");
    return false;
}
void AudioSetRoute(int route) { plat::trace("stub", "AudioSetRoute %d", route); }

// The battery starts as full and valid, without external power. Each value is atomic by itself
// only: a reader between two stores can see a new percentage with the old valid flag.
std::atomic<int32_t> BatteryStubPercent{100};
std::atomic<int32_t> BatteryStubValid{1};
std::atomic<int32_t> BatteryStubExternalPower{0};
int BatteryPercent(int* valid) {
    StubCalled("BatteryPercent");
    // Callers that need only the percentage may pass null.
    if (valid) *valid = BatteryStubValid;
    return BatteryStubPercent;
}
int ExternalPowerPresent() {
    StubCalled("ExternalPowerPresent");
    return BatteryStubExternalPower;
}

std::atomic<int32_t> bDataLogRecording{0};
std::atomic<int32_t> bDiagRunning{0};

// Reports that no key carries the icon, yet still fills the look, so a caller that ignores the
// result draws a plain white key. A null look is accepted.
int IconKeyLook(int icon, IconKeyLookInfo* look) {
    plat::trace("stub", "IconKeyLook %d", icon);
    if (look) {
        look->color = 0xFFFFFF;
        // Only the first byte is cleared, which is enough for an empty string; the bytes after it
        // keep what the caller had there.
        look->label[0] = 0;
        look->icon[0] = 0;
    }
    return 0;
}

// ---------------------------------------------------------------- menu engine services

void SoftKeyPadClose() { StubCalled("SoftKeyPadClose"); }
void EditorHide() { editor_visible = 0; }
bool EditorIsNotebook() { return false; }
// Sets the same flag as EditorShow, so EditorIsVisible cannot tell which of the two was called.
void EditorShowWorkspace() { editor_visible = 1; }
int32_t LastHighlight = -1;
void ScanRestart() {}
int32_t bActRowShown = 0;
char* PlaybackMsg = nullptr;
int32_t PlaybackPos = 0;
const uint8_t* GetNextElement(const uint8_t* pos) { return ParseFunctionCode(pos); }
int GetPageInfo(int page, int* locations) { return vocab::GetPageInfo(page, locations); }
// The pixel buffer is left untouched, so after the result 0 it holds whatever the caller had put
// there.
int DecodeZyPicture(const uint8_t*, size_t, int, int, uint8_t*, size_t) {
    StubCalled("DecodeZyPicture");
    return 0;
}

}  // namespace frame
