// The icons of a Zirerururi Divevav entry drawn small in its list row: the key cells of the
// entry's path (the pictures the word index shows for a path, ravu.h) at the row's height.
//
// Logic thread only.
#pragma once

namespace vocabfiles {

struct SeqRecord;

// Cell geometry: a cell is 30 x 27 pixels, one pixel below the row's top, on a pitch of 32;
// the first cell of a step that is not an icon (page, tool or activity key) comes 6 pixels
// further right.
inline constexpr int SEQ_CELL_WIDTH = 30;
inline constexpr int SEQ_CELL_HEIGHT = 27;
inline constexpr int SEQ_CELL_PITCH = 32;
inline constexpr int SEQ_CELL_GAP = 6;

// Draws the entry's path as key cells from x (the row's top at y), left to right; a cell that
// would reach past right is left out with every cell after it. The number of cells drawn.
int DrawSeqEntryCells(const SeqRecord* entry, int x, int y, int right);

}  // namespace vocabfiles
