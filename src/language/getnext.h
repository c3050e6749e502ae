// Playing stored messages and fetching key input: the state of the stored-message parser,
// the message being played, and whether the on-screen QWERTY keyboard is shown (its key
// tables are the toolkit's, ui/display.h).
#pragma once
#include <atomic>
#include <cstdint>

#include "function_table.h"

namespace language {

// The editing unit of the cursor functions: 0 character, 1 word, 2 sentence. Every fetch
// keeps it for the codes of TextUnitKeepCodes and sets it to 0 for any other element. It is
// the editor's unit of the moves (ui::edit_unit_mode).
extern int& TextUnit;

// The stored-message parser's state (logic thread).
struct MessageParserState {
    // The parser state, written by GetNextElement and read by whatever acts on the element just
    // parsed: the text character (0 for a function element), the function code (0 for a text
    // character), the lead byte of the last function element, the argument bytes of the last
    // EL_FUNCTION_ARG1/ARG2 element (left as they were by other elements) and the parameter text
    // of the last EL_FUNCTION element (emptied by every parse). PreviousCode is the code of the
    // fetch before the current one, kept by GetNext and the dispatcher.
    uint8_t CurrentChar = 0;
    uint8_t CurrentCode = 0;
    uint8_t CurrentLead = 0;
    uint8_t PreviousCode = 0;
    uint8_t ElementArgs[2] = {0, 0};
    char ElementParam[261] = "";
    // Where the current input came from: "???", "PAG", "SPE", "SEM", "ACT", "WPR", "ABX", "LOC".
    char SourceTag[4] = "???";
    // The stored message being played (a scratch buffer, null when nothing plays) and the read
    // position in it.
    char* PlayingMessage = nullptr;
    int32_t PlayPosition = 0;
    // Set while the QWERTY keyboard is shown on the grid. Written by the logic thread; read by
    // touch input (UI thread) and the key repeat (timer thread).
    std::atomic<int32_t> bQwertyShown{0};
};
extern MessageParserState msgParser;

// The call of the element parsed last, for the dispatcher: CurrentCode, the argument bytes its
// lead byte carried (both for EL_FUNCTION_ARG2, the first for EL_FUNCTION_ARG1, none for
// EL_FUNCTION: argument bytes left from an earlier element never reach a function) and
// ElementParam, which the call points at.
FunctionCall ParsedCall();

// Whether an EL_FUNCTION element of the code may carry a parenthesised parameter text: the 18
// codes that name a page, pagelet, activity, notebook, MP3 file, playlist or drive, user area
// by name, phone number, sequence set or vocabulary program.
bool IsParamFunction(uint8_t code);

// Parses the element of a NUL-terminated stored message that begins at pos and returns where
// the next element begins (pos itself at the terminating NUL); sets the parser state. An
// EL_FUNCTION_ARG1/ARG2 element cut short by the terminator gives 0 for its missing argument
// bytes and never passes the terminator. A parameter that does not end with ")" within
// EL_PARAM_MAX characters stays in ElementParam as far as it was read, and parsing goes on just
// after the "(", so that the rest reads as text. A lead byte followed by the terminator is
// consumed alone and yields nothing (CurrentChar and CurrentCode 0).
const char* GetNextElement(const char* pos);

// The number of bytes of the function element at pos (0 when it is not one), never past the
// terminator. An EL_FUNCTION element with its parameter counts whole when it is at most 266
// bytes long. While the element parsed last is a phone function (CurrentCode 143 or 145), a
// number the phone book knows counts as the contact's name and four marks, cut to the bytes
// left in the message. The message is not changed.
int ElementLength(const char* pos);
// Rewrites the message in place so that every CR LF pair becomes CR; the parser state is kept.
void CollapseCrLf(char* message);

// Fetches one element into the parser state. Mode 1: any element. Mode 2 (a text prompt): a
// character or a code of PromptCodes; any other code gives the error buzz and is dropped.
void GetNext(int mode);
// Used by GetNext when nothing plays: waits for input (accept: the input wait takes the Tools
// button and the user keys too) and leaves a character or code in the parser state or a new
// PlayingMessage.
void GetKeyInput(int accept);
// The character after the one-shot Shift and Ctrl and CapsLock.
uint8_t ShiftChar(uint8_t c);
// The 0-based place of a character in the current language's alphabet, -1 when none.
int get_wfc(int c, int input);
// Whether a code is one of the 30 that keep TextUnit, and one of the 87 a text prompt accepts.
bool KeepsTextUnit(uint8_t code);
bool IsPromptCode(uint8_t code);
// Stops the message being played: its buffer is given back.
void StopPlaying();
// The running menu's input from the message being played (the toolkit's menu engine asks
// through ui::ToolkitHooks::MenuPlaybackInput): OK and Cancel press the menu's OK or Yes and
// Cancel or No, a key activation touches the key; the element is then taken. -1 when no
// message plays, or its next element is for the dispatcher (it stays); a press the menu has
// no item for buzzes and stops the playback.
int MenuPlaybackInput();

// The parser's state, kept by a walk over a message that must leave the element being played
// as it was.
struct ParserState {
    uint8_t character;
    uint8_t code;
    uint8_t lead;
    uint8_t args[2];
    char param[sizeof msgParser.ElementParam];
};
ParserState SaveParserState();
void RestoreParserState(const ParserState& state);

}  // namespace language
