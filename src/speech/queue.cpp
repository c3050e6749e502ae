// The speech queue and its pump. Placeholders until they are built: each routine leaves a
// "stub" line in the trace.
#include "synth.h"

#include "platform/trace.h"

namespace speech {

int ActiveSynth = -1;
SpeechBlock crntsp;
int SpeechState = 0;
char VoicePrefix[4][152] = {};

int SpeechQueuePut(const SpeechBlock& block) { plat::trace_stub("SpeechQueuePut", "0x%02X", block.flags); return 1; }
int SpeechQueueText(char* text) { plat::trace_stub("SpeechQueueText", "\"%s\"", text ? text : ""); return 1; }
int SpeechQueueChar(int c) { plat::trace_stub("SpeechQueueChar", "%d", c); return 1; }
int SpeechQueueRecording(const uint8_t*, int numcodes, int type) {
    plat::trace_stub("SpeechQueueRecording", "%d %c", numcodes, type);
    return 1;
}
void SpeechPump(int resume) { plat::trace_stub("SpeechPump", "%d", resume); }
void SpeechStop() { plat::trace_stub("SpeechStop"); }
void SynthStarted() { plat::trace_stub("SynthStarted"); }
void SynthFinished() { plat::trace_stub("SynthFinished"); }

}  // namespace speech
