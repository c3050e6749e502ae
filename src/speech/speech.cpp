#include "speech.h"

#include <string>

#include "platform/trace.h"

namespace speech {

int32_t SpeechNoLookup = 0;

namespace {
// The speech text being composed. Until the speech text composition is built, a flush hands
// it to the placeholder of the speech queue and empties it.
std::string pending_text;
constexpr size_t kPendingMax = 8192;
}  // namespace

int SpeakChar(int c) {
    c &= 0xFF;
    if (c == 0) return 0;   // the end of a word: nothing waits to be looked up yet
    if (pending_text.size() >= kPendingMax) return -1;
    pending_text.push_back(static_cast<char>(c));
    if (c == 0xA0) SpeechNoLookup = 1;
    return 0;
}

const char* SpeechPendingText() { return pending_text.c_str(); }

void SpeechInit() { plat::trace_stub("SpeechInit"); }

void SynthStart() { plat::trace_stub("SynthStart"); }

void SynthShutdown() { plat::trace_stub("SynthShutdown"); }

void SynthSwitch() { plat::trace_stub("SynthSwitch"); }

void SpeechNotify(intptr_t mark) { plat::trace_stub("SpeechNotify", "%ld", static_cast<long>(mark)); }

void AcapelaNotify(uintptr_t code, const void*) { plat::trace_stub("AcapelaNotify", "0x%04lX", static_cast<unsigned long>(code)); }

void SpeakDisplayText() { plat::trace_stub("SpeakDisplayText"); }

void SpeakString(const char* text) { plat::trace_stub("SpeakString", "\"%s\"", text ? text : ""); }

void SpeechFlush(int final) {
    plat::trace_stub("SpeechFlush", "%d", final);
    pending_text.clear();
}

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
