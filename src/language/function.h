// Key functions: the attribute table of the byte values of a stored message, the dispatcher
// that carries out a function code, the tools lock, the system message line, the date and
// time texts and the key context menu. The attribute table and the clock text are in place;
// the other routines are placeholders that leave a "stub" line in the trace.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace language {

// The attribute bits of a byte value of a stored message: a separator (NUL, blank, LF, CR,
// 176), a function code, an element lead byte (164, 165, 166), a punctuation function (CR
// and "!", ",", ".", ":", ";", "?").
constexpr uint8_t FA_SEPARATOR = 1, FA_FUNCTION = 2, FA_LEAD = 4, FA_PUNCT = 8;
// Function codes are values 2 to 249 (not all of them); 10 and the punctuation marks other
// than CR are function codes too. Codes 0, 1 and 250 to 255 never are.
extern const std::array<uint8_t, 256> FunctionAttr;
// Whether a function element of the code may carry a parenthesised parameter.
bool FunctionTakesParameter(uint8_t code);

// Carries out the function code in CrntFunction; with the flag set a refused code shows its
// text and gives the error buzz. Every code but UNDO first opens a new undo step of the
// current editor. So far it carries out the editor's codes (50 to 56, 58, 152 to 161, 239)
// and the File Organizer (9); every other code leaves a "stub" line in the trace.
void ExecuteFunction(int flag);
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

// The clock text of the status strip: the local time as "h:mm AM" or "h:mm PM".
void FormatLocalTime(int flag, char* buffer, size_t size);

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
