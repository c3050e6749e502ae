// Speech output: the synthesizer chosen by the Synth setting, the speech text, the index
// marks and server notifications handed on by the main window, and the speaking functions.
#pragma once
#include <atomic>
#include <cstdint>

namespace speech {

// The built-in engine's version packed in 32 bits: major in bits 24 to 31, minor in bits 16
// to 23, build in bits 0 to 15 (the system information panel shows it).
uint32_t SpeechEngineVersion();

// Start-up of the speech text; the synthesizer the Synth setting chooses is started, and
// shut down at exit.
void SpeechInit();
void SynthStart();
void SynthShutdown();
// After a settings change: the synthesizer the Synth setting now chooses replaces the running
// one, or the running one takes the main and prompt voices again.
void SynthSwitch();
// An index mark of the built-in engine (on the UI thread). The speech server's
// notifications go to AcapelaNotify (synth.h).
void SpeechNotify(intptr_t mark);
// Speaks the text visible in the current editor (key 127).
void SpeakDisplayText();
// Speaks a run of text (SpeakRange: first to last inclusive, then a blank; SpeakRangeText:
// length bytes from text) and ends the utterance.
void SpeakRange(const char* first, const char* last);
void SpeakRangeText(const char* text, int length);
// The same for a stored message's bytes from first to last (exclusive) without the blank:
// function elements, their parameter texts included, are not spoken.
void SpeakRangeSkipIcons(const char* first, const char* last);

// While set, the words of the speech text being composed are not looked up in the
// pronunciation dictionary. A no-break space (0xA0) sets it; the message output sets and
// restores it around a message.
extern int32_t SpeechNoLookup;
// Adds one character to the speech text being composed (0 ends the pending word); 0, or a
// negative result when the text was refused (callers then stop feeding it).
int SpeakChar(int c);
// The speech text composed since the last flush (what the next flush hands on).
const char* SpeechPendingText();

// Adds a NUL-terminated text to the speech text being composed (SpeakChar for each character,
// stopping at a negative result), and ends the text being composed (final 1: the last flush
// of an utterance) so that it is queued for speaking: 1 queued, 0 nothing queued, -1 refused.
int SpeakString(const char* text);
int SpeechFlush(int final);
// Appends to the speech text with its punctuation rules (no word collection).
int SpeechAddChar(int c);
int SpeechAddString(const char* text);

// Composes and queues an auditory prompt; text is a scratch buffer that is given back.
void SpeakPrompt(char* text);
// What the speech output tells the one who gives it prompts (the access methods; the roof
// connects them at start-up, app/init_prompts.cpp): each change of the prompt's state (1
// queued, 3 being spoken, 0 stopped or not queued; refused when it could not be queued, so
// that nobody waits for it), and its end when it was spoken through. An entry not filled is
// not told.
struct PromptListener {
    std::atomic<void (*)(int state, bool refused)> state{nullptr};
    std::atomic<void (*)()> ended{nullptr};
};

// Writes the decimal digits of a non-negative number (no NUL) and returns their count.
int IntToDigits(int n, char* out);

// The songs of the SING function, in song order: a SING element stores the index + 64, and
// its parameter text names the song. Each song is its title and its notes in the speech
// engine's singing notation: "[" phonemes "]", each phoneme name<duration in ms,note number>
// (note 13 sings 128 Hz, semitone steps), words separated by a blank, rests _<duration>.
// Generated from data/songs.txt by tools/gen_songs.
inline constexpr int NUMSONGS = 14;
struct Song {
    const char* name;
    const char* notes;
};
extern const Song SongTable[NUMSONGS];

// The voice menu (SPEECH-MENU).
void VoiceMenu();

// SPEECH-ON, SPEECH-OFF, SPEECH-ON-OFF: the SpeechOn setting and the speech lamp.
void SpeechOn();
void SpeechOff();
void SpeechToggle();

// SPEAK-LAST-SELECTION, SPEAK-SENTENCE (83) and SPEAK-NEXT-SENTENCE (129), SPEAK-ALL.
void SpeakSelection();
void SpeakSentence(int code);
void SpeakAllText();

}  // namespace speech
