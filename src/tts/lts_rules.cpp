// The letter-to-sound readers and rules in their first form: they claim no word, so a word
// that no dictionary holds leaves only its boundary. The number, date, spelling and rule
// readers replace these.
#include "lts.h"

namespace tts {

int LtsIsPronounceable(TtsHandle*, const LtsChar*, int, int) { return 1; }
int LtsMathSymbol(TtsHandle*, uint16_t) { return 0; }
void LtsReadMixedWord(TtsHandle*, const LtsChar*, int, int) {}

int LtsReadNumber(TtsHandle*, const LtsChar* w, int first, int end, int) {
    // The amount is one when the digits are a single "1".
    return !(end - first == 1 && w[first].ch == '1');
}

void LtsReadYear(TtsHandle*, const LtsChar*, int) {}
void LtsRulesPart(TtsHandle*, const LtsChar*, int, int) {}
void LtsSpeakSign(TtsHandle*, uint16_t) {}
void LtsSpellWord(TtsHandle*, const LtsChar*, int, int) {}
int LtsDigitPattern(TtsHandle*, int, const LtsChar*, int, int) { return 0; }
int SuffixStripLookup(TtsHandle*, const char*, int) { return 0; }
uint32_t HomographRule(TtsHandle*, uint32_t index) { return index; }
void LogFormClasses(TtsHandle*, const uint32_t*, int) {}

}  // namespace tts
