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

void SpeakString(const char* text) { plat::trace_stub("SpeakString", "\"%s\"", text ? text : ""); }

void SpeechFlush(int final) {
    plat::trace_stub("SpeechFlush", "%d", final);
    pending_text.clear();
}

void SpeakRangeSkipIcons(const char* first, const char* last) {
    const long n = first && last > first ? static_cast<long>(last - first) : 0;
    plat::trace_stub("SpeakRangeSkipIcons", "\"%.*s\"", static_cast<int>(n), n ? first : "");
}

void SpeakRangeText(const char* text, int length) {
    const int n = text && length > 0 ? length : 0;
    plat::trace_stub("SpeakRangeText", "\"%.*s\"", n, n ? text : "");
}

}  // namespace speech
