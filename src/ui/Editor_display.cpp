// How an editor shows its text: word wrapping by pixel widths into the line-start table, the
// visible-row cache that skips unchanged rows, the selection colours, the scroll bar, scrolling
// to the caret, and the one blinking caret, which a software timer inverts on the timer thread.
//
// Locks: the caret is guarded by the scan highlight's lock. Every caret operation takes
// ProgramLock (which the timer thread holds while it runs callbacks), then the highlight lock,
// then the screen guard, so the blink and the logic thread never wait on each other in reverse.
#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>

#include "Editor.h"
#include "access/scan.h"
#include "display.h"
#include "fonts.h"
#include "frame/Settings.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "frame/timers.h"

namespace ui {

namespace {

// Line heights of the editor font sizes 8 to 12 (the font set's heights of indexes 8 to 12).
constexpr int kLineHeights[5] = {12, 16, 21, 32, 64};

// Character widths when the font set is not made (a tool, a test without fonts): the default
// face at each size.
const int* fallback_widths(int size) {
    static std::array<std::array<int, 256>, 5> widths{};
    static std::array<bool, 5> made{};
    const int i = size - EDITOR_FONT_FIRST;
    if (!made[i]) {
        plat::FontSpec face;
        face.height = kLineHeights[i];
        face.weight = 600;
        const plat::Font font(face);
        for (int c = 0; c < 256; ++c) widths[i][c] = font.char_width(static_cast<unsigned char>(c));
        made[i] = true;
    }
    return widths[i].data();
}

// One visible row as last drawn: its selected range (line-relative, -1 when none) and text.
struct CacheRow {
    int iSelBeg;
    int iSelEnd;
    int iTxtLen;
    char pText[MAX_ROW_CHARS + 1];
};
CacheRow cache[MAX_VIS_LINES];

// The one caret. Guarded by the highlight lock.
struct CaretData {
    int x = 0, y = 0, height = 0;
    bool visible = false;   // the inverted bar is on screen
    bool running = false;   // the blink is on (stopped by CaretBlinkStop)
    int timer = -1;
};
CaretData caret;

constexpr uint32_t kCaretPeriod = 50;   // units of 10 ms

int width_of(const int* widths, uint8_t c, int x) {
    return c == '\t' ? EDITOR_TAB_WIDTH - (x % EDITOR_TAB_WIDTH) : widths[c];
}

// Makes room for one more line start (the table grows as far as one line per character).
bool line_room(Editor* ed, int lines) {
    if (lines < ed->m_iLineCap) return true;
    const int cap = std::min(std::max(ed->m_iLineCap * 2, 20), ed->m_iMaxLen + 2);
    if (cap <= lines) return false;
    auto* table = new int32_t[static_cast<size_t>(cap)];
    std::copy(ed->m_piLineStart, ed->m_piLineStart + ed->m_iLineCap, table);
    std::fill(table + ed->m_iLineCap, table + cap, -1);
    delete[] ed->m_piLineStart;
    ed->m_piLineStart = table;
    ed->m_iLineCap = cap;
    return true;
}

uint32_t colour_word(int32_t setting) { return static_cast<uint32_t>(setting) & RGB_MASK; }

// The end of a display line's text, without a final CR LF or lone CR.
int row_end(Editor* ed, int line) {
    const int start = ed->m_piLineStart[line];
    int end = line + 1 < ed->m_iLines ? ed->m_piLineStart[line + 1] : ed->m_iTextLen;
    if (end > start && ed->m_pText[end - 1] == '\n' && end - 1 > start && ed->m_pText[end - 2] == '\r') end -= 2;
    else if (end > start && ed->m_pText[end - 1] == '\r') end -= 1;
    return end;
}

// Draws text[from, to) of a row at pixel offset x from the text origin, opaque to the right edge.
void draw_piece(plat::DC& dc, Editor* ed, const char* row, int from, int to, int y, int line_height, uint32_t fg,
                uint32_t bg) {
    const int origin = ed->m_iWinLeft + 5;
    const int right = ed->m_iWinLeft + ed->m_iWidth - 5;
    int x = EditorTextWidth8(ed, row, from, 0);
    dc.set_text_colour(fg);
    dc.set_background_colour(bg);
    for (int at = from;;) {
        int seg = at;
        while (seg < to && row[seg] != '\t') ++seg;
        const plat::Rect rect{origin + x, y, right, y + line_height};
        if (!rect.empty())
            dc.text_out(origin + x, y, std::string_view(row + at, static_cast<size_t>(seg - at)),
                        plat::ETO_OPAQUE | plat::ETO_CLIPPED, &rect);
        x += EditorTextWidth8(ed, row + at, seg - at, x);
        if (seg >= to) break;
        x += EDITOR_TAB_WIDTH - (x % EDITOR_TAB_WIDTH);   // the tab
        at = seg + 1;
    }
}

void blink(bool from_timer) {
    frame::ProgramLockGuard program;
    std::lock_guard<plat::RecursiveLock> highlight(access_methods::HighlightLock());
    if (from_timer && !caret.running) return;
    caret.running = true;
    const int width = caret.height / 7;
    if (width > 0 && caret.height > 0) {
        const plat::Rect bar = plat::rect_from_size(caret.x, caret.y, width, caret.height);
        const bool whole_row = access_methods::LedIsWholeRow();
        if (!whole_row || !caret.visible) {
            if (whole_row) access_methods::LedStateSave();
            {
                ScreenDC guard;
                guard.dc().invert_rect(bar);
                ScreenRectChanged(guard, bar);
            }
            if (whole_row) access_methods::LedStateRestore();
            caret.visible = !caret.visible;
        }
    }
    if (caret.timer >= 0) frame::TimerRestart(caret.timer);
}

void blink_callback() { blink(true); }

}  // namespace

// ---------------------------------------------------------------- fonts and measures

int EditorLineHeight(int fontSize) {
    return fontSize >= EDITOR_FONT_FIRST && fontSize <= EDITOR_FONT_LAST ? kLineHeights[fontSize - EDITOR_FONT_FIRST]
                                                                         : 12;
}

void EditorSetFont(Editor* ed, int size) {
    if (!ed) return;
    if (size < EDITOR_FONT_FIRST || size > EDITOR_FONT_LAST) {
        frame::AssertFailed("FALSE", __FILE__, __LINE__);
        return;
    }
    ed->m_hFont = size;
    ed->m_iFontSize = size;
    const int* widths = FontsLoaded() ? EditorFontMetrics(size) : nullptr;
    ed->m_piCharWidth = widths ? widths : fallback_widths(size);
}

int EditorVisibleLines(Editor* ed) {
    if (!ed) return 1;
    return std::clamp((ed->m_iHeight - 4) / EditorLineHeight(ed->m_iFontSize), 1, MAX_VIS_LINES);
}

int EditorTextWidth8(Editor* ed, const char* text, int count, int offset) {
    int x = 0;
    for (int i = 0; i < count; ++i) {
        const uint8_t c = static_cast<uint8_t>(text[i]);
        x += c == '\t' ? EDITOR_TAB_WIDTH - ((x + offset) % EDITOR_TAB_WIDTH) : ed->m_piCharWidth[c];
    }
    return x;
}

int EditorTextWidth16(Editor* ed, const char16_t* text, int count, int offset) {
    int x = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[i];
        x += c == u'\t' ? EDITOR_TAB_WIDTH - ((x + offset) % EDITOR_TAB_WIDTH) : ed->m_piCharWidth[c & 0xFF];
    }
    return x;
}

// ---------------------------------------------------------------- wrapping

int EditorLineOfPos(Editor* ed, int pos) {
    if (!ed || ed->m_iLines <= 1) return 0;
    // The starts are increasing: the last one not after pos.
    const int32_t* first = ed->m_piLineStart;
    const int32_t* last = first + ed->m_iLines;
    const int32_t* after = std::upper_bound(first + 1, last, pos);
    return static_cast<int>(after - first) - 1;
}

void EditorWrapLines(Editor* ed, int from) {
    if (!ed || !ed->m_pText || !ed->m_piLineStart) return;
    const int len = ed->m_iTextLen;
    const char* text = ed->m_pText;
    const int* widths = ed->m_piCharWidth;
    const int usable = ed->m_iWidth - 20;
    int line = std::max(EditorLineOfPos(ed, std::clamp(from, 0, len)) - 1, 0);
    if (line >= ed->m_iLines) line = 0;
    int row_start = ed->m_piLineStart[line];
    if (row_start < 0 || row_start > len) line = 0, row_start = 0;
    int pos = row_start, x = 0, brk = 0;
    auto new_line = [&](int start) {
        if (!line_room(ed, line + 2)) return false;
        ed->m_piLineStart[++line] = start;
        row_start = pos = start;
        x = 0;
        brk = 0;
        return true;
    };
    while (pos < len) {
        const uint8_t c = static_cast<uint8_t>(text[pos]);
        if (c == '\r') {
            int next = pos + 1;
            if (next < len && text[next] == '\n') ++next;
            if (!new_line(next)) break;
            continue;
        }
        x += width_of(widths, c, x);
        if (x < usable && pos - row_start < MAX_ROW_CHARS) {
            if (c == ' ' || c == 160 || c == '\t') brk = pos + 1;
            ++pos;
            continue;
        }
        // The row is full: it breaks after the last blank, or before this character (a word
        // wider than the row is split); a row always keeps at least one character.
        int next = brk > row_start ? brk : pos;
        if (next <= row_start) next = row_start + 1;
        if (!new_line(next)) break;
    }
    ed->m_iLines = line + 1;
    for (int i = ed->m_iLines; i < ed->m_iLineCap && ed->m_piLineStart[i] != -1; ++i) ed->m_piLineStart[i] = -1;
    if (ed->m_iTopLine >= ed->m_iLines) ed->m_iTopLine = ed->m_iLines - 1;
    ed->m_bCaretPlaced = 0;
}

// ---------------------------------------------------------------- scrolling

void EditorScrollToCaret(Editor* ed, int pos) {
    if (!ed) return;
    const int old = ed->m_iTopLine;
    const int visible = EditorVisibleLines(ed);
    if (pos != -1) ed->m_iTopLine = EditorLineOfPos(ed, pos);
    const int line = EditorLineOfPos(ed, ed->m_iCaretLoc);
    if (line < ed->m_iTopLine) ed->m_iTopLine = line;
    else if (line >= ed->m_iTopLine + visible) ed->m_iTopLine = line - visible + 1;
    if (ed->m_iLines - ed->m_iTopLine < visible) ed->m_iTopLine = std::max(ed->m_iLines - visible, 0);
    if (ed->m_iTopLine != old) ed->m_bCaretPlaced = 0;
}

int EditorCharAtTop(Editor* ed) { return ed ? ed->m_piLineStart[ed->m_iTopLine] : 0; }

int EditorLastLineStart(Editor* ed) {
    if (!ed) return 0;
    const int below = ed->m_iTopLine + EditorVisibleLines(ed);
    return below < ed->m_iLines ? ed->m_piLineStart[below] : ed->m_iTextLen;
}

void EditorApplyTextSize(Editor* ed) {
    if (!ed || ed->m_iKind == EDIT_ENTRY) return;
    const int size = EDITOR_FONT_FIRST + std::clamp<int>(frame::status.TextSize, 0, 4);
    if (size == ed->m_iFontSize) return;
    EditorSetFont(ed, size);
    EditorClearCache();
    ed->m_iLines = 1;
    EditorWrapLines(ed, 0);
    ed->m_iTopLine = 0;
    EditorScrollToCaret(ed, -1);
    CaretShowAt(ed, 1);
}

// ---------------------------------------------------------------- painting

void EditorClearCache() {
    for (auto& row : cache) {
        row.iSelBeg = row.iSelEnd = -1;
        row.iTxtLen = -1;
        row.pText[0] = 0;
    }
}

void EditorScrollBar(Editor* ed) {
    if (!ed) return;
    static plat::Brush checker;
    static bool checker_made = false;
    if (!checker_made) {
        checker_made = true;
        plat::Bitmap bits = plat::Bitmap::create(8, 8, plat::PixelFormat::Bgr24);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                bits.set_pixel(x, y, (((y & 1) ? 0xAA : 0x55) >> (7 - x)) & 1 ? 0xBBBBBB : WHITE);
        checker = plat::Brush::pattern(bits);
    }
    const int x = ed->m_iWinLeft + ed->m_iWidth;
    const int top = ed->m_iWinTop;
    const int track = ed->m_iHeight - 2 * SCROLL_BAR_WIDTH;
    const int visible = EditorVisibleLines(ed);
    auto stipple = [&](int from, int to) {   // rows from to to - 1 of the track
        if (to <= from) return;
        ScreenDC guard;
        guard.dc().set_brush(checker);
        guard.dc().pattern_blit(x, from, SCROLL_BAR_WIDTH, to - from, plat::PATCOPY);
        ScreenAreaChanged(guard, x, from, SCROLL_BAR_WIDTH, to - from);
    };
    const int track_top = top + SCROLL_BAR_WIDTH, track_end = track_top + track;
    if (ed->m_iLines > visible && track > 0) {
        const int thumb = std::min(std::max(visible * track / ed->m_iLines, 8), track);
        const int below =
            std::max(ed->m_iLines - ed->m_iTopLine - visible, 0) * (track - thumb) / (ed->m_iLines - visible);
        const int thumb_top = track_top + (track - thumb) - below;
        DrawResourceBitmap(x, top, SCROLL_BAR_WIDTH, SCROLL_BAR_WIDTH, 249, 0, 0);
        DrawResourceBitmap(x, track_end, SCROLL_BAR_WIDTH, SCROLL_BAR_WIDTH, 252, 0, 0);
        stipple(track_top, thumb_top);
        stipple(thumb_top + thumb, track_end);
        DrawResourceBitmap(x, thumb_top, SCROLL_BAR_WIDTH, thumb - 2, 250, 0, 0);
        DrawResourceBitmap(x, thumb_top + thumb - 2, SCROLL_BAR_WIDTH, 2, 250, 0, 598);
    } else {
        DrawResourceBitmap(x, top, SCROLL_BAR_WIDTH, SCROLL_BAR_WIDTH, 254, 0, 0);
        DrawResourceBitmap(x, track_end, SCROLL_BAR_WIDTH, SCROLL_BAR_WIDTH, 251, 0, 0);
        stipple(track_top, track_end);
    }
}

namespace {
constexpr int kMessagePanelBottom = 68;
}  // namespace

void EditorPaint(Editor* ed) {
    if (!ed || !ed->m_pText || !ed->bIsVisible()) return;
    access_methods::LedStateSave();
    const bool note = ed == edState.notebook;
    const frame::StatusRecord& s = frame::status;
    const uint32_t fg = colour_word(note ? s.NoteFgColor : s.WkspFgColor);
    const uint32_t bg = colour_word(note ? s.NoteBgColor : s.WkspBgColor);
    const uint32_t mark_fg = colour_word(s.MarkFgColor), mark_bg = colour_word(s.MarkBgColor);
    const int left = ed->m_iWinLeft, top = ed->m_iWinTop;
    const int right = left + ed->m_iWidth - 1, bottom = top + ed->m_iHeight - 1;
    if (!ed->m_bFramed) {
        FillRectColor(left, top, right, bottom, bg);
        FillRectColor(left, top, right, top, BLACK);
        FillRectColor(left, bottom, right, bottom, BLACK);
        FillRectColor(left, top, left, bottom, BLACK);
        FillRectColor(right, top, right, bottom, BLACK);
        // The message panel reaches y 68, a row below the message window: a menu's message line
        // that stood there leaves no grey row under the window.
        if (ed->m_iKind == EDIT_WORKSPACE && top == 0 && bottom < kMessagePanelBottom)
            FillRectColor(0, bottom + 1, SCREEN_WIDTH - 1, kMessagePanelBottom, WHITE);
        ed->m_bFramed = 1;
        EditorClearCache();
    }
    if (ed->m_iKind != EDIT_ENTRY) EditorScrollBar(ed);
    CaretBlinkStop();
    {
        ScreenDC guard;
        plat::DC& dc = guard.dc();
        dc.set_font(GetFontHandle(ed->m_hFont));
        dc.set_background_mode(plat::BackgroundMode::Opaque);
        const int line_height = EditorLineHeight(ed->m_iFontSize);
        const int visible = EditorVisibleLines(ed);
        const bool selection = ed->m_iSelAnchor != -1 && ed->m_iSelAnchor != ed->m_iCaretLoc;
        const int sel_beg = std::min(ed->m_iSelAnchor, ed->m_iCaretLoc);
        const int sel_end = std::max(ed->m_iSelAnchor, ed->m_iCaretLoc);
        for (int r = 0; r < visible; ++r) {
            if (!FRAME_CHECK(r < MAX_VIS_LINES)) break;
            const int y = top + 2 + r * line_height;
            const int line = ed->m_iTopLine + r;
            int start = 0, length = 0;
            if (line < ed->m_iLines) {
                start = ed->m_piLineStart[line];
                // A line table not yet re-wrapped after a deletion may point past the text.
                length = start >= 0 && start <= ed->m_iTextLen ? std::max(row_end(ed, line) - start, 0) : 0;
                if (length == 0) start = std::clamp(start, 0, ed->m_iTextLen);
                if (length > MAX_ROW_CHARS) {   // wrapping keeps rows shorter; never overrun the row
                    frame::AssertFailed("iTextLen < sizeof(tbuf) / sizeof(tbuf[0])", __FILE__, __LINE__);
                    length = MAX_ROW_CHARS;
                }
            }
            const char* row = ed->m_pText + start;
            int beg = -1, end = -1;
            if (selection && length > 0 && sel_beg < start + length && sel_end > start) {
                beg = std::max(sel_beg, start) - start;
                end = std::min(sel_end, start + length) - start;
            }
            CacheRow& entry = cache[r];
            const bool same_text = entry.iTxtLen == length && memcmp(entry.pText, row, static_cast<size_t>(length)) == 0;
            if (same_text && entry.iSelBeg == beg && entry.iSelEnd == end) continue;
            entry.iSelBeg = beg;
            entry.iSelEnd = end;
            if (!same_text) {
                memcpy(entry.pText, row, static_cast<size_t>(length));
                entry.pText[length] = 0;
                entry.iTxtLen = length;
            }
            if (beg < 0) {
                draw_piece(dc, ed, row, 0, length, y, line_height, fg, bg);
            } else {
                draw_piece(dc, ed, row, 0, beg, y, line_height, fg, bg);
                draw_piece(dc, ed, row, beg, end, y, line_height, mark_fg, mark_bg);
                draw_piece(dc, ed, row, end, length, y, line_height, fg, bg);
            }
        }
        ScreenAreaChanged(guard, left, top, ed->m_iWidth, ed->m_iHeight);
    }
    CaretShowAt(ed, 0);
    blink(false);
    access_methods::LedStateRestore();
}

// ---------------------------------------------------------------- the caret

void CaretInit() {
    frame::ProgramLockGuard program;
    std::lock_guard<plat::RecursiveLock> highlight(access_methods::HighlightLock());
    int timer = caret.timer;
    // The timer is the caret's for the program's life; one taken over by another owner since
    // (the timers were reset) is not.
    if (!frame::TimerOwnedBy(timer, blink_callback))
        timer = frame::TimerAlloc();
    caret = CaretData{};
    caret.timer = timer < frame::TIMERS ? timer : -1;
    if (caret.timer >= 0) frame::TimerSet(caret.timer, kCaretPeriod, blink_callback);
}

void CaretBlinkTick() { blink(false); }

void CaretBlinkStop() {
    frame::ProgramLockGuard program;
    std::lock_guard<plat::RecursiveLock> highlight(access_methods::HighlightLock());
    if (caret.visible) {
        const int width = caret.height / 7;
        ScreenDC guard;
        const plat::Rect bar = plat::rect_from_size(caret.x, caret.y, width, caret.height);
        guard.dc().invert_rect(bar);
        ScreenRectChanged(guard, bar);
        caret.visible = false;
    }
    caret.running = false;
    if (caret.timer >= 0) frame::TimerStop(caret.timer);
}

void CaretMoveTo(int x, int y, int height) {
    frame::ProgramLockGuard program;
    std::lock_guard<plat::RecursiveLock> highlight(access_methods::HighlightLock());
    CaretBlinkStop();
    caret.x = x;
    caret.y = y;
    caret.height = height;
}

void CaretShowAt(Editor* ed, int force) {
    if (!ed || !ed->m_pText || (ed->m_bCaretPlaced && !force)) return;
    const int line = EditorLineOfPos(ed, ed->m_iCaretLoc);
    const int row = line - ed->m_iTopLine;
    const int line_height = EditorLineHeight(ed->m_iFontSize);
    if (row < 0 || row >= EditorVisibleLines(ed)) {
        CaretMoveTo(0, 0, 0);   // scrolled out of view: no bar
    } else {
        const int start = ed->m_piLineStart[line];
        CaretMoveTo(ed->m_iWinLeft + 5 + EditorTextWidth8(ed, ed->m_pText + start, ed->m_iCaretLoc - start, 0),
                    ed->m_iWinTop + 2 + row * line_height, line_height);
    }
    ed->m_bCaretPlaced = 1;
}

void CaretShow(Editor* ed) {
    if (!ed || !ed->bIsVisible()) return;
    CaretShowAt(ed, 1);
    blink(false);
}

CaretState CaretGetState() {
    std::lock_guard<plat::RecursiveLock> highlight(access_methods::HighlightLock());
    return CaretState{caret.x, caret.y, caret.height, caret.visible};
}

}  // namespace ui
