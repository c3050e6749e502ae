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
extern uint8_t CrntFunction;
extern uint8_t CrntElement;
extern uint8_t FuncArgs[2];
extern char ParsedParam[261];

// The stored message being played (a scratch buffer, null when nothing plays) and the read
// position in it.
extern char* PlaybackMsg;
extern int32_t PlaybackPos;

// Set while the QWERTY keyboard is shown on the grid. Written by the logic thread; read by
// touch input (UI thread) and the key repeat (timer thread).
extern std::atomic<int32_t> bQwertyShown;

// Whether an EL_FUNCTION element of the code carries a parenthesised parameter text: the 18
// codes that name a page, pagelet, activity, notebook, MP3 file, playlist or drive, user area
// by name, phone number, sequence set or vocabulary program.
bool IsParamFunction(uint8_t code);

// Parses the element of a NUL-terminated stored message that begins at pos and returns where
// the next element begins (pos itself at the terminating NUL). Sets CrntElement to the byte at
// pos and CrntFunction to the function code (0 for a text character); empties ParsedParam.
// An EL_FUNCTION_ARG1/ARG2 element sets FuncArgs (a NUL ends it early: the missing argument
// bytes are 0 and the terminator is not passed). A parameter that does not end with ")"
// within EL_PARAM_MAX characters stays in ParsedParam as far as it was read, and parsing goes
// on just after the "(", so that the rest reads as text. A lead byte followed by the
// terminator is consumed alone and yields nothing (CrntFunction 0).
const char* GetNextElement(const char* pos);

// The parser's state, kept by a walk over a message that must leave the element being played
// as it was.
struct ParserState {
    uint8_t function;
    uint8_t element;
    uint8_t args[2];
    char param[sizeof ParsedParam];
};
ParserState SaveParserState();
void RestoreParserState(const ParserState& state);

}  // namespace language
