// Vocabulary-wide edits of the user area menu: renaming an icon everywhere, copying and erasing
// every icon sequence that begins with given icons. Logic thread only.
#pragma once
#include <cstdint>
#include <functional>

namespace vocab {

// Gives every grid key whose IconFile is the icon (the whole name, without regard to case) and
// every icon-sequence record with that icon name the other name. Returns the number changed.
int ChangeAllOccurrences(const char* from, const char* to);

struct SequenceCopy {
    int copied = 0;
    int considered = 0;   // records beginning with the source prefix
    int too_long = 0;     // would be longer than DB_MAX_ICONS
    int hidden = 0;       // would be hidden by a longer stored sequence
    int kept = 0;         // an existing sequence kept (no overwrite)
    int full = 0;         // no room
};
// Copies the sequences (area 1) and their spelling-area entries ("0" and the icons) that begin
// with from to the same sequences beginning with to. overwrite is asked once, when a new key
// exists already. An existing record is replaced only once the new one fits.
SequenceCopy CopySequences(const uint8_t* from, int fromLen, const uint8_t* to, int toLen,
                           const std::function<bool()>& overwrite);
// Erases every sequence (area 1) beginning with the prefix with its recording, and their
// spelling-area entries; the number erased.
int EraseSequences(const uint8_t* prefix, int len);

}  // namespace vocab
