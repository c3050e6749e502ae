// Keys: the key types with their pitches and rectangles, the key drawing record (KeyDef) and
// DrawKey, which draws background, icon and label in a fixed order, and DrawKeyKept, which
// copies a grid key from its finished picture while it shows the same; the per-place icon cache;
// the key label routine shared with the menus; the grey checker of empty keys; and the
// pressed-key look of the touch feedback.
//
// A key place is one byte (KeyLocation): row in the high nibble (0 to 6), column in the low
// nibble (0 to 11); its slot is row * 16 + column. Every routine follows the device-context
// convention of display.h.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "display.h"
#include "platform/gdi.h"

namespace ui {

struct KeyHit;   // touch_layers.h

using KeyLocation = uint8_t;

inline constexpr int KEYTYPES = 12;
inline constexpr int SM_MENU_KEY = 0;
inline constexpr int SIXTY_LOC_KEY = 7;     // the largest key type with a background shape
inline constexpr int KEY_GRID_LEFT = 5;     // the grid's origin
inline constexpr int KEY_GRID_TOP = 146;
inline constexpr int GRID_ROWS = 7;         // key places: 7 rows of 12 columns
inline constexpr int GRID_COLUMNS = 12;
// The location of the speak key (the message window) as the pressed key: a 784 x 56 area,
// whose origin lies so that the area and the 4 pixels it moves when pressed stay inside the
// message panel (y 0 to 68).
inline constexpr int SPEAK_KEY_LOCATION = 127;
inline constexpr int SPEAK_KEY_X = 8, SPEAK_KEY_Y = 6;

// The pitch of each key type, and its inner rectangle (the visible key face relative to the
// key's origin: hit feedback, the pressed look, the grey checker, single-character keys).
struct KeyTypeRect {
    int dx, dy, width, height;
};
extern const int KeyPitchWidth[KEYTYPES];
extern const int KeyPitchHeight[KEYTYPES];
extern const KeyTypeRect KeyTypeRects[KEYTYPES];

// Offsets of the icon and the label band inside a key by key type (types 1, 2, 3, 4, 5 and 7;
// all zero for the others); index [LabelsOnTop] of the two-row fields.
struct KeyBandOffsets {
    int icon_x;
    int icon_y[2];
    int label_x;
    int label_y[2];
    int label_width;
    int label_height;
};
const KeyBandOffsets& KeyOffsets(int keytype);

// The background shape of key types 1 to 7: size and fixed bitmaps (outside and inside the
// activity row); width 0 for types without a shape.
struct KeyShape {
    int width, height;
    int bitmap, activity_bitmap;
};
const KeyShape& KeyShapeOf(int keytype);

// Icon sizes: 0 small 53 x 44, 1 medium 74 x 62, 2 large 148 x 124.
struct IconDims {
    int width, height;
};
inline constexpr IconDims IconSizes[3] = {{53, 44}, {74, 62}, {148, 124}};
// The icon size of a key type: 1 and 3 medium, 5 and 7 small, every other type large.
int IconSizeForKey(int keytype);

// ---------------------------------------------------------------- key rectangles

// The inclusive rectangle of a block of rows x columns keys whose first key is at the
// location: left = 5 + column * pitch width, top = 146 + row * pitch height, right = left +
// pitch width * columns - 1, bottom = top + pitch height * rows - 1. A negative key type means
// the key type of the layout on screen. A key type outside 0 to 11 gives an empty rectangle.
void KeyRect(plat::ScreenRect* rect, int location, int rows, int columns, int keytype);
// The key type of the layout on screen: 1 while a menu is open; the Locations setting in
// communication mode; the page's own layout otherwise.
int CrntKeyType();
// The grid's left margin: 5 for every key type.
int KeyGridLeft(int keytype);
// The key type of the key grid on screen when no menu covers it: the Locations setting in
// communication mode, else the current page's key size. Touch maps points to keys with it.
int GridKeyType();

// ---------------------------------------------------------------- the key drawing record

// How a key that is not defined looks (KeyDef::empty_style).
inline constexpr int EMPTY_GREYED = 1;   // drawn like a defined key with the grey checker over it
inline constexpr int EMPTY_WHITE = 2;    // a white background with icon and label
inline constexpr int EMPTY_BLANK = 3;    // nothing but the grid colour

inline constexpr int KEY_LABEL_SIZE = 33;   // 32 characters and the terminator
inline constexpr int KEY_ICON_SIZE = 15;    // 14 characters and the terminator

struct KeyDef {
    int32_t defined;        // non-zero when the key holds something
    int32_t empty_style;    // how the key looks when not defined (EMPTY_...)
    int32_t row;            // 0 to 6
    int32_t column;         // 0 to 11
    int32_t keytype;
    int32_t no_cache;       // non-zero keeps the icon out of the icon cache
    int32_t reserved;       // not read by drawing
    uint32_t color;         // background ColorWord (bit 31: the fill flag)
    uint32_t text_color;    // RGB; 0 gives the contrast colour of the background
    uint32_t color2;        // cleared by KeyDefInit, not read by drawing
    int32_t font;           // font of a text label, 0 = the default by key type
    int32_t x, y;           // explicit screen position; both 0: from row and column
    char label[KEY_LABEL_SIZE];   // a first byte that is a function lead byte names a function
    char icon[KEY_ICON_SIZE];     // "TEXTICON": show the label as text in place of an icon
};

// Every field 0, then background white and the empty style from the icon-prediction setting.
void KeyDefInit(KeyDef* key);

// Draws the key and returns its location byte (row * 16 + column); a row above 6 or a column
// above 11 draws nothing. label_style goes to the key label routine; shrink draws the
// background shape 6 pixels smaller in width and height.
int DrawKey(const KeyDef* key, int label_style, plat::DC* dc = nullptr, int shrink = 0);

// ---------------------------------------------------------------- kept key pictures

// DrawKey for the keys of the grid (page keys, icon-sequence keys), which keeps the finished
// picture of each key it draws on the screen: a key that shows what a kept picture shows is
// copied from it, not drawn. What decides the look is the whole key record as drawing reads
// it, the label text as it will show, the settings key drawing reads (labels on top, labels
// shown, the activity row's colour, high-quality icons, icon names instead of pictures), the
// activity row, the label style and whether the text trace is on; a picture also goes when
// the fonts, the screen language, the icon cells or imported icons change
// (KeyPicturesForget). Keys whose icon would not come from the icon cache (large keys,
// no_cache) and keys partly off the screen are always drawn. With a target (dc) it is DrawKey.
//
// A place keeps up to KEY_PICTURES_PER_PLACE pictures, the least recently used going first,
// and all of them together at most KEY_PICTURES_BUDGET bytes: the first keys of the
// icon-sequence keyboard stay kept while the keys of a sequence's steps come and go.
// The pictures belong to the thread that draws the grid (the logic thread); their table has
// a lock of its own, so that forgetting them is safe from any thread.
inline constexpr int KEY_PICTURES_PER_PLACE = 4;
inline constexpr size_t KEY_PICTURES_BUDGET = 3u << 20;
int DrawKeyKept(const KeyDef* key, int label_style, plat::DC* dc = nullptr);
// Forgets every kept picture (what a key record shows may have changed).
void KeyPicturesForget();
// For tests and tools: the keys DrawKeyKept copied and drew since the start, and the bytes of
// the pictures kept now.
struct KeyPictureCounts {
    uint64_t copied, drawn;
    size_t bytes;
};
KeyPictureCounts KeyPicturesCounted();

// The key's background shape at x, y: the shape of the key type (the activity-row bitmap when
// activity_row is set); colour 0xFFFFFF draws the bitmap as it is, any other fills the shape's
// rectangle with the colour and draws the bitmap over it with white transparent. Key types
// without a shape are reported ("size > 0 && size <= SIXTY_LOC_KEY").
void DrawKeyBackground(int x, int y, int keytype, uint32_t colour, int activity_row, plat::DC* dc = nullptr,
                       int shrink = 0);

// A key with only a text label (icon import): nothing when x >= 800 or y >= 600.
void DrawTextKey(int x, int y, int keytype, uint32_t colour, const char* text);

// The label under or over an icon, one line, centred, cut to fit, on what is there; with
// highlight the band is filled with 0xFFFFF0 first. background is not read.
void DrawLabelBand(int x, int y, const char* text, int keytype, int highlight, uint32_t background,
                   uint32_t text_colour, plat::DC* dc = nullptr);
void DrawLabelBandAt(int location, const char* text, int keytype, int highlight, uint32_t background,
                     uint32_t text_colour, plat::DC* dc = nullptr);

// A key showing one large character (font 13, 14 for key type 5) on white, or on the key
// colour when its fill flag is set.
void DrawCharKey(int x, int y, int character, int keytype, uint32_t colour, uint32_t text_colour,
                 plat::DC* dc = nullptr);
void DrawCharKeyAt(int location, int character, int keytype, uint32_t colour, uint32_t text_colour,
                   plat::DC* dc = nullptr);

// A text-only key: the text word-wrapped and centred, shrinking as the key type allows.
void DrawTextLabelKey(int x, int y, int keytype, const char* text, uint32_t colour, uint32_t text_colour, int font,
                      plat::DC* dc = nullptr);

// The key label routine shared with the menus: a wrapped text in the key face, or the arrow
// and special glyphs (24, 25, 142, 143, 144) in the large bitmap font. colour is a ColorWord;
// highlight draws in 0xFF3300.
void DrawKeyLabel(int x, int y, int keytype, const char* text, int fill, uint32_t colour, int highlight,
                  plat::DC* dc = nullptr);

// ---------------------------------------------------------------- icons

// Forget cached icons: every cell, the top row, one place; the kept key pictures of those
// places go with them.
void IconCellsClearAll();
void IconCellsClearTopRow();
void IconCellClearLoc(int location);
void IconCellClear(int row, int column);

// Blits a slot of the icon cache strip (53 x 44 when small, else 74 x 62). Reports
// "s_hbmpCache" when the strip does not exist.
void DrawCachedIcon(int x, int y, int slot, int small, plat::DC* dc = nullptr);
// Draws the named icon at x, y in the size of the key type; with fill, white is transparent.
// With a cache slot (not -1) the drawn icon is stored in the slot. An icon that cannot be
// found or decoded leaves a 0xFFFFF0 field.
void DrawKeyIcon(int x, int y, const char* name, int fill, int keytype, int slot, plat::DC* dc, uint32_t background);
// Stores the icon of a size (0 = 53 x 44, 1 = 74 x 62) just drawn with its top left corner at
// x, y of the target (null: the screen) into a slot of the strip, so the cache holds exactly
// what the key shows there.
void CacheIconBitmap(int x, int y, int slot, int size, plat::DC* dc = nullptr);
// True when the slot of an icon of the size (0 small, else 74 x 62) lies in the cache strip.
bool IconSlotFits(int slot, int small);
// Frees the icon buffers, the cache strip (forgetting every cell) and the grey checker brush
// (display shutdown); they are made again on first use.
void FreeKeyDrawing();

// ---------------------------------------------------------------- grey checker

// Darkens every other pixel of the key face (an empty key of the greyed style, a menu item
// that is not available). The key type must lie in 0 to 11 ("keytype >= 0 && keytype <
// KEYTYPES"). unused is not read.
void GreyKeyAt(int location, int keytype, int unused, plat::DC* dc = nullptr);
// The same at an explicit key origin.
void GreyKeyXY(int x, int y, int keytype, plat::DC* dc = nullptr);

// ---------------------------------------------------------------- the pressed look

// Key drawing's counters and flags.
struct KeyDrawState {
    // How many icons DrawKeyIcon decoded (looked up and drew afresh) since the start; the cache
    // is meant to keep this low.
    std::atomic<uint64_t> IconDecodeCount{0};
    // The location of the key DrawKey is drawing now, -1 when none.
    std::atomic<int> KeyBeingDrawn{-1};
    // Set while a message box or a progress panel is on the screen (they raise and lower it);
    // the pressed look is then painted yellow.
    std::atomic<int32_t> ModalPanelCount{0};
};
extern KeyDrawState keyDraw;

// Shows the key of the touch record pressed: its face moves 4 pixels right and down and the
// uncovered strips take the colour of what is around it. A record with no key (code below 0)
// or a key type outside 0 to 11 draws nothing.
void ShowKeyPressed(const KeyHit& key);
// Puts the key shown pressed back (whatever record is given: there is one pressed key).
void ClearKeyPressed(const KeyHit& key);
// True while the display is drawing the key of the record.
bool DisplayBusyWith(const KeyHit& key);
// Forgets the pressed look without drawing (the screen under it was cleared).
void ForgetKeyPressed();
// True when a key is shown pressed; its location in *location.
bool KeyShownPressed(int* location = nullptr);

// Registers the touch input's hit-test layers of what the toolkit draws: the soft key pad, the
// status keys, the message window's speak key and a menu's keys (start-up).
void RegisterTouchLayers();

}  // namespace ui
