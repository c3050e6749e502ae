// The icon-sequence keys of communication mode: every icon key shows what its icon would lead
// to after the sequence entered so far (its picture, label and colour from the record
// database), keys that cannot continue the sequence carry no mark, hidden and masked keys are
// drawn blank. A cache of the record last drawn at each grid place keeps a redraw to the keys
// whose look changed, and those are copied from their kept pictures when they look as they
// did before (ui::DrawKeyKept: the first icons again after a sequence). Logic thread only.
#pragma once
#include <cstddef>
#include <cstdint>

namespace plat {
class DC;
}
namespace ui {
struct KeyDef;
}

namespace vocab {

// How many bytes of two key drawing records decide whether a key is drawn again.
constexpr size_t KEY_COMPARE_BYTES = 100;
// The cache: 12 places per row for rows 0 to 6.
constexpr int KEY_CACHE_ROWS = 7;
constexpr int KEY_CACHE_COLUMNS = 12;

// Draws the icon-sequence keys. force: look the sequence up even when the last find said it
// cannot go on. noBlanking: hidden and masked keys are drawn like the others. noMasking: the
// vocabulary masks are not asked. predictionMode: the empty style of keys that cannot continue,
// -1 for the icon-prediction setting. dc: an off-screen target, null for the screen.
// stateTable: when given, a state byte per key location that replaces the computed one.
void DrawSeqKeys(int force = 0, int noBlanking = 0, int noMasking = 0, int predictionMode = -1,
                 plat::DC* dc = nullptr, const uint8_t* stateTable = nullptr);
// Every key state byte becomes 1 (each key counts as changed).
void MarkAllKeysChanged();
// Forgets the record last drawn at every grid place, so that the next redraw draws every key.
void ClearKeyCache();

// For tests and tools: the number of keys the last DrawSeqKeys drew, and the record cached at
// a grid place (null outside the cache).
int SeqKeysDrawnLast();
const ui::KeyDef* SeqKeyCached(int row, int column);

}  // namespace vocab
