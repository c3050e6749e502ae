// The calculator screen: the basic and the scientific calculator on the key grid of the
// user's page size (5 x 9, 6 x 10 or 7 x 12 keys), with the number display in the top strip.
// Its keys are items of six menu tables; the engine (calc_engine.cpp) does the arithmetic.
#include "calculator.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "calc_engine.h"
#include "frame/Settings.h"
#include "device/serial.h"
#include "platform/trace.h"
#include "speech/speech.h"
#include "ui/Editor.h"
#include "ui/display.h"
#include "ui/display_keys.h"
#include "ui/fonts.h"
#include "ui/menu.h"
#include "ui/menu_audit.h"
#include "ui/prompts.h"
#include "ui/texts.h"

namespace apps {

namespace {

// ---------------------------------------------------------------- the key tables

inline constexpr int kCalcBasicItems = 28;
inline constexpr int kCalcScientificItems = 36;
inline constexpr int kCalcMenuNumber = 1078;
inline constexpr int kCalcWideKey = 8;   // the double-width menu key of the switch
// The basic tables lack the eight scientific keys: their items from 20 on are key index - 8.
inline constexpr int kCalcBasicGap = 8;
inline constexpr int kCalcFirstGapItem = 20;

// The display field in the top strip and its colour.
inline constexpr int kCalcDisplayLeft = 200, kCalcDisplayTop = 9, kCalcDisplayRight = 774, kCalcDisplayBottom = 58;
inline constexpr int kCalcDisplayTextRight = 775;
inline constexpr uint32_t kCalcDisplayColour = 0xDDDDDD;

// A key layout: its Locations code, the key pitch, the calculator keys' key type and the
// inner rectangle of that key type.
struct CalcGrid {
    int layout;
    int pitch_x, pitch_y;
    int keytype;
    int inner_x, inner_y, inner_w, inner_h;
};
constexpr CalcGrid kCalcGrids[] = {
    {1, 88, 91, 1, 0, 0, 80, 82},   // 5 x 9
    {7, 79, 75, 7, 0, 0, 72, 67},   // 6 x 10
    {5, 66, 65, 5, 0, 0, 59, 58},   // 7 x 12
};
constexpr const CalcGrid& CalcGridOf(int layout) {
    for (const CalcGrid& g : kCalcGrids)
        if (g.layout == layout) return g;
    return kCalcGrids[2];   // every other code: the 7 x 12 layout
}

void CalcKeyOption(int action, int key, const ui::MenuItem* item);
void CalcSignOption(int action, int key, const ui::MenuItem* item);
void CalcDeleteOption(int action, int key, const ui::MenuItem* item);
void CalcClearOption(int action, int key, const ui::MenuItem* item);
void CalcAllClearOption(int action, int key, const ui::MenuItem* item);
void CalcSwitchOption(int action, int key, const ui::MenuItem* item);
void CalcCancelOption(int action, int key, const ui::MenuItem* item);
void CalcOkOption(int action, int key, const ui::MenuItem* item);

// Where a table puts its key groups: the first row, and the columns of the digit block, the
// four operators, "x^y" to "=", the two scientific columns (-1 in the basic tables) and the
// square root to all-clear column. Every group runs down four rows from the first.
struct CalcPlaces {
    int layout;
    bool scientific;
    int row, digits, operators, functions, scientific1, scientific2, roots;
};
//                                    layout  sci    row digits ops  fns sci1 sci2 roots
constexpr CalcPlaces kCalcBasic1      = {1, false,  0,   1,    4,   5,  -1,  -1,  6};
constexpr CalcPlaces kCalcScientific1 = {1, true,   0,   1,    4,   5,   6,   7,  8};
constexpr CalcPlaces kCalcBasic7      = {7, false,  0,   2,    5,   6,  -1,  -1,  7};
constexpr CalcPlaces kCalcScientific7 = {7, true,   0,   1,    4,   5,   6,   7,  8};
constexpr CalcPlaces kCalcBasic5      = {5, false,  1,   3,    6,   7,  -1,  -1,  8};
constexpr CalcPlaces kCalcScientific5 = {5, true,   1,   2,    5,   6,   7,   8,  9};

// One calculator key: the item at a row and column of its layout; layouts 7 and 5 carry the
// key's corner so that the menu draws it on that grid's pitch.
constexpr ui::MenuItem CalcKey(const CalcPlaces& p, ui::OptionFn fn, int row, int column) {
    const CalcGrid& g = CalcGridOf(p.layout);
    ui::MenuItem item{fn, -1, 1, ui::KeyAt(row, column), static_cast<uint8_t>(g.keytype)};
    if (p.layout != 1) {
        item.x = 5 + column * g.pitch_x;
        item.y = 146 + row * g.pitch_y;
    }
    return item;
}

// The items in table order: sign, digits 0 to 9, ".", "+", "-", "x", "/", "=", "%", "1/x",
// "x^y", the eight scientific keys, square root, delete, clear, all clear, then the switch,
// Cancel, OK and the second OK at the top left on the menu's own 5 x 9 grid.
template <int N>
constexpr std::array<ui::MenuItem, N> CalcItems(const CalcPlaces& p) {
    std::array<ui::MenuItem, N> items{};
    int n = 0;
    const int r = p.row;
    items[n++] = CalcKey(p, CalcSignOption, r + 3, p.digits + 1);
    items[n++] = CalcKey(p, CalcKeyOption, r + 3, p.digits);
    for (int d = 1; d <= 9; ++d) items[n++] = CalcKey(p, CalcKeyOption, r + 2 - (d - 1) / 3, p.digits + (d - 1) % 3);
    items[n++] = CalcKey(p, CalcKeyOption, r + 3, p.digits + 2);   // "."
    for (int i = 0; i < 4; ++i) items[n++] = CalcKey(p, CalcKeyOption, r + 3 - i, p.operators);   // + - x /
    for (int i = 0; i < 4; ++i) items[n++] = CalcKey(p, CalcKeyOption, r + 3 - i, p.functions);   // = % 1/x x^y
    if (p.scientific) {
        for (int i = 0; i < 4; ++i) items[n++] = CalcKey(p, CalcKeyOption, r + i, p.scientific1);   // n! e^x ln log
        for (int i = 0; i < 4; ++i) items[n++] = CalcKey(p, CalcKeyOption, r + i, p.scientific2);   // pi sin cos tan
    }
    items[n++] = CalcKey(p, CalcKeyOption, r, p.roots);
    items[n++] = CalcKey(p, CalcDeleteOption, r + 1, p.roots);
    items[n++] = CalcKey(p, CalcClearOption, r + 2, p.roots);
    items[n++] = CalcKey(p, CalcAllClearOption, r + 3, p.roots);
    items[n++] = {CalcSwitchOption, -1, 1, ui::KeyAt(4, 3), kCalcWideKey};
    items[n++] = {CalcCancelOption, -1, 1, ui::KeyAt(4, 7), ui::SM_MENU_KEY, ui::PROMPT_CANCEL};
    items[n++] = {CalcOkOption, -1, 1, ui::KeyAt(4, 8), ui::SM_MENU_KEY, ui::PROMPT_OK};
    items[n++] = {CalcOkOption, -1, 1, ui::KeyAt(0, 0), static_cast<uint8_t>(p.layout == 1 ? 1 : ui::SM_MENU_KEY),
                  ui::PROMPT_OK};
    return items;
}

constexpr auto kCalcBasic1Items = CalcItems<kCalcBasicItems>(kCalcBasic1);
constexpr auto kCalcScientific1Items = CalcItems<kCalcScientificItems>(kCalcScientific1);
constexpr auto kCalcBasic7Items = CalcItems<kCalcBasicItems>(kCalcBasic7);
constexpr auto kCalcScientific7Items = CalcItems<kCalcScientificItems>(kCalcScientific7);
constexpr auto kCalcBasic5Items = CalcItems<kCalcBasicItems>(kCalcBasic5);
constexpr auto kCalcScientific5Items = CalcItems<kCalcScientificItems>(kCalcScientific5);

const ui::MenuTab kCalcBasic1Menu = {kCalcMenuNumber, kCalcBasic1Items.data()};
const ui::MenuTab kCalcScientific1Menu = {kCalcMenuNumber, kCalcScientific1Items.data()};
const ui::MenuTab kCalcBasic7Menu = {kCalcMenuNumber, kCalcBasic7Items.data()};
const ui::MenuTab kCalcScientific7Menu = {kCalcMenuNumber, kCalcScientific7Items.data()};
const ui::MenuTab kCalcBasic5Menu = {kCalcMenuNumber, kCalcBasic5Items.data()};
const ui::MenuTab kCalcScientific5Menu = {kCalcMenuNumber, kCalcScientific5Items.data()};

// ---------------------------------------------------------------- state and output

struct CalcScreen {
    CalcState state;
    bool scientific = false;
    bool switch_requested = false;
};
CalcScreen g_calc;

void CalcSpeak(const char* text) {
    if (frame::status.SpeechOn && text && text[0]) speech::SpeakString(text);
}

// The engine's output on the device: the display, speech and the current language's texts.
class ScreenCalcSink final : public CalcSink {
public:
    void Show(const char* text) override {
        ui::FillRectColor(kCalcDisplayLeft, kCalcDisplayTop, kCalcDisplayRight, kCalcDisplayBottom, kCalcDisplayColour);
        const int n = static_cast<int>(strnlen(text, CALC_TEXT));
        // A text wider than the display is drawn in the half-size font, still inside it.
        if (n <= CALC_DISPLAY_CHARS)
            ui::DrawBitmapText(kCalcDisplayTextRight - 30 * n, kCalcDisplayTop, kCalcDisplayColour, ui::BLACK, ui::FONT_XLG,
                               text, plat::SRCCOPY);
        else
            ui::DrawBitmapText(kCalcDisplayTextRight - 15 * n, kCalcDisplayTop + 12, kCalcDisplayColour, ui::BLACK,
                               ui::FONT_LG, text, plat::SRCCOPY);
        // The trace names the text as it looks: a blank sign slot draws nothing.
        plat::trace("calc", "show \"%s\"", plat::trace_quoted(text[0] == ' ' ? text + 1 : text, {.latin1 = true}).c_str());
    }
    void SpeakPrompt(int prompt) override { CalcSpeak(ui::PromptText(prompt)); }
    void SpeakText(const char* text) override {
        speech::SpeakRangeSkipIcons(text, text + strnlen(text, CALC_TEXT));
    }
    bool SpeechOn() const override { return frame::status.SpeechOn != 0; }
    const char* ErrorText() const override { return ui::PromptText(ui::PROMPT_ERROR); }
};
ScreenCalcSink g_calc_sink;

// The key index of a key place in the calculator shown, -1 when it is none of its keys.
int CalcKeyIndex(int key) {
    // Items are found by key place; in the 7 x 12 layout "=" and Cancel share a place, and
    // "=" comes first.
    int index = ui::MenuFindItemByCode(key);
    if (index < 0) return -1;
    if (!g_calc.scientific && index >= kCalcFirstGapItem) index += kCalcBasicGap;
    return index < CALC_KEY_FACES ? index : -1;
}

// The key character of a pressed key, its word spoken first; 'z' for a key not found.
char CalcKeyChar(int key) {
    const int index = CalcKeyIndex(key);
    if (index < 0 || index >= CALC_KEY_CHARS) return 'z';
    const CalcKeyFace& face = CalcKeyFaces[index];
    if (face.spoken == CALC_SPEAK_LABEL)
        CalcSpeak(face.label);
    else if (face.spoken > 0)
        CalcSpeak(ui::PromptText(face.spoken));
    return CalcKeyChars[index];
}

// The smallest font a word label may shrink to where it is wider than the key (the 7 x 12
// keys are 59 pixels wide).
inline constexpr int kCalcSmallestLabelFont = 8;

// Draws a calculator key's label: prompts wrapped in its inner rectangle, other labels
// centred in the bitmap fonts (one character in the 30 x 50 font, more in the 15 x 25 one).
void CalcDrawKey(int key, int layout) {
    const int index = CalcKeyIndex(key);
    if (index < 0) return;
    const CalcGrid& g = CalcGridOf(layout);
    const int x0 = 5 + (key & 15) * g.pitch_x, y0 = 146 + (key >> 4) * g.pitch_y;
    const CalcKeyFace& face = CalcKeyFaces[index];
    if (face.label_prompt) {
        // Font 2 as on the larger keys; the 12-pixel font 8 where a word is wider than the key.
        char text[128];
        snprintf(text, sizeof text, "%s", ui::PromptText(face.label_prompt));
        plat::Rect rect{x0, y0, x0 + g.inner_w, y0 + g.inner_h};
        const int font = ui::FitWrappedText({2, kCalcSmallestLabelFont}, text, sizeof text, &rect);
        ui::DrawTextInRect(ui::WHITE, ui::BLACK, font, text, rect,
                           plat::DT_CENTER | plat::DT_VCENTER | plat::DT_WORDBREAK | ui::DT_TRANSPARENT);
        return;
    }
    const int n = static_cast<int>(strlen(face.label));
    if (n == 1)
        ui::DrawBitmapText(x0 + g.inner_x + (g.inner_w - 30) / 2 + 1, y0 + g.inner_y + (g.inner_h - 50) / 2 + 2, ui::WHITE,
                           ui::BLACK, ui::FONT_XLG, face.label, plat::SRCCOPY);
    else
        ui::DrawBitmapText(x0 + g.inner_x + (g.inner_w - 15 * n) / 2 + 1, y0 + g.inner_y + (g.inner_h - 25) / 2 + 2,
                           ui::WHITE, ui::BLACK, ui::FONT_LG, face.label, plat::SRCCOPY);
}

void CalcKeyOption(int action, int key, const ui::MenuItem*) {
    if (action == ui::MENU_DRAW) {
        CalcDrawKey(key, g_calc.state.layout);
    } else if (action == ui::MENU_INCREASE) {
        CalcPress(g_calc.state, g_calc_sink, CalcKeyChar(key));
    }
}

void CalcSignOption(int action, int key, const ui::MenuItem*) {
    if (action == ui::MENU_DRAW) CalcDrawKey(key, g_calc.state.layout);
    if (action == ui::MENU_INCREASE) CalcSignKey(g_calc.state, g_calc_sink);
}

void CalcDeleteOption(int action, int key, const ui::MenuItem*) {
    if (action == ui::MENU_DRAW) CalcDrawKey(key, g_calc.state.layout);
    if (action == ui::MENU_INCREASE) CalcDeleteKey(g_calc.state, g_calc_sink);
}

void CalcClearOption(int action, int key, const ui::MenuItem*) {
    if (action == ui::MENU_DRAW) CalcDrawKey(key, g_calc.state.layout);
    if (action == ui::MENU_INCREASE) CalcClearKey(g_calc.state, g_calc_sink);
}

void CalcAllClearOption(int action, int key, const ui::MenuItem*) {
    if (action == ui::MENU_DRAW) CalcDrawKey(key, g_calc.state.layout);
    if (action == ui::MENU_INCREASE) CalcAllClearKey(g_calc.state, g_calc_sink);
}

void CalcSwitchOption(int action, int key, const ui::MenuItem*) {
    if (action == ui::MENU_DRAW) {
        // Drawn at its place on the menu's 5 x 9 grid: on the 7 x 12 grid a calculator key has
        // the same key place byte, and a lookup by that byte would find the calculator key.
        ui::DrawKeyLabel(5 + (key & 15) * 88, 146 + (key >> 4) * 91, kCalcWideKey,
                         ui::PromptText(g_calc.scientific ? ui::PROMPT_BASIC_CALCULATOR : ui::PROMPT_SCIENTIFIC_CALCULATOR), 0,
                         ui::WHITE, 0);
    } else if (action == ui::MENU_INCREASE) {
        // CalculatorOpen starts the other calculator once this menu has ended.
        frame::IntSettingSet(frame::status.ScientificCalc, frame::status.ScientificCalc ? 0 : 1);
        g_calc.switch_requested = true;
        ui::MenuEnd();
    }
}

void CalcCancelOption(int action, int, const ui::MenuItem*) {
    if (action == ui::MENU_DRAW) {
        // Drawn with every drawing of the keys: the message line is cleared and the display
        // shows the entry.
        ui::MenuSetMessageText(" ");
        ui::MenuSetMessageText("");
        CalcShow(g_calc.state, g_calc_sink, CALC_ENTRY);
    } else if (action == ui::MENU_INCREASE) {
        ui::menuState.menu_result = ui::MENU_RESULT_CANCEL;
        ui::MenuEnd();
    }
}

void CalcOkOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    const char* text = CalcOutputText(g_calc.state);
    if (text[0]) {
        const bool send = frame::status.Output && !frame::status.DelayedOutput;
        if (send) device::HostPuts(text);
        ui::EditorAddText(ui::edState.crntedit, text);
        if (send) device::HostPutc(' ');
        ui::EditorAddText(ui::edState.crntedit, " ");
    }
    ui::menuState.menu_result = ui::MENU_RESULT_OK;
    ui::MenuEnd();
}

const ui::MenuTab* CalcTable(int layout, bool scientific) {
    switch (CalcGridOf(layout).layout) {
        case 1: return scientific ? &kCalcScientific1Menu : &kCalcBasic1Menu;
        case 7: return scientific ? &kCalcScientific7Menu : &kCalcBasic7Menu;
        default: return scientific ? &kCalcScientific5Menu : &kCalcBasic5Menu;
    }
}

// Runs the calculator in a layout until it ends; a switch to the other calculator ends the
// run and starts it again with cleared registers.
void CalcRun(int layout) {
    do {
        g_calc.switch_requested = false;
        g_calc.scientific = frame::status.ScientificCalc != 0;
        CalcReset(g_calc.state);
        g_calc.state.layout = layout;
        int count = g_calc.scientific ? kCalcScientificItems : kCalcBasicItems;
        // The second OK key at the top left is there only for the selection techniques that
        // force the 5 x 9 menu layout.
        if (!ui::SelTechForcesLayout()) --count;
        ui::MenuRun(CalcTable(layout, g_calc.scientific), count, 0, 1, 1, 0);
    } while (g_calc.switch_requested);
}

// The screen audit opens each of the six tables.
template <int Layout, int Scientific>
void AuditCalculator() {
    const int saved = frame::status.ScientificCalc;
    frame::IntSettingSet(frame::status.ScientificCalc, Scientific);
    CalcRun(Layout);
    frame::IntSettingSet(frame::status.ScientificCalc, saved);
}
TOLVERN_MENU_AUDIT(kCalcBasic1Menu, "", (AuditCalculator<1, 0>));
TOLVERN_MENU_AUDIT(kCalcScientific1Menu, "", (AuditCalculator<1, 1>));
TOLVERN_MENU_AUDIT(kCalcBasic7Menu, "", (AuditCalculator<7, 0>));
TOLVERN_MENU_AUDIT(kCalcScientific7Menu, "", (AuditCalculator<7, 1>));
TOLVERN_MENU_AUDIT(kCalcBasic5Menu, "", (AuditCalculator<5, 0>));
TOLVERN_MENU_AUDIT(kCalcScientific5Menu, "", (AuditCalculator<5, 1>));

}  // namespace

void CalculatorOpen() { CalcRun(ui::MenuPageLayout()); }

}  // namespace apps
