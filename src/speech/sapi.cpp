// The SAPI back end. Placeholders until it is built: each routine leaves a "stub" line in
// the trace.
#include "synth.h"

#include "platform/trace.h"

namespace speech {

void SapiStart() { plat::trace_stub("SapiStart"); }
void SapiShutdown() { plat::trace_stub("SapiShutdown"); }
int SapiSpeak(const char* text, int first, int last) {
    plat::trace_stub("SapiSpeak", "\"%s\" %d %d", text ? text : "", first, last);
    return 1;
}
void SapiStop() { plat::trace_stub("SapiStop"); }
int SapiVoiceCount() { return 0; }
const char* SapiVoiceName(int) { return ""; }
void SapiSelectVoice(int index) { plat::trace_stub("SapiSelectVoice", "%d", index); }
void SapiSetRate(int rate, int volume) { plat::trace_stub("SapiSetRate", "%d %d", rate, volume); }

}  // namespace speech
