#include "audp.h"

#include "platform/trace.h"

namespace access_methods {

void AuditoryPromptRequest(int row, int column) { plat::trace_stub("AuditoryPrompt", "%d %d", row, column); }

void AuditoryPromptIdle() { plat::trace_stub_once("AuditoryPromptIdle"); }

void PromptSpeechStop() { plat::trace_stub("PromptSpeechStop"); }

}  // namespace access_methods
