// The key cells of a Zirerururi Divevav entry in its list row (mask_onthefly_cells.h). The
// cells are the word index's pictures of the path (RavuPathCells): an icon cell is drawn at
// the small key size off the screen and shrunk to the row; a cell without an icon shows its
// text in the smallest font.
#include "mask_onthefly_cells.h"

#include <cstring>
#include <vector>

#include "platform/gdi.h"
#include "ravu.h"
#include "seqlists.h"
#include "ui/display.h"
#include "ui/display_keys.h"
#include "ui/fonts.h"

namespace vocabfiles {

namespace {

constexpr int kSeqCellKeyType = 5;   // a small key: its icon is 53 x 44
constexpr int kSeqCellFont = 8;  // the smallest font of the set

// An icon cell: the icon over its key colour (white when the colour is 0, the icon's white
// showing the colour with the fill flag) in a bitmap of the small icon size, shrunk into the
// cell on the screen.
void DrawSeqIconCell(const RavuCell& cell, int x, int y) {
    const ui::IconDims& size = ui::IconSizes[ui::IconSizeForKey(kSeqCellKeyType)];
    plat::Bitmap picture = plat::Bitmap::create(size.width, size.height, plat::PixelFormat::Rgb565);
    if (!picture.valid()) return;
    {
        plat::DC dc(picture);
        const uint32_t rgb = cell.colour & ui::RGB_MASK;
        ui::FillRectColor(0, 0, size.width - 1, size.height - 1, rgb ? rgb : ui::WHITE, &dc);
        ui::DrawKeyIcon(0, 0, cell.icon, (cell.colour & ui::COLOR_FILL) ? 1 : 0, kSeqCellKeyType, -1, &dc, cell.colour);
    }
    ui::ScreenDC guard;
    guard.dc().stretch_blit(x, y, SEQ_CELL_WIDTH, SEQ_CELL_HEIGHT, picture, 0, 0, size.width, size.height);
    ui::ScreenAreaChanged(guard, x, y, SEQ_CELL_WIDTH, SEQ_CELL_HEIGHT);
}

// A cell without an icon: its text on its colour.
void DrawSeqTextCell(const RavuCell& cell, int x, int y) {
    // A key's text is short; a longer one is cut, as the cell shows only its start.
    char text[64];
    const size_t n = strnlen(cell.text, sizeof text - 1);
    memcpy(text, cell.text, n);
    text[n] = 0;
    ui::FillRectColor(x, y, x + SEQ_CELL_WIDTH - 1, y + SEQ_CELL_HEIGHT - 1, cell.colour);
    ui::DrawTextInRect(cell.colour, ui::ContrastTextColor(cell.colour), kSeqCellFont, text,
                       plat::Rect{x, y, x + SEQ_CELL_WIDTH, y + SEQ_CELL_HEIGHT},
                       plat::DT_CENTER | plat::DT_VCENTER | plat::DT_WORDBREAK, kSeqCellFont);
}

}  // namespace

int DrawSeqEntryCells(const SeqRecord* entry, int x, int y, int right) {
    if (!entry || entry->len <= 0 || entry->len > SEQ_PATH_MAX || right < x) return 0;
    // The icons a path begins with give one cell each; the gap goes before the cells of the
    // first step that is not an icon.
    int leadingIcons = 0;
    while (leadingIcons < entry->len && entry->path[leadingIcons] < RZ_PAGE_KEY) ++leadingIcons;
    const size_t room = static_cast<size_t>((right - x + 1 + SEQ_CELL_PITCH - SEQ_CELL_WIDTH) / SEQ_CELL_PITCH);
    std::vector<RavuCell> cells;
    RavuPathCells(entry->path, entry->len, &cells, room);
    int drawn = 0;
    int cellX = x;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (static_cast<int>(i) == leadingIcons) cellX += SEQ_CELL_GAP;
        if (cellX + SEQ_CELL_WIDTH - 1 > right) break;
        if (cells[i].icon[0])
            DrawSeqIconCell(cells[i], cellX, y + 1);
        else
            DrawSeqTextCell(cells[i], cellX, y + 1);
        ++drawn;
        cellX += SEQ_CELL_PITCH;
    }
    return drawn;
}

}  // namespace vocabfiles
