// The list box.
#include "ListBox.h"

#include <algorithm>

#include "display.h"
#include "display_keys.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "menu.h"

namespace ui {

// The hook receives only a point, so the list and its menu reach it through these two, which the
// constructor sets.
ListBox* s_plbCurrent = nullptr;
const MenuTab* s_pListMenu = nullptr;

namespace {

constexpr int BAR = LIST_SCROLL_BAR;
constexpr int THUMB_PICTURE_HEIGHT = 600;
constexpr uint32_t TRACK_COLOR = 0xBBBBBB;
constexpr uint32_t BUTTON_FACE = 0xDDDDDD;
constexpr uint32_t BUTTON_DARK = 0x777777;
constexpr uint32_t BUTTON_INK = 0x000000;

// A raised button face: light top and left edges, dark bottom and right edges.
void ButtonFace(plat::DC& dc, int width, int height) {
    // The order settles the corners: later fills overwrite earlier ones, so the dark and black
    // edges cut off the ends of the white ones.
    dc.fill_rect_inclusive(0, 0, width - 1, height - 1, BUTTON_FACE);
    dc.fill_rect_inclusive(0, 0, width - 1, 0, WHITE);
    dc.fill_rect_inclusive(0, 0, 0, height - 1, WHITE);
    dc.fill_rect_inclusive(0, height - 2, width - 1, height - 2, BUTTON_DARK);
    dc.fill_rect_inclusive(width - 2, 0, width - 2, height - 1, BUTTON_DARK);
    dc.fill_rect_inclusive(0, height - 1, width - 1, height - 1, BUTTON_INK);
    dc.fill_rect_inclusive(width - 1, 0, width - 1, height - 1, BUTTON_INK);
}

// The scroll bar's pictures: the up and down arrows (19 x 19) and the thumb (19 x 600, its
// last two rows the bottom edge), made once.
struct BarPictures {
    plat::Bitmap up, down, thumb;
};

const BarPictures& Pictures() {
    // Built on the first call, not at program start, and kept for the rest of the run.
    static const BarPictures pictures = [] {
        BarPictures p;
        auto arrow = [](bool up) {
            plat::Bitmap bmp = plat::Bitmap::create(BAR, BAR, plat::PixelFormat::Bgr24);
            if (!bmp.valid()) return bmp;
            plat::DC dc(bmp);
            ButtonFace(dc, BAR, BAR);
            // A triangle 9 pixels wide at its base, 5 rows high.
            for (int row = 0; row < 5; ++row) {
                // Upward, row 0 is the single pixel x = 8 and row 4 spans x = 4 to 12; downward
                // the rows come in reverse.
                const int half = up ? row : 4 - row;
                dc.fill_rect_inclusive(8 - half, 7 + row, 8 + half, 7 + row, BUTTON_INK);
            }
            dc.select(nullptr);
            return bmp;
        };
        p.up = arrow(true);
        p.down = arrow(false);
        p.thumb = plat::Bitmap::create(BAR, THUMB_PICTURE_HEIGHT, plat::PixelFormat::Bgr24);
        if (p.thumb.valid()) {
            plat::DC dc(p.thumb);
            ButtonFace(dc, BAR, THUMB_PICTURE_HEIGHT);
            dc.select(nullptr);
        }
        return p;
    }();
    return pictures;
}

// The track's checker: 0x55 and 0xAA rows, set bits grey on white.
const plat::Brush& TrackBrush() {
    static const plat::Brush brush = [] {
        plat::Bitmap pattern = plat::Bitmap::create(8, 8, plat::PixelFormat::Mono1);
        for (int row = 0; row < 8; ++row) pattern.row(row)[0] = row % 2 ? 0xAA : 0x55;
        return plat::Brush::pattern(pattern);
    }();
    return brush;
}

}  // namespace

// ---------------------------------------------------------------- life

ListBox::ListBox(const plat::ScreenRect& rect, int row_height, int capacity, ListBoxDrawFn draw, const MenuTab* menu)
    : m_rcList(rect), m_iRowHeight(row_height), m_iMaxItems(std::max(capacity, 0)), m_pfnDraw(draw) {
    if (!FRAME_CHECK(m_iRowHeight > 0)) m_iRowHeight = 1;
    m_ppItems = new void*[static_cast<size_t>(m_iMaxItems) + 1]();
    // Only whole rows count: top 100, bottom 310 and a row height of 40 give 210 / 40 = 5 rows.
    m_iRows = std::max(0, (m_rcList.bottom - m_rcList.top) / m_iRowHeight);
    s_plbCurrent = this;
    s_pListMenu = menu;
    if (menuState.special_menu_fn.load() != nullptr) frame::AssertFailed("special_menu_fn == NULL", __FILE__, __LINE__);
    menuState.special_menu_fn = ListBoxPointerHook;
}

ListBox::~ListBox() {
    menuState.special_menu_fn = nullptr;
    // No hook can reach this list any more; a later hook call finds no list rather than a
    // list that is gone.
    if (s_plbCurrent == this) s_plbCurrent = nullptr;
    delete[] m_ppItems;
}

// ---------------------------------------------------------------- items

int ListBox::Insert(void* item, int position, int redraw) {
    if (!FRAME_CHECK(m_iItems < m_iMaxItems)) return -1;
    int at;
    if (m_pfnCompare) {
        // Walks past the items that do not sort after the new one: 5 into 3, 5, 8 lands at index
        // 2. The list must already be in order, so the compare function has to be set before the
        // first insertion.
        at = 0;
        while (at < m_iItems && m_pfnCompare(item, m_ppItems[at]) >= 0) ++at;
    } else {
        at = position < 0 || position > m_iItems ? m_iItems : position;
    }
    // Copies from the end because the ranges overlap; the capacity check above guarantees the slot
    // the last item moves into.
    std::copy_backward(m_ppItems + at, m_ppItems + m_iItems, m_ppItems + m_iItems + 1);
    m_ppItems[at] = item;
    ++m_iItems;
    if (redraw) Draw();
    return at;
}

void ListBox::Delete(int index, int redraw) {
    if (index < 0 || index >= m_iItems) return;
    std::copy(m_ppItems + index + 1, m_ppItems + m_iItems, m_ppItems + index);
    --m_iItems;
    m_ppItems[m_iItems] = nullptr;
    // An emptied list ends with selection 0, the same state as after construction, so index 0 can
    // be selected without an item behind it.
    if (m_iSelected >= m_iItems) m_iSelected = std::max(0, m_iItems - 1);
    // With 5 rows and the top at 7, going from 12 items to 11 moves the top to 6, so the last page
    // stays full.
    m_iTop = std::min(m_iTop, std::max(0, m_iItems - m_iRows));
    if (redraw) Draw();
}

void* ListBox::GetItem(int index) const {
    if (index < 0 || index >= m_iItems) {
        frame::AssertFailed("iIndex >= 0 && iIndex < m_iItems", __FILE__, __LINE__);
        return nullptr;
    }
    return m_ppItems[index];
}

bool ListBox::IsVisible(int index) const { return m_iTop <= index && index < m_iTop + m_iRows; }

void ListBox::Select(int index, int redraw) {
    if (index < 0 || index >= m_iItems) return;
    m_iSelected = index;
    // An index below the view becomes the last visible row, one above it the first: with 5 rows
    // and the top at 0, selecting 7 sets the top to 3.
    if (!IsVisible(index)) m_iTop = index >= m_iTop + m_iRows ? index - m_iRows + 1 : index;
    if (redraw) Draw();
}

void ListBox::PageUp(int move_selection) {
    // Taken before m_iTop changes, since the selection's visibility is measured against the old
    // page.
    const bool was_visible = IsVisible(m_iSelected);
    m_iTop = std::max(0, m_iTop - m_iRows);
    if (move_selection) m_iSelected = was_visible ? std::max(0, m_iSelected - m_iRows) : m_iTop;
    Draw();
}

void ListBox::PageDown(int move_selection) {
    const bool was_visible = IsVisible(m_iSelected);
    // With 12 items, 5 rows and the top at 4 the top stops at 7, not 9; the outer max keeps it at
    // 0 when the items fit on one page.
    m_iTop = std::max(0, std::min(m_iItems - m_iRows, m_iTop + m_iRows));
    if (move_selection) {
        const int moved = was_visible ? m_iSelected + m_iRows : m_iTop;
        m_iSelected = std::max(0, std::min(moved, m_iItems - 1));
    }
    Draw();
}

// ---------------------------------------------------------------- drawing

void ListBox::Draw() {
    const plat::ScreenRect& r = m_rcList;
    FillRectColor(r.left, r.top, r.right, r.bottom, WHITE);
    Draw3DFrame(r.left - 4, r.top - 4, r.right - r.left + 9, r.bottom - r.top + 9);
    const int visible = std::min(m_iRows, m_iItems - m_iTop);
    ListBoxRow row{};
    row.dc = nullptr;
    // With a scroll bar the rows end at r.right - 20, just left of the bar's first column at
    // r.right - 19.
    row.rect = {r.left, r.top, HasScrollBar() ? r.right - 20 : r.right - 1, r.top + m_iRowHeight - 1};
    for (int i = 0; i < visible; ++i) {
        const int index = m_iTop + i;
        row.selected = index == m_iSelected ? 1 : 0;
        row.item = m_ppItems[index];
        // One row record is reused for all the rows and is gone when Draw returns, so the draw
        // function must not keep its pointer.
        if (m_pfnDraw) m_pfnDraw(&row);
        row.rect.top += m_iRowHeight;
        row.rect.bottom += m_iRowHeight;
    }
    DrawScrollBar();
}

void DrawScrollTrack(int x, int y, int width, int height) {
    if (width <= 0 || height <= 0) return;
    ScreenDC guard;
    plat::DC& dc = guard.dc();
    // A mask pattern draws its set bits in the background colour.
    dc.set_text_colour(WHITE);
    dc.set_background_colour(TRACK_COLOR);
    dc.fill_rect(plat::rect_from_inclusive(x, y, x + width - 1, y + height - 1), TrackBrush());
    ScreenAreaChanged(guard, x, y, width, height);
}

void DrawScrollThumb(int x, int y, int width, int height) {
    if (width <= 0 || height <= 0) return;
    plat::Bitmap face = plat::Bitmap::create(width, height, plat::PixelFormat::Bgr24);
    if (!face.valid()) return;
    {
        plat::DC face_dc(face);
        ButtonFace(face_dc, width, height);
        face_dc.select(nullptr);
    }
    ScreenDC guard;
    guard.dc().blit(x, y, width, height, face, 0, 0);
    ScreenAreaChanged(guard, x, y, width, height);
}

void ListBox::DrawScrollBar() {
    // Past this test m_iItems exceeds m_iRows, so both divisions below have a positive divisor.
    if (!HasScrollBar()) return;
    const plat::ScreenRect& r = m_rcList;
    const int bar_x = r.right - BAR;
    // The inclusive height, r.bottom - r.top + 1, less two arrows of 19.
    const int track = r.bottom - r.top - 37;
    // The thumb takes the visible share of the track, at least 8 pixels: a track of 200 with 10 of
    // 40 items visible gives 50. OnPoint later reads this height and m_iThumbTop, so they are
    // current only after a draw.
    m_iThumbHeight = std::max(8, m_iRows * track / m_iItems);
    const int free_length = track - m_iThumbHeight;
    // Counting from the items below puts the thumb exactly at the track's end when none are left.
    // With the numbers above 150 pixels are free; a top of 10 leaves 20 of 30 steps below, so 100
    // pixels stay under the thumb.
    const int below = std::max(0, m_iItems - m_iRows - m_iTop) * free_length / (m_iItems - m_iRows);
    m_iThumbTop = r.top + BAR + free_length - below;

    const BarPictures& pictures = Pictures();
    ScreenDC guard;
    plat::DC& dc = guard.dc();
    dc.blit(bar_x, r.top, BAR, BAR, pictures.up, 0, 0);
    dc.blit(bar_x, r.bottom - 18, BAR, BAR, pictures.down, 0, 0);
    // The track above and below the thumb.
    // A mask pattern draws its set bits in the background colour.
    dc.set_text_colour(WHITE);
    dc.set_background_colour(TRACK_COLOR);
    const int track_top = r.top + BAR, track_bottom = r.bottom - BAR;   // inclusive
    const int thumb_bottom = m_iThumbTop + m_iThumbHeight - 1;
    if (m_iThumbTop > track_top)
        dc.fill_rect(plat::rect_from_inclusive(bar_x, track_top, bar_x + BAR - 1, m_iThumbTop - 1), TrackBrush());
    if (thumb_bottom < track_bottom)
        dc.fill_rect(plat::rect_from_inclusive(bar_x, thumb_bottom + 1, bar_x + BAR - 1, track_bottom), TrackBrush());
    // The thumb: its picture's top part, then its last two rows at the thumb's bottom.
    dc.blit(bar_x, m_iThumbTop, BAR, m_iThumbHeight - 2, pictures.thumb, 0, 0);
    dc.blit(bar_x, m_iThumbTop + m_iThumbHeight - 2, BAR, 2, pictures.thumb, 0, THUMB_PICTURE_HEIGHT - 2);
    ScreenAreaChanged(guard, bar_x, r.top, BAR, r.bottom - r.top + 1);
}

// ---------------------------------------------------------------- pointer input

int ListBox::OnPoint(int x, int y) {
    const plat::ScreenRect& r = m_rcList;
    if (x < r.left || x > r.right || y < r.top || y > r.bottom - 1) return 0;
    if (keyDraw.ModalPanelCount > 0 || !MenuActive()) return 0;
    // Without a scroll bar the rows reach the right edge.
    if (x < r.right - BAR || !HasScrollBar()) {
        // A point under the last item picks the last item. In an empty list the index is -1, which
        // Select ignores.
        Select(std::min(m_iItems - 1, m_iTop + (y - r.top) / m_iRowHeight), 0);
        Draw();
    } else if (y < r.top + BAR) {
        if (m_iTop > 0) {
            --m_iTop;
            Draw();
        }
    } else if (y <= r.bottom - BAR) {
        // Compares with the thumb as last drawn; paging with 0 leaves the selection where it is,
        // even when it scrolls out of view.
        if (y < m_iThumbTop)
            PageUp(0);
        else if (y > m_iThumbTop + m_iThumbHeight)
            PageDown(0);
    } else if (m_iItems - m_iTop > m_iRows) {
        ++m_iTop;
        Draw();
    }
    return 1;
}

int ListBoxPointerHook(int x, int y) {
    if (!FRAME_CHECK(s_plbCurrent)) return 0;
    // While a menu other than the list's own is current, the point is left untaken and the list
    // does not change.
    if (MenuCurrentTable() != s_pListMenu) return 0;
    return s_plbCurrent->OnPoint(x, y);
}

}  // namespace ui
