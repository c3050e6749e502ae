// Erase All Vocabulary: every user area emptied, the defaults put back, and the same finished
// at the next start when a power loss cut it short.
#pragma once

namespace vocab {

// Every user area emptied with the device's settings reset; the default Word Lists, infrared
// codes, pronunciation dictionary and prediction files put back; the usage log cleared and
// turned off; the contacts too when the person says so (asked first, when there is a phone
// book). A mark on the card is written before the first file changes and taken away once
// everything is written, so that an erase cut short is finished at the next start
// (FinishEraseAll). False, after the person was told, when the mark cannot be written:
// nothing is erased.
bool EraseAllVocabulary();
// At start: an erase the mark shows was cut short is done again, without questions, and the
// person is told; nothing happens when there is no mark.
void FinishEraseAll();

}  // namespace vocab
