// Key functions: the attribute table of the byte values of a stored message, the dispatcher
// that carries out a function code, the tools lock, the system message line, the date and
// time texts and the key context menu. The attribute table and the clock text are in place;
// the other routines are placeholders that leave a "stub" line in the trace.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/clock.h"

namespace language {

// The attribute bits of a byte value of a stored message: a separator (NUL, blank, LF, CR,
// 176), a function code, an element lead byte (164, 165, 166), a punctuation function (CR
// and "!", ",", ".", ":", ";", "?").
constexpr uint8_t FA_SEPARATOR = 1, FA_FUNCTION = 2, FA_LEAD = 4, FA_PUNCT = 8;
// Function codes are values 2 to 249 (not all of them); 10 and the punctuation marks other
// than CR are function codes too. Codes 0, 1 and 250 to 255 never are.
extern const std::array<uint8_t, 256> FunctionAttr;

// Carries out the function code in CurrentCode; with the flag set a refused code shows its
// text and gives the error buzz. Every code but UNDO first opens a new undo step of the
// current editor. So far it carries out the editor's codes (50 to 56, 58, 152 to 161, 239)
// and the File Organizer (9); every other code leaves a "stub" line in the trace.
int ExecuteFunction(int interactive);
// The marker flags: whether the plain text of the message being output goes to the display,
// to speech and to the connected computer. ResetMarkers sets them for a new message: display
// on, speech as the SpeechOn setting, output as the Output setting.
extern int MarkDisplay, MarkSpeech, MarkOutput;
void ResetMarkers();
// Whether the tools lock refuses the code; the lock's text (null when none).
bool IsToolsLocked(int code);
const char* ToolsLockText();
void ReloadTools();
// The output-on flag of the OUTPUT-ON functions: text pasted into the message window or the
// notebook also goes to the connected computer while it and the Output setting are on.
extern int32_t bOutputOn;
// Loads the refused-function lists of the tools lock.
void LoadTools();

// The system message line: shows a pending message in the top strip (1 when one was shown);
// the timer callback that removes it; drops a pending message that was never shown.
int ShowSystemMessage();
// Makes a text (fewer than 257 characters) the pending system message.
void SetSystemMessage(const char* text);
void HideSystemMessage();
void CancelSystemMessage();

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

// The key context menu at a point over a key (the UI thread), and a command chosen in it.
void ShowKeyContextMenu(int x, int y);
void KeyContextCommand(uint32_t id);

// The grammar parameters of the inflection functions, from the parameter text of a marked
// span: the noun form (1 to 4; German only), and the first or second byte of a verb or
// adjective parameter through the current language's routine. 1 for every other language,
// and until the word engines exist.
int LangNounCase(const char* text);
int LangNounParam(int which, const char* text);
int LangAdjParam(int which, const char* text);

}  // namespace language
