// Playing stored messages and fetching key input: the state of the stored-message parser,
// the message being played, and whether the on-screen QWERTY keyboard is shown (its key
// tables are the toolkit's, ui/display.h).
#pragma once
#include <atomic>
#include <cstdint>

namespace language {

// The element last parsed or looked up: its function code (0 for plain text), its lead byte,
// its argument bytes and its parameter text.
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

}  // namespace language
