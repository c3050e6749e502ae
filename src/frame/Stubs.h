// Services of the neighbouring subsystems that the frame calls. Each does the least the
// frame needs of it and leaves a "stub" line in the trace; the subsystems replace them as
// they are built.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "ui/display_keys.h"

namespace plat {
class DC;
}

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
// The board revision, set at bring-up (0 until the board is brought up).
extern int32_t BoardRevision;
// Writes the tone controls of the device-wide settings to the audio chips.
void ApplyToneControls();
// The display's part of the paint handling, and the pressed-key look of the touch feedback,
// are the toolkit's.
using ui::DisplayPaint;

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

// ---- communication: the Bluetooth modules (0 module A, 1 module B)
void BtModuleSetGain(int module, int input_gain, int output_gain);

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


// ---- services touch input reaches
struct KeyHit;
bool SoftKeyPadHitTest(int x, int y);
int WpHitTest(int x, int y);
int StatusKeyHitTest(int x, int y);
bool HPUserKeysOn();
int PointerZoneKey(int x);
bool MessageWindowContains(int x, int y);
bool TouchHookClaims(int x, int y);
int MenuKeyHitTest(int x, int y, KeyHit* hit);
bool QwertyKeyOrigin(int index, int* x, int* y);
int PageKeySize();
bool ScanOwnsTouch();
void ScanTouchEvent(int down);
void ScanStop();
bool AutoPowerDownWarning();
bool SceneCoversKey(int key);
using ui::ClearKeyPressed;
using ui::DisplayBusyWith;
using ui::ShowKeyPressed;

// ---- services key and screen drawing reach

// Access methods: hide the scan highlight and draw it again (nested); the key type of the
// layout on screen (0; 1 while a menu is open; Locations in communication mode; the page's
// layout otherwise).
void LedStateSave();
void LedStateRestore();
int CrntKeyType();
// Menu engine: the number of the running menu's table (0 when none).
int CurrentMenuNumber();
// Speech and audio output: set while a sound file or MP3 playback runs.
extern std::atomic<int32_t> bSoundPlaying;
// Language engine: give the top strip back to the status line, or to the prediction list;
// a prompt text that speaks of an icon, in its picture form when icons are off.
void WpHideArea();
void WpShowArea();
const char* IconToPictureText(const char* text);
// Icon-sequence keys: forget the record last drawn at every grid place.
void ClearKeyCache();
// Vocabulary store: the display text of a text holding function elements, at most max_length
// characters, into out (max_length + 1 bytes); returns its length.
int FunctionParamText(const char* text, int max_length, char* out, int flag);

// Icon store: where an icon lives (its 18-byte index record and its set).
struct IconRef {
    uint8_t record[18];
    int32_t set;
};
// 1 and the IconRef when the name is in an icon set (*size becomes the size found when
// another size was taken, unless exact); 0 when absent.
int GetIconBitsForDraw(const char* name, int* size, IconRef* ref, int exact);
// Decodes a set icon in the device's own icon format into an 8-bit buffer of its size
// (rows 4-byte aligned); 0 when it cannot.
int DrawSetZyIcon(const IconRef& ref, int size, uint8_t* pixels);
// Draws a set icon held as a picture file, or an icon picture file of that name, at x, y in
// the icon size of the key type (on the colour when use_colour is set), caching it in the
// slot when one is given; 0 when it cannot.
int DrawSetIconImage(const IconRef& ref, int size, int x, int y, int keytype, int use_colour, uint32_t colour,
                     int cache_slot, plat::DC* dc);
int LoadIconFile(int x, int y, const char* name, int keytype, int use_colour, uint32_t colour, int cache_slot,
                 plat::DC* dc);

// ---- services the logic loop reaches (vocabulary store, language engine, editor,
//      toolkit, board, user applications)

// Vocabulary store: pages, key records, activities, icon sequences.
int PageForLocation(int location);
// The length of the stored message of the location on the page; *message receives a scratch
// buffer the caller gives back (null when nothing was read).
int ReadPageKey(int page, int location, char** message);
bool PageLoggedEmptyKey();
void GoToPage(int page, int no_log);
void PageReturnToggle();
const char* KeyContents(int key);
uint8_t KeyCharacter(int key);
const char* IconLabel(int icon);
bool IsActivityRowKey(int key);
int ReadActivityKey(int key, char** message);
void SaveScreenState(uint8_t record[9]);
void RestoreScreenState(const uint8_t record[9]);
bool LoadVocabularyFolder();
void MarkAllAreasChanged();

// Language engine: stored-message elements and key functions.
constexpr uint8_t FA_SEPARATOR = 1, FA_FUNCTION = 2, FA_LEAD = 4, FA_PUNCT = 8;
extern const uint8_t FunctionAttr[256];
extern uint8_t CrntFunction;
extern uint8_t CrntElement;
extern uint8_t FuncArgs[2];
extern char ParsedParam[261];
bool FunctionTakesParameter(uint8_t code);
void ExecuteFunction(int flag);
int IconSequenceAdd(uint8_t icon, char** message);
bool IconSequenceOpen();
void IconSequenceRemoveLast();
const char* SequenceAbortText();
void RefreshPrediction();
int ShowSystemMessage();
void HideSystemMessage();
const char* WpSelectWord(int code);
constexpr int N_QWRTY_KEYS = 60;
void QwertyKeyAt(int key, uint8_t* character, uint8_t* function);
int RavuShowWord(const char* word);
void RavuHide();
bool LanguageAvailable(int language);

// Editor and toolkit.
bool EditorIsVisible();
void EditorShow();
void EditorHideCaret();
void EditorInsertText(const char* text, int length);
void EditorDeleteSinceMark();
bool EditorHasSelection();
void EditorDeleteBeforeCaret();
bool IsSystemLocked();
void ShowSystemLocked();
void StatusStripRedraw();
bool SecondModifierLatched();
void ApplySettings();

// Output, speech, logs.
int SendToHost(char* data, int count, int owned);
void SpeakRangeText(const char* text, int length);
void LogActivation(const char* message, int length, const char* kind);
bool DataLogRecordsPositions();
void DataLogAdd(const char* text, const char* kind);

// Board and touch.
bool HardwareButtonsHeld(uint32_t mask);
void BoardSignal(int signal, int on);
void ClearSystemLockSettings();

// ---- services the status strip, the gauges, the sequence bar and the colour choosers reach

// Speech output: the speech lamp of the status strip, (769, 124) to (784, 129), green
// 0x33FF00 while SpeechOn is set, else the strip's grey.
void UpdateSpeechLamp();
// Language engine: the clock text of the status panel (drawn as the idle work draws it).
// Draws a clock text on its grey field of the status strip.
void DrawClockText(const char* text);
void DrawClock();
// Language engine: the word-prediction display's highlight colour menu (the colour chooser
// on screens without the mixer); 1 when a pair was chosen.
int HighlightColorMenu(int unused, uint32_t* background, uint32_t* text_colour);
// Communication: the current phone object, when one exists, redraws its own status.
void PhoneUpdateStatus(int force);
// Communication: the Bluetooth profile link of the output is connected.
bool BtOutputLinkConnected();
// Audio route: programs the output levels from Volume and EarVolume (0 keeps the route).
void AudioSetRoute(int route);
// Battery and charger monitor: the charge percentage (*valid set to 1 when given) and
// whether external power is present. The stand-in reports the values below, which tests set.
extern std::atomic<int32_t> BatteryStubPercent;
extern std::atomic<int32_t> BatteryStubValid;
extern std::atomic<int32_t> BatteryStubExternalPower;
int BatteryPercent(int* valid);
int ExternalPowerPresent();
// User applications: the usage data log records; a hardware diagnostics test runs.
extern std::atomic<int32_t> bDataLogRecording;
extern std::atomic<int32_t> bDiagRunning;
// Vocabulary store: what the grid key that carries an icon (0 to 143) looks like, through
// the icon-to-key map: its colour (bit 31 the fill flag), label and icon name. 0 when no
// key carries the icon (the look is then a white key with neither label nor icon).
struct IconKeyLookInfo {
    uint32_t color;
    char label[33];
    char icon[15];
};
int IconKeyLook(int icon, IconKeyLookInfo* look);


// ---- services the menu engine, message boxes and progress panels reach

// Toolkit: closes the soft key pad when it is open.
void SoftKeyPadClose();
// Editor: hides the current editor (EditorShow shows it again; EditorIsVisible tells); whether
// the current editor is the notebook; shows the workspace editor.
void EditorHide();
bool EditorIsNotebook();
void EditorShowWorkspace();
// Access methods: scanning's last-highlight index (a menu sets it to -1 when it starts), and
// the restart of scanning on what is drawn now.
extern int32_t LastHighlight;
void ScanRestart();
// Activities: set while the activity row is shown; cleared so that the next redraw of the key
// grid covers the whole grid.
extern int32_t bActRowShown;
// Language engine: the stored message being played (a scratch buffer, null when nothing
// plays) and the read position in it; the element parser (returns the position after the
// element, sets CrntFunction and FuncArgs).
extern char* PlaybackMsg;
extern int32_t PlaybackPos;
const uint8_t* GetNextElement(const uint8_t* pos);
// Vocabulary store: the Locations value of a page's grid from its header record; 0 when the
// page has no header.
int GetPageInfo(int page, int* locations);
// Icon store: decodes a picture in the device's own icon format (the whole file) into an
// 8-bit top-down buffer of width x height with rows stride bytes apart, in the display
// palette; 0 when it cannot.
int DecodeZyPicture(const uint8_t* data, size_t size, int width, int height, uint8_t* pixels, size_t stride);

}  // namespace frame
