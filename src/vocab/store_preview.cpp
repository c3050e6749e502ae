// The preview of a stored message beside or below a key, shown while a key is being defined.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/gdi.h"
#include "ui/display.h"
#include "ui/menu.h"
#include "ui/fonts.h"
#include "vocab/store.h"

namespace vocab {

namespace {
constexpr int kFont = 2;
}  // namespace

void SplitPreviewLines(const char* text, char* first, char* second) {
    first[0] = second[0] = 0;
    if (!text) return;
    const size_t n = strnlen(text, PREVIEW_TEXT_MAX);
    const size_t head = n < PREVIEW_LINE_MAX ? n : PREVIEW_LINE_MAX;
    const size_t tail = n - head < PREVIEW_LINE_MAX ? n - head : PREVIEW_LINE_MAX;
    memcpy(first, text, head);
    first[head] = 0;
    memcpy(second, text + head, tail);
    second[tail] = 0;
    // Line ends and tabs show as blanks on the one-line rows.
    for (char* line : {first, second})
        for (char* p = line; *p; ++p)
            if (*p == '\r' || *p == '\n' || *p == '\t') *p = ' ';
}

void DrawKeyMessagePreview(int location, const char* message, int below, const char* fallback) {
    const int row = (location >> 4) & 15, column = location & 15;
    const int x0 = 4 + column * 88, y0 = 182 + (row + (below ? 1 : 0)) * 91;
    ui::MenuTracePanel(x0 + 5, y0, x0 + 5 + 495, y0 + 39, "message preview");
    ui::Draw3DFrame(x0 + 5, y0, 496, 40);
    ui::FillRectColor(x0 + 9, y0 + 4, x0 + 496, y0 + 35, ui::WHITE);
    char text[PREVIEW_TEXT_MAX + 1];
    FunctionParamText(message ? message : "", PREVIEW_TEXT_MAX, text, 0);
    const char* shown = text;
    // An empty message shows the fallback when there is one.
    if ((!message || !message[0]) && fallback) shown = fallback;
    char first[PREVIEW_LINE_MAX + 1], second[PREVIEW_LINE_MAX + 1];
    SplitPreviewLines(shown, first, second);
    ui::DrawBitmapText(x0 + 15, y0 + 8, ui::WHITE, ui::BLACK, 0, first, plat::SRCCOPY);
    ui::DrawBitmapText(x0 + 15, y0 + 22, ui::WHITE, ui::BLACK, 0, second, plat::SRCCOPY);
}

void DrawMessagePreviewPanel(int left, int top, int right, int bottom, const char* message) {
    ui::MenuTracePanel(left, top, right, bottom, "message preview");
    ui::Draw3DFrame(left, top, right - left + 1, bottom - top + 1);
    ui::FillRectColor(left + 4, top + 4, right - 4, bottom - 4, ui::WHITE);
    // More of the message than a few lines can show, cut below at a word.
    constexpr int kShown = 2 * ui::BUF256;
    char text[kShown + 1];
    FunctionParamText(message ? message : "", kShown, text, 0);
    for (char* p = text; *p; ++p)
        if (*p == '\r' || *p == '\n' || *p == '\t') *p = ' ';
    const plat::Rect room{left + 8, top + 5, right - 7, bottom - 4};
    plat::DC measure;
    measure.set_font(ui::GetFontHandle(kFont));
    const auto fits = [&](const std::string& t) {
        plat::Rect r = room;
        measure.draw_text(t, r, plat::DT_WORDBREAK | plat::DT_CALCRECT | plat::DT_NOPREFIX);
        return r.bottom <= room.bottom;
    };
    // A text longer than the panel (or the text routine, which takes fewer than 255 bytes)
    // loses words from its end until it fits with "...".
    std::string body = text, shown = text;
    while ((shown.size() >= ui::BUF256 - 1 || !fits(shown)) && !body.empty()) {
        const size_t blank = body.find_last_of(' ');
        body.resize(blank == std::string::npos || blank == 0 ? body.size() - 1 : blank);
        shown = body + "...";
    }
    ui::DrawTextInRect(ui::WHITE, ui::BLACK, kFont, shown.c_str(), room, plat::DT_LEFT | plat::DT_WORDBREAK);
}

}  // namespace vocab
