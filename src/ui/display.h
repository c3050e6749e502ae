// The display: the screen guard every drawing call runs under, the text conversions between
// the program's 8-bit Latin-1 and the platform's UTF-16, the display's start-up and shutdown,
// and the small set of drawing operations every screen is made of (solid fills of inclusive
// rectangles, inverted rectangles, the bevelled 3-D frame, moving and saving screen areas,
// clearing the screen, the 256-entry colour table, the contrast colour for text, RGB and HLS
// conversions, the 15 fixed screen bitmaps and the on-screen keyboard panels).
//
// Device contexts: every drawing routine takes an optional device context as its last
// argument. It takes the screen guard first in either case, so the screen lock is held for
// the whole drawing. nullptr draws on the screen (and calls the change hook with the area
// drawn); a context draws into it (an off-screen bitmap being prepared) and calls no hook.
// A routine never holds the guard while it calls another drawing routine: the guard is not
// taken twice by one thread (that is reported).
//
// Colours are ColorWord values: red in the low byte, green in the second, blue in the third
// (0x00FFFF is yellow); bit 31 is the key colour's fill flag and is ignored by the fills.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "lead_bytes.h"
#include "platform/gdi.h"

namespace ui {

// ---------------------------------------------------------------- screen guard

inline constexpr int SCREEN_WIDTH = 800;
inline constexpr int SCREEN_HEIGHT = 600;

// The screen guard: holds the one screen lock and a device context on the screen for the
// duration of one drawing call. Construction (ScreenDCAcquire) enters the lock, reporting
// "idThread != s_idThread" when the calling thread holds it already; destruction
// (ScreenDCRelease) gives the context back and leaves the lock. Lives on the stack of one
// drawing call, or on the heap and deleted within the same call.
class ScreenDC {
public:
    ScreenDC();
    ~ScreenDC();
    ScreenDC(const ScreenDC&) = delete;
    ScreenDC& operator=(const ScreenDC&) = delete;

    // The screen's device context.
    plat::DC& dc() { return dc_; }
    // The context a drawing call draws on: the caller's when one was given, else the screen's.
    plat::DC& target(plat::DC* given) { return given ? *given : dc_; }

private:
    plat::DC dc_;
};

// The identifier of the thread holding the screen lock, 0 when none.
extern std::atomic<uint32_t> s_idThread;
// True when the calling thread holds the screen lock (a report shown from here must not wait
// for input: the timer thread and touch feedback need the lock).
bool ScreenLockHeldByMe();

// Hooks drawing routines call after they drew on the screen. They do nothing: the platform's
// screen tells the front ends itself; they mark the places where an update notice would go.
inline void ScreenAreaChanged(ScreenDC&, int /*x*/, int /*y*/, int /*width*/, int /*height*/) {}
inline void ScreenRectChanged(ScreenDC&, const plat::Rect& /*rect*/) {}

// The shared memory device context: routines that blit from a bitmap select it here, blit,
// and select the previous bitmap back before they release the guard. Use it only while
// holding the screen guard.
plat::DC& MemoryDC();

// ---------------------------------------------------------------- text conversion

inline constexpr int C2WBUFSIZE = 1026;

// The text in the calling thread's UTF-16 buffer (each byte the unit of the same value).
// length counts the characters to copy including the terminating zero (strlen + 1);
// copying stops after the terminating zero or after length characters, and the result is
// always terminated; length 0 gives an empty string. A length of C2WBUFSIZE or more is
// reported ("iLen < C2WBUFSIZE") and the text cut to C2WBUFSIZE - 1 characters. The result
// stays valid until the same thread converts again with the same routine.
char16_t* CharToWide(const char* text, int length);
// The same into a second buffer, for two converted texts at once.
char16_t* CharToWide2(const char* text, int length);
// UTF-16 to 8 bits: each unit cut to its low byte; same rules.
char* WideToChar(const char16_t* text, int length);
char* WideToChar2(const char16_t* text, int length);

// ---------------------------------------------------------------- start-up and shutdown

// The software timer of the language engine's system-message panel, allocated by DisplayInit
// (-1 until then).
extern int SysMsgTimer;

// The display's start-up, run by the logic thread after the settings are loaded: allocates
// the system-message timer (once), makes the shared memory device context and loads the
// fixed screen bitmaps. Running it again reloads the bitmaps.
void DisplayInit();
// The display's part of the window's paint handling: nothing to do; returns 0 so that the
// window goes on with the default handling.
int DisplayPaint();
void DisplayRefresh();
int DisplayNeedsRefresh();
// At shutdown: deletes the bitmap fonts, the grey checker brush, the icon buffers and cache,
// and the fixed screen bitmaps.
void DisplayFreeAll();

// ---------------------------------------------------------------- layout and colours

inline constexpr int TOP_STRIP_BOTTOM = 139;    // the top strip is y 0 to 139
inline constexpr int KEY_AREA_TOP = 139;        // the key grid area is y 139 to 599
inline constexpr uint32_t GRID_COLOR = 0xDDDDDD;
inline constexpr uint32_t WHITE = 0xFFFFFF;
inline constexpr uint32_t BLACK = 0x000000;
inline constexpr uint32_t YELLOW = 0x00FFFF;
inline constexpr uint32_t COLOR_FILL = 0x80000000u;   // the fill flag of a key colour
inline constexpr uint32_t RGB_MASK = 0x00FFFFFF;

// The 256-entry colour table: 0 black; 1 to 214 the 6 x 6 x 6 cube over the levels FF, CC,
// 99, 66, 33, 00 (red slowest, from FFFFCC); 215 to 244 ten levels each of red, green and blue
// alone; 245 the colour word 0xFFFFF0 (red F0, green and blue FF); 246 to 254 greys from DDDDDD down to 111111; 255 white.
extern const uint32_t Palette256[256];
// The RGB of a palette entry; indexes above 255 (and below 0) give entry 255.
uint32_t PaletteColor(int index);
// The palette as the platform's bitmap palette (for 8-bit bitmaps).
const std::vector<plat::Colour>& PaletteColours();

// White when the weighted value (R * 359 + G * 587 + B * 114) / 1000 is 90 or less, else black.
uint32_t ContrastTextColor(uint32_t colour);

// RGB bytes to hue, saturation and lightness on the scale 0 to 240, and back.
void RgbToHls240(int r, int g, int b, int* hue, int* saturation, int* lightness);
void HlsToRgb240(int hue, int saturation, int lightness, int* r, int* g, int* b);

// ---------------------------------------------------------------- fills and frames

// Fills the inclusive rectangle with the colour. FillBlock, FillBlockAlt and FillArea are the
// same operation.
void FillRectColor(int left, int top, int right, int bottom, uint32_t colour, plat::DC* dc = nullptr);
void FillBlock(int left, int top, int right, int bottom, uint32_t colour, plat::DC* dc = nullptr);
void FillBlockAlt(int left, int top, int right, int bottom, uint32_t colour, plat::DC* dc = nullptr);
void FillArea(int left, int top, int right, int bottom, uint32_t colour, plat::DC* dc = nullptr);

// Inverts the screen rectangle left to right - 1, top to bottom - 1, always on the screen.
void InvertRectArea(int left, int top, int right, int bottom);

// The bevelled frame: four one-pixel rings from the outside in; top and left 0x444444,
// 0xDDDDDD, white, 0x777777; bottom and right 0x777777, 0xAAAAAA, white, 0xBBBBBB. Width and
// height must be 8 or more ("width >= 8 && height >= 8"; nothing is drawn otherwise).
void Draw3DFrame(int x, int y, int width, int height, plat::DC* dc = nullptr);
// The same for an inclusive rectangle.
void Draw3DFrameRect(const plat::ScreenRect& rect, plat::DC* dc = nullptr);

// ---------------------------------------------------------------- screen areas

// Copies the screen rectangle onto itself moved by dx, dy.
void ScreenScrollRect(int x, int y, int width, int height, int dx, int dy);

// A saved screen area. Empty (no bitmap) at first; a save replaces what it held.
struct SavedArea {
    plat::Bitmap bitmap;
    int width = 0;
    int height = 0;
    bool empty() const { return !bitmap.valid(); }
};

// Copies the area of the context (or of the screen) into the record, replacing its bitmap.
void ScreenAreaSave(SavedArea& area, int x, int y, int width, int height, plat::DC* dc = nullptr);
// Blits the record back at x, y (nothing when it is empty). The record keeps its bitmap.
void ScreenAreaRestore(SavedArea& area, int x, int y, plat::DC* dc = nullptr);
// The box of the status strip (4, 73 to 384, 134), where a menu shows its status line and an
// editor names what it edits: a screen that writes in it over a menu saves it first and puts
// it back on the way out.
constexpr plat::ScreenRect kStatusBox{4, 73, 384, 134};
inline void StatusBoxSave(SavedArea& area) {
    ScreenAreaSave(area, kStatusBox.left, kStatusBox.top, kStatusBox.right - kStatusBox.left + 1,
                   kStatusBox.bottom - kStatusBox.top + 1);
}
inline void StatusBoxRestore(SavedArea& area) { ScreenAreaRestore(area, kStatusBox.left, kStatusBox.top); }
// The buffer size of an area at one byte a pixel: ((columns + 3) / 4) * 4 * rows + 7;
// columns above SCREEN_WIDTH or rows above SCREEN_HEIGHT are reported ("cols <=
// SCREEN_WIDTH", "rows <= SCREEN_HEIGHT") and give 0.
int ScreenAreaBytes(int columns, int rows);

// Clears the screen to its background. With full set the top strip (0, 0)-(799, 139) turns
// white and the word-prediction display gets it back; without it the pressed-key feedback is
// cancelled and the per-key display cache cleared. Then the key area: in communication mode
// with Locations 1, 5 or 7 the first key row's band in the ActBgColor colour and the rest
// 0xDDDDDD; otherwise (0, 139)-(799, 599) 0xDDDDDD.
void ClearScreen(int full);
// Draws the card version (or the build text) at the bottom right of the bare screen.
void DrawStartupVersion();

// ---------------------------------------------------------------- screen bitmaps

inline constexpr int NUM_VM_BITMAPS = 15;

// The picture resources of the program: key backgrounds, the key cap and the menu and panel
// pictures, by resource id. Returns an invalid bitmap for an unknown id.
plat::Bitmap LoadPictureResource(int id);

// Loads the picture resource and blits the part at (sx, sy) to the screen at (x, y).
void DrawResourceBitmap(int x, int y, int width, int height, int resource, int sx, int sy);
// Blits fixed bitmap index from its row sy; the tinted form fills the rectangle with the
// colour first and draws the bitmap over it with white transparent. An index of
// NUM_VM_BITMAPS or more is reported ("bmp_index < NUM_VM_BITMAPS").
void DrawFixedBitmap(int x, int y, int width, int height, int index, int sy, plat::DC* dc = nullptr);
void DrawTintedBitmap(int x, int y, int width, int height, int index, uint32_t colour, plat::DC* dc = nullptr);
// The fixed bitmap of an index (nullptr when not loaded or out of range).
const plat::Bitmap* FixedBitmap(int index);

// Loads resource into fixed bitmap dest, replacing what was there; with a tint colour (not -1)
// the picture's 0xDDDDDD background becomes that colour. A missing resource reports "hbmp".
void LoadFixedBitmap(int dest, int resource, int64_t tint);
// Loads all 15 (the activity-row variants 1, 3 and 5 tinted with the ActBgColor setting).
void LoadFixedBitmaps();
// Reloads the activity-row variants with a new colour.
void TintActivityBitmaps(uint32_t colour);
void FreeFixedBitmaps();

// ---------------------------------------------------------------- on-screen keyboard panels

// One key of an on-screen keyboard: x, y, code (OSK_FUNCTION, the lead byte of a function
// element, a function key; 32 space, 13 Enter, 27 Escape, any other a character) and second
// byte (the shifted character of a character key, or the function code of a function key).
struct OskKey {
    int16_t x;
    int16_t y;
    uint8_t code;
    uint8_t second;
};
inline constexpr uint8_t OSK_FUNCTION = LEAD_FUNCTION;
inline constexpr int OSK_LETTER_KEYS = 75;
inline constexpr int OSK_ACCENT_KEYS = 62;
extern const OskKey OskLetterLayout[OSK_LETTER_KEYS];
extern const OskKey OskAccentPanel[OSK_ACCENT_KEYS];

// The keyboard table shown now, its key count, and whether it is the letter layout.
const OskKey* CurrentKeyboardTable();
int CurrentKeyboardCount();
bool KeyboardLetterLayoutShown();
// The table shown now together with its key count, read in one step: touch input reads it on
// the UI thread while the logic thread may switch the panel.
struct KeyboardTable {
    const OskKey* keys;
    int count;
};
KeyboardTable CurrentKeyboard();

// The label of a function key of the on-screen keyboard in the current language: the
// language's override text for the code when there is one, else the function name with every
// "-" a line break. Writes into buffer (size bytes) and returns it.
char* KeyboardFunctionLabel(int code, char* buffer, size_t size);

// Clears the key area and draws every key of the current keyboard table.
void DrawKeyboardPanel();
// Shows the accented panel when the letter layout is shown, else the letter layout; draws it.
void SwitchKeyboardPanel();

}  // namespace ui
