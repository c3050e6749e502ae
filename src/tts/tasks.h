// What the CMD, LTS and PH tasks share beyond kernel.h: the element coding of their pipes,
// the phoneme alphabets, the trace switches and logs, and the seams where the text
// normaliser (normaliser.cpp), the letter-to-sound readers and rules (lts_rules.cpp) and the
// phonetic clause driver (clause.cpp) plug in.
#pragma once
#include <cstdint>
#include <string>

#include "kernel.h"

namespace tts {

// ---- phoneme and symbol names (alphabet.cpp)
constexpr int kSymbolCount = 121;   // phonemes 0..56, nothing 57..99, marks 100..120
// Symbol codes used by the tasks.
constexpr uint16_t SYM_SECONDARY = 102, SYM_PRIMARY = 103, SYM_COMPOUND = 110, SYM_WORD = 111,
                   SYM_PHRASE_START = 112, SYM_PHRASE_END = 113, SYM_SEMICOLON = 114, SYM_COMMA = 115,
                   SYM_PERIOD = 116, SYM_QUESTION = 117, SYM_EXCLAIM = 118, SYM_CITATION = 120;
// The two-letter name of a code (two characters, a one-letter name padded with a blank;
// "  " for the word boundary and for codes that name nothing).
const char* SymbolName2(int code);
// The one-letter name of a code (0 for codes that name nothing).
char SymbolName1(int code);
// The code of a one-letter name (the first in code order), -1 when none.
int SymbolFromLetter(char c);
// 2 when the two bytes are a two-letter name (case folded), 1 when the first alone is a
// one-letter name (its entry's second byte a blank), 0 otherwise; the code in *code.
int SymbolFromPair(char first, char second, int* code);
// The spelling of a character as one-letter phoneme text (say mode letter), "" for none.
const char* CharSpelling(uint8_t c);

// ---- element coding of CMD->LTS and LTS->PH
constexpr uint16_t kPhonemeMarker = 0x1E00;   // bits 9..12: a phoneme word, bits 13..15 its value count
inline bool IsPhonemeWord(uint16_t w) { return (w & 0x1F00) == kPhonemeMarker && (w & 0xFF) < kSymbolCount; }
inline int PhonemeValues(uint16_t w) { return (w >> 13) & 7; }
// The dump name of a control number 0..23 ("rate" ... "index_stop", "form_class").
const char* ControlName(int number);
// The form-class bit names, bit 0..31.
const char* FormClassBitName(int bit);

// ---- traces and logs (trace.cpp)
// The folder of "log.txt", "dbglog.txt" and "output.log" (a device path; "" the device root).
void TtsSetLogFolder(const std::string& device_folder);
std::string TtsLogPath(const char* name);
// True when the debug word names the task (0x8000 CMD, 0x4000 LTS, 0x2000 PH) and has the switch bit.
bool TtsSwitch(TtsKernel* k, uint32_t task, uint32_t bit);
// Console trace: stdout, and the debug log file when it is open.
void TtsTrace(TtsHandle* h, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// Appends text to "output.log" (opened and closed for each entry).
void TtsOutputLog(const std::string& text);
// TraceWordToFile: "LABEL -- " then each character as "%c(%02x)" and a newline.
void TraceWordToFile(const uint8_t* chars, int n, const char* label);
bool TtsDebugLogOpen(TtsHandle* h);
void TtsDebugLogClose(TtsHandle* h);
void TtsDebugLogWrite(TtsHandle* h, const char* text);
// Writes into the text log ("log.txt", output mode 3) under the log lock; a failed write is
// reported as engine error 5 (once).
void TtsTextLogWrite(TtsHandle* h, const char* text, size_t n);
// Prints each word written into the pipe ttsdrv --dump names (which 1 CMD->LTS, 2 LTS->PH,
// 3 PH->VTM).
void TtsDumpWords(TtsKernel* k, uint32_t which, const uint16_t* words, uint32_t n);
// The writers of the three pipes; each dumps what it writes.
void CmdPipeWrite(TtsKernel* k, const uint16_t* words, uint32_t n);
void LtsPipeWrite(TtsKernel* k, const uint16_t* words, uint32_t n);
void VtmPipeWrite(TtsKernel* k, const uint16_t* words, uint32_t n);

// ---- CMD task (cmd.cpp)
// Drains the pipeline: 0, or 11 when a reset is running.
int CmdSync(TtsHandle* h);
// The play command's stand-in for the platform's sound player (sndplay.cpp): plays a wave
// file on a wave device of its own and returns at once; 0 started, 7 the file cannot be
// opened, 8 it is no wave file, 9 its format is not played, 11 a reset came after the count
// of resets was read as `resets`. Ends the sound playing before.
int SoundPlayerPlay(TtsHandle* h, const std::string& device_path, uint32_t resets);
// True while the sound player plays; SoundPlayerStop ends it.
bool SoundPlayerBusy();
void SoundPlayerStop();

// ---- seam: the text normaliser (normaliser.cpp)
// One character of text (or the force character 11); text_state 4095 marks a blank that only
// ends the word before a command.
void TextNormaliserPutChar(TtsHandle* h, uint16_t ch, uint16_t text_state);
// An index-mark element that travels with the text at the current position.
void NormaliserParkElement(TtsHandle* h, const uint16_t* words, uint32_t n);
// The characters the normaliser holds.
uint32_t NormaliserBuffered(TtsHandle* h);
// Lets the held text go (as at a clause end) before a sync.
void NormaliserFlush(TtsHandle* h);
// Empties the normaliser's buffers (halt and reset).
void CmdResetInput(TtsHandle* h);

// ---- LTS task (lts.cpp, lookup.cpp)
struct LtsState;
constexpr int kLtsWordMax = 127;
struct LtsChar {
    uint16_t ch = 0;
    uint16_t f1 = 0, f2 = 0, f3 = 0;   // for the rules
};
// Writes one phoneme or symbol code (with the word's form-class record before it).
void LtsWriteCode(TtsHandle* h, int code);
void LtsWriteCodes(TtsHandle* h, const uint8_t* codes);
// Dictionary lookup of chars[first, end): 0 miss, 1 hit, 2 hit that used a following ".".
// Kinds: 0 word, 1 abbreviation, 3 whole word without phrase brackets, 4 single letter.
int LtsDictLookup(TtsHandle* h, const LtsChar* chars, int first, int end, int kind);
// The form-class slot of the current word.
uint32_t& LtsCurrentFormClass(TtsHandle* h);

// ---- seam: letter-to-sound readers and rules (lts_rules.cpp). Each writes through
// LtsWriteCode; the defaults write nothing, so an unclaimed word leaves only its boundary.
int LtsIsPronounceable(TtsHandle* h, const LtsChar* w, int first, int end);
int LtsMathSymbol(TtsHandle* h, uint16_t ch);
void LtsReadMixedWord(TtsHandle* h, const LtsChar* w, int first, int end);
// Returns non-zero (plural) when the amount is not one.
int LtsReadNumber(TtsHandle* h, const LtsChar* w, int first, int end, int ordinal);
void LtsReadYear(TtsHandle* h, const LtsChar* w, int first);
void LtsRulesPart(TtsHandle* h, const LtsChar* w, int first, int end);
void LtsSpeakSign(TtsHandle* h, uint16_t sign);
void LtsSpellWord(TtsHandle* h, const LtsChar* w, int first, int end);
// The digit-pattern readers offered a word before the plain number reader (times, dates,
// telephone numbers ...): pattern 0 and 1 without a sign, 2 with it; non-zero when taken.
int LtsDigitPattern(TtsHandle* h, int pattern, const LtsChar* w, int first, int end);
// Looks the word up again after stripping suffixes: 0 miss, 1 or 2 hit.
int SuffixStripLookup(TtsHandle* h, const char* word, int flags);
// The entry of a homograph at index chosen by its context.
uint32_t HomographRule(TtsHandle* h, uint32_t index);
// Writes the clause's form classes to the log.
void LogFormClasses(TtsHandle* h, const uint32_t* form_classes, int count);

// ---- PH task (ph.cpp)
constexpr int kPhClauseMax = 300;
struct PhClause {
    int count = 1;                       // position 0 is the clause-initial boundary
    uint16_t code[kPhClauseMax] = {};
    uint16_t duration[kPhClauseMax] = {};  // user duration in ms (0 none)
    uint16_t pitch[kPhClauseMax] = {};     // user pitch (0 none)
    uint32_t form_class[kPhClauseMax] = {};
    bool citation = false;
};
// Selects a voice 0..9 (9 the user voice) and sends it before the next frame.
void PhSelectSpeaker(TtsHandle* h, int voice);
void PhSetSpeakerParam(TtsHandle* h, int index, int value);
void PhSaveUserVoice(TtsHandle* h);
// The frame position of the PH task (6.4 ms frames since the last reset), for marks.
int32_t& PhFrame(TtsHandle* h);
// Sends the voice message when a voice was selected since it was last sent.
void PhSendVoiceIfChanged(TtsHandle* h);
// The clause driver's view of the speaker: copies the current 33 parameters and the voice
// number; true (and the change taken) when they changed since the last call.
bool PhTakeSpeaker(TtsHandle* h, int16_t speaker[33], int* voice);
// The comma and period pauses in frames.
void PhPauses(TtsHandle* h, int32_t* comma, int32_t* period);
// The phonetic engine state of the instance (ph_engine.h), owned by the PH task's state.
struct PhEngine;
PhEngine* PhEngineOf(TtsHandle* h);
PhEngine* PhEngineCreate();
void PhEngineDestroy(PhEngine* e);
// Drops the frame held back for the next emission and sends the speaker again (a reset).
void PhEngineReset(PhEngine* e);

// ---- seam: the phonetic clause driver (clause.cpp): turns a clause into parameter frames
// in PH->VTM, flushing index marks as their positions pass (IndexMarkFlushDue).
void PhClauseDriver(TtsHandle* h, const PhClause& clause);
void PhSyllablePath(TtsHandle* h, const PhClause& clause);
void PhLogPhonemes(TtsHandle* h, const PhClause& clause);
void PhLogSyllables(TtsHandle* h, const PhClause& clause);
// Logs one control element as in-text command text.
void PhLogIntonation(TtsHandle* h, uint16_t element, const uint16_t* args);

}  // namespace tts
