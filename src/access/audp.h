// Auditory prompts: the prompt spoken for a key when auditory prompts are on with touch.
// Placeholders: each routine leaves a "stub" line in the trace.
#pragma once
#include <atomic>
#include <cstdint>

#include "scan.h"

namespace access_methods {

// Asks for the prompt of the key at a row and column; the idle work's step of the prompts;
// stops a prompt being spoken.
void AuditoryPromptRequest(int row, int column);
void AuditoryPromptIdle();
void PromptSpeechStop();
// The prompt-speaking flag: 1 once a prompt is queued, 3 while the speech queue speaks it,
// 0 when none; the speech queue reports the prompt's end (PromptDone) and, when a prompt could
// not be queued, lets scanning go on (ScanTimerTick).
extern std::atomic<int32_t> PromptSpeaking;
void PromptDone();

}  // namespace access_methods
