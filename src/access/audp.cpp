// The auditory prompt spoken for a touched key and its speaking flag: placeholders that leave a "stub" line in the trace.
#include "audp.h"

#include "platform/trace.h"

namespace access_methods {

void AuditoryPromptRequest(int row, int column) { plat::trace_stub("AuditoryPrompt", "%d %d", row, column); }

void AuditoryPromptIdle() { plat::trace_stub_once("AuditoryPromptIdle"); }

void PromptSpeechStop() { plat::trace_stub("PromptSpeechStop"); }

std::atomic<int32_t> PromptSpeaking{0};

void PromptDone() { plat::trace_stub("PromptDone"); }

}  // namespace access_methods
