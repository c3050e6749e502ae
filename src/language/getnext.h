// Playing stored messages and fetching key input: the state of the stored-message parser,
// the message being played, and the on-screen QWERTY keyboard's keys as key input. The
// QWERTY key look-ups are placeholders that leave a "stub" line in the trace.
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
// The keys of the QWERTY keyboard: a key's character, or 0xA4 and its function code; a key's
// origin on the screen (false when there is no such key).
constexpr int N_QWRTY_KEYS = 60;
void QwertyKeyAt(int key, uint8_t* character, uint8_t* function);
bool QwertyKeyOrigin(int index, int* x, int* y);

}  // namespace language
