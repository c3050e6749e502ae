// The ravu zerav: the index from words to the icon sequences, pages and activities that say
// them, its file, and its pop-up that shows the sequences of a word just entered.
// Placeholders: each routine leaves a "stub" line in the trace.
#pragma once
#include <atomic>
#include <cstdint>

namespace ui {
class ProgressBox;
}

namespace vocabfiles {

// Allocates (when asked) and empties the index area; frees it.
void RavuAreaInit(int allocate);
void RavuAreaFree();
// Reads and writes the index file of a user area's slot (1 when done).
int RavuReadFile(int slot);
int RavuWriteFile(int slot);
// Rebuilds the whole index, showing its message in the given progress panel (null: none).
void RavuRebuild(ui::ProgressBox* panel);
// Pages (kind 144) and activities (kind 240) left out of the index: each has the exclusion
// record [number & 63, number >> 6, 198] in its area (6 or 7) and flag bit 5 set in its header
// record. Whether the item is left out (0 for another kind); leaving it out; taking it back.
inline constexpr int RAVU_PAGE = 144;
inline constexpr int RAVU_ACTIVITY = 240;
inline constexpr uint8_t RAVU_EXCLUSION_KEY = 198;
int RavuIsExcluded(int number, int kind);
void RavuExcludeItem(int number, int kind);
void RavuIncludeItem(int number, int kind);
// Non-zero when the message speaks a non-empty word, which is left in word (33 bytes).
int MessageHasWord(const char* message, char* word);
// The pop-up of a word's icon sequences in the top strip (1 when something is shown), and
// its removal.
int RavuShowWord(const char* word);
void RavuHide();

// RAVU-ZERAV: the search of the index; the flag is set while it runs (read by the home and
// toolbox functions, which the system lock refuses meanwhile).
extern std::atomic<int32_t> bIconRavuRunning;
void RavuZeravSearch();

}  // namespace vocabfiles
