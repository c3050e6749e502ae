// The colour choosers: PickKeyColor chooses the colour of a key (a grid of 36 fixed colours,
// the user's five custom colours and the advanced mixer) and PickBackgroundColor a pair of
// background and text colours (the mixer with a text preview).
//
// The mixer shows a hue and saturation field (hue 0 to 239 left to right, saturation 240 at
// the top down to 0), a lightness bar (0 to 240) with its slider, and a sample; it works in
// H, S, L on the scale of 240 (RgbToHls240, HlsToRgb240) and can keep the mixed colour in one
// of five custom colour slots, which live in the settings CustomColor1 to CustomColor5
// (loaded when a chooser starts, written back when it ends).
//
// The mixer needs a screen of more than 8 bits per pixel (frame::ColorScreen); without it the
// key chooser shows only the fixed colours and the background chooser hands over to the word
// prediction display's highlight colour menu.
//
// Logic thread only: the choosers are menus of the menu engine.
#pragma once
#include <cstdint>

namespace ui {

// The fixed key colours, red, green, blue; cell (row r, column c) of the 4 x 9 grid shows
// colour c * 4 + r.
inline constexpr int KEY_COLORS = 36;
extern const uint8_t KeyColorList[KEY_COLORS][3];
// The ColorWord of a fixed colour.
uint32_t KeyColorWord(int index);

inline constexpr int CUSTOM_COLORS = 5;

// Chooses a key colour. label and icon are the key's (the cells show the key in each colour);
// *colour is the key's colour word. Returns 1 with the new word (bits 24 to 30 of the old one
// kept, bit 31 the coverage: set for FILL, clear for OUTLINE) when a colour was chosen, else 0
// with the word unchanged.
int PickKeyColor(const char* label, const char* icon, uint32_t* colour);

// Chooses a background and a text colour; preview 1 to 4 picks the preview text ("Workspace
// Preview", "Marked Text Preview", "Notebook Preview", "Word Prediction Preview"). Returns 1
// with both words (bit 31 cleared) when OK was chosen, else 0 with both unchanged. A text
// colour within 20 of the background in each of red, green and blue becomes the contrast
// colour of the background.
int PickBackgroundColor(int preview, uint32_t* background, uint32_t* text_colour);

// A sample key: defined, in the colour (bit 31 the fill), with the label (at most 32
// characters) and the icon, kept out of the icon cache. At the key place of the location with
// the key type, or at x, y when either is not 0.
void DrawSampleKey(int location, int keytype, int x, int y, uint32_t colour, const char* label, const char* icon);

// ---------------------------------------------------------------- the mixer

// The mixer's state while a chooser runs.
struct ColorMixerState {
    int hue = 0;          // 0 to 239
    int saturation = 0;   // 0 to 240
    int lightness = 0;    // 0 to 240
    uint32_t mixed = 0xFFFFFF;        // the colour H, S, L give (RGB)
    uint32_t key_color = 0xFFFFFF;    // the colours being edited
    uint32_t back_color = 0xFFFFFF;
    uint32_t text_color = 0xFFFFFF;
    int coverage_fill = 0;            // 1 FILL, 0 OUTLINE
    int background_mode = 1;          // background chooser: 1 the background is edited, 0 the text
    int key_mode = 1;                 // the mixer runs for a key colour (1) or a colour pair (0)
    int save_request = 0;             // the next custom cell pressed keeps the mixed colour
    int chosen_index = -1;            // the fixed or custom cell chosen, -1 none
    int chosen = 0;                   // a colour was chosen (OK or a cell)
    uint32_t custom[CUSTOM_COLORS] = {};
};
extern ColorMixerState ColorMixer;

// Where the mixer's cursor stands for a hue and saturation: x = 107 + 1.34 H,
// y = 491 - 1.34 S (truncated).
int MixerCursorX(int hue);
int MixerCursorY(int saturation);

// The mixer's pointer handler (the menu engine's pointer hook while the mixer runs): a point
// in the field (x 107 to 428, y 169 to 490) sets H = trunc((x - 107) / 1.34) and
// S = 240 - trunc((y - 169) / 1.34), a point on the lightness bar (x 38 to 80, y 238 to 419)
// sets L = 240 + (238 - y) * 240 / 181 (truncated toward zero); the mixer is redrawn. When the
// cursor moves while L is 0 or 240, L becomes 120. Returns 1 when the point was taken.
int MixerPointer(int x, int y);

}  // namespace ui
