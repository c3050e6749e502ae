// The colour choosers and the colour mixer.
#include "colour.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display.h"
#include "display_keys.h"
#include "fonts.h"
#include "frame/Settings.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "menu.h"
#include "menu_audit.h"
#include "ui/prompts.h"
#include "texts.h"
#include "toolkit_hooks.h"

namespace ui {

const uint8_t KeyColorList[KEY_COLORS][3] = {
    {0xff, 0xff, 0xff}, {0x92, 0xbb, 0xff}, {0x66, 0x99, 0xff}, {0x00, 0x5f, 0xcc}, {0xb8, 0xdc, 0xff},
    {0x69, 0x9f, 0xcf}, {0x33, 0x70, 0x9d}, {0x24, 0x49, 0x6f}, {0xcc, 0xff, 0xff}, {0x98, 0xff, 0xff},
    {0x66, 0xff, 0xff}, {0x00, 0xff, 0xff}, {0x99, 0xff, 0xcc}, {0x66, 0xff, 0x00}, {0x00, 0x9c, 0x00},
    {0x00, 0x66, 0x00}, {0xff, 0xff, 0xcc}, {0xff, 0xff, 0x8c}, {0xc0, 0xc0, 0x0c}, {0x80, 0x80, 0x08},
    {0xff, 0xe0, 0xcc}, {0xff, 0xcc, 0x99}, {0xff, 0x88, 0x55}, {0xff, 0x00, 0x00}, {0xff, 0xcc, 0xe0},
    {0xff, 0x99, 0xcc}, {0xff, 0x67, 0xa7}, {0xff, 0x00, 0x7f}, {0xea, 0xc5, 0xff}, {0xd7, 0x8a, 0xff},
    {0x99, 0x00, 0xff}, {0x72, 0x00, 0xb0}, {0xcc, 0xcc, 0xff}, {0x77, 0x77, 0xff}, {0x00, 0x00, 0xee},
    {0x33, 0x33, 0x99},
};

uint32_t KeyColorWord(int index) {
    if (index < 0 || index >= KEY_COLORS) return WHITE;
    const uint8_t* c = KeyColorList[index];
    return uint32_t{c[0]} | uint32_t{c[1]} << 8 | uint32_t{c[2]} << 16;
}

ColorMixerState ColorMixer;

namespace {

constexpr uint32_t FLAG_BITS = 0x7F000000;   // bits 24 to 30 of a colour word, kept through a choice

// ---------------------------------------------------------------- geometry

// The hue and saturation field and its picture.
constexpr int FIELD_PICTURE_X = 103, FIELD_PICTURE_Y = 165, FIELD_PICTURE_SIZE = 330;
constexpr int FIELD_LEFT = 107, FIELD_TOP = 169, FIELD_RIGHT = 428, FIELD_BOTTOM = 490;
// The lightness bar, its frame picture and the slider.
constexpr int BAR_FRAME_X = 34, BAR_FRAME_Y = 234, BAR_FRAME_WIDTH = 32, BAR_FRAME_HEIGHT = 190;
constexpr int BAR_LEFT = 38, BAR_RIGHT = 61, BAR_LINES = 181, BAR_BOTTOM_LINE = 420;
constexpr int BAR_HIT_LEFT = 38, BAR_HIT_RIGHT = 80, BAR_HIT_TOP = 238, BAR_HIT_BOTTOM = 419;
constexpr int SLIDER_X = 66, SLIDER_WIDTH = 15, SLIDER_HEIGHT = 28;
// The cursor: a cross of four bars 3 pixels thick from 4 to 15 pixels off its centre.
constexpr int CURSOR_REACH = 15, CURSOR_GAP = 4;
// The preview of the background chooser and its frame picture.
constexpr int PREVIEW_FRAME_X = 103, PREVIEW_FRAME_Y = 530, PREVIEW_FRAME_WIDTH = 330, PREVIEW_FRAME_HEIGHT = 32;
constexpr int PREVIEW_LEFT = 107, PREVIEW_TOP = 534, PREVIEW_RIGHT = 428, PREVIEW_BOTTOM = 557;
constexpr uint8_t SAMPLE_KEY_LOCATION = 0x45;

// The slider's point on the bar for a lightness.
int SliderPoint(int lightness) { return 238 + (240 - lightness) * 181 / 240; }

// The field's hue and saturation at a point (the cursor formulas turned round). 1.34 pixels a
// step: trunc(d / 1.34) is d * 100 / 134 for every distance on the field.
int FieldHue(int x) { return (x - FIELD_LEFT) * 100 / 134; }
int FieldSaturation(int y) { return 240 - (y - FIELD_TOP) * 100 / 134; }

uint32_t HlsWord(int hue, int saturation, int lightness) {
    int r = 0, g = 0, b = 0;
    HlsToRgb240(hue, saturation, lightness, &r, &g, &b);
    return static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16;
}

// ---------------------------------------------------------------- pictures

// A picture of the size filled with the background colour, then drawn on by draw(dc); an
// empty bitmap when none can be made.
template <class Draw>
plat::Bitmap MakePicture(int width, int height, uint32_t background, Draw draw) {
    plat::Bitmap bmp = plat::Bitmap::create(width, height, plat::PixelFormat::Bgr24);
    if (!bmp.valid()) return bmp;
    plat::DC dc(bmp);
    dc.fill_rect_inclusive(0, 0, width - 1, height - 1, background);
    draw(dc);
    dc.select(nullptr);
    return bmp;
}

// The hue and saturation field at lightness 120 in a bevelled frame.
const plat::Bitmap& FieldPicture() {
    static const plat::Bitmap picture =
        MakePicture(FIELD_PICTURE_SIZE, FIELD_PICTURE_SIZE, GRID_COLOR, [](plat::DC& dc) {
            Draw3DFrame(0, 0, FIELD_PICTURE_SIZE, FIELD_PICTURE_SIZE, &dc);
            for (int y = FIELD_TOP; y <= FIELD_BOTTOM; ++y) {
                const int saturation = FieldSaturation(y);
                for (int x = FIELD_LEFT; x <= FIELD_RIGHT;) {
                    // One fill per run of the same hue.
                    const int hue = FieldHue(x);
                    int end = x;
                    while (end + 1 <= FIELD_RIGHT && FieldHue(end + 1) == hue) ++end;
                    dc.fill_rect_inclusive(x - FIELD_PICTURE_X, y - FIELD_PICTURE_Y, end - FIELD_PICTURE_X,
                                           y - FIELD_PICTURE_Y, HlsWord(hue, saturation, 120));
                    x = end + 1;
                }
            }
        });
    return picture;
}

// A bevelled frame around a white inside.
plat::Bitmap FramePicture(int width, int height) {
    return MakePicture(width, height, WHITE, [&](plat::DC& dc) { Draw3DFrame(0, 0, width, height, &dc); });
}

const plat::Bitmap& BarFramePicture() {
    static const plat::Bitmap picture = FramePicture(BAR_FRAME_WIDTH, BAR_FRAME_HEIGHT);
    return picture;
}

const plat::Bitmap& PreviewFramePicture() {
    static const plat::Bitmap picture = FramePicture(PREVIEW_FRAME_WIDTH, PREVIEW_FRAME_HEIGHT);
    return picture;
}

// The slider: a black arrow pointing left at the bar, its tip on the picture's row 13.
const plat::Bitmap& SliderPicture() {
    static const plat::Bitmap picture = MakePicture(SLIDER_WIDTH, SLIDER_HEIGHT, GRID_COLOR, [](plat::DC& dc) {
        for (int column = 0; column < SLIDER_WIDTH; ++column) {
            const int half = std::min(column, 13);
            dc.fill_rect_inclusive(column, 13 - half, column, 13 + half, BLACK);
        }
    });
    return picture;
}

void Blit(const plat::Bitmap& picture, int x, int y) {
    if (!picture.valid()) return;
    ScreenDC guard;
    guard.dc().blit(x, y, picture.width(), picture.height(), picture, 0, 0);
    ScreenAreaChanged(guard, x, y, picture.width(), picture.height());
}

// ---------------------------------------------------------------- the mixer's screen

// What lies under the cursor and the slider while they are shown.
struct Overlay {
    SavedArea area;
    int x = 0, y = 0;
    bool shown = false;
};
Overlay cursor_overlay, slider_overlay;

// Set while the mixer runs (the coverage item serves the key chooser and the mixer).
bool in_mixer = false;
// The preview text prompt of the background chooser.
int preview_prompt = PROMPT_WORKSPACE_PREVIEW;
// The key the key chooser colours.
char sample_label[KEY_LABEL_SIZE] = "";
char sample_icon[KEY_ICON_SIZE] = "";

void HideOverlay(Overlay& o) {
    if (!o.shown) return;
    ScreenAreaRestore(o.area, o.x, o.y);
    o.shown = false;
}

void DrawCursor() {
    HideOverlay(cursor_overlay);
    const int cx = MixerCursorX(ColorMixer.hue), cy = MixerCursorY(ColorMixer.saturation);
    const int size = 2 * CURSOR_REACH + 1;
    cursor_overlay.x = cx - CURSOR_REACH;
    cursor_overlay.y = cy - CURSOR_REACH;
    ScreenAreaSave(cursor_overlay.area, cursor_overlay.x, cursor_overlay.y, size, size);
    cursor_overlay.shown = true;
    FillRectColor(cx - CURSOR_REACH, cy - 1, cx - CURSOR_GAP, cy + 1, BLACK);
    FillRectColor(cx + CURSOR_GAP, cy - 1, cx + CURSOR_REACH, cy + 1, BLACK);
    FillRectColor(cx - 1, cy - CURSOR_REACH, cx + 1, cy - CURSOR_GAP, BLACK);
    FillRectColor(cx - 1, cy + CURSOR_GAP, cx + 1, cy + CURSOR_REACH, BLACK);
}

void DrawSlider() {
    HideOverlay(slider_overlay);
    slider_overlay.x = SLIDER_X;
    slider_overlay.y = SliderPoint(ColorMixer.lightness) - 13;
    ScreenAreaSave(slider_overlay.area, slider_overlay.x, slider_overlay.y, SLIDER_WIDTH, SLIDER_HEIGHT);
    slider_overlay.shown = true;
    Blit(SliderPicture(), slider_overlay.x, slider_overlay.y);
}

void DrawLightnessBar() {
    ScreenDC guard;
    plat::DC& dc = guard.dc();
    for (int i = 0; i < BAR_LINES; ++i) {
        const int y = BAR_BOTTOM_LINE - i;
        dc.fill_rect_inclusive(BAR_LEFT, y, BAR_RIGHT, y,
                               HlsWord(ColorMixer.hue, ColorMixer.saturation, i * 240 / BAR_LINES));
    }
    ScreenAreaChanged(guard, BAR_LEFT, BAR_BOTTOM_LINE - BAR_LINES + 1, BAR_RIGHT - BAR_LEFT + 1, BAR_LINES);
}

// The colour a sample shows for the key: the mixed colour with the coverage.
uint32_t SampleKeyColour() { return ColorMixer.mixed | (ColorMixer.coverage_fill ? COLOR_FILL : 0); }

void DrawSample() {
    if (ColorMixer.key_mode) {
        KeyDef key;
        KeyDefInit(&key);
        key.defined = 1;
        key.row = SAMPLE_KEY_LOCATION >> 4;
        key.column = SAMPLE_KEY_LOCATION & 15;
        key.keytype = 1;
        key.no_cache = 1;
        key.color = SampleKeyColour();
        snprintf(key.label, sizeof key.label, "%s", sample_label);
        snprintf(key.icon, sizeof key.icon, "%s", sample_icon);
        DrawKey(&key, 1);
        return;
    }
    const uint32_t back = ColorMixer.background_mode ? ColorMixer.mixed : ColorMixer.back_color & RGB_MASK;
    const uint32_t text = ColorMixer.background_mode ? ColorMixer.text_color & RGB_MASK : ColorMixer.mixed;
    FillRectColor(PREVIEW_LEFT, PREVIEW_TOP, PREVIEW_RIGHT, PREVIEW_BOTTOM, back);
    DrawTextInRect(back, text, 6, TXT[preview_prompt], plat::Rect{PREVIEW_LEFT, PREVIEW_TOP, PREVIEW_RIGHT + 1, PREVIEW_BOTTOM + 1},
                   plat::DT_CENTER | plat::DT_VCENTER | plat::DT_WORDBREAK, 2);
}

// The whole mixer screen over the menu's keys: pictures, bar, slider, cursor and sample.
void DrawMixerScreen() {
    // The key area was cleared (or is being drawn afresh): what lay under the overlays is gone.
    cursor_overlay.shown = false;
    slider_overlay.shown = false;
    Blit(FieldPicture(), FIELD_PICTURE_X, FIELD_PICTURE_Y);
    Blit(BarFramePicture(), BAR_FRAME_X, BAR_FRAME_Y);
    if (!ColorMixer.key_mode) Blit(PreviewFramePicture(), PREVIEW_FRAME_X, PREVIEW_FRAME_Y);
    DrawLightnessBar();
    DrawSlider();
    DrawCursor();
    DrawSample();
}

// The colour the mixer edits now.
uint32_t& EditedColour() {
    if (ColorMixer.key_mode) return ColorMixer.key_color;
    return ColorMixer.background_mode ? ColorMixer.back_color : ColorMixer.text_color;
}

// Takes H, S and L (and the mixed colour) from a colour.
void MixFrom(uint32_t colour) {
    ColorMixer.mixed = colour & RGB_MASK;
    RgbToHls240(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF, &ColorMixer.hue, &ColorMixer.saturation,
                &ColorMixer.lightness);
    ColorMixer.hue = std::clamp(ColorMixer.hue, 0, 239);
}

int ModeTitle() {
    if (ColorMixer.key_mode) return PROMPT_SELECT_KEY_COLOR;
    return ColorMixer.background_mode ? PROMPT_SELECT_BACKGROUND_COLOR : PROMPT_SELECT_TEXT_COLOR;
}

// A step key or a coverage press: an armed save ends and the message names the mode again.
void EndSaveRequest() {
    ColorMixer.save_request = 0;
    MenuSetMessage(ModeTitle(), 0);
}

// H, S or L changed: the mixed colour follows and the parts that show it are drawn again.
void MixChanged(bool cursor_moved, bool lightness_changed) {
    if (cursor_moved && (ColorMixer.lightness == 0 || ColorMixer.lightness == 240)) {
        ColorMixer.lightness = 120;
        lightness_changed = true;
    }
    ColorMixer.mixed = HlsWord(ColorMixer.hue, ColorMixer.saturation, ColorMixer.lightness);
    if (cursor_moved) {
        DrawLightnessBar();
        DrawCursor();
    }
    if (lightness_changed) DrawSlider();
    DrawSample();
}

// ---------------------------------------------------------------- option functions

void FinishMenu() { MenuEnd(); }

// A cell of the fixed colours (key type 1): colour column * 4 + row.
void KeyColorCell(int action, int key, const MenuItem*) {
    const int index = (key & 15) * 4 + (key >> 4);
    if (action == MENU_DRAW) {
        DrawSampleKey(key, 1, 0, 0, KeyColorWord(index) | (ColorMixer.coverage_fill ? COLOR_FILL : 0), sample_label,
                      sample_icon);
    } else if (action == MENU_INCREASE) {
        ColorMixer.key_color = KeyColorWord(index);
        ColorMixer.chosen_index = index;
        ColorMixer.chosen = 1;
        FinishMenu();
    }
}

// "Color Coverage": OUTLINE on the left cell, FILL on the right one.
void CoverageOption(int action, int key, const MenuItem*) {
    if (action == MENU_DECREASE || action == MENU_INCREASE) {
        ColorMixer.coverage_fill = action == MENU_INCREASE ? 1 : 0;
        if (in_mixer) {
            EndSaveRequest();
            DrawSample();
        } else {
            // The cells show the coverage.
            MenuDrawAll(0);
        }
    }
    MenuShowValue(key, TXT[ColorMixer.coverage_fill ? PROMPT_FILL : PROMPT_OUTLINE]);
}

// "OK" of the key chooser: the colour being edited.
void KeyChooserOk(int action, int, const MenuItem*) {
    if (action != MENU_INCREASE) return;
    ColorMixer.chosen = 1;
    FinishMenu();
}

// A custom colour cell of the key chooser (key type 5 at its own position).
void KeyCustomCell(int action, int key, const MenuItem*) {
    const int slot = (key & 15) % CUSTOM_COLORS;
    if (action == MENU_DRAW) {
        DrawSampleKey(key, 5, 5 + 66 * slot, 536, ColorMixer.custom[slot] | (ColorMixer.coverage_fill ? COLOR_FILL : 0),
                      sample_label, sample_icon);
    } else if (action == MENU_INCREASE) {
        ColorMixer.key_color = ColorMixer.custom[slot];
        ColorMixer.chosen_index = KEY_COLORS + slot;
        ColorMixer.chosen = 1;
        FinishMenu();
    }
}

int RunMixer();

// "Advanced Colors": the mixer for the key colour, then the chooser again.
void AdvancedColors(int action, int, const MenuItem*) {
    if (action != MENU_INCREASE) return;
    RunMixer();
    MenuRedraw();
}

// ---- the mixer's items

bool mixer_ok = false;

// "Save New Custom Color".
void SaveCustomOption(int action, int, const MenuItem*) {
    if (action != MENU_INCREASE) return;
    ColorMixer.save_request = 1;
    MenuSetMessage(PROMPT_CHOOSE_CUSTOM_COLOR_KEY, 0);
}

// "Text/Background": which colour of the pair the mixer edits.
void TextBackgroundOption(int action, int key, const MenuItem*) {
    if (action == MENU_DECREASE || action == MENU_INCREASE) {
        const int mode = action == MENU_DECREASE ? 1 : 0;
        if (mode != ColorMixer.background_mode) {
            // The colour mixed so far stays with the colour it was mixed for.
            uint32_t& edited = EditedColour();
            edited = (edited & ~RGB_MASK) | ColorMixer.mixed;
            ColorMixer.background_mode = mode;
            MixFrom(EditedColour());
            if (!ColorMixer.save_request) MenuSetMessage(ModeTitle(), 0);
            DrawLightnessBar();
            DrawSlider();
            DrawCursor();
            DrawSample();
        }
    }
    MenuShowValue(key, TXT[ColorMixer.background_mode ? PROMPT_BACKGROUND_COLOR : PROMPT_TEXT_COLOR]);
}

// The custom colour cells of the mixer, by key place.
constexpr uint8_t kMixerCustomKeys[CUSTOM_COLORS] = {0x08, 0x17, 0x18, 0x27, 0x28};

int MixerCustomSlot(int key) {
    for (int i = 0; i < CUSTOM_COLORS; ++i)
        if (kMixerCustomKeys[i] == key) return i;
    return -1;
}

void DrawMixerCustomCell(int key, int slot) {
    char label[KEY_LABEL_SIZE];
    snprintf(label, sizeof label, TXT[PROMPT_CUSTOM_COLOR_N], slot + 1);
    DrawSampleKey(key, 1, 0, 0, ColorMixer.custom[slot] | COLOR_FILL, label, "TEXTICON");
}

void MixerCustomCell(int action, int key, const MenuItem*) {
    const int slot = MixerCustomSlot(key);
    if (slot < 0) return;
    if (action == MENU_DRAW) {
        DrawMixerCustomCell(key, slot);
    } else if (action == MENU_INCREASE) {
        if (ColorMixer.save_request) {
            ColorMixer.custom[slot] = ColorMixer.mixed;
            ColorMixer.save_request = 0;
            MenuSetMessage(ModeTitle(), 0);
            DrawMixerCustomCell(key, slot);
        } else {
            MixFrom(ColorMixer.custom[slot]);
            MenuRedraw();
        }
    }
}

// The step keys: 5 a press, held within the value's range.
void StepOption(int action, int key, const MenuItem*) {
    if (action != MENU_INCREASE) return;
    bool cursor = false, lightness = false;
    auto step = [](int& value, int delta, int high) {
        const int old = value;
        value = std::clamp(value + delta, 0, high);
        return value != old;
    };
    switch (key) {
    case 0x00: lightness = step(ColorMixer.lightness, 5, 240); break;
    case 0x30: lightness = step(ColorMixer.lightness, -5, 240); break;
    case 0x05: cursor = step(ColorMixer.saturation, 5, 240); break;
    case 0x15: cursor = step(ColorMixer.saturation, -5, 240); break;
    case 0x25: cursor = step(ColorMixer.hue, 5, 239); break;
    case 0x35: cursor = step(ColorMixer.hue, -5, 239); break;
    default: return;
    }
    EndSaveRequest();
    MixChanged(cursor, lightness);
}

void MixerCancel(int action, int, const MenuItem*) {
    if (action != MENU_INCREASE) return;
    mixer_ok = false;
    FinishMenu();
}

// "OK" of the mixer; drawn last, it also draws the mixer's screen over the cleared key area.
void MixerOk(int action, int, const MenuItem*) {
    if (action == MENU_DRAW) {
        DrawMixerScreen();
    } else if (action == MENU_INCREASE) {
        uint32_t& edited = EditedColour();
        edited = (edited & FLAG_BITS) | ColorMixer.mixed;
        mixer_ok = true;
        FinishMenu();
    }
}

// ---------------------------------------------------------------- menu tables

#define COLOR_CELL(row, column) KeyItem(KeyColorCell, 0, KeyAt(row, column), 1)
#define COLOR_COLUMN(column) COLOR_CELL(0, column), COLOR_CELL(1, column), COLOR_CELL(2, column), COLOR_CELL(3, column)

// The key chooser: 38 items, 44 with the mixer.
const MenuItem kKeyColorItems[] = {
    COLOR_COLUMN(0), COLOR_COLUMN(1), COLOR_COLUMN(2), COLOR_COLUMN(3), COLOR_COLUMN(4),
    COLOR_COLUMN(5), COLOR_COLUMN(6), COLOR_COLUMN(7), COLOR_COLUMN(8),
    {CoverageOption, PROMPT_COLOR_COVERAGE, 2, KeyAt(4, 5), SM_MENU_KEY, PROMPT_OUTLINE, PROMPT_FILL},
    {KeyChooserOk, -1, 1, KeyAt(4, 8), SM_MENU_KEY, PROMPT_OK},
    {KeyCustomCell, -1, 1, KeyAt(6, 0), 5, 0, 0, 5 + 66 * 0, 536},
    {KeyCustomCell, -1, 1, KeyAt(6, 1), 5, 0, 0, 5 + 66 * 1, 536},
    {KeyCustomCell, -1, 1, KeyAt(6, 2), 5, 0, 0, 5 + 66 * 2, 536},
    {KeyCustomCell, -1, 1, KeyAt(6, 3), 5, 0, 0, 5 + 66 * 3, 536},
    {KeyCustomCell, -1, 1, KeyAt(6, 4), 5, 0, 0, 5 + 66 * 4, 536},
    {AdvancedColors, -1, 1, KeyAt(4, 4), SM_MENU_KEY, PROMPT_ADVANCED_COLORS},
};
#undef COLOR_COLUMN
#undef COLOR_CELL
constexpr int KEY_CHOOSER_ITEMS = 38;
static_assert(MenuCount(kKeyColorItems) == KEY_CHOOSER_ITEMS + 6);
const MenuTab kKeyColorMenu = {0, kKeyColorItems};

// The mixer: 15 items; the second differs between key and background mode.
#define MIXER_ITEMS(second)                                                                    \
    {SaveCustomOption, -1, 1, KeyAt(0, 7), SM_MENU_KEY, PROMPT_SAVE_NEW_CUSTOM_COLOR}, second, \
        {MixerCustomCell, -1, 1, 0x08, 1}, {MixerCustomCell, -1, 1, 0x17, 1},                  \
        {MixerCustomCell, -1, 1, 0x18, 1}, {MixerCustomCell, -1, 1, 0x27, 1},                  \
        {MixerCustomCell, -1, 1, 0x28, 1},                                                     \
        {StepOption, -1, 1, 0x00, SM_MENU_KEY, PROMPT_ARROW_UP},                               \
        {StepOption, -1, 1, 0x30, SM_MENU_KEY, PROMPT_ARROW_DOWN},                             \
        {StepOption, -1, 1, 0x05, SM_MENU_KEY, PROMPT_ARROW_UP},                               \
        {StepOption, -1, 1, 0x15, SM_MENU_KEY, PROMPT_ARROW_DOWN},                             \
        {StepOption, -1, 1, 0x25, SM_MENU_KEY, PROMPT_ARROWS_ON},                              \
        {StepOption, -1, 1, 0x35, SM_MENU_KEY, PROMPT_ARROWS_BACK},                            \
        {MixerCancel, -1, 1, KeyAt(4, 7), SM_MENU_KEY, PROMPT_CANCEL},                         \
        {MixerOk, -1, 1, KeyAt(4, 8), SM_MENU_KEY, PROMPT_OK}

const MenuItem kMixerKeyItems[] = {MIXER_ITEMS(
    (MenuItem{CoverageOption, PROMPT_COLOR_COVERAGE, 2, KeyAt(4, 1), SM_MENU_KEY, PROMPT_OUTLINE, PROMPT_FILL}))};
const MenuItem kMixerBackgroundItems[] = {MIXER_ITEMS((MenuItem{TextBackgroundOption, PROMPT_TEXT_BACKGROUND, 2,
                                                                KeyAt(3, 6), SM_MENU_KEY, PROMPT_BACKGROUND_COLOR,
                                                                PROMPT_TEXT_COLOR}))};
#undef MIXER_ITEMS
static_assert(MenuCount(kMixerKeyItems) == 15 && MenuCount(kMixerBackgroundItems) == 15);
const MenuTab kMixerKeyMenu = {0, kMixerKeyItems};
const MenuTab kMixerBackgroundMenu = {0, kMixerBackgroundItems};

// ---------------------------------------------------------------- running

// Runs the mixer for the colour being edited; true when it ended with OK.
int RunMixer() {
    MixFrom(EditedColour());
    ColorMixer.save_request = 0;
    mixer_ok = false;
    const bool was_in_mixer = in_mixer;
    in_mixer = true;
    const MenuPointerHook previous_hook = menuState.special_menu_fn.exchange(MixerPointer);
    const MenuTab* table = ColorMixer.key_mode ? &kMixerKeyMenu : &kMixerBackgroundMenu;
    MenuRun(table, 15, ModeTitle(), 0, 1, 0);
    menuState.special_menu_fn = previous_hook;
    in_mixer = was_in_mixer;
    cursor_overlay = Overlay{};
    slider_overlay = Overlay{};
    return mixer_ok ? 1 : 0;
}

frame::IntSetting& CustomSetting(int slot) {
    switch (slot) {
    case 0: return frame::status.CustomColor1;
    case 1: return frame::status.CustomColor2;
    case 2: return frame::status.CustomColor3;
    case 3: return frame::status.CustomColor4;
    default: return frame::status.CustomColor5;
    }
}

void LoadCustomColours() {
    for (int i = 0; i < CUSTOM_COLORS; ++i) ColorMixer.custom[i] = static_cast<uint32_t>(int32_t(CustomSetting(i))) & RGB_MASK;
}

void SaveCustomColours() {
    for (int i = 0; i < CUSTOM_COLORS; ++i)
        frame::IntSettingSet(CustomSetting(i), static_cast<int32_t>(ColorMixer.custom[i] & RGB_MASK));
}

// A new chooser run: every colour white, nothing chosen.
void ResetChooser() {
    ColorMixer = ColorMixerState{};
    LoadCustomColours();
}

bool Near(uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int ca = static_cast<int>((a >> shift) & 0xFF), cb = static_cast<int>((b >> shift) & 0xFF);
        if (std::abs(ca - cb) > 20) return false;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------- interfaces

int MixerCursorX(int hue) { return FIELD_LEFT + hue * 134 / 100; }
int MixerCursorY(int saturation) { return 491 - saturation * 134 / 100; }

void DrawSampleKey(int location, int keytype, int x, int y, uint32_t colour, const char* label, const char* icon) {
    KeyDef key;
    KeyDefInit(&key);
    key.defined = 1;
    key.row = (location >> 4) & 15;
    key.column = location & 15;
    key.keytype = keytype;
    key.no_cache = 1;
    key.color = colour;
    key.x = x;
    key.y = y;
    snprintf(key.label, sizeof key.label, "%s", label ? label : "");
    snprintf(key.icon, sizeof key.icon, "%s", icon ? icon : "");
    DrawKey(&key, 1);
}

int MixerPointer(int x, int y) {
    if (x >= FIELD_LEFT && x <= FIELD_RIGHT && y >= FIELD_TOP && y <= FIELD_BOTTOM) {
        const int hue = FieldHue(x), saturation = FieldSaturation(y);
        if (hue < 0 || hue > 240) {
            frame::AssertFailed("hue >=0 && hue <= 240", __FILE__, __LINE__);
            return 0;
        }
        if (saturation < 0 || saturation > 240) {
            frame::AssertFailed("sat >=0 && sat <= 240", __FILE__, __LINE__);
            return 0;
        }
        const bool moved = hue != ColorMixer.hue || saturation != ColorMixer.saturation;
        ColorMixer.hue = std::min(hue, 239);
        ColorMixer.saturation = saturation;
        MixChanged(moved, false);
        return 1;
    }
    if (x >= BAR_HIT_LEFT && x <= BAR_HIT_RIGHT && y >= BAR_HIT_TOP && y <= BAR_HIT_BOTTOM) {
        const int lightness = 240 + (238 - y) * 240 / 181;
        if (lightness < 0 || lightness > 240) {
            frame::AssertFailed("lum >=0 && lum <= 240", __FILE__, __LINE__);
            return 0;
        }
        ColorMixer.lightness = lightness;
        MixChanged(false, true);
        return 1;
    }
    return 0;
}

int PickKeyColor(const char* label, const char* icon, uint32_t* colour) {
    if (!colour) return 0;
    ResetChooser();
    snprintf(sample_label, sizeof sample_label, "%s", label ? label : "");
    snprintf(sample_icon, sizeof sample_icon, "%s", icon ? icon : "");
    ColorMixer.key_mode = 1;
    ColorMixer.key_color = *colour;
    ColorMixer.coverage_fill = (*colour & COLOR_FILL) || (*colour & RGB_MASK) == WHITE ? 1 : 0;
    MenuRun(&kKeyColorMenu, frame::ColorScreen ? MenuCount(kKeyColorItems) : KEY_CHOOSER_ITEMS,
            PROMPT_SELECT_KEY_COLOR, 0, 1, 0);
    SaveCustomColours();
    if (!ColorMixer.chosen) return 0;
    *colour = (*colour & FLAG_BITS) | (ColorMixer.key_color & RGB_MASK) | (ColorMixer.coverage_fill ? COLOR_FILL : 0);
    return 1;
}

int PickBackgroundColor(int preview, uint32_t* background, uint32_t* text_colour) {
    if (!background || !text_colour) return 0;
    if (!frame::ColorScreen) return HighlightColorMenu(0, background, text_colour);
    ResetChooser();
    ColorMixer.key_mode = 0;
    ColorMixer.background_mode = 1;
    ColorMixer.back_color = *background;
    ColorMixer.text_color = *text_colour;
    preview_prompt = PROMPT_WORKSPACE_PREVIEW + std::clamp(preview, 1, 4) - 1;
    const int ok = RunMixer();
    SaveCustomColours();
    if (!ok) return 0;
    uint32_t text = ColorMixer.text_color;
    if (Near(text, ColorMixer.back_color)) text = (text & FLAG_BITS) | ContrastTextColor(ColorMixer.back_color);
    *background = ColorMixer.back_color & ~COLOR_FILL;
    *text_colour = text & ~COLOR_FILL;
    return 1;
}

// ---- the screen audit's openers (ui/menu_audit.h)
namespace {

void AuditKeyColour() {
    uint32_t colour = WHITE;
    PickKeyColor("Sample", "", &colour);
}
void AuditMixerKey() {
    const int32_t saved = frame::ColorScreen;
    frame::ColorScreen = 1;
    MenuAuditPress({43});   // "Advanced Colors"
    uint32_t colour = WHITE;
    PickKeyColor("Sample", "", &colour);
    frame::ColorScreen = saved;
}
void AuditMixerBackground() {
    uint32_t background = WHITE, text = BLACK;
    PickBackgroundColor(1, &background, &text);
}
TOLVERN_MENU_AUDIT(kKeyColorMenu, "", AuditKeyColour);
TOLVERN_MENU_AUDIT(kMixerKeyMenu, "", AuditMixerKey);
TOLVERN_MENU_AUDIT(kMixerBackgroundMenu, "", AuditMixerBackground);

}  // namespace

}  // namespace ui
