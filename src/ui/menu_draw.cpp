// Drawing the menus: every item of the current menu with its frame, caption, key texts and
// number, the value box of two-cell items, key labels at key places and bitmap-font text.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "display.h"
#include "display_internal.h"
#include "display_keys.h"
#include "fonts.h"
#include "access/scan.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "input.h"
#include "toolkit_hooks.h"
#include "touch_layers.h"
#include "menu.h"
#include "menu_internal.h"
#include "platform/clock.h"
#include "platform/trace.h"
#include "texts.h"

namespace ui {

namespace {

// The frame of a key type: its size and the fixed screen bitmap of its standard picture.
struct MenuFrame {
    int width, height, picture;
};

// The frames of the menu key types; width 0 for the types a menu does not use.
const MenuFrame& FrameOf(int keytype) {
    static constexpr MenuFrame kNone{0, 0, -1};
    static constexpr MenuFrame kFrames[KEYTYPES] = {
        {86, 88, 10},    //  0 SM_MENU_KEY
        {86, 88, 0},     //  1
        kNone, kNone, kNone,
        {65, 64, 4},     //  5
        kNone,
        {77, 73, 2},     //  7
        {175, 88, 12},   //  8
        {86, 88, 11},    //  9
        kNone,
        {262, 88, 13},   // 11
    };
    return keytype >= 0 && keytype < KEYTYPES ? kFrames[keytype] : kNone;
}
constexpr MenuFrame kTwoCellFrame{262, 88, 14};

bool PromptOk(int prompt) { return prompt >= 0 && prompt < MAX_PROMPTS; }

// The slot of a key place in the cell map, -1 outside the map.
int SlotOf(int key) {
    const int slot = (key >> 4) * 16 + (key & 15);
    return slot < MENU_CELLS ? slot : -1;
}

// ---- the audit trace of drawn items ("menu draw" and "menu preview" lines)

// The text the items being drawn put on the screen: the innermost capture gets it.
thread_local std::string* t_capture = nullptr;
// The item being drawn with its value (its key place, -1 when none), the texts its option
// function asked MenuKeyText or MenuShowValue to draw on its own key, and whether one of
// them was empty.
thread_local int t_item_key = -1;
// The index of the item being drawn, -1 when none: a panel its option function draws lies over
// the item's frame, drawn before it.
thread_local int t_item_index = -1;
thread_local std::string* t_requested = nullptr;
thread_local bool t_requested_empty = false;

void NoteRequested(int key, const char* text) {
    if (!t_requested || key != t_item_key) return;
    if (!text || !text[0]) {
        t_requested_empty = true;
        return;
    }
    if (!t_requested->empty()) t_requested->push_back('\n');
    t_requested->append(text);
}

void CollectShown(void*, std::string_view shown) {
    if (!t_capture) return;
    if (!t_capture->empty()) t_capture->push_back('\n');
    t_capture->append(shown);
}

// Captures the text shown on the screen by the calling thread while it lives (nested: the
// inner one takes the text).
class ShownCapture {
public:
    ShownCapture() : active_(plat::trace_enabled()) {
        if (!active_) return;
        outer_ = t_capture;
        t_capture = &text_;
        if (!outer_) plat::set_text_observer(CollectShown, nullptr);
    }
    ~ShownCapture() {
        if (!active_) return;
        t_capture = outer_;
        if (!outer_) plat::set_text_observer(nullptr, nullptr);
    }
    ShownCapture(const ShownCapture&) = delete;
    ShownCapture& operator=(const ShownCapture&) = delete;
    const std::string& text() const { return text_; }

private:
    bool active_;
    std::string* outer_ = nullptr;
    std::string text_;
};

// The frame an item covers on the screen: its corner and size.
void ItemFrame(const MenuItem& item, int* x, int* y, int* width, int* height);

void DrawPanelButtonPicture(int x, int y, const MenuFrame& f) {
    EnsureFixedBitmaps();
    ScreenDC guard;
    const plat::Bitmap* picture = FixedBitmap(f.picture);
    if (!picture) return;
    guard.dc().transparent_blit(x, y, f.width, f.height, *picture, 0, 0, f.width, f.height, GRID_COLOR);
    ScreenAreaChanged(guard, x, y, f.width, f.height);
}

void ItemFrame(const MenuItem& item, int* x, int* y, int* width, int* height) {
    menu_detail::ItemOrigin(item, x, y);
    const MenuFrame& f = item.buttons == 2 && item.keytype == SM_MENU_KEY ? kTwoCellFrame : FrameOf(item.keytype);
    *width = f.width;
    *height = f.height;
}

// Appends a prompt's text to the caption of the trace (texts joined by line breaks).
void AddCaption(std::string* caption, int prompt) {
    if (!PromptOk(prompt) || !TXT[prompt] || !TXT[prompt][0]) return;
    if (!caption->empty()) caption->push_back('\n');
    caption->append(TXT[prompt]);
}

// "menu draw I 0xKK X Y WxH face X0 Y0 X1 Y1 "CAPTION" "TEXT"": the item drawn, its frame, what
// of it shows (its key faces, and its caption strip when it has a caption; the frame's edges
// and the empty strip above a face are the grid's), the texts its table gives it (caption
// strip, key text, second key text) and the text that shows.
void TraceItemDrawn(const MenuItem& item, int index, const std::string& shown, const std::string& requested,
                    bool requested_empty) {
    int x, y, width, height;
    ItemFrame(item, &x, &y, &width, &height);
    const KeyTypeRect& r = KeyTypeRects[item.keytype < KEYTYPES ? item.keytype : 0];
    int face_left = x + r.dx, face_top = y + r.dy;
    const int face_right = x + r.dx + r.width - 1 + (item.buttons == 2 ? 176 : 0), face_bottom = y + r.dy + r.height - 1;
    if (item.label >= 0) {
        face_left = x;
        face_top = y - 1;
    }
    std::string caption;
    if (item.label >= 0) AddCaption(&caption, item.label);
    if (item.text != 0) AddCaption(&caption, item.text);
    if (item.buttons == 2 && item.text2 != 0) AddCaption(&caption, item.text2);
    if (!requested.empty()) {
        if (!caption.empty()) caption.push_back('\n');
        caption += requested;
    }
    // An option function that asked for an empty text on its own key left it blank.
    if (requested_empty && caption.empty()) plat::trace("menu", "blank %d 0x%02X", index, item.key);
    plat::trace("menu", "draw %d 0x%02X %d %d %dx%d face %d %d %d %d \"%s\" \"%s\"", index, item.key, x, y, width,
                height, face_left, face_top, face_right, face_bottom, plat::trace_quoted(caption).c_str(),
                plat::trace_quoted(shown).c_str());
}

}  // namespace

namespace menu_detail {

void DrawItemTraced(const MenuItem& item, int index, bool with_value) {
    ShownCapture capture;
    std::string requested;
    const int outer_key = t_item_key, outer_index = t_item_index;
    std::string* const outer_requested = t_requested;
    const bool outer_empty = t_requested_empty;
    t_item_key = item.key;
    t_item_index = index;
    t_requested = plat::trace_enabled() ? &requested : nullptr;
    t_requested_empty = false;
    DrawItem(item, index);
    if (with_value && item.opt_fn) item.opt_fn(MENU_DRAW, item.key, nullptr);
    const bool requested_empty = t_requested_empty;
    t_item_key = outer_key;
    t_item_index = outer_index;
    t_requested = outer_requested;
    t_requested_empty = outer_empty;
    if (plat::trace_enabled()) TraceItemDrawn(item, index, capture.text(), requested, requested_empty);
}

void DrawItem(const MenuItem& item, int index) {
    // The item's place on the screen; the item is marked as being drawn.
    int x, y;
    ItemOrigin(item, &x, &y);
    menuState.MenuItemBeingDrawn = index;
    // The key's frame picture: one cell or two, tinted when the item has a colour.
    const bool two_cells = item.buttons == 2;
    const MenuFrame& single = FrameOf(item.keytype);
    if (single.width == 0) {
        frame::AssertFailed("FALSE", __FILE__, __LINE__);
        menuState.MenuItemBeingDrawn = -1;
        return;
    }
    if (!(item.buttons == 1 || (item.buttons == 2 && item.keytype == SM_MENU_KEY)))
        frame::AssertFailed("pmi->buttons == 1 || (pmi->buttons == 2 && pmi->keytype == SM_MENU_KEY)", __FILE__,
                            __LINE__);
    if (item.colour != 0) {
        DrawTintedBitmap(x, y, single.width, single.height, single.picture, item.colour);
    } else if (item.keytype == 9) {
        // The button of message boxes and progress panels stands on their yellow panel: the
        // grid colour around its face lets the panel show.
        DrawPanelButtonPicture(x, y, single);
    } else {
        const MenuFrame& f = two_cells && item.keytype == SM_MENU_KEY ? kTwoCellFrame : single;
        DrawFixedBitmap(x, y, f.width, f.height, f.picture, 0);
    }
    // The caption above the key.
    if (item.label >= 0) {
        if (item.label < MAX_PROMPTS) {
            char caption[BUF256];
            snprintf(caption, sizeof caption - 2, " %.250s ", PictureText(TXT[item.label]));
            DrawTextInRect(GRID_COLOR, BLACK, 2, caption, plat::Rect{x, y - 1, x + 263, y - 1 + 13},
                           plat::DT_CENTER | plat::DT_SINGLELINE);
        } else {
            frame::AssertFailed("pmi->label < MAX_PROMPTS", __FILE__, __LINE__);
        }
    }
    // The key texts.
    const uint32_t colour = (item.colour != 0 ? item.colour : WHITE) | COLOR_FILL;
    if (PromptOk(item.text)) DrawKeyLabel(x, y, item.keytype, TXT[item.text], 1, colour, 0);
    if (two_cells && PromptOk(item.text2)) DrawKeyLabel(x + 176, y, item.keytype, TXT[item.text2], 1, colour, 0);
    // The number in the top-left corner.
    if (item.number != 0) {
        char number[16];
        snprintf(number, sizeof number, "%d", static_cast<int>(item.number));
        const KeyTypeRect& r = KeyTypeRects[item.keytype];
        const int left = x + r.dx + 4, top = y + r.dy + 1;
        DrawTextInRect(WHITE, BLACK, 1, number, plat::Rect{left, top, left + r.width - 10, top + GetFontLineHeight(1)},
                       plat::DT_WORDBREAK | DT_TRANSPARENT);
    }
    // A key of this item shown pressed stays pressed.
    int pressed = -1;
    if (KeyShownPressed(&pressed) && pressed >= 0 && (pressed & 0x7F) == index && MenuActive()) {
        KeyHit hit;
        hit.x = x + ((pressed & 0x80) ? 176 : 0);
        hit.y = y;
        hit.layout = item.keytype;
        hit.code = pressed;
        ShowKeyPressed(hit);
    }
    // The drawing is done; a sound playing gets the processor for a moment.
    menuState.MenuItemBeingDrawn = -1;
    if (SoundPlaying()) plat::sleep_ms(1);
}

}  // namespace menu_detail

void MenuDrawItem(int index) {
    const menu_detail::MenuSnapshot m = menu_detail::Current();
    const MenuItem* item = m.item(index);
    if (!item) {
        frame::AssertFailed("i < menuitems", __FILE__, __LINE__);
        return;
    }
    menu_detail::DrawItemTraced(*item, index, false);
}

void MenuDrawAll(int clear) {
    if (KeyShownPressed()) ClearKeyPressed(KeyHit{});
    access_methods::LedStateSave();
    if (clear) FillRectColor(0, KEY_AREA_TOP, SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1, GRID_COLOR);
    memset(menuState.MenuCellMap, 0, sizeof menuState.MenuCellMap);
    const menu_detail::MenuSnapshot m = menu_detail::Current();
    plat::trace("menu", "drawall %d items %d clear %d", m.table ? int(m.table->number) : 0, m.count, clear);
    if (clear) menu_detail::SetGridOwner(m.table);
    for (int i = 0; i < m.count; ++i) {
        const MenuItem& item = *m.item(i);
        const int slot = SlotOf(item.key);
        if (slot >= 0) menuState.MenuCellMap[slot] = MENU_CELL_USED;
        if (item.buttons == 2 && slot >= 0 && slot + 2 < MENU_CELLS) menuState.MenuCellMap[slot + 2] = MENU_CELL_USED;
        menu_detail::DrawItemTraced(item, i, true);
    }
    access_methods::LedStateRestore();
}

void MenuRedraw() {
    SetKeyboardShown(0);
    access_methods::LedStateSave();
    MenuDrawAll(1);
    InputFlush();
    access_methods::ScanRestart();
    access_methods::LedStateRestore();
}

void MenuRedrawOption(OptionFn fn) {
    const int i = MenuFindOption(fn);
    if (i >= 0) MenuDrawItem(i);
}

void GreyMenuItem(OptionFn fn) {
    const menu_detail::MenuSnapshot m = menu_detail::Current();
    const int i = MenuFindOption(fn);
    const MenuItem* item = m.item(i);
    if (!item) return;
    // The item just pressed is still shown pressed: its face goes back first, so that the
    // checker lies on the face where it stays, not on the moved one.
    int pressed = -1;
    if (i == menuState.current_item.load() && KeyShownPressed(&pressed) && pressed >= 0 && (pressed & 0x7F) == i)
        ClearKeyPressed(KeyHit{});
    int x, y;
    menu_detail::ItemOrigin(*item, &x, &y);
    GreyKeyXY(x, y, item->keytype);
    if (item->buttons == 2) GreyKeyXY(x + 176, y, item->keytype);
}

void MenuShowValue(int key, const char* text) {
    const int column = key & 15, row = (key >> 4) & 15;
    const int left = column * 88 + 95, top = row * 91 + 179, right = column * 88 + 177, bottom = row * 91 + 206;
    FillRectColor(left, top, right, bottom, YELLOW);
    if (text && text[0]) NoteRequested(key, text);
    if (!text) return;
    char buf[BUF256];
    snprintf(buf, sizeof buf - 1, "%s", text);
    // A value too wide or too long for the box takes the smaller font, and a word that not
    // even that holds is broken across lines rather than losing its ends.
    plat::Rect box{left, top, right + 1, bottom + 1};
    const int font = FitWrappedText({2, 8}, buf, sizeof buf, &box);
    DrawTextInRect(YELLOW, BLACK, font, buf, box, plat::DT_CENTER | plat::DT_VCENTER | plat::DT_WORDBREAK);
}

void MenuShowValueForOption(OptionFn fn, const char* text) {
    const menu_detail::MenuSnapshot m = menu_detail::Current();
    for (int i = 0; i < m.count; ++i)
        if (m.item(i)->opt_fn == fn) MenuShowValue(m.item(i)->key, text);
}

void MenuKeyText(int key, int keytype, const char* text, int fill, uint32_t colour, int highlight, plat::DC* dc) {
    if (!FRAME_CHECK(keytype >= 0 && keytype < KEYTYPES)) return;
    if (!dc) NoteRequested(key, text);
    int x = (key & 15) * KeyPitchWidth[keytype] + KEY_GRID_LEFT;
    int y = ((key >> 4) & 15) * KeyPitchHeight[keytype] + KEY_GRID_TOP;
    if (MenuActive()) {
        // Only an item that stands at this place lends its position.
        const menu_detail::MenuSnapshot m = menu_detail::Current();
        const MenuItem* item = m.item(MenuFindKey(key, -1));
        if (item && item->x != 0) {
            x = item->x;
            y = item->y;
        }
    }
    DrawKeyLabel(x, y, keytype, text, fill, colour, highlight, dc);
}

void MenuTracePanel(int left, int top, int right, int bottom, const char* what) {
    if (t_item_index >= 0)
        plat::trace("menu", "preview %d %d %d %d %s (item %d)", left, top, right, bottom, what ? what : "panel",
                    t_item_index);
    else
        plat::trace("menu", "preview %d %d %d %d %s", left, top, right, bottom, what ? what : "panel");
}

void MenuDrawTextAt(int x, int y, uint32_t text_colour, uint32_t background, const char* text, int fill, int margin,
                    plat::DC* dc) {
    if (!text) return;
    const int length = static_cast<int>(strnlen(text, 1024));
    if (fill && margin) FillRectColor(x - margin, y, x + 8 * length + margin - 1, y + 11, background, dc);
    DrawBitmapText(x, y, background, text_colour, FONT_SM, text, plat::SRCCOPY, dc);
}

}  // namespace ui
