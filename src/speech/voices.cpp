// The voices and the voice menu. Placeholders until they are built: each routine leaves a
// "stub" line in the trace.
#include "synth.h"

#include "platform/trace.h"

namespace speech {

void VoiceApply(int voice, int force) { plat::trace_stub("VoiceApply", "%d %d", voice, force); }

}  // namespace speech
