// Display benchmark.
//
//   bench_display [ROUNDS] [--shots DIR]
//
// Measures, in wall-clock time on this machine:
//  - a full redraw of the 5 x 9 key grid with labels: keys with an icon and a label band
//    (the icons come from the icon cache after the first round), and keys with text labels
//    only (word-wrapped and shrunk to fit);
//  - one key press from pen-down to the pressed look on the screen: the touch handler with
//    no acceptance delay, its hit test, the feedback step and the pressed look; then the
//    release that puts the key back.
// The device root is a temporary folder holding the fonts of the default device image.
// With --shots DIR a screenshot of a full grid of every layout's key type is saved as
// DIR/keys_type<N>.png, and the on-screen keyboard's panels as DIR/keyboard_*.png.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "../stats.h"
#include "frame/Settings.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "device/io.h"
#include "device/io_touch.h"
#include "vocab/page.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/screen.h"
#include "ui/display.h"
#include "ui/display_keys.h"
#include "ui/font_paths.h"
#include "ui/fonts.h"

namespace fs = std::filesystem;
using bench::Clock;
using bench::ms_since;
using bench::Stats;

namespace {

const char* const kWords[] = {"I want", "more", "drink", "eat", "play", "help", "stop", "go", "yes",
                              "no", "please", "thank you", "outside", "music", "book", "toilet", "tired",
                              "happy", "sad", "mum", "dad", "friend", "school", "home", "today"};
constexpr int kWordCount = sizeof kWords / sizeof kWords[0];

// A key of the grid: a label, and an icon name unless text_only.
ui::KeyDef grid_key(int row, int column, int keytype, bool text_only) {
    ui::KeyDef k;
    ui::KeyDefInit(&k);
    k.defined = 1;
    k.row = row;
    k.column = column;
    k.keytype = keytype;
    const int i = row * 12 + column;
    snprintf(k.label, sizeof k.label, "%s", kWords[i % kWordCount]);
    if (!text_only) snprintf(k.icon, sizeof k.icon, "ICON%d", i);
    static const uint32_t colours[] = {0xFFFFFF, 0x80CCFFFF, 0x99FFCC, 0x80FFCC99, 0xFFFFFF, 0x8033CCFF};
    k.color = colours[i % 6];
    return k;
}

void draw_grid(int locations, bool text_only) {
    int rows, columns;
    vocab::GetGridSize(locations, &rows, &columns);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            ui::KeyDef k = grid_key(r, c, locations, text_only);
            ui::DrawKey(&k, 0);
        }
}

void save(const std::string& path) {
    std::string error;
    if (!plat::screen().save_png(path, &error))
        fprintf(stderr, "screenshot %s: %s\n", path.c_str(), error.c_str());
    else
        printf("saved %s\n", path.c_str());
}

// A screenshot of each layout's grid: icons with labels in the top rows, text keys, single
// characters, a function key and the empty styles below.
void shots(const std::string& dir) {
    fs::create_directories(dir);
    for (int locations : {1, 2, 3, 4, 5, 7}) {
        frame::IntSettingSet(frame::status.Locations, locations);
        ui::IconCellsClearAll();
        ui::ClearScreen(1);
        int rows, columns;
        vocab::GetGridSize(locations, &rows, &columns);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                ui::KeyDef k = grid_key(r, c, locations, r % 2 == 1);
                const int i = r * columns + c;
                if (i % 7 == 3) snprintf(k.label, sizeof k.label, "%c", 'A' + i % 26);
                if (i % 11 == 5) {
                    k.label[0] = static_cast<char>(0xA4);
                    k.label[1] = 55;
                    k.label[2] = 0;
                    k.icon[0] = 0;
                }
                if (i % 13 == 6) {
                    k.defined = 0;
                    k.empty_style = 1 + (i / 13) % 3;
                }
                ui::DrawKey(&k, 0);
            }
        save(dir + "/keys_type" + std::to_string(locations) + ".png");
    }
    // The on-screen keyboard's two panels, and a key shown pressed on the first.
    ui::DrawKeyboardPanel();
    ui::KeyHit hit{ui::OskLetterLayout[33].x, ui::OskLetterLayout[33].y, 10, 33, 0};
    ui::ShowKeyPressed(hit);
    save(dir + "/keyboard_letters.png");
    ui::ClearKeyPressed(hit);
    ui::SwitchKeyboardPanel();
    save(dir + "/keyboard_accents.png");
    ui::SwitchKeyboardPanel();
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 200;
    std::string shot_dir;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--shots" && i + 1 < argc)
            shot_dir = argv[++i];
        else
            rounds = std::max(1, atoi(argv[i]));
    }

    const fs::path root = fs::temp_directory_path() / ("tolvern_bench_display_" + std::to_string(getpid()));
    fs::create_directories(root / "Storage Card" / "System");
    // The fonts are the folder's files (its PROGIND folder of progress pictures is not needed).
    for (const auto& e : fs::directory_iterator(TOLVERN_IMAGE_FONT_DIR))
        if (e.is_regular_file())
            fs::copy_file(e.path(), root / "Storage Card" / "System" / e.path().filename(),
                          fs::copy_options::overwrite_existing);
    plat::set_device_root(root.string());
    frame::bReportingOff = 1;
    plat::clock_init(plat::ClockMode::Virtual);   // the program clock moves only when the program waits

    ui::LoadFonts();
    frame::IntSettingSet(frame::status.SpCom, 0);
    frame::IntSettingSet(frame::status.Locations, 1);
    ui::DisplayInit();
    ui::ClearScreen(1);

    // Full grid redraws.
    for (bool text_only : {false, true}) {
        Stats s;
        draw_grid(1, text_only);   // the first round fills the icon cache
        for (int i = 0; i < rounds; ++i) {
            auto t0 = Clock::now();
            draw_grid(1, text_only);
            s.add(ms_since(t0));
        }
        s.print(text_only ? "5 x 9 grid, text labels (shrink to fit)" : "5 x 9 grid, icon and label band");
    }
    {
        Stats s;
        for (int i = 0; i < rounds; ++i) {
            ui::IconCellsClearAll();
            auto t0 = Clock::now();
            draw_grid(1, false);
            s.add(ms_since(t0));
        }
        s.print("5 x 9 grid, icon and label band, cache cleared");
    }

    // Key presses: pen-down to the pressed look, and the release.
    frame::bHalted = 0;
    frame::IntSettingSet(frame::status.AccTime, 0);
    frame::IntSettingSet(frame::status.ReleaseTime, 0);
    frame::IntSettingSet(frame::status.UseKeyRelease, 0);
    frame::IntSettingSet(frame::status.SelTech, 0);
    draw_grid(1, false);
    Stats down, up;
    int shown = 0;
    plat::Millis program_time = 0;
    for (int i = 0; i < rounds; ++i) {
        const int column = i % 9, row = (i / 9) % 5;
        const int x = 5 + column * 88 + 40, y = 146 + row * 91 + 40;
        const plat::Millis p0 = plat::now_ms();
        auto t0 = Clock::now();
        device::TouchInput(x, y, 1);
        down.add(ms_since(t0));
        int location = -1;
        if (ui::KeyShownPressed(&location) && location == (row << 4 | column)) ++shown;
        program_time = std::max(program_time, plat::now_ms() - p0);
        t0 = Clock::now();
        device::TouchInput(x, y, 0);
        up.add(ms_since(t0));
        ui::InputFlush();
    }
    down.print("key press: pen-down to pressed look");
    up.print("key release: pen-up to key put back");
    printf("pressed look shown on %d of %d presses, at most %lld ms of program time after pen-down\n", shown,
           rounds, static_cast<long long>(program_time));

    if (!shot_dir.empty()) shots(shot_dir);

    ui::DisplayFreeAll();
    ui::FreeFonts();
    std::error_code ec;
    fs::remove_all(root, ec);
    return shown == rounds ? 0 : 1;
}
