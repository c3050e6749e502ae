// Speech output: the synthesizer chosen by the Synth setting, the speech text, the index
// marks and server notifications handed on by the main window, and the speaking functions.
// Placeholders: each routine leaves a "stub" line in the trace.
#pragma once
#include <cstdint>

namespace speech {

// Start-up of the speech text; the synthesizer the Synth setting chooses is started, and
// shut down at exit.
void SpeechInit();
void SynthStart();
void SynthShutdown();
// After a settings change: the synthesizer the Synth setting now chooses replaces the running
// one, or the running one takes the main and prompt voices again.
void SynthSwitch();
// An index mark of the built-in engine, and a WM_COPYDATA notification of the speech server
// (both on the UI thread).
void SpeechNotify(intptr_t mark);
void AcapelaNotify(uintptr_t code, const void* data);
// Speaks the current editor's text from the start of its current display line (key 127).
void SpeakDisplayText();
// Speaks a run of text of a composed message.
void SpeakRangeText(const char* text, int length);

// The names of the songs of the SING function, in song order; a SING element stores the
// index + 64.
inline constexpr int NUMSONGS = 14;
extern const char* const SongNames[NUMSONGS];

}  // namespace speech
