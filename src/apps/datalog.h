// The usage data log and the keystroke buffer. Placeholders: each routine leaves a "stub"
// line in the trace.
#pragma once
#include <atomic>
#include <cstdint>

namespace apps {

// Set while the usage data log records; the record mark of the status strip shows it.
extern std::atomic<int32_t> bDataLogRecording;
// Loads the log at start-up.
void DataLogInit();
// Appends an entry of a kind ("SEM", "PAG", "SPE", "ACT", "WPR", "ABX", "LOC", "???").
void DataLogAdd(const char* text, const char* kind);
// Whether the log records the positions of grid keys (every cycle of the logic loop).
bool DataLogRecordsPositions();
// Logs an activation in the log and the keystroke buffer.
void LogActivation(const char* message, int length, const char* kind);
// Logs a page change.
void DataLogPageChange(int page);

// KXM-MARKER: logs the spoken text that follows up to the next word break.
void DataLogSpokenText();

}  // namespace apps
