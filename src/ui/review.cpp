// The review screen's text grid.
#include "ui/review.h"

#include <cstring>
#include <string>

#include "frame/crt.h"
#include "platform/files.h"
#include "platform/trace.h"
#include "ui/display.h"
#include "ui/fonts.h"

namespace ui {

// Has to run before the lines are written, since the fill wipes any text already on the grid.
void ReviewScreenClear() {
    Draw3DFrame(REVIEW_FRAME_X, REVIEW_FRAME_Y, REVIEW_FRAME_WIDTH, REVIEW_FRAME_HEIGHT);
    // The fill starts 4 pixels inside the frame, so the bevel just drawn survives. It spans x 9 to
    // 790 and y 150 to 501, while the cells span x 11 to 786 and y 152 to 499, which leaves a
    // white margin on all sides.
    FillRectColor(REVIEW_FRAME_X + 4, REVIEW_FRAME_Y + 4, REVIEW_FRAME_X + REVIEW_FRAME_WIDTH - 5,
                  REVIEW_FRAME_Y + REVIEW_FRAME_HEIGHT - 5, WHITE);
}

// Writes one line without wrapping, one byte to a cell. Only the cells the text fills are drawn,
// so a shorter text put over a longer one leaves the old end showing.
void ReviewPutText(int row, int column, const char* text, uint32_t colour) {
    if (!FRAME_CHECK((row >= 0) && (row <= REVIEW_ROWMAX - 1))) return;
    if (!FRAME_CHECK((column >= 0) && (column <= REVIEW_COLMAX - 1))) return;
    // A null text is skipped silently, unlike a bad row or column, which is reported first.
    if (!text) return;
    // The cells left on the row take the text; the rest of it would draw over the frame.
    const size_t room = static_cast<size_t>(REVIEW_COLMAX - column);
    // strnlen looks at no more than the cells left, so a long text is cut without being read to
    // its end: at column 90 at most 7 characters are kept.
    const std::string shown(text, strnlen(text, room));
    // Traced after the cut, so the trace shows what is drawn, and before the empty test, so an
    // empty line is traced too. Asking first avoids building the quoted string when tracing is
    // off.
    if (plat::trace_enabled())
        plat::trace("review", "%d %d \"%s\"", row, column, plat::trace_quoted(shown, {.latin1 = true}).c_str());
    if (shown.empty()) return;
    // Cell to pixel: the last cell, row 28 and column 96, starts at x 11 + 96 * 8 = 779 and y 152
    // + 28 * 12 = 488.
    DrawBitmapText(REVIEW_CELL_X + column * REVIEW_CELL_WIDTH, REVIEW_CELL_Y + row * REVIEW_CELL_HEIGHT, WHITE,
                   colour ? colour : BLACK, FONT_SM, shown.c_str(), plat::SRCCOPY);
}

// The caller's own buffer is changed, so it must be writable and not a string literal; null is
// ignored.
void UpperCaseText(char* text) {
    if (text) frame::strupr(text);
}

}  // namespace ui
