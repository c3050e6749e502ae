// Key geometry and key drawing: the key type tables, KeyRect, DrawKey with its background,
// icon and label steps, the icon cache, the kept key pictures (DrawKeyKept), the key label
// routine, the grey checker and the pressed-key look.
#include "display_keys.h"
#include "platform/trace.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>
#include <type_traits>

#include "softkey_pad.h"
#include "display_internal.h"
#include "fonts.h"
#include "menu.h"
#include "access/scan.h"
#include "frame/Settings.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "input.h"
#include "toolkit_hooks.h"
#include "touch_layers.h"
#include "Editor.h"
#include "platform/clock.h"
#include "platform/screen.h"
#include "ui/prompts.h"
#include "texts.h"

namespace ui {

// ---------------------------------------------------------------- tables

const int KeyPitchWidth[KEYTYPES] = {88, 88, 198, 159, 396, 66, 0, 79, 88, 88, 88, 88};
const int KeyPitchHeight[KEYTYPES] = {91, 91, 228, 149, 228, 65, 0, 75, 91, 91, 91, 91};

const KeyTypeRect KeyTypeRects[KEYTYPES] = {
    {4, 16, 74, 56}, {0, 0, 80, 82}, {0, 0, 186, 216}, {0, 0, 148, 138}, {0, 0, 384, 216}, {0, 0, 59, 58},
    {0, 0, 0, 0},    {0, 0, 72, 67}, {4, 16, 164, 56}, {4, 16, 74, 56},  {0, 0, 63, 56},   {4, 16, 250, 56},
};

namespace {

constexpr KeyBandOffsets kNoOffsets{0, {0, 0}, 0, {0, 0}, 0, 0};
constexpr KeyBandOffsets kOffsets[KEYTYPES] = {
    kNoOffsets,
    {3, {4, 16}, 4, {65, 3}, 74, 13},       // 1
    {20, {47, 47}, 5, {174, 20}, 178, 25},  // 2
    {35, {30, 45}, 5, {97, 18}, 139, 25},   // 3
    {120, {47, 47}, 5, {174, 20}, 376, 25}, // 4
    {3, {3, 12}, 4, {44, -1}, 53, 13},      // 5
    kNoOffsets,
    {9, {6, 16}, 4, {51, 0}, 65, 13},       // 7
    kNoOffsets, kNoOffsets, kNoOffsets, kNoOffsets,
};

constexpr KeyShape kNoShape{0, 0, -1, -1};
constexpr KeyShape kShapes[KEYTYPES] = {
    kNoShape,
    {86, 88, 0, 1},    // 1
    {192, 222, 7, 7},  // 2
    {154, 144, 6, 6},  // 3
    {390, 222, 8, 8},  // 4
    {65, 64, 4, 5},    // 5
    kNoShape,
    {77, 73, 2, 3},    // 7
    kNoShape, kNoShape, kNoShape, kNoShape,
};

bool valid_type(int keytype) { return keytype >= 0 && keytype < KEYTYPES; }

// The label font of a key type: font 1 for the small keys, 4 for the others.
int band_font(int keytype) { return keytype == 1 || keytype == 5 || keytype == 7 ? 1 : 4; }

int labels_on_top() { return int32_t(frame::status.LabelsOnTop) ? 1 : 0; }

// A function code the function-name table has a name for.
bool isfunc(int code) {
    return code > 0 && code < FUNCTION_CODES && strcmp(MasterFunctionNames[code][0], "UNKNOWN") != 0;
}

// The text of a label: at most 32 characters of a buffer that may lack its terminator.
size_t label_length(const char* label) { return strnlen(label, KEY_LABEL_SIZE - 1); }

// Copies at most size - 1 characters and terminates.
void copy_text(char* out, size_t size, const char* text, size_t n) {
    n = std::min(n, size - 1);
    if (n) memcpy(out, text, n);
    out[n] = 0;
}

void drop_trailing_blank(char* text) {
    size_t n = strlen(text);
    if (n && text[n - 1] == ' ') text[n - 1] = 0;
}

// A key this far from the screen cannot show anything; keeping away from such positions keeps
// the sums of positions and offsets inside int.
constexpr int kFar = 1 << 24;
bool far_off(int x, int y) { return x < -kFar || x > kFar || y < -kFar || y > kFar; }

}  // namespace

const KeyBandOffsets& KeyOffsets(int keytype) { return valid_type(keytype) ? kOffsets[keytype] : kNoOffsets; }
const KeyShape& KeyShapeOf(int keytype) { return valid_type(keytype) ? kShapes[keytype] : kNoShape; }

int IconSizeForKey(int keytype) {
    switch (keytype) {
    case 1:
    case 3: return 1;
    case 5:
    case 7: return 0;
    default: return 2;
    }
}

// ---------------------------------------------------------------- key rectangles

int CrntKeyType() {
    if (MenuActive()) return 1;
    return GridKeyType();
}

void KeyRect(plat::ScreenRect* rect, int location, int rows, int columns, int keytype) {
    if (!rect) return;
    if (keytype < 0) keytype = CrntKeyType();
    if (!valid_type(keytype)) {
        *rect = plat::ScreenRect{};
        return;
    }
    const int64_t pw = KeyPitchWidth[keytype], ph = KeyPitchHeight[keytype];
    const int64_t left = KEY_GRID_LEFT + (location & 15) * pw, top = KEY_GRID_TOP + ((location >> 4) & 15) * ph;
    auto clamp = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); };
    rect->left = clamp(left);
    rect->top = clamp(top);
    rect->right = clamp(left + pw * columns - 1);
    rect->bottom = clamp(top + ph * rows - 1);
}

int KeyGridLeft(int) { return KEY_GRID_LEFT; }

int GridKeyType() { return frame::IconSequenceMode() ? int32_t(frame::status.Locations) : PageKeyType(); }

// ---------------------------------------------------------------- key drawing record

void KeyDefInit(KeyDef* key) {
    if (!key) return;
    memset(key, 0, sizeof *key);
    key->color = WHITE;
    key->empty_style = frame::IconPredMode();
}

// ---------------------------------------------------------------- the pressed look

constinit KeyDrawState keyDraw;

namespace {

// The key shown pressed. Read and written only under the screen guard. shown says the key is
// pressed; applied says its look is on the screen. A key pressed while DrawKey draws it gets
// its look from DrawKey's last step, so that the look is never drawn into a half-drawn key.
struct PressedKey {
    int x = 0, y = 0;
    int keytype = 0;
    int location = -1;
    bool shown = false;
    bool applied = false;
    SavedArea strips[2];   // under the face, right of the face
};
PressedKey pressed;

// The face of the pressed key: the speak key's area, or the key type's inner rectangle.
plat::Rect pressed_face() {
    if (pressed.location == SPEAK_KEY_LOCATION) return plat::rect_from_size(pressed.x, pressed.y, 784, 56);
    const KeyTypeRect& r = KeyTypeRects[pressed.keytype];
    return plat::rect_from_size(pressed.x + r.dx, pressed.y + r.dy, r.width, r.height);
}

// The look moves the face back from where it went: all of it must lie on the screen, as
// every key of a layout does.
bool pressed_face_fits() {
    const plat::Rect face = pressed_face();
    return !face.empty() && face.left >= 0 && face.top >= 0 && face.width() + 4 <= SCREEN_WIDTH - face.left &&
           face.height() + 4 <= SCREEN_HEIGHT - face.top;
}

// The colour of the strips a pressed face uncovers: what lies around the key.
uint32_t pressed_surround() {
    if (pressed.location == SPEAK_KEY_LOCATION) return WHITE;
    if (keyDraw.ModalPanelCount.load() > 0 || SoftKeyPadShown()) return YELLOW;
    const int locations = frame::status.Locations;
    if (!MenuActive() && frame::IconSequenceMode() && (locations == 1 || locations == 5 || locations == 7) &&
        pressed.y >= 146 && pressed.y <= 210)
        return static_cast<uint32_t>(int32_t(frame::status.ActBgColor)) & RGB_MASK;
    return GRID_COLOR;
}

// Puts the look of the recorded key on the screen; the caller holds the guard. The strips
// under and right of the face are saved, the face moves 4 pixels right and down, and the
// strips it uncovers take the surrounding colour.
void apply_pressed_locked(plat::DC& screen) {
    if (!pressed_face_fits()) return;
    const plat::Rect face = pressed_face();
    const int x = face.left, y = face.top, w = static_cast<int>(face.width()), h = static_cast<int>(face.height());
    ScreenAreaSaveLocked(screen, pressed.strips[0], x, y + h, w + 4, 4);
    ScreenAreaSaveLocked(screen, pressed.strips[1], x + w, y, 4, h + 4);
    screen.blit(x + 4, y + 4, w, h, screen, x, y);
    const uint32_t colour = pressed_surround();
    screen.fill_rect_inclusive(x, y, x + w + 3, y + 3, colour);
    screen.fill_rect_inclusive(x, y, x + 3, y + h + 3, colour);
    pressed.applied = true;
}

// Moves the face back and restores the saved strips.
void remove_pressed_locked(plat::DC& screen) {
    if (!pressed.applied) return;
    pressed.applied = false;
    const plat::Rect face = pressed_face();
    const int x = face.left, y = face.top, w = static_cast<int>(face.width()), h = static_cast<int>(face.height());
    screen.blit(x, y, w, h, screen, x + 4, y + 4);
    ScreenAreaRestoreLocked(screen, pressed.strips[0], x, y + h);
    ScreenAreaRestoreLocked(screen, pressed.strips[1], x + w, y);
}

bool drawing_pressed_key() { return pressed.location >= 0 && keyDraw.KeyBeingDrawn.load() == pressed.location; }

}  // namespace

void ShowKeyPressed(const KeyHit& key) {
    if (key.code < 0 || far_off(key.x, key.y)) return;
    if (!FRAME_CHECK(key.layout >= 0 && key.layout < KEYTYPES)) return;
    access_methods::LedStateSave();
    {
        ScreenDC guard;
        pressed.x = key.x;
        pressed.y = key.y;
        pressed.keytype = key.layout;
        pressed.location = key.code;
        pressed.applied = false;
        pressed.shown = pressed_face_fits();
        if (pressed.shown && !drawing_pressed_key()) apply_pressed_locked(guard.dc());
    }
    access_methods::LedStateRestore();
}

void ClearKeyPressed(const KeyHit&) {
    access_methods::LedStateSave();
    {
        ScreenDC guard;
        // A key being drawn is drawn whole again: its look goes with the old picture.
        if (!drawing_pressed_key()) remove_pressed_locked(guard.dc());
        pressed.applied = false;
        pressed.shown = false;
    }
    access_methods::LedStateRestore();
}

bool DisplayBusyWith(const KeyHit& key) { return key.code >= 0 && keyDraw.KeyBeingDrawn.load() == key.code; }

void ForgetKeyPressed() {
    ScreenDC guard;
    pressed.shown = false;
    pressed.applied = false;
}

bool KeyShownPressed(int* location) {
    ScreenDC guard;
    if (location) *location = pressed.shown ? pressed.location : -1;
    return pressed.shown;
}

// ---------------------------------------------------------------- icons

namespace {

constexpr int kCacheWidth = 74;
constexpr int kCacheHeight = 5208;

// The icon cell of each key place: the icon drawn there on that background is in the cache.
// What the cache strip holds for a place: the icon drawn there, on which background, in
// which size. A key that differs in any of them (another page, the icon-sequence keyboard after
// a page, a key given a new icon) is drawn afresh.
struct IconCell {
    int32_t drawn;
    uint32_t background;
    int32_t small;
    char icon[KEY_ICON_SIZE];
};
IconCell icon_cells[GRID_ROWS][GRID_COLUMNS];

// Everything of a key but its label text that decides the pixels DrawKey puts on the
// screen. Every byte is set (zeroed first), so records compare as bytes.
struct PictureKey {
    int32_t x, y, keytype, location;
    int32_t empty, style, activity, label_kind, character, label_style, font;
    uint32_t colour, text_colour;
    int32_t labels_on_top, show_labels, act_bg_colour, hq_icons, no_sequicon, text_trace;
    char icon[KEY_ICON_SIZE + 1];
};
static_assert(std::has_unique_object_representations_v<PictureKey>, "picture keys compare as bytes");

struct KeptPicture {
    bool used = false;
    uint64_t last_use = 0;
    PictureKey key{};
    std::string text;               // the label text as drawn
    plat::Rect rect{};              // on the screen
    plat::Bitmap picture;
    plat::ScreenTextRecord texts;   // what drawing it reported of its texts
};

// The kept pictures of every grid place. Taken while the screen guard is held or alone,
// never the other way round.
struct KeptPictures {
    std::mutex lock;
    KeptPicture places[GRID_ROWS][GRID_COLUMNS][KEY_PICTURES_PER_PLACE];
    uint64_t clock = 0;
    size_t bytes = 0;
    uint64_t copied = 0, drawn = 0;
};
// Made on first use and never destroyed: the icon cells and the fonts forget pictures from
// any point of the program's life.
KeptPictures& kept() {
    static KeptPictures* pictures = new KeptPictures;
    return *pictures;
}

size_t picture_bytes(const KeptPicture& p) {
    return p.picture.valid() ? static_cast<size_t>(p.picture.width()) * static_cast<size_t>(p.picture.height()) * 2 : 0;
}

void drop_locked(KeptPicture& p) {
    kept().bytes -= picture_bytes(p);
    p = KeptPicture{};
}

void forget_place_locked(int row, int column) {
    for (KeptPicture& p : kept().places[row][column]) drop_locked(p);
}

// Used only under the screen guard.
plat::Bitmap s_hbmpCache;
std::array<plat::Bitmap, 3> icon_buffers;   // by icon size, 8-bit with the colour table
plat::Brush grey_brush;
bool grey_brush_made = false;

int cache_height(int small) { return small ? IconSizes[0].height : IconSizes[1].height; }

void make_icon_buffers() {
    if (icon_buffers[0].valid()) return;
    for (int s = 0; s < 3; ++s)
        icon_buffers[s] = plat::Bitmap::create(IconSizes[s].width, IconSizes[s].height, plat::PixelFormat::Indexed8,
                                               plat::RowOrder::TopDown, PaletteColours());
}

// Stores the rectangle of a context into a cache slot; the caller holds the guard.
void cache_store_locked(plat::DC& source, int x, int y, int slot, int source_size, int dest_size) {
    if (source_size < 0 || source_size > 2 || dest_size < 0 || dest_size > 1) return;
    const int small = dest_size == 0 ? 1 : 0;
    if (!IconSlotFits(slot, small)) return;
    if (!s_hbmpCache.valid()) {
        s_hbmpCache = plat::DC::screen().create_compatible_bitmap(kCacheWidth, kCacheHeight);
        if (!s_hbmpCache.valid()) return;
    }
    const IconDims& src = IconSizes[source_size];
    const IconDims& dst = IconSizes[dest_size];
    plat::DC& mem = MemoryDC();
    plat::Bitmap* previous = mem.select(&s_hbmpCache);
    const int top = slot * dst.height;
    if (src.width == dst.width && src.height == dst.height)
        mem.blit(0, top, dst.width, dst.height, source, x, y);
    else
        mem.stretch_blit(0, top, dst.width, dst.height, source, x, y, src.width, src.height);
    mem.select(previous);
}

}  // namespace

bool IconSlotFits(int slot, int small) { return slot >= 0 && (slot + 1) * cache_height(small) <= kCacheHeight; }

void IconCellsClearAll() {
    memset(icon_cells, 0, sizeof icon_cells);
    KeyPicturesForget();
}
void IconCellsClearTopRow() {
    memset(icon_cells[0], 0, sizeof icon_cells[0]);
    std::lock_guard<std::mutex> hold(kept().lock);
    for (int column = 0; column < GRID_COLUMNS; ++column) forget_place_locked(0, column);
}
void IconCellClear(int row, int column) {
    if (row < 0 || row >= GRID_ROWS || column < 0 || column >= GRID_COLUMNS) return;
    icon_cells[row][column] = IconCell{};
    std::lock_guard<std::mutex> hold(kept().lock);
    forget_place_locked(row, column);
}
void IconCellClearLoc(int location) { IconCellClear((location >> 4) & 15, location & 15); }

void DrawCachedIcon(int x, int y, int slot, int small, plat::DC* dc) {
    if (far_off(x, y)) return;
    {
        ScreenDC guard;
        if (s_hbmpCache.valid()) {
            if (!IconSlotFits(slot, small)) return;
            const IconDims& d = IconSizes[small ? 0 : 1];
            plat::DC& mem = MemoryDC();
            plat::Bitmap* previous = mem.select(&s_hbmpCache);
            guard.target(dc).blit(x, y, d.width, d.height, mem, 0, slot * d.height);
            mem.select(previous);
            if (!dc) ScreenAreaChanged(guard, x, y, d.width, d.height);
            return;
        }
    }
    frame::AssertFailed("s_hbmpCache", __FILE__, __LINE__);
}

void CacheIconBitmap(int x, int y, int slot, int size, plat::DC* dc) {
    if (far_off(x, y)) return;
    ScreenDC guard;
    cache_store_locked(guard.target(dc), x, y, slot, size, size);
}

void DrawKeyIcon(int x, int y, const char* name, int fill, int keytype, int slot, plat::DC* dc, uint32_t background) {
    if (far_off(x, y)) return;
    if (!name) name = "";
    ++keyDraw.IconDecodeCount;
    const int target_size = IconSizeForKey(keytype);
    const IconDims& target = IconSizes[target_size];

    {
        ScreenDC guard;
        make_icon_buffers();
    }
    // Where the icon lives is the vocabulary's to say: a picture draws itself; an icon in the
    // device's own format comes back decoded, and goes through the buffer of its size.
    static_assert(KEY_ICON_PIXELS >= static_cast<size_t>(IconSizes[2].width) * IconSizes[2].height &&
                  IconSizes[2].width % 4 == 0);
    thread_local std::array<uint8_t, KEY_ICON_PIXELS> pixels;
    int size = target_size;
    const int found = KeyIcon(name, &size, pixels.data(), x, y, keytype, fill, background, slot, dc);
    if (found == KEY_ICON_DRAWN) return;
    if (size < 0 || size > 2) size = target_size;

    ScreenDC guard;
    plat::Bitmap* buffer = &icon_buffers[size];
    if (!buffer->valid()) return;
    if (found == KEY_ICON_DECODED) {
        const IconDims& d = IconSizes[size];
        const size_t stride = (static_cast<size_t>(d.width) + 3) & ~size_t{3};
        for (int line = 0; line < d.height; ++line)
            memcpy(buffer->row(line), pixels.data() + stride * static_cast<size_t>(line), static_cast<size_t>(d.width));
    } else {
        buffer->clear(245);   // an icon that cannot be found or decoded: a 0xFFFFF0 field
    }
    plat::DC& t = guard.target(dc);
    plat::DC& mem = MemoryDC();
    plat::Bitmap* previous = mem.select(buffer);
    if (fill)
        t.transparent_blit(x, y, target.width, target.height, mem, 0, 0, buffer->width(), buffer->height(), WHITE);
    else if (buffer->width() == target.width && buffer->height() == target.height)
        t.blit(x, y, target.width, target.height, mem, 0, 0);
    else
        t.stretch_blit(x, y, target.width, target.height, mem, 0, 0, buffer->width(), buffer->height());
    mem.select(previous);
    if (slot >= 0 && target_size <= 1) cache_store_locked(t, x, y, slot, target_size, target_size);
    if (!dc) ScreenAreaChanged(guard, x, y, target.width, target.height);
}

// ---------------------------------------------------------------- backgrounds and labels

void DrawKeyBackground(int x, int y, int keytype, uint32_t colour, int activity_row, plat::DC* dc, int shrink) {
    if (keytype <= 0 || keytype > SIXTY_LOC_KEY || KeyShapeOf(keytype).width == 0) {
        frame::AssertFailed("size > 0 && size <= SIXTY_LOC_KEY", __FILE__, __LINE__);
        return;
    }
    if (far_off(x, y)) return;
    const KeyShape& shape = KeyShapeOf(keytype);
    EnsureFixedBitmaps();
    const int index = activity_row ? shape.activity_bitmap : shape.bitmap;
    const int w = shape.width - (shrink ? 6 : 0), h = shape.height - (shrink ? 6 : 0);
    ScreenDC guard;
    const plat::Bitmap* bmp = FixedBitmap(index);
    if (!bmp) return;
    plat::DC& t = guard.target(dc);
    plat::DC& mem = MemoryDC();
    plat::Bitmap* previous = mem.select(const_cast<plat::Bitmap*>(bmp));
    if ((colour & RGB_MASK) == WHITE) {
        if (shrink)
            t.stretch_blit(x, y, w, h, mem, 0, 0, shape.width, shape.height);
        else
            t.blit(x, y, w, h, mem, 0, 0);
    } else {
        t.fill_rect(plat::rect_from_size(x, y, w, h), plat::Brush::solid(colour & RGB_MASK));
        t.transparent_blit(x, y, w, h, mem, 0, 0, shape.width, shape.height, WHITE);
    }
    mem.select(previous);
    if (!dc) ScreenAreaChanged(guard, x, y, w, h);
}

void DrawTextKey(int x, int y, int keytype, uint32_t colour, const char* text) {
    if (x >= SCREEN_WIDTH || y >= SCREEN_HEIGHT || far_off(x, y)) return;
    DrawKeyBackground(x, y, keytype, colour, 0);
    if (!valid_type(keytype)) return;
    char buf[BUF256];
    if (text && text[0] == '\r' && text[1] == 0)
        copy_text(buf, sizeof buf, TXT[PROMPT_RETURN_LABEL], strlen(TXT[PROMPT_RETURN_LABEL]));
    else
        copy_text(buf, sizeof buf - 4, text ? text : "", text ? strlen(text) : 0);
    drop_trailing_blank(buf);
    const KeyBandOffsets& o = KeyOffsets(keytype);
    const int top = y + o.label_y[labels_on_top()] + 1;
    const plat::Rect band = plat::rect_from_size(x + o.label_x, top, o.label_width, o.label_height);
    DrawTextInRect(GRID_COLOR, BLACK, band_font(keytype), buf, band,
                   plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE | DT_CUT | DT_TRANSPARENT);
}

void DrawLabelBand(int x, int y, const char* text, int keytype, int highlight, uint32_t, uint32_t text_colour,
                   plat::DC* dc) {
    if (!valid_type(keytype) || !text || far_off(x, y)) return;
    const KeyBandOffsets& o = KeyOffsets(keytype);
    const int left = x + o.label_x, top = y + o.label_y[labels_on_top()] + 1;
    if (highlight) FillRectColor(left - 1, top, left + o.label_width - 1, top + o.label_height - 1, 0xFFFFF0, dc);
    char buf[BUF256];
    copy_text(buf, sizeof buf - 4, text, strlen(text));
    plat::Rect band = plat::rect_from_size(left, top, o.label_width, o.label_height);
    // A label a pixel or two wider than the band takes the white pixel the key face has on
    // each side of it, rather than losing its last letter ("Right Down" on a small key).
    plat::Size size{};
    MeasureText(buf, band_font(keytype), 0, &size);
    if (size.width > o.label_width && size.width <= o.label_width + 2) {
        band.left -= 1;
        band.right += 1;
    }
    DrawTextInRect(WHITE, text_colour, band_font(keytype), buf, band,
                   plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE | DT_CUT | DT_TRANSPARENT, -1, dc);
}

void DrawLabelBandAt(int location, const char* text, int keytype, int highlight, uint32_t background,
                     uint32_t text_colour, plat::DC* dc) {
    if (!valid_type(keytype)) return;
    DrawLabelBand(KEY_GRID_LEFT + (location & 15) * KeyPitchWidth[keytype],
                  KEY_GRID_TOP + ((location >> 4) & 15) * KeyPitchHeight[keytype], text, keytype, highlight,
                  background, text_colour, dc);
}

void DrawCharKey(int x, int y, int character, int keytype, uint32_t colour, uint32_t text_colour, plat::DC* dc) {
    if (!valid_type(keytype) || (character & 0xFF) == 0 || far_off(x, y)) return;
    const uint32_t background = (colour & COLOR_FILL) ? colour & RGB_MASK : WHITE;
    if ((text_colour & RGB_MASK) == background) text_colour = ContrastTextColor(background);
    const KeyTypeRect& r = KeyTypeRects[keytype];
    const plat::Rect rect{x + r.dx + 2, y + r.dy, x + r.dx + r.width, y + r.dy + r.height - 2};
    const char text[2] = {static_cast<char>(character), 0};
    DrawTextInRect(background, text_colour, keytype == 5 ? 14 : 13, text, rect,
                   plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE, -1, dc);
}

void DrawCharKeyAt(int location, int character, int keytype, uint32_t colour, uint32_t text_colour, plat::DC* dc) {
    if (!valid_type(keytype)) return;
    DrawCharKey(KEY_GRID_LEFT + (location & 15) * KeyPitchWidth[keytype],
                KEY_GRID_TOP + ((location >> 4) & 15) * KeyPitchHeight[keytype], character, keytype, colour,
                text_colour, dc);
}

void DrawTextLabelKey(int x, int y, int keytype, const char* text, uint32_t colour, uint32_t text_colour, int font,
                      plat::DC* dc) {
    if (!valid_type(keytype) || !text || far_off(x, y)) return;
    int smallest = -1;
    if (keytype >= 2 && keytype <= 4) {
        font = 6;
    } else if (keytype == 5) {
        font = 6;
        smallest = 2;
    } else if (font == 0) {
        font = 7;
        smallest = 2;
    }
    plat::Rect rect;
    uint32_t background;
    if ((colour & RGB_MASK) == WHITE || (colour & COLOR_FILL)) {
        const KeyTypeRect& r = KeyTypeRects[keytype];
        rect = plat::Rect{x + r.dx + 3, y + r.dy + 3, x + r.dx + r.width - 4, y + r.dy + r.height - 4};
        background = colour & RGB_MASK;
    } else {
        // An outlined key: the text stands on a white field in the icon's place.
        const KeyBandOffsets& o = KeyOffsets(keytype);
        const IconDims& d = IconSizes[IconSizeForKey(keytype)];
        rect = plat::rect_from_size(x + o.icon_x, y + o.icon_y[labels_on_top()], d.width, d.height);
        background = WHITE;
        if ((text_colour & RGB_MASK) == WHITE) text_colour = BLACK;
    }
    if (rect.empty()) return;
    FillRectColor(rect.left, rect.top, rect.right - 1, rect.bottom - 1, background, dc);
    char buf[BUF256];
    copy_text(buf, sizeof buf - 4, text, strlen(text));
    // The largest font from the key's down to the smallest that holds every word and line; a
    // word not even the smallest holds is broken across lines, never cut at both ends.
    int fonts[NUM_FONTS];
    size_t count = 0;
    for (int f = font; f >= (smallest >= 1 ? smallest : font) && count < std::size(fonts); --f) fonts[count++] = f;
    font = FitWrappedText(fonts, count, buf, sizeof buf, &rect);
    DrawTextInRect(background, text_colour, font, buf, rect,
                   plat::DT_CENTER | plat::DT_VCENTER | plat::DT_WORDBREAK | DT_TRANSPARENT, -1, dc);
}

void DrawKeyLabel(int x, int y, int keytype, const char* text, int fill, uint32_t colour, int highlight,
                  plat::DC* dc) {
    if (!FRAME_CHECK(keytype >= 0 && keytype < KEYTYPES) || !text || far_off(x, y)) return;
    text = PictureText(text);
    if (!text) return;
    const uint8_t first = static_cast<uint8_t>(text[0]);
    const size_t length = strlen(text);
    const bool glyph_text = first == 24 || first == 25 || first == 142 || first == 143 || first == 144;
    int bitmap_font = FONT_SM, text_font = 2;
    if (keytype >= 2 && keytype <= 4) {
        bitmap_font = FONT_LG;
        text_font = 6;
    } else if (((first == 24 || first == 25) && length == 1) ||
               ((first == 142 || first == 143 || first == 144) && length <= 2)) {
        bitmap_font = FONT_LG;
    }
    char buf[BUF256];
    copy_text(buf, sizeof buf - 4, text, length);
    for (char* p = buf; *p; ++p)
        if (*p == '|') *p = '\n';
    const KeyTypeRect& r = KeyTypeRects[keytype];
    const uint32_t red = 0xFF3300;

    if (!glyph_text) {
        plat::Rect rect{x + r.dx + 4, y + r.dy + 3, x + r.dx + r.width - 4, y + r.dy + r.height - 4};
        uint32_t paint = colour;
        if (!(colour & COLOR_FILL) && (colour & RGB_MASK) != WHITE) {
            // The label sits in a white box in the icon's place.
            if (keytype == 1 || (keytype >= 2 && keytype <= 5) || keytype == 7) {
                const KeyBandOffsets& o = KeyOffsets(keytype);
                const IconDims& d = IconSizes[IconSizeForKey(keytype)];
                rect = plat::rect_from_size(x + o.icon_x, y + o.icon_y[labels_on_top()], d.width, d.height);
            }
            paint = (colour & 0x7F000000u) | WHITE;
        }
        const uint32_t rgb = paint & RGB_MASK;
        FillRectColor(rect.left - 3, rect.top - 2, rect.right - 1 + 3, rect.bottom - 1 + 2, rgb, dc);
        // A label too wide or too long for the key takes a smaller font, and only a word that
        // not even the smallest holds is broken across lines: never drawn cut at both ends.
        // A word a little too wide may use one of the three pixels the box has beside the text.
        bool fits = false;
        plat::Rect room = rect;
        if (keytype >= 2 && keytype <= 4)
            text_font = FitWrappedText({6, 5, 4, 3, 2}, buf, sizeof buf, &room, 1, &fits);
        else
            text_font = FitWrappedText({2, 8}, buf, sizeof buf, &room, 1, &fits);
        // A label that fits is not clipped: a bold glyph's ink may reach a pixel past its
        // advance, into the filled margin around the text.
        DrawTextInRect(rgb, highlight ? red : ContrastTextColor(rgb), text_font, buf, room,
                       plat::DT_CENTER | plat::DT_VCENTER | plat::DT_WORDBREAK | DT_TRANSPARENT |
                           (fits ? plat::DT_NOCLIP : 0u),
                       -1, dc);
        return;
    }

    // Arrows and the special glyphs: the bitmap font, centred in the key face.
    const BitmapFontShape& cell = BitmapFontShapes[bitmap_font];
    const int n = static_cast<int>(strlen(buf));
    const int left = x + r.dx + 1 + (r.width - n * cell.width) / 2;
    const int top = y + r.dy + 1 + (r.height - cell.height) / 2;
    uint32_t paper = WHITE, ink = highlight ? red : BLACK;
    if (colour & COLOR_FILL) {
        const uint32_t rgb = colour & RGB_MASK;
        if (fill) FillRectColor(x + r.dx + 1, top, x + r.dx + r.width - 4, top + cell.height - 1, rgb, dc);
        paper = rgb;
        ink = highlight ? red : ContrastTextColor(rgb);
    }
    DrawBitmapText(left, top, paper, ink, bitmap_font, buf, plat::SRCCOPY, dc);
}

// ---------------------------------------------------------------- grey checker

void GreyKeyXY(int x, int y, int keytype, plat::DC* dc) {
    if (!FRAME_CHECK(keytype >= 0 && keytype < KEYTYPES) || far_off(x, y)) return;
    const KeyTypeRect& r = KeyTypeRects[keytype];
    ScreenDC guard;
    if (!grey_brush_made) {
        // Rows alternate 0x55 and 0xAA: every other pixel of the face.
        plat::Bitmap pattern = plat::Bitmap::create(8, 8, plat::PixelFormat::Mono1);
        for (int row = 0; row < 8; ++row) pattern.row(row)[0] = row % 2 ? 0xAA : 0x55;
        grey_brush = plat::Brush::pattern(pattern);
        grey_brush_made = true;
    }
    plat::DC& t = guard.target(dc);
    const plat::Brush old_brush = t.brush();
    const plat::Colour old_text = t.text_colour(), old_back = t.background_colour();
    t.set_brush(grey_brush);
    t.set_text_colour(WHITE);
    t.set_background_colour(0x3F3F3F);
    const int gx = x + r.dx + 1, gy = y + r.dy + 1, gw = r.width - 2, gh = r.height - 1;
    t.pattern_blit(gx, gy, gw, gh, 0xA00049);   // pattern AND destination
    t.set_brush(old_brush);
    t.set_text_colour(old_text);
    t.set_background_colour(old_back);
    if (!dc) ScreenAreaChanged(guard, gx, gy, gw, gh);
}

void GreyKeyAt(int location, int keytype, int, plat::DC* dc) {
    if (!FRAME_CHECK(keytype >= 0 && keytype < KEYTYPES)) return;
    // The menu key types share the pitch of type 0.
    const int pitch = keytype == 0 || keytype == 8 || keytype == 11 ? 0 : keytype;
    GreyKeyXY(KEY_GRID_LEFT + (location & 15) * KeyPitchWidth[pitch],
              KEY_GRID_TOP + ((location >> 4) & 15) * KeyPitchHeight[pitch], keytype, dc);
}

void FreeKeyDrawing() {
    ScreenDC guard;
    s_hbmpCache = plat::Bitmap();
    for (auto& b : icon_buffers) b = plat::Bitmap();
    grey_brush = plat::Brush();
    grey_brush_made = false;
    IconCellsClearAll();
}

// ---------------------------------------------------------------- DrawKey

namespace {

enum class LabelKind { None, Text, Char, FunctionName };

// Builds the text a key shows as its label; the kind says how it is drawn.
LabelKind build_label(const KeyDef& key, bool icon_drawn, char* out, size_t size, int* character) {
    out[0] = 0;
    const size_t n = label_length(key.label);
    if (n == 0) return LabelKind::None;
    const uint8_t first = static_cast<uint8_t>(key.label[0]);
    if (n == 1) {
        if (first == '\r') {
            copy_text(out, size, TXT[PROMPT_RETURN_LABEL], strlen(TXT[PROMPT_RETURN_LABEL]));
            return LabelKind::Text;
        }
        *character = first;
        return LabelKind::Char;
    }
    if (IsLeadByte(first) && !icon_drawn) {
        const uint8_t code = static_cast<uint8_t>(key.label[1]);
        if (!(isfunc(code) || code == 1)) {
            // A label from a vocabulary file that names no function: the key shows no label,
            // and the trace says why (a report for every such key would bury the screen).
            plat::trace("keys", "label names no function: 0x%02X", code);
            return LabelKind::None;
        }
        const char* name = CurrentFunctionNames[code];
        copy_text(out, size, name, strlen(name));
        for (char* p = out; *p; ++p)
            if (*p == '-') *p = '\n';
        drop_trailing_blank(out);
        return LabelKind::FunctionName;
    }
    bool has_function = false;
    for (size_t i = 0; i < n; ++i)
        if (IsLeadByte(static_cast<uint8_t>(key.label[i]))) has_function = true;
    if (has_function) {
        char label[KEY_LABEL_SIZE];
        copy_text(label, sizeof label, key.label, n);
        char rendered[KEY_LABEL_SIZE];
        FunctionLabelText(label, KEY_LABEL_SIZE - 1, rendered);
        copy_text(out, size, rendered, strnlen(rendered, KEY_LABEL_SIZE - 1));
    } else {
        copy_text(out, size, key.label, n);
    }
    drop_trailing_blank(out);
    return LabelKind::Text;
}

bool in_activity_row(const KeyDef& key) {
    if (key.row != 0 || !(key.keytype == 1 || key.keytype == 5 || key.keytype == 7)) return false;
    if (MenuActive()) {
        const int menu = CurrentMenuNumber();
        return menu == 1001 || menu == 1002;
    }
    return frame::IconSequenceMode();
}

}  // namespace

namespace {

// What DrawKey works out of a key before it draws: where, which look, and the label text.
struct KeyPlan {
    int location = -1;
    int x = 0, y = 0, kt = 0;
    bool activity = false, empty = false;
    int style = 0;
    uint32_t colour = 0, text_colour = 0;
    bool background = false;   // the key type's shape is drawn
    char icon[KEY_ICON_SIZE] = {};
    bool icon_drawn = false;
    LabelKind label = LabelKind::None;
    int character = 0;
    char text[BUF256] = {};
};

// Works the plan out; false when the key draws nothing (the location is set all the same,
// -1 when there is no key).
bool plan_key(const KeyDef* key, KeyPlan* p) {
    if (!key) return false;
    p->location = (key->row * 16 + key->column) & 0xFF;
    if (key->row < 0 || key->row > 6 || key->column < 0 || key->column > 11) return false;
    const int kt = key->keytype;
    if (!FRAME_CHECK(kt >= 0 && kt < KEYTYPES)) return false;
    // A layout without a grid has no keys to draw.
    if (KeyPitchWidth[kt] == 0) return false;
    p->kt = kt;
    p->x = key->x;
    p->y = key->y;
    if (p->x == 0 && p->y == 0) {
        p->x = KEY_GRID_LEFT + key->column * KeyPitchWidth[kt];
        p->y = KEY_GRID_TOP + key->row * KeyPitchHeight[kt];
    }
    if (far_off(p->x, p->y)) return false;
    p->activity = in_activity_row(*key);
    p->empty = key->defined == 0;
    p->style = p->empty ? key->empty_style : 0;

    p->colour = key->color;
    if (p->style == EMPTY_WHITE) p->colour = (p->colour & ~RGB_MASK) | WHITE;
    // No text colour of its own: the contrast of the background the key is drawn on (an empty
    // key of the white style is white whatever its colour).
    p->text_colour = key->text_color;
    if ((p->text_colour & RGB_MASK) == 0) p->text_colour = ContrastTextColor(p->colour);
    p->background = p->style != EMPTY_BLANK && KeyShapeOf(kt).width > 0;

    copy_text(p->icon, sizeof p->icon, key->icon, strnlen(key->icon, KEY_ICON_SIZE - 1));
    if (frame::stricmp(p->icon, "TEXTICON") == 0 && (label_length(key->label) > 0 || p->empty)) p->icon[0] = 0;
    p->icon_drawn = p->icon[0] && p->background;

    if (p->background && !(p->icon_drawn && !int32_t(frame::status.ShowLabels))) {
        p->label = build_label(*key, p->icon_drawn, p->text, sizeof p->text - 4, &p->character);
        if (p->icon_drawn && p->label == LabelKind::Char) {
            p->text[0] = static_cast<char>(p->character);
            p->text[1] = 0;
        }
    }
    return true;
}

// Draws the planned key: background, icon, label and the empty styles.
void draw_planned(const KeyDef& key, const KeyPlan& p, int label_style, plat::DC* dc, int shrink) {
    const int x = p.x, y = p.y, kt = p.kt;
    if (p.style != EMPTY_BLANK) DrawKeyBackground(x, y, kt, p.colour, p.activity ? 1 : 0, dc, shrink);

    // Icon.
    if (p.icon_drawn) {
        const KeyBandOffsets& o = KeyOffsets(kt);
        const int ix = x + o.icon_x, iy = y + o.icon_y[labels_on_top()];
        const bool small = kt == 5 || kt == 7;
        const int slot = key.row * 16 + key.column;
        if ((kt == 1 || kt == 3 || kt == 5 || kt == 7) && !key.no_cache && IconSlotFits(slot, small)) {
            IconCell& cell = icon_cells[key.row][key.column];
            const uint32_t rgb = p.colour & RGB_MASK;
            bool cached = false;
            if (cell.drawn && cell.background == rgb && cell.small == (small ? 1 : 0) &&
                frame::stricmp(cell.icon, p.icon) == 0) {
                ScreenDC guard;
                cached = s_hbmpCache.valid();
            }
            if (cached) {
                DrawCachedIcon(ix, iy, slot, small ? 1 : 0, dc);
            } else {
                cell.drawn = 1;
                cell.background = rgb;
                cell.small = small ? 1 : 0;
                copy_text(cell.icon, sizeof cell.icon, p.icon, strlen(p.icon));
                DrawKeyIcon(ix, iy, p.icon, (p.colour & COLOR_FILL) ? 1 : 0, kt, slot, dc, p.colour);
            }
        } else {
            DrawKeyIcon(ix, iy, p.icon, (p.colour & COLOR_FILL) ? 1 : 0, kt, -1, dc, p.colour);
        }
    }

    // Label.
    const uint8_t first = static_cast<uint8_t>(p.text[0]);
    if (p.label == LabelKind::None) {
    } else if (p.icon_drawn) {
        DrawLabelBand(x, y, p.text, kt, 0, p.colour, p.text_colour, dc);
    } else if (p.label == LabelKind::Char) {
        DrawCharKey(x, y, p.character, kt, p.colour, p.text_colour, dc);
    } else if (p.label == LabelKind::FunctionName || first == 24 || first == 25 || first == 142 || first == 143 ||
               first == 144) {
        DrawKeyLabel(x, y, kt, p.text, label_style, p.colour, 0, dc);
    } else if (p.text[0]) {
        DrawTextLabelKey(x, y, kt, p.text, p.colour, p.text_colour, key.font, dc);
    }

    // Empty styles.
    if (p.empty && p.style == EMPTY_GREYED) {
        GreyKeyXY(x, y, kt, dc);
    } else if (p.empty && p.style == EMPTY_BLANK) {
        const uint32_t grid = p.activity ? static_cast<uint32_t>(int32_t(frame::status.ActBgColor)) : GRID_COLOR;
        FillRectColor(x, y, x + KeyPitchWidth[kt] - 1, y + KeyPitchHeight[kt] - 1, grid, dc);
    }
}

// A key shown pressed stays pressed when it is drawn again (on the screen, where the look
// is); the record of the key being drawn ends under the same guard.
void end_key_on_screen(int location) {
    ScreenDC guard;
    if (pressed.shown && pressed.location == location) apply_pressed_locked(guard.dc());
    keyDraw.KeyBeingDrawn.store(-1);
}

void yield_to_sound() {
    if (SoundPlaying()) plat::sleep_ms(1);
}

}  // namespace

int DrawKey(const KeyDef* key, int label_style, plat::DC* dc, int shrink) {
    KeyPlan plan;
    if (!plan_key(key, &plan)) return plan.location;
    // On the screen the key is recorded as being drawn, for the pressed-key feedback.
    if (!dc) keyDraw.KeyBeingDrawn.store(plan.location);
    draw_planned(*key, plan, label_style, dc, shrink);
    if (!dc) end_key_on_screen(plan.location);
    yield_to_sound();
    return plan.location;
}

// ---------------------------------------------------------------- kept key pictures

namespace {

// The rectangle the key paints whole: the pitch for the blank style, else the shape.
plat::Rect painted_rect(const KeyPlan& p) {
    if (p.style == EMPTY_BLANK) return plat::rect_from_size(p.x, p.y, KeyPitchWidth[p.kt], KeyPitchHeight[p.kt]);
    const KeyShape& shape = KeyShapeOf(p.kt);
    return plat::rect_from_size(p.x, p.y, shape.width, shape.height);
}

// The picture key of a planned key; false when the key is not kept().
bool picture_key(const KeyDef& key, const KeyPlan& p, int label_style, PictureKey* out) {
    if (p.style != EMPTY_BLANK && KeyShapeOf(p.kt).width == 0) return false;
    // An icon is kept only where the icon cache would give it, which the icon changes forget.
    if (p.icon_drawn && ((p.kt != 1 && p.kt != 3 && p.kt != 5 && p.kt != 7) || key.no_cache ||
                         !IconSlotFits(key.row * 16 + key.column, p.kt == 5 || p.kt == 7)))
        return false;
    const plat::Rect r = painted_rect(p);
    if (r.empty() || r.left < 0 || r.top < 0 || r.right > SCREEN_WIDTH || r.bottom > SCREEN_HEIGHT) return false;
    memset(out, 0, sizeof *out);
    out->x = p.x;
    out->y = p.y;
    out->keytype = p.kt;
    out->location = p.location;
    out->empty = p.empty;
    out->style = p.style;
    out->activity = p.activity;
    out->label_kind = static_cast<int32_t>(p.label);
    out->character = p.character;
    out->label_style = label_style;
    out->font = key.font;
    out->colour = p.colour;
    out->text_colour = p.text_colour;
    out->labels_on_top = labels_on_top();
    out->show_labels = int32_t(frame::status.ShowLabels);
    out->act_bg_colour = int32_t(frame::status.ActBgColor);
    out->hq_icons = int32_t(frame::status.UseHQIcons);
    out->no_sequicon = frame::Globals.NoSequicon ? 1 : 0;
    out->text_trace = plat::text_trace_enabled() ? 1 : 0;
    copy_text(out->icon, sizeof out->icon, p.icon, strlen(p.icon));
    return true;
}

KeptPicture* find_locked(const KeyDef& key, const PictureKey& want, const char* text) {
    for (KeptPicture& p : kept().places[key.row][key.column])
        if (p.used && memcmp(&p.key, &want, sizeof want) == 0 && p.text == text) return &p;
    return nullptr;
}

// The entry a new picture of the place goes into: a free one, else the place's least
// recently used; then older pictures anywhere go until the new one fits the budget.
KeptPicture* make_room_locked(const KeyDef& key, size_t need) {
    KeptPicture* slot = nullptr;
    for (KeptPicture& p : kept().places[key.row][key.column]) {
        if (!p.used) {
            slot = &p;
            break;
        }
        if (!slot || p.last_use < slot->last_use) slot = &p;
    }
    if (slot->used) drop_locked(*slot);
    while (kept().bytes + need > KEY_PICTURES_BUDGET) {
        KeptPicture* oldest = nullptr;
        for (auto& row : kept().places)
            for (auto& place : row)
                for (KeptPicture& p : place)
                    if (p.used && (!oldest || p.last_use < oldest->last_use)) oldest = &p;
        if (!oldest) break;
        drop_locked(*oldest);
    }
    return slot;
}

// Copies the kept picture of the key to the screen; false when none is kept().
bool copy_kept(const KeyDef& key, const PictureKey& want, const char* text) {
    ScreenDC guard;
    std::lock_guard<std::mutex> hold(kept().lock);
    KeptPicture* p = find_locked(key, want, text);
    if (!p) return false;
    p->last_use = ++kept().clock;
    ++kept().copied;
    guard.dc().blit(p->rect.left, p->rect.top, static_cast<int>(p->rect.width()), static_cast<int>(p->rect.height()),
                    p->picture, 0, 0);
    ScreenRectChanged(guard, p->rect);
    if (!p->texts.entries.empty()) plat::replay_screen_text(p->texts);
    return true;
}

// Keeps the picture of the key just drawn, unless another thread changed the screen while it
// was drawn (what is there now may not be the key's alone).
void keep_drawn(const KeyDef& key, const PictureKey& want, const KeyPlan& plan, uint64_t version, uint64_t own,
                plat::ScreenTextRecord&& texts) {
    ScreenDC guard;
    std::lock_guard<std::mutex> hold(kept().lock);
    ++kept().drawn;
    plat::Screen& screen = plat::screen();
    auto screen_hold = screen.lock();
    if (screen.version() - version != plat::Screen::changes_by_this_thread() - own) return;
    const plat::Rect r = painted_rect(plan);
    const int w = static_cast<int>(r.width()), h = static_cast<int>(r.height());
    KeptPicture* p = make_room_locked(key, static_cast<size_t>(w) * static_cast<size_t>(h) * 2);
    p->picture = guard.dc().create_compatible_bitmap(w, h);
    if (!p->picture.valid()) return;
    plat::DC mem(p->picture);
    mem.blit(0, 0, w, h, guard.dc(), r.left, r.top);
    p->used = true;
    p->last_use = ++kept().clock;
    p->key = want;
    p->text = plan.text;
    p->rect = r;
    p->texts = std::move(texts);
    kept().bytes += picture_bytes(*p);
}

}  // namespace

int DrawKeyKept(const KeyDef* key, int label_style, plat::DC* dc) {
    if (dc) return DrawKey(key, label_style, dc);
    KeyPlan plan;
    if (!plan_key(key, &plan)) return plan.location;
    PictureKey want;
    const bool keep = picture_key(*key, plan, label_style, &want);
    keyDraw.KeyBeingDrawn.store(plan.location);
    if (keep && copy_kept(*key, want, plan.text)) {
        end_key_on_screen(plan.location);
        return plan.location;
    }
    if (!keep) {
        draw_planned(*key, plan, label_style, nullptr, 0);
    } else {
        const uint64_t version = plat::screen().version(), own = plat::Screen::changes_by_this_thread();
        plat::ScreenTextRecord texts;
        plat::ScreenTextRecord* outer = plat::record_screen_text(&texts);
        draw_planned(*key, plan, label_style, nullptr, 0);
        plat::record_screen_text(outer);
        if (outer) outer->entries.insert(outer->entries.end(), texts.entries.begin(), texts.entries.end());
        keep_drawn(*key, want, plan, version, own, std::move(texts));
    }
    end_key_on_screen(plan.location);
    yield_to_sound();
    return plan.location;
}

void KeyPicturesForget() {
    std::lock_guard<std::mutex> hold(kept().lock);
    for (auto& row : kept().places)
        for (auto& place : row)
            for (KeptPicture& p : place) drop_locked(p);
}

KeyPictureCounts KeyPicturesCounted() {
    std::lock_guard<std::mutex> hold(kept().lock);
    return {kept().copied, kept().drawn, kept().bytes};
}

// ---------------------------------------------------------------- touch layers

namespace {

// While the pad runs, the pen reaches touch input only from the pad window, with points
// relative to it: its keys post their pad positions (0, 16, 32, 48).
bool soft_key_pad_layer(int x, int y, int* code, KeyHit* hit) {
    if (!SoftKeyPadShown()) return false;
    *code = SoftKeyAtPoint(x, y);
    if (*code >= 0 && hit) *hit = KeyHit{-1, -1, 1, -1, 0};
    return true;
}

bool status_keys_layer(int x, int y, int* code, KeyHit* hit) {
    if (y >= KEY_GRID_TOP) return false;
    const int key = StatusKeysAtPoint(x, y, hit);
    if (key < 0) return false;
    *code = key;
    return true;
}

// Above the grid what no other layer took is the message window's speak key, or nothing.
bool speak_key_layer(int x, int y, int* code, KeyHit* hit) {
    if (y >= KEY_GRID_TOP) return false;
    *code = -1;
    if (!MessageWindowContains(x, y)) return true;
    if (hit) *hit = KeyHit{SPEAK_KEY_X, SPEAK_KEY_Y, 0, KEY_SPEAK, 0};
    *code = KEY_SPEAK;
    return true;
}

// A menu's keys take every point below the strip while the menu is active.
bool menu_layer(int x, int y, int* code, KeyHit* hit) {
    if (!MenuActive()) return false;
    *code = MenuKeyHitTest(x, y, hit);
    return true;
}

}  // namespace

void RegisterTouchLayers() {
    RegisterTouchLayer({"soft key pad", TOUCH_SOFT_KEY_PAD, soft_key_pad_layer});
    RegisterTouchLayer({"status keys", TOUCH_STATUS_KEYS, status_keys_layer});
    RegisterTouchLayer({"speak key", TOUCH_SPEAK_KEY, speak_key_layer});
    RegisterTouchLayer({"menu", TOUCH_MENU, menu_layer});
}

}  // namespace ui
