// The speech server client. Placeholders until it is built: each routine leaves a "stub"
// line in the trace.
#include "synth.h"

#include "platform/trace.h"

namespace speech {

void AcapelaStart() { plat::trace_stub("AcapelaStart"); }
void AcapelaShutdown() { plat::trace_stub("AcapelaShutdown"); }
int AcapelaSpeak(const char* text, int first, int last, int voice) {
    plat::trace_stub("AcapelaSpeak", "\"%s\" %d %d %d", text ? text : "", first, last, voice);
    return 1;
}
void AcapelaStop() { plat::trace_stub("AcapelaStop"); }

}  // namespace speech
