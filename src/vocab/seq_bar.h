// The icon-sequence bar on the left of the status strip (ui/status.h): the icons of the
// sequence entered so far, each slot showing the key's icon, or the picture or text of the
// record of the whole sequence or of its category; and the text a key shows in place of its
// icon. Drawn by the logic thread.
//
// Sequence bar: 5 slots 74 pixels wide from x 4; slot i's icon at x 74 * i + 9, y 73.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vocab {

inline constexpr int SEQ_SLOTS = 5;
inline constexpr uint8_t SEQ_SLOT_EMPTY = 255;
inline constexpr uint8_t SEQ_DEPENDENT = 241;   // a dependent sequence, shown as "DEPSEQ"
inline constexpr int SEQ_KEY_ICONS = 144;       // codes 0 to 143 name grid keys

// Draws the first count icons of the sequence (at most 5). With full, or after a redraw
// request, the bar is cleared first (with full every slot is drawn again); otherwise a slot
// that already shows the icon and has no record to show is left alone. Slots beyond the
// sequence are cleared.
void DrawSequenceBar(const uint8_t* icons, int count, int full);

// The text a key shows in place of its icon (the sequence bar's text slots, the word index's
// cells): a label that is a function element (0xA4 and a code) gives the function's name with
// each "-" as a line break (nothing when the code names no function); a label holding function
// elements elsewhere gives its display text (at most 32 characters); any other label itself.
// out receives at most size - 1 characters and the NUL.
void KeyLabelShownText(const char* label, char* out, size_t size);

}  // namespace vocab
