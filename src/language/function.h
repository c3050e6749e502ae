// Key functions: the attribute table of the byte values of a stored message, the dispatcher
// that carries out a function code, the tools lock, the system message line, the date and
// time texts, the key context menu and the grammar parameters of marked functions.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "function_table.h"
#include "platform/clock.h"

namespace language {

// The attribute bits of a byte value of a stored message: a separator (NUL, blank, LF, CR,
// 176), a function code, an element lead byte (164, 165, 166), a punctuation function (CR
// and "!", ",", ".", ":", ";", "?").
constexpr uint8_t FA_SEPARATOR = 1, FA_FUNCTION = 2, FA_LEAD = 4, FA_PUNCT = 8;
// Function codes are values 2 to 249 (not all of them); 10 and the punctuation marks other
// than CR are function codes too. Codes 0, 1 and 250 to 255 never are.
extern const std::array<uint8_t, 256> FunctionAttr;

// Carries out a function call (function_table.h) and returns its code; PreviousCode becomes
// the code. Every code but UNDO first opens a new undo step of the current editor, and a
// pending system message that was never shown is dropped. Two lists refuse a code without
// carrying it out and without touching PreviousCode: the tools lock (with interactive set, its
// text becomes the system message and the error buzz sounds; trace `refused function N tools`)
// and, on the toolbox page outside communication mode while the system lock is on, the
// system-locked codes (RefuseSystemLockedCode). Otherwise the code's row in the key-function table carries it out; codes outside 2 to 249
// and codes without a row do nothing but set PreviousCode. A refused code returns 0.
int ExecuteFunction(const FunctionCall& call, int interactive);
// Registers the language engine's own rows in the key-function table.
void RegisterKeyFunctions();
// Takes the one-shot Ctrl (the second modifier): true when it was pending; the lamps follow.
// DropCtrl drops a pending Ctrl without using it.
bool TakeCtrl();
void DropCtrl();
// Whether the system lock refuses the code now: the lock is on, the toolbox page (3) is
// current outside communication mode, and the code is one of SystemLockCodes
// (language/function_codes.h). A refused code is traced `refused function N system` and, with
// interactive set, the user is told. Both the dispatcher and the page-key input ask it.
bool RefuseSystemLockedCode(int code, int interactive);
void ResetMarkers();

// The output flags of the message being output.
struct OutputMarkers {
    // The marker flags: whether the plain text of the message being output goes to the display,
    // to speech and to the connected computer. ResetMarkers sets them for a new message: display
    // on, speech as the SpeechOn setting, output as the Output setting.
    int MarkDisplay = 1;
    int MarkSpeech = 1;
    int MarkOutput = 0;
    // The output-on flag of the OUTPUT-ON functions: text pasted into the message window or the
    // notebook also goes to the connected computer while it and the Output setting are on.
    int32_t bOutputOn = 0;
};
extern OutputMarkers outMarkers;

// The tools lock: a list of function codes the dispatcher refuses, and the text shown when
// one is pressed, read from the default vocabulary folder ("NoSeqTools.def" and
// "NoSeqTools.txt" instead of "Tools.def" and "Tools.txt" while the device-wide NoSequicon
// setting switches the icon-sequence method off). Each byte of the definition file is a
// refused code. A missing, empty or unreadable definition file locks nothing, and so does one
// larger than TOOLS_FILE_LIMIT (trace `refused tools file ...` says why); the text file's trailing CR and LF
// bytes are dropped, the text is cut to the 256 characters the system message line holds,
// and a text file that cannot be read leaves the lock without a text.
inline constexpr const char* TOOLS_DEF_FILE = "\\Storage Card\\Voc\\Default\\Tools.def";
inline constexpr const char* TOOLS_TXT_FILE = "\\Storage Card\\Voc\\Default\\Tools.txt";
inline constexpr const char* NOSEQ_TOOLS_DEF_FILE = "\\Storage Card\\Voc\\Default\\NoSeqTools.def";
inline constexpr const char* NOSEQ_TOOLS_TXT_FILE = "\\Storage Card\\Voc\\Default\\NoSeqTools.txt";
inline constexpr int64_t TOOLS_FILE_LIMIT = 64 * 1024;
// Fills the lock from the two files of the current mode (what it held before is dropped).
void LoadTools();
// Frees the lock and loads it again (vocabulary start-up).
void ReloadTools();
// Whether the tools lock refuses the code; the lock's text (null when none).
bool IsToolsLocked(int code);
const char* ToolsLockText();

// The system message line: a short notice in a yellow panel over the top strip. A text is set
// on the logic thread and shown by the logic loop when it is idle; a software timer takes it
// away after 5 seconds (500 units of 10 ms) and puts back the screen under it; the next key
// function drops a text that was never shown.
inline constexpr int SYSMSG_SIZE = 257;   // 256 characters and the terminator
inline constexpr uint32_t SYSMSG_PERIOD = 500;
// Makes a text the pending system message (trace `sysmsg set "TEXT"`). A text longer than 256
// characters is an assertion report and is cut to its first 256.
void SetSystemMessage(const char* text);
// The same with the current language's prompt text.
void SetSystemMessageId(int prompt);
// Drops a pending message.
void CancelSystemMessage();
// Shows the pending message (trace `sysmsg show "TEXT"`): 1 when it drew, 0 when nothing was
// pending. The panel is (x + 4, 73) to (x + 246, 134), x 420 when the prediction list is shown
// and the page is not the toolbox page, else 139; the screen from (4, 73), 670 x 70, is saved
// first.
int ShowSystemMessage();
// The timer's callback (timer thread, ProgramLock held), also called by the logic loop after
// the next input: clears the pending flag, puts the saved screen back and stops the timer
// (trace `sysmsg hide`); nothing when no panel is up.
void HideSystemMessage();
// Whether a message is pending, and its text (tests and the logic loop).
bool SystemMessagePending();
const char* SystemMessageText();
// Whether the panel is on the screen.
bool SystemMessageShown();

// Date and time texts, following the TimeFormat (0: 24 hours, else 12 with the current
// language's "AM" and "PM") and DateFormat (0: month first, else day first) settings, the
// current language's month names, and "/" or "." between the numbers of a date as the
// language's date-format label has it. The kinds:
//   DT_CLOCK          the status strip's clock: "3/7/11 1:05PM" (year modulo 100, no blank at the end)
//   DT_SPOKEN_TIME    "1 05 PM "            DT_SPOKEN_DATE    "MARCH 7 2011 " or "7 MARCH 2011 "
//   DT_INSERTED_TIME  "1:05PM " or "13:05 " DT_INSERTED_DATE  "3/7/2011 " or "7.3.2011 "
// Any other kind gives the empty text.
constexpr int DT_CLOCK = 0, DT_SPOKEN_TIME = 1, DT_SPOKEN_DATE = 2, DT_INSERTED_TIME = 3, DT_INSERTED_DATE = 4;
void FormatDateTime(const plat::LocalTime& time, int kind, char* text, size_t size);
// The same for the device's local time.
void FormatLocalTime(int kind, char* text, size_t size);
// SPEAK-TIME and SPEAK-DATE (kinds 1 and 2): the text is spoken at once. INSERT-TIME and
// INSERT-DATE (kinds 3 and 4): the text goes in at the current editor's caret and, while the
// Output setting and the output flag are on, DelayedOutput is off and the current editor is
// the message window or the notebook, also to the connected computer.
void SpeakTimeDate(int kind);
void InsertTimeDate(int kind);
// The word around a position of a text: the quoted block from an opening quote 171 at the
// text's first byte up to and with the closing quote 187 (or the text's end); otherwise the run
// around the position between separators, the quotes and ",.?!;:" (a dot between two word
// characters belongs to the word), the word before it when the position is on one of them or
// at the end. False for an empty text or when no word is there.
bool GetWordBounds(const char* text, int text_len, int pos, int* start, int* length);
// SPEAK-WORD: speaks the word at the caret of the current editor.
void SpeakWord();

// Key set-up of a key (-1: the user points at it, or at a status key: Zirerururi Divevav on or
// off, Hide/Show Keys, Cancel), STORE-TEXT-AREA (the message window's selection or all of its
// text onto the key the user points at; a text over a message's 8,150 bytes is refused before
// anything is touched, stored contents go only after Yes and once the new ones are written),
// ROLL-DICE with a number of
// dice, RANDOM-CHOICE on a page (returns the location played, -1 when none) and PLURAL.
// ACTIVATE-KEY: the key location is the argument byte minus 1, which must be on the current
// grid (refused with the error buzz, trace `refused activate key N off the grid`).
void KeySetup(int key);
void StoreTextToKey();
void RollDice(int count);
int RandomChoice(int page);
void Plural();
// PLURAL's ending rule for a word of n letters in a language (English, or French for
// LA_FRENCH): the letters to add (in lower case; empty when the word stays) and in *remove how
// many letters go first.
std::string PluralEnding(const char* word, int n, int language, int* remove);
void ActivateKey(int arg);

// The key context menu at a point over a key (the UI thread), and a command chosen in it.
void ShowKeyContextMenu(int x, int y);
void KeyContextCommand(uint32_t id);

// The grammar parameters of the inflection functions, from the parameter text of a marked
// span, compared exactly with the current language's screen texts (line breaks as blanks):
// LangNounCase gives the German noun form (1 plural, 2 genitive, 3 dative, 4 use as noun).
// LangVerbParam and LangAdjParam take "FIRST,SECOND" and give the byte which (1 or 2) names:
// the verb's tense (German 1 to 7, French 1 to 8) or person (1 to 7); the adjective's ending
// (German 1 to 6) or gender and number (French 1 to 5) and the German degree (1 to 3; French
// always 1). Outside German and French, and for a name that matches nothing, the result is 1;
// a missing text ("param"), a text without a comma ("comma") and an unknown tense, person,
// ending or degree ("retval != -1") are assertion reports.
int LangNounCase(const char* text);
int LangVerbParam(int which, const char* text);
int LangAdjParam(int which, const char* text);

// ROLL-DICE's menu: the number of dice (1 to 6), 0 when cancelled (trace `dice menu N`).
int RollDiceMenu();

}  // namespace language
