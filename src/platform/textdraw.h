// Plain text drawing for the platform stand-in's own needs (message boxes, the start-up
// version line): the drawing layer's TrueType text (gdi.h) in its default face at a given
// pixel size (the em, as FreeType counts a face's pixel size), drawn onto the screen. Text
// is 8-bit as Font describes it: Latin-1 characters, the code page's characters at 0x80 to
// 0x9F, and control bytes that take no room and draw nothing. Sizes are clamped to
// 1..kMaxTextPx (and the font's cell to kMaxFontHeight); a size below 1 gives no text. When
// the face cannot be loaded nothing is drawn and widths are estimated, so that layouts
// still work.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "screen.h"

namespace plat {

constexpr int kMaxTextPx = 300;

// The advance width of the text in pixels.
int text_width(std::string_view text, int px);
// The distance from one line's top to the next line's top.
int text_line_height(int px);
// Draws one line of text with its top at y_top (the baseline lies one ascent below). Only
// pixels inside clip and on the screen change; the glyphs' grey levels blend the colour
// onto what is there.
void draw_text(int x, int y_top, std::string_view text, int px, uint16_t colour, const ScreenRect& clip);
// Breaks the text into lines no wider than max_width: at '\n' (also "\r\n" and '\r'),
// between words where it can, and inside a word only when the word alone is too wide.
// Runs of spaces between words become single spaces on a line. Every paragraph gives at
// least one line, so empty text gives one empty line.
std::vector<std::string> wrap_text(std::string_view text, int px, int max_width);

// True when the face's file was loaded (it is loaded on first use).
bool text_font_available();

}  // namespace plat
