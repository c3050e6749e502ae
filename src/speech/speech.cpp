// The speaking functions, the voice menu and the speech lamp. Placeholders until they are
// built: each routine leaves a "stub" line in the trace.
#include "speech.h"

#include "platform/trace.h"

namespace speech {

void AcapelaNotify(uintptr_t code, const void*) { plat::trace_stub("AcapelaNotify", "0x%04lX", static_cast<unsigned long>(code)); }

void SpeakDisplayText() { plat::trace_stub("SpeakDisplayText"); }

void VoiceMenu() { plat::trace_stub("VoiceMenu"); }

void SpeechOn() { plat::trace_stub("SpeechOn"); }

void SpeechOff() { plat::trace_stub("SpeechOff"); }

void SpeechToggle() { plat::trace_stub("SpeechToggle"); }

void SpeakSelection() { plat::trace_stub("SpeakSelection"); }

void SpeakSentence(int code) { plat::trace_stub("SpeakSentence", "%d", code); }

void SpeakAllText() { plat::trace_stub("SpeakAllText"); }

}  // namespace speech
