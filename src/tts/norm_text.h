// The text normaliser on the CMD task: collects the text characters into a line until a
// clause ends (or the line grows long), runs the rule sections over it (e-mail,
// punctuation, normal; norm_engine.h) and writes the result into CMD->LTS with the
// attributes (index marks) that travel with the characters.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>

#include "norm_engine.h"

namespace tts {

struct TtsHandle;

// The word starting at pos of text (n characters) for a dictionary check, 0-terminated in out
// (room for kNormLineMax + 1). Mode 1: up to white space; mode 0: letters, digits and the
// inner signs of a word ("-", ".", and inner punctuation followed by a word character).
void NormExtractWord(const uint8_t* text, int n, int pos, char* out, int mode);

// 1 when the word, or the word without a final ".", is in the instance's user or main
// dictionary.
int ParDictCheck(TtsHandle* h, const char* word);

// The listing of what the normaliser writes into CMD->LTS (ttsdrv --norm): characters as
// text, an attribute as "{W1 W2 W3}", a line break after each flush. Process-wide; set it
// before the instance starts.
using NormListing = void (*)(const char* text, size_t n, void* data);
void NormSetListing(NormListing fn, void* data);

// Replaces the pipe with a sink for one instance: the normaliser is then driven straight
// by TextNormaliserPutChar without the engine's threads (tests, the fuzz target, benchmark).
using NormSink = std::function<void(const uint16_t* words, uint32_t n, bool flush_end)>;
void NormSetSink(TtsHandle* h, NormSink sink);

// The rule set the instance's normaliser uses (the built-in one unless replaced).
void NormSetRules(TtsHandle* h, const NormRuleSet* rules);

// Whether the instance's normaliser skips the rules that cannot begin at a word (on by
// default; off tries every rule at every word, for comparing the two).
void NormUseRuleIndex(TtsHandle* h, bool on);

}  // namespace tts
