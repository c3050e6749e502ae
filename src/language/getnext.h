// Playing stored messages and fetching key input: the state of the stored-message parser,
// the message being played, and whether the on-screen QWERTY keyboard is shown (its key
// tables are the toolkit's, ui/display.h).
#pragma once
#include <atomic>
#include <cstdint>

namespace language {

// The element last parsed or looked up: its function code (0 for plain text), the byte it
// begins with (the text character, or the lead byte of a function element), its argument
// bytes and its parameter text.
extern uint8_t CurrentCode;
// The text character of the element last fetched (0 for a function element) and the code of
// the fetch before it.
extern uint8_t CurrentChar;
extern uint8_t PreviousCode;
// Where the current input came from: "???", "PAG", "SPE", "SEM", "ACT", "WPR", "ABX", "LOC".
extern char SourceTag[4];
// The editing unit of the cursor functions: 0 character, 1 word, 2 sentence.
extern int TextUnit;
extern uint8_t CurrentLead;
extern uint8_t ElementArgs[2];
extern char ElementParam[261];

// The stored message being played (a scratch buffer, null when nothing plays) and the read
// position in it.
extern char* PlayingMessage;
extern int32_t PlayPosition;

// Set while the QWERTY keyboard is shown on the grid. Written by the logic thread; read by
// touch input (UI thread) and the key repeat (timer thread).
extern std::atomic<int32_t> bQwertyShown;

// Whether an EL_FUNCTION element of the code carries a parenthesised parameter text: the 18
// codes that name a page, pagelet, activity, notebook, MP3 file, playlist or drive, user area
// by name, phone number, sequence set or vocabulary program.
bool IsParamFunction(uint8_t code);

// Parses the element of a NUL-terminated stored message that begins at pos and returns where
// the next element begins (pos itself at the terminating NUL). Sets CurrentLead to the byte at
// pos and CurrentCode to the function code (0 for a text character); empties ElementParam.
// An EL_FUNCTION_ARG1/ARG2 element sets ElementArgs (a NUL ends it early: the missing argument
// bytes are 0 and the terminator is not passed). A parameter that does not end with ")"
// within EL_PARAM_MAX characters stays in ElementParam as far as it was read, and parsing goes
// on just after the "(", so that the rest reads as text. A lead byte followed by the
// terminator is consumed alone and yields nothing (CurrentCode 0).
const char* GetNextElement(const char* pos);

// The number of bytes of the function element at pos (0 when it is not one).
int ElementLength(const char* pos);
// Rewrites the message in place so that every CR LF pair becomes CR; the parser state is kept.
void CollapseCrLf(char* message);
// Fetches one element into the parser state (mode 1: any; mode 2: a text prompt's).
void GetNext(int mode);
// Waits for input: leaves a character or code in the parser state or a new PlayingMessage.
void GetKeyInput(int accept);
// The character after the one-shot Shift and Ctrl and CapsLock.
uint8_t ShiftChar(uint8_t c);
// The 0-based place of a character in the current language's alphabet, -1 when none.
int get_wfc(int c, int input);

// The parser's state, kept by a walk over a message that must leave the element being played
// as it was.
struct ParserState {
    uint8_t function;
    uint8_t element;
    uint8_t args[2];
    char param[sizeof ElementParam];
};
ParserState SaveParserState();
void RestoreParserState(const ParserState& state);

}  // namespace language
