// Plain text drawing for the platform's own needs: the default face at a pixel size, text
// widths and line heights, drawing a line and wrapping text.
#include "textdraw.h"

#include <algorithm>

#include "gdi.h"
#include "gdi_internal.h"

namespace plat {
namespace {

// The default face with an em of px pixels (px at least 1). Equal requests share one
// font, so its glyphs are rendered once.
Font font_for(int px) {
    FontSpec wanted;
    wanted.height = gdi_detail::default_cell_height(std::min(px, kMaxTextPx));
    return Font(wanted);
}

}  // namespace

int text_width(std::string_view text, int px) {
    if (px < 1 || text.empty()) return 0;
    return font_for(px).text_width(text);
}

int text_line_height(int px) {
    if (px < 1) return 0;
    return font_for(px).height();
}

bool text_font_available() { return Font().available(); }

void draw_text(int x, int y_top, std::string_view text, int px, uint16_t colour, const ScreenRect& clip) {
    if (px < 1 || text.empty()) return;
    DC dc = DC::screen();
    dc.set_clip(rect_from_inclusive(clip));
    dc.set_font(font_for(px));
    dc.set_text_colour(rgb(Screen::red8(colour), Screen::green8(colour), Screen::blue8(colour)));
    dc.set_background_mode(BackgroundMode::Transparent);
    dc.text_out(x, y_top, text);
}

std::vector<std::string> wrap_text(std::string_view text, int px, int max_width) {
    std::vector<std::string> lines;
    const Font font = px >= 1 ? font_for(px) : Font();
    // No size, no room: every character's advance is 0.
    auto adv = [&](char c) -> int64_t { return px >= 1 ? font.char_width(static_cast<unsigned char>(c)) : 0; };
    auto width_of = [&](std::string_view s) {
        int64_t w = 0;
        for (char c : s) w += adv(c);
        return w;
    };
    const int64_t space = adv(' ');

    auto wrap_paragraph = [&](std::string_view para) {
        std::string line;
        int64_t line_w = 0;
        size_t i = 0;
        for (;;) {
            while (i < para.size() && (para[i] == ' ' || para[i] == '\t')) ++i;
            if (i >= para.size()) break;
            size_t j = i;
            while (j < para.size() && para[j] != ' ' && para[j] != '\t') ++j;
            std::string_view word = para.substr(i, j - i);
            i = j;
            const int64_t word_w = width_of(word);
            if (!line.empty() && line_w + space + word_w <= max_width) {
                line += ' ';
                line += word;
                line_w += space + word_w;
                continue;
            }
            if (!line.empty()) {
                lines.push_back(std::move(line));
                line.clear();
                line_w = 0;
            }
            // A word wider than a whole line is cut where it overflows, at least one
            // character to a line.
            size_t k = 0;
            while (k < word.size()) {
                int64_t w = adv(word[k]);
                size_t e = k + 1;
                while (e < word.size() && w + adv(word[e]) <= max_width) w += adv(word[e++]);
                if (e < word.size()) {
                    lines.emplace_back(word.substr(k, e - k));
                } else {
                    line.assign(word.substr(k));
                    line_w = w;
                }
                k = e;
            }
        }
        lines.push_back(std::move(line));
    };

    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '\n' && text[i] != '\r') continue;
        wrap_paragraph(text.substr(start, i - start));
        if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    return lines;
}

}  // namespace plat
