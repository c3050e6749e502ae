// Auditory prompts: the prompt spoken for a key when auditory prompts are on with touch.
// Placeholders: each routine leaves a "stub" line in the trace.
#pragma once

namespace access_methods {

// Asks for the prompt of the key at a row and column; the idle work's step of the prompts;
// stops a prompt being spoken.
void AuditoryPromptRequest(int row, int column);
void AuditoryPromptIdle();
void PromptSpeechStop();

}  // namespace access_methods
