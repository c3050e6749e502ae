// The logic thread's dispatch loop: the state of one cycle, the classification of an input
// and its dispatch, and the look-up of a key's function.
#pragma once
#include <cstdint>

namespace app {

// The state of one cycle of the dispatch loop, cleared at the start of every cycle.
struct LogicCycle {
    uint8_t function = 0;        // the function code to carry out (0 = none)
    bool is_function = false;
    uint8_t character = 0;       // a character to output (0 = none)
    char* message = nullptr;     // the message to output: a scratch buffer
    int length = 0;
    const char* log_kind = nullptr;  // the usage-log kind word of the input
    bool pred_pending = false;   // a prediction word is pending for the ravu zerav
    bool done = false;           // the input was handled completely
};
extern LogicCycle Cycle;

// The dispatch loop's classification of one input (the code InputWait gave, with the keyboard
// word ReadInput took): fills Cycle with the function, character or message it stands for,
// or marks the cycle done.
void ClassifyInput(int code);
// The dispatch loop's work on one input taken from InputWait (Cycle cleared before): the
// input is classified and its function carried out or its message output.
void DispatchInput(int code);
// The dispatch loop itself, once start-up is done: returns 0 when StopFlag ends it.
int RunLogicLoop();

}  // namespace app
