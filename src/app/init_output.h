// The output of a key's message: its functions carried out as they come, its text sent to the
// three sinks (device/output.h); what delete-last takes back.
#pragma once
#include <cstdint>

#include "device/output.h"

namespace app {

// Set by the dispatch loop while the text of a key whose recording was queued is output: the
// text is shown, not spoken.
extern bool TextOfRecordedKey;

// Outputs a stored message: its function elements are carried out as they come; its plain
// text goes, as the marker flags say (reset for every message), into the current editor, to
// speech and to the connected computer. The activation is logged when log is set.
void OutputKeyMessage(const char* message, int length, int log);
// The trace line of a function about to be carried out: its code and its English name.
void TraceFunction(uint8_t code);
void DeleteLast();

}  // namespace app
