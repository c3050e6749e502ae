// What the speech queue and the speech text composition share inside the speech output,
// and the hooks their tests use.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace speech {

// The flag bits of a SpeechBlock.
constexpr uint8_t SB_LAST = 0x01;      // last block of an utterance
constexpr uint8_t SB_POINTER = 0x02;   // the text is in a scratch buffer held by pointer
constexpr uint8_t SB_PROMPT = 0x04;    // auditory prompt (earphone only)
constexpr uint8_t SB_VOICE = 0x18;     // voice: 0 main, 1 prompt (bits 3-4)
constexpr uint8_t SB_PROMPT_VOICE = 0x08;
constexpr uint8_t SB_TEXT = 0x20;      // text; clear: a recorded-speech request
constexpr uint8_t SB_FIRST = 0x80;     // first block of an utterance

// The size of the text handed to a synthesizer: the prefix and marks, a text of up to a
// large scratch buffer, and the growth of the Euro rewrite.
constexpr size_t kDecbufSize = 8192 + 1024;

// The built-in engine's phoneme input, switched on at start and after every reset.
inline constexpr const char* kPhonemeInputOn = "[:phoneme arpabet speak on]";

// Rewrites every Euro sign (0x80) of the NUL-terminated text in buf (size bytes): the amount
// after the sign moves before the word " Euro" (" Euros" after a digit). A text whose rewrite
// would not fit is reported and left as it is.
void ExpandEuroSign(char* buf, size_t size);

// The prompt of the message shown when the built-in engine's start-up gives this result (0
// for success).
int BuiltinStartFailurePrompt(uint32_t result);

// Tells the prompts' listener a new state of the prompt (see PromptListener).
void TellPromptState(int state, bool refused);

// The speech queue's stop ends the in-text command being read and the open utterance of the
// composition.
void SpeechCompositionStop();


// For tests: the blocks waiting, whether the pump is busy, and back to the empty start state
// (texts waiting are given back, a recording playing is stopped, no utterance open).
int SpeechQueueCount();
bool SpeechIsBusy();
void SpeechQueueReset();

// For tests: the speak of the SAPI and server back ends as the pump calls it (1 taken, 0
// nothing will report the end); null restores the back ends' own.
using BackEndSpeak = int (*)(int synth, const char* text, int first, int last, int voice);
void SetBackEndSpeakForTest(BackEndSpeak speak);

}  // namespace speech
