// The calculator, timed: a key pressed to its display drawn, as the screen does it (the key's
// option function runs the engine, which formats the result and draws it in the 30 x 50 font on
// the device screen). Keys of a calculation with a long result (1 / 3 =, then the square root
// and sin of it) are pressed in rounds on a running calculator. Target: under 1 ms a key. Run by
// hand: build/bench/calc/bench_calc.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "apps/calc_engine.h"
#include "stats.h"
#include "ui/display.h"
#include "ui/fonts.h"
#include "root.h"

namespace {

// The screen's drawing of the display: fill and the register's text in the large font.
class DrawingSink final : public apps::CalcSink {
public:
    void Show(const char* text) override {
        ui::FillRectColor(200, 9, 774, 58, 0xDDDDDD);
        const int n = static_cast<int>(std::string(text).size());
        if (n <= apps::CALC_DISPLAY_CHARS)
            ui::DrawBitmapText(775 - 30 * n, 9, 0xDDDDDD, ui::BLACK, ui::FONT_XLG, text, plat::SRCCOPY);
        else
            ui::DrawBitmapText(775 - 15 * n, 21, 0xDDDDDD, ui::BLACK, ui::FONT_LG, text, plat::SRCCOPY);
    }
    void SpeakPrompt(int) override {}
    void SpeakText(const char*) override {}
    bool SpeechOn() const override { return false; }
    const char* ErrorText() const override { return "-ERROR-"; }
};

}  // namespace

int main() {
    const std::string root = bench::image_device_root("calc");
    if (root.empty()) return 1;
    if (!ui::LoadBitmapFonts()) {
        std::fprintf(stderr, "the bitmap fonts of the image cannot be loaded\n");
        return 1;
    }
    apps::CalcState s;
    apps::CalcReset(s);
    DrawingSink sink;
    const std::string keys = "1/3=Ss7.25*2.5=c";
    bench::Stats stats;
    for (int round = 0; round < 500; ++round) {
        for (char c : keys) {
            const auto t0 = bench::Clock::now();
            apps::CalcPress(s, sink, c);
            stats.add(bench::ms_since(t0));
        }
    }
    std::printf("last shown \"%s\"\n", s.text(s.shown));
    stats.print("a calculator key to its display (target < 1 ms)");
    std::filesystem::remove_all(root);
    return 0;
}
