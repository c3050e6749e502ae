// Icon-sequence key display benchmark.
//
//   bench_seqkeys [ROUNDS] [--names FILE]
//
// Measures, in wall-clock time on this machine, in communication mode on a 5 x 9 grid of icon
// keys whose icons are named in the icon sets of the default device image:
//  - the whole grid drawn with the icon caches cleared (the per-place icon cells and the key
//    drawing cache), once with UseHQIcons 0 (the device set) and once with 1 (the
//    high-quality set);
//  - a redraw with nothing changed (the location table is filled, no key is drawn);
//  - the redraw after one icon press (the keys whose look changed).
// The device root is the default device image of the build, read only.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../stats.h"
#include "frame/Settings.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "language/sequicon.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "ui/display.h"
#include "ui/display_keys.h"
#include "ui/font_paths.h"
#include "ui/fonts.h"
#include "vocab/dbase.h"
#include "vocab/keys.h"
#include "vocab/seqkeys.h"

namespace fs = std::filesystem;
using bench::Clock;
using bench::ms_since;
using bench::Stats;

namespace {

std::vector<std::string> read_names(const std::string& path) {
    std::vector<std::string> names;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        const std::string name = line.substr(0, line.find_first_of("\t "));
        if (!name.empty() && name.size() <= static_cast<size_t>(vocab::KEY_ICON_NAME_MAX)) names.push_back(name);
    }
    return names;
}

void set_sequence(const std::vector<uint8_t>& icons) {
    std::fill(std::begin(language::seqState.SeqBuffer), std::end(language::seqState.SeqBuffer), 0);
    std::copy(icons.begin(), icons.end(), language::seqState.SeqBuffer);
    language::seqState.SeqLength = static_cast<int>(icons.size());
    language::seqState.SeqState = icons.empty() ? language::SEQ_EMPTY : language::SEQ_PREFIX;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 200;
    std::string names_file = std::string(TOLVERN_SOURCE_DIR) + "/data/icons.tsv";
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--names" && i + 1 < argc)
            names_file = argv[++i];
        else
            rounds = std::max(1, atoi(argv[i]));
    }
    std::vector<std::string> names = read_names(names_file);
    // Skip a header line.
    if (!names.empty() && names.front() == "name") names.erase(names.begin());
    if (names.empty())
        for (int i = 0; i < 45; ++i) names.push_back("ICON" + std::to_string(i));

    const fs::path image = fs::path(TOLVERN_IMAGE_FONT_DIR).parent_path().parent_path();
    plat::set_device_root(image.string());
    frame::bReportingOff = 1;
    plat::clock_init(plat::ClockMode::Virtual);
    ui::LoadFonts();
    frame::IntSettingSet(frame::status.SpCom, frame::SPCOM_ICON_SEQUENCE);
    frame::IntSettingSet(frame::status.Locations, 1);
    frame::IntSettingSet(frame::status.ShowLabels, 1);
    ui::DisplayInit();
    ui::ClearScreen(1);
    vocab::DbInitMemory(1);

    // 45 icon keys, each named after an icon of the sets; icons 0 to 44 start sequences, and
    // after icon 0 every other icon ends one with a label and a picture of its own.
    for (int slot = 0; slot < vocab::KEY_SLOTS; ++slot) vocab::KeyResetAll(vocab::keysState.KeyGrid[slot]);
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 9; ++column) {
            const int slot = row * 16 + column, icon = row * 9 + column;
            vocab::KeyIntSet(vocab::keysState.KeyGrid[slot].Icon, icon);
            vocab::KeyTextCopy(vocab::keysState.KeyGrid[slot].IconFile, names[static_cast<size_t>(icon) % names.size()].c_str());
            vocab::IconKeyTableSet(icon, slot);
            const uint8_t first[1] = {static_cast<uint8_t>(icon)};
            vocab::DbWriteRecord(1, first, 1, {.message = "word", .messageLen = 4, .label = "word"});
            if (icon % 2 == 0) {
                const uint8_t two[2] = {0, static_cast<uint8_t>(icon)};
                const std::string& picture = names[static_cast<size_t>(icon + 45) % names.size()];
                vocab::DbWriteRecord(1, two, 2,
                                     {.message = "two words", .messageLen = 9, .iconName = picture.c_str(),
                                      .label = "two words"});
            }
        }

    for (int hq : {0, 1}) {
        frame::IntSettingSet(frame::status.UseHQIcons, hq);
        set_sequence({});
        Stats s;
        for (int i = 0; i < rounds; ++i) {
            ui::IconCellsClearAll();
            vocab::ClearKeyCache();
            auto t0 = Clock::now();
            vocab::DrawSeqKeys();
            s.add(ms_since(t0));
        }
        s.print(hq ? "5 x 9 grid, caches cleared, UseHQIcons 1 (set 0)" : "5 x 9 grid, caches cleared, UseHQIcons 0 (set 1)");
    }
    {
        Stats s;
        vocab::DrawSeqKeys();
        for (int i = 0; i < rounds; ++i) {
            auto t0 = Clock::now();
            vocab::DrawSeqKeys();
            s.add(ms_since(t0));
        }
        s.print("redraw, nothing changed");
        printf("keys drawn by the last redraw: %d\n", vocab::SeqKeysDrawnLast());
    }
    {
        Stats s;
        int drawn = 0;
        for (int i = 0; i < rounds; ++i) {
            set_sequence({});
            vocab::DrawSeqKeys();
            set_sequence({0});
            auto t0 = Clock::now();
            vocab::DrawSeqKeys();
            s.add(ms_since(t0));
            drawn = vocab::SeqKeysDrawnLast();
        }
        s.print("redraw after one icon press");
        printf("keys drawn after the press: %d\n", drawn);
    }
    ui::DisplayFreeAll();
    ui::FreeFonts();
    return 0;
}
