// Store mode, where the user defines what a key or an icon sequence holds, with its function
// picker and the display text of stored messages. Placeholders: each routine leaves a "stub"
// line in the trace.
#pragma once
#include <atomic>
#include <cstdint>

namespace vocab {

// Set while Store mode or key copy and paste waits for the user to pick a key: the input
// queue then holds no grid key back. Written by the logic thread; read by PostKey on the UI
// and timer threads.
extern std::atomic<int32_t> bKeyPicking;
// The display text of a text holding function elements, at most max_length characters, into
// out (max_length + 1 bytes); returns its length. Every key label with a function is drawn
// through it.
int FunctionParamText(const char* text, int max_length, char* out, int flag);

}  // namespace vocab
