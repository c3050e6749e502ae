// The logic thread's start-up and dispatch loop, and the helpers around it that other
// parts of the program call: the message output, the key-function look-up, delete-last and
// the settings reset and restore.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace frame {

// Installs what the floor (frame_core) and the touch input ask of the layers above: the
// error report, the effect of a reset of the global settings, the timer tick's switch poll.
// Called first at start-up, before anything can report.
void InstallHooks();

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
// The prediction word kept for the ravu zerav (a 64-byte scratch buffer) or null.
extern char* PendingPredWord;
// The text handed over by the serial input for key 223 (taken and freed by the loop).
extern const char* HandedOverText;
// Per grid key: set when the key is disabled and gives nothing.
extern uint8_t KeyDisabled[112];
// The 34 function codes barred on page 3 while the system is locked.
extern const uint8_t SystemLockedCodes[34];

// What the last output left for delete-last.
enum class OutputKind { None, Text, IconStep };
extern OutputKind LastOutputKind;

// The dispatch loop's classification of one input (the code InputWait gave, with the keyboard
// word ReadInput took): fills Cycle with the function, character or message it stands for,
// or marks the cycle done.
void ClassifyInput(int code);
void CheckFontFile();
void RecalibrateTouchScreen();
int GetKeyFunction(int key);
void DeleteLast();
char* AppendIconName(char* end, char* buffer, size_t size, int icon);
void ResetSettings(int redraw);
void RestoreSettings(int copy);
// Outputs a stored message: its function elements are carried out as they come; its plain
// text goes, as the marker flags say (reset for every message), into the current editor, to
// speech and to the connected computer. The activation is logged when log is set.
void OutputKeyMessage(const char* message, int length, int log);
// The three destinations of output text, each writing `output display|speech|host "TEXT"` to
// the trace: the current editor (in runs of at most 252 bytes), the speech text being
// composed (character by character; the caller flushes it; -1 when speech refused the text),
// and the connected computer (in runs of at most 60 bytes).
void OutputToDisplay(const char* text, int length);
int OutputToSpeech(const char* text, int length);
void OutputToHost(const char* text, int length);
// A text in double quotes for a trace line: \" and \\ escaped, control bytes as \xHH, Latin-1
// as UTF-8.
std::string OutputQuoted(const char* text, int length);
// The dispatch loop's work on one input taken from InputWait (Cycle cleared before): the
// input is classified and its function carried out or its message output.
void DispatchInput(int code);

}  // namespace frame
