#include "speech.h"

#include "platform/trace.h"

namespace speech {

void SpeechInit() { plat::trace_stub("SpeechInit"); }

void SynthStart() { plat::trace_stub("SynthStart"); }

void SynthShutdown() { plat::trace_stub("SynthShutdown"); }

void SynthSwitch() { plat::trace_stub("SynthSwitch"); }

void SpeechNotify(intptr_t mark) { plat::trace_stub("SpeechNotify", "%ld", static_cast<long>(mark)); }

void AcapelaNotify(uintptr_t code, const void*) { plat::trace_stub("AcapelaNotify", "0x%04lX", static_cast<unsigned long>(code)); }

void SpeakDisplayText() { plat::trace_stub("SpeakDisplayText"); }

void SpeakString(const char* text) { plat::trace_stub("SpeakString", "\"%s\"", text ? text : ""); }

void SpeechFlush(int final) { plat::trace_stub("SpeechFlush", "%d", final); }

void SpeakRangeText(const char* text, int length) {
    const int n = text && length > 0 ? length : 0;
    plat::trace_stub("SpeakRangeText", "\"%.*s\"", n, n ? text : "");
}

void VoiceMenu() { plat::trace_stub("VoiceMenu"); }

void SpeechOn() { plat::trace_stub("SpeechOn"); }

void SpeechOff() { plat::trace_stub("SpeechOff"); }

void SpeechToggle() { plat::trace_stub("SpeechToggle"); }

void SpeakSelection() { plat::trace_stub("SpeakSelection"); }

void SpeakSentence(int code) { plat::trace_stub("SpeakSentence", "%d", code); }

void SpeakAllText() { plat::trace_stub("SpeakAllText"); }

}  // namespace speech
