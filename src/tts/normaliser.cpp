// The text normaliser's place in the CMD task. In this form it passes every character
// straight on into CMD->LTS: the blank that only ends a word before a command (text state
// 4095) and the force character 11 go on as they are, and index marks are written where
// they stand in the text. The rule-driven normaliser replaces this file.
#include "tasks.h"

namespace tts {

void TextNormaliserPutChar(TtsHandle* h, uint16_t ch, uint16_t) {
    CmdPipeWrite(h->kernel, &ch, 1);
}

void NormaliserParkElement(TtsHandle* h, const uint16_t* words, uint32_t n) {
    const uint16_t blank = ' ';
    CmdPipeWrite(h->kernel, &blank, 1);
    CmdPipeWrite(h->kernel, words, n);
}

uint32_t NormaliserBuffered(TtsHandle*) { return 0; }

void CmdResetInput(TtsHandle*) {}

}  // namespace tts
