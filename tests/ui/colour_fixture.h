// The fixture of the colour choosers' tests (tests/ui/test_colour.cpp, and the hand-over to the
// prediction colours of tests/app): colour words, the choosers' item codes, and the key and
// background choosers started on the logic thread of a colour screen.
#pragma once
#include <cstdint>

#include "frame/globals.h"
#include "ui/colour.h"
#include "ui/menu_test_util.h"

namespace colour_test {

using menu_test::MenuFixture;

inline uint32_t Rgb(int r, int g, int b) { return static_cast<uint32_t>(r | g << 8 | b << 16); }
inline uint32_t HlsWord(int h, int s, int l) {
    int r, g, b;
    ui::HlsToRgb240(h, s, l, &r, &g, &b);
    return Rgb(r, g, b);
}

// Item codes of the key chooser and of the mixer.
inline constexpr int KEY_COVERAGE = 36, KEY_OK = 37, KEY_CUSTOM = 38, KEY_ADVANCED = 43;
inline constexpr int MIX_SAVE = 0, MIX_SECOND = 1, MIX_CUSTOM = 2, MIX_L_UP = 7, MIX_L_DOWN = 8, MIX_S_UP = 9,
              MIX_S_DOWN = 10, MIX_H_ON = 11, MIX_H_BACK = 12, MIX_CANCEL = 13, MIX_OK = 14;
inline constexpr int RIGHT_CELL = 0x80;

class ColourTest : public MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        saved_colour_screen_ = frame::ColorScreen;
        frame::ColorScreen = 1;
    }
    void TearDown() override {
        MenuFixture::TearDown();
        frame::ColorScreen = saved_colour_screen_;
    }

    // Runs the key chooser on the logic thread with the colour word.
    void StartKeyChooser(uint32_t colour) {
        key_colour_ = colour;
        result_ = -1;
        StartLogic([this] { result_ = ui::PickKeyColor("Dog", "TEXTICON", &key_colour_); });
    }
    void StartBackgroundChooser(int preview, uint32_t background, uint32_t text) {
        back_ = background;
        text_ = text;
        result_ = -1;
        StartLogic([this, preview] { result_ = ui::PickBackgroundColor(preview, &back_, &text_); });
    }

    int saved_colour_screen_ = 0;
    uint32_t key_colour_ = 0, back_ = 0, text_ = 0;
    int result_ = -1;
};

}  // namespace colour_test
