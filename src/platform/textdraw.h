// Plain text drawing for the platform stand-in's own needs (message boxes, the start-up
// version line): DejaVu Sans through FreeType at a given pixel height, anti-aliased onto the
// screen. Text is 8-bit Latin-1, each byte its own code point; control bytes take no room
// and draw nothing. Heights are clamped to 1..kMaxTextPx; a height below 1 gives no text.
// When the font cannot be loaded nothing is drawn, and widths are estimated as half the
// height per character so that layouts still work.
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

// True when the font file was loaded (it is loaded on first use).
bool text_font_available();
// Uses another font file from the next text call on (an empty path: the default
// DejaVuSans.ttf). Meant for tests of the fallback and for a configured face.
void text_use_font_file(const std::string& host_path);

}  // namespace plat
