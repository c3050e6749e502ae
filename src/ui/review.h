// The review screen: a text grid of 29 rows and 97 columns of 8 x 12 pixel cells, drawn in
// the small bitmap font on white inside a bevelled frame. The vocabulary review, the
// abbreviation list and the word-form reviews of the language menus write their lines on it.
#pragma once
#include <cstdint>

namespace ui {

inline constexpr int REVIEW_ROWMAX = 29;
inline constexpr int REVIEW_COLMAX = 97;
// The frame around the grid, and the grid's first cell.
inline constexpr int REVIEW_FRAME_X = 5, REVIEW_FRAME_Y = 146, REVIEW_FRAME_WIDTH = 790, REVIEW_FRAME_HEIGHT = 360;
inline constexpr int REVIEW_CELL_X = 11, REVIEW_CELL_Y = 152, REVIEW_CELL_WIDTH = 8, REVIEW_CELL_HEIGHT = 12;

// Draws the bevelled frame and clears the white area inside it (the grid with its margin).
void ReviewScreenClear();

// Draws the text at the cell (row 0 to 28, column 0 to 96) in the colour (0 draws black) on
// white, traced as `review ROW COL "TEXT"` (Latin-1 as UTF-8). A row or column off the grid is
// reported and draws nothing; the part of a text that would run past the last column is left
// out.
void ReviewPutText(int row, int column, const char* text, uint32_t colour = 0);

// Converts a text in place to upper case with the program's Latin-1 case mapping.
void UpperCaseText(char* text);

}  // namespace ui
