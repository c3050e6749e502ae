// Fonts and text drawing of the toolkit.
//
// Two kinds of text reach the screen:
// - Bitmap fonts: three fixed-pitch fonts of 256 glyphs each (8 x 12, 15 x 25, 30 x 50),
//   read from the ".TRG" files on the card on first use and drawn glyph by glyph with
//   DrawBitmapText (status area, sequence bar, on-screen keyboard, calculator).
// - The font set: 14 TrueType fonts named by an index 1 to 14, made once at start-up by
//   LoadFonts and used through DrawTextInRect, the one general routine that draws a text
//   into a rectangle with colours, alignment, word wrap, cutting (with or without "..."),
//   a transparent background and shrinking to a smaller font.
//
// Device contexts: every drawing routine takes an optional device context as its last
// argument. nullptr draws on the screen (and tells the screen which area changed); a
// context draws into it (an off-screen bitmap being prepared). Either way the screen guard
// is held while drawing.
//
// Text is 8-bit Latin-1 and zero-terminated.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/gdi.h"

namespace ui {

// ---------------------------------------------------------------- bitmap fonts

inline constexpr int FONT_SM = 0;    // 8 x 12
inline constexpr int FONT_LG = 1;    // 15 x 25
inline constexpr int FONT_XLG = 2;   // 30 x 50
inline constexpr int NUM_BITMAP_FONTS = 3;
inline constexpr int BITMAP_FONT_GLYPHS = 256;

// Glyph cell of a bitmap font and the bytes one glyph row takes in the file.
struct BitmapFontShape {
    int width;
    int height;
    int bytes_per_row;
};
inline constexpr BitmapFontShape BitmapFontShapes[NUM_BITMAP_FONTS] = {{8, 12, 1}, {15, 25, 2}, {30, 50, 4}};

// Layout of a ".TRG" file: a 4-byte header that is not interpreted, then the 256 glyphs in
// character-code order, each glyph its rows from top to bottom, each row bytes_per_row
// bytes, 1 bit a pixel, the most significant bit leftmost, a set bit a glyph (ink) pixel.
inline constexpr size_t TRG_HEADER_SIZE = 4;
inline constexpr size_t TrgGlyphBytes(int font) {
    return static_cast<size_t>(BitmapFontShapes[font].height) * static_cast<size_t>(BitmapFontShapes[font].bytes_per_row);
}
inline constexpr size_t TrgBodySize(int font) { return BITMAP_FONT_GLYPHS * TrgGlyphBytes(font); }
inline constexpr size_t TrgFileSize(int font) { return TRG_HEADER_SIZE + TrgBodySize(font); }

// The device paths of the three files, by font index.
extern const char* const FontFile[NUM_BITMAP_FONTS];

// The glyph a character code draws in the bitmap fonts: 171 draws 129, 187 128, 160 (no-break
// space) 32, 128 240, 176 131, 240 177; every other code its own glyph.
uint8_t BitmapGlyphFor(uint8_t c);

// Makes the monochrome font bitmap (one glyph wide, 256 glyphs high; glyph g occupies rows
// g * height to g * height + height - 1; a set bit is ink) from the bytes of a ".TRG" file.
// Returns an invalid bitmap and puts a reason into *error when the bytes are not exactly a
// file of that font (wrong size or a font index outside 0 to 2).
plat::Bitmap BitmapFontFromTrg(int font, const std::string& bytes, std::string* error = nullptr);

// Loads the font files not loaded yet, in the order SM, LG, XLG, stopping at the first one
// that cannot be read or is damaged (a damaged file is reported). True when all three are
// loaded. DrawBitmapText calls it on first use.
bool LoadBitmapFonts();
// The loaded font bitmap of an index (nullptr when not loaded or not 0 to 2).
const plat::Bitmap* BitmapFont(int font);
// Deletes the three bitmap fonts (display shutdown); the next DrawBitmapText loads again.
void FreeBitmapFonts();

// Draws a text glyph by glyph with its top-left corner at x, y: clear glyph bits in the
// paper colour, glyph bits in the ink colour, combined with the target by the raster
// operation (plat::SRCCOPY usually), x advancing by the glyph width. Font indexes other
// than 0 to 2 and an empty or null text draw nothing; nothing is drawn while the font's
// file cannot be loaded.
void DrawBitmapText(int x, int y, uint32_t paper, uint32_t ink, int font, const char* text, uint32_t rop,
                    plat::DC* dc = nullptr);

// ---------------------------------------------------------------- the font set

inline constexpr int NUM_FONTS = 14;   // indexes 1 to 14
inline constexpr int EDITOR_FONT_FIRST = 8;
inline constexpr int EDITOR_FONT_LAST = 12;

// The TrueType files on the card that LoadFonts copies to the root and registers.
extern const char* const TrueTypeFontFiles[3];   // "Inder.ttf", "InderB.ttf", "Rirur.ttf"

// Copies and registers the TrueType files and makes the 14 fonts (once, at start-up, before
// other threads draw). Calling it again makes the set again.
void LoadFonts();
// Deletes the font set (exit). GetFontHandle falls back to the platform's default font and
// the line heights to 12 until LoadFonts runs again.
void FreeFonts();
// True between LoadFonts and FreeFonts.
bool FontsLoaded();

// The font of an index 1 to 14; any other index gives font 4.
const plat::Font& GetFontHandle(int index);
// The line height of an index 1 to 14 as the made font reports it; any other index gives 12.
int GetFontLineHeight(int index);
// The widths of the 256 character codes in an editor font (index 8 to 12); any other index
// is reported and gives nullptr.
const int* EditorFontMetrics(int index);
// The face name the font set uses for every index but 2, and the one of index 2.
const std::string& MainFaceName();
const std::string& SmallFaceName();

// ---------------------------------------------------------------- measuring and drawing

// The program's own flags of DrawTextInRect, next to the platform's DT_ flags.
inline constexpr unsigned DT_CUT = 0x10000;           // cut the text to the rectangle's width
inline constexpr unsigned DT_CUT_ELLIPSIS = 0x8000;   // the same, ending in "..."
inline constexpr unsigned DT_TRANSPARENT = 0x100000;  // leave the background as it is
// The largest text DrawTextInRect and FitTextWithEllipsis take: shorter than this many bytes.
inline constexpr size_t BUF256 = 256;

// The width and the height of the whole text in the font, as one line (the font's line
// height). unused is not read; nor is dc (fonts measure the same on every target).
void MeasureText(const char* text, int font, int unused, plat::Size* size, plat::DC* dc = nullptr);

// Shortens the text in place so that it fits the width: the text stays when it is no wider;
// otherwise it is cut after its longest prefix that, with the width of "..." added when
// with_ellipsis is set, is narrower than the width; with the ellipsis that prefix's last
// character gives way to "...", so the result may be one character longer than the text.
// Never shorter than the empty text ("..." alone, or "" when not even that fits).
// The text must be shorter than 256 bytes, and with the ellipsis its buffer (buffer_size
// bytes) must hold one byte more than the text and its terminator, and at least 4 bytes;
// otherwise it is reported and left as it is. dc is not read.
void FitTextWithEllipsis(int font, char* text, int width, plat::DC* dc, int with_ellipsis,
                         size_t buffer_size = BUF256);

// Lowers *font from its value towards smallest until the text, laid out with the flags
// (the own flags and DT_VCENTER dropped), fits the rectangle. Returns 1 when it fits at the
// index chosen, 0 when it still does not fit at the smallest.
int DrawTextShrink(int* font, const char* text, const plat::Rect& rect, int smallest, unsigned flags);

// The text with every word wider than the width in the font broken across lines: after a
// '/' or '-' of the word's own where one lies in its first part, else between two letters
// with a hyphen added, at a syllable's end (a vowel before a consonant and vowel, or between
// two consonants that do not sound as one) where one lies near the widest piece that fits.
// Words are the runs between blanks and line breaks; the rest of the text stays as it is.
// *most_pieces, when given, is the most lines one word was broken into (1 when none was).
std::string BreakLongWords(int font, std::string_view text, int width, int* most_pieces = nullptr);

// Fits a text drawn word-wrapped (DT_WORDBREAK) into the rectangle, trying the fonts in order
// (largest first): the first in which every word fits the width and every line the height is
// returned, the text unchanged. When none holds the text so, the rectangle may widen by spare
// pixels on each side (the room a label's box leaves around its text), and the fonts are
// tried again in it; *rect is then the wider one. When that does not hold the text either,
// its words too wide for the rectangle are broken (BreakLongWords) and the fonts are tried
// again in order, a font taken only where no word breaks more than once (but the last); the
// last font is returned, with its words broken, when still none fits. The
// text is rewritten in its buffer of size bytes (left as it is when the broken text would not
// fit the buffer or the text routine). *fits, when given, tells whether the text fits the
// rectangle in the font returned.
int FitWrappedText(std::initializer_list<int> fonts, char* text, size_t size, plat::Rect* rect, int spare = 0,
                   bool* fits = nullptr);
// The same with the fonts in an array of count (at least 1).
int FitWrappedText(const int* fonts, size_t count, char* text, size_t size, plat::Rect* rect, int spare = 0,
                   bool* fits = nullptr);

// The general text routine: draws the text into the rectangle (right and bottom edges
// outside it) in the font with the colours. flags: the platform's DT_ flags plus DT_CUT,
// DT_CUT_ELLIPSIS and DT_TRANSPARENT. DT_VCENTER without DT_SINGLELINE centres wrapped text
// vertically. smallest: -1, or the smallest font index the text may shrink to. The text
// must be shorter than 255 bytes (reported and not drawn otherwise).
void DrawTextInRect(uint32_t background, uint32_t text_colour, int font, const char* text, const plat::Rect& rect,
                    unsigned flags, int smallest = -1, plat::DC* dc = nullptr);
// The same routine under its other name.
void DrawLabelText(uint32_t background, uint32_t text_colour, int font, const char* text, const plat::Rect& rect,
                   unsigned flags, int smallest = -1, plat::DC* dc = nullptr);

}  // namespace ui
