// Abbreviation expansion benchmark.
//
//   bench_abbrev [ROUNDS]
//
// Measures, in wall-clock time on this machine, ExpandAbbreviation as the logic loop calls it
// after a typed blank, in a full spelling area (made-up records of 40 characters until the
// database has no room for another): first 2,000 abbreviations among spellings, then
// abbreviations alone:
//  - a word that is an abbreviation: the look-up, the word taken out of the message window and
//    the expansion handed over;
//  - a word that is none (the look-up alone);
//  - a word of 31 letters, which is never looked up.
// The device root is a temporary copy of the default device image.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "../root.h"
#include "../stats.h"
#include "frame/Settings.h"
#include "frame/buffer.h"
#include "frame/crt.h"
#include "app/init_logic.h"
#include "device/io.h"
#include "language/abbrev.h"
#include "platform/clock.h"
#include "ui/Editor.h"
#include "ui/display.h"
#include "ui/fonts.h"
#include "vocab/dbase.h"

using bench::Clock;
using bench::ms_since;
using bench::Stats;

namespace {

// A made-up abbreviation of four to six letters from the number.
std::string MadeUp(int n) {
    std::string w;
    for (int i = 0; i < 4 + n % 3; ++i, n /= 26) w += static_cast<char>('A' + n % 26);
    return w;
}

void TimeExpand(const std::string& typed, Stats* s, bool expands) {
    ui::EditorClear(ui::edState.workspace);
    ui::EditorAddText(ui::edState.workspace, typed.c_str());
    language::Abbrev.term_char = ' ';
    auto t0 = Clock::now();
    const char* pending = language::ExpandAbbreviation();
    s->add(ms_since(t0) * 1000.0);
    if ((pending != nullptr) != expands) {
        fprintf(stderr, "\"%s\": %s\n", typed.c_str(), pending ? "expanded" : "not expanded");
        exit(1);
    }
    delete[] device::HandedOverText;
    device::HandedOverText = nullptr;
    ui::InputFlush();
}

void Print(Stats& s, const char* what) {
    std::sort(s.v.begin(), s.v.end());
    double sum = 0;
    for (double x : s.v) sum += x;
    printf("%-52s mean %7.2f us  median %7.2f us  p99 %7.2f us  max %7.2f us  (%zu rounds)\n", what,
           sum / static_cast<double>(s.v.size()), s.v[s.v.size() / 2], s.v[s.v.size() * 99 / 100], s.v.back(),
           s.v.size());
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 2000;
    const std::string root = bench::image_device_root("abbrev");
    if (root.empty()) return 1;
    frame::bReportingOff = 1;
    plat::clock_init(plat::ClockMode::Virtual);
    frame::BufInit();
    ui::LoadFonts();
    ui::DisplayInit();
    ui::ClearScreen(1);
    ui::EditorsCreate();
    vocab::DbInitMemory(1);
    frame::IntSettingSet(frame::status.Language, 0);
    frame::IntSettingSet(frame::status.AbbrevExpand, 1);
    frame::IntSettingSet(frame::status.SpeechOn, 0);
    frame::IntSettingSet(frame::status.Output, 0);

    // Two full areas: 2,000 abbreviations among spellings (records of the "0" group, as the
    // icon-sequence spellings are) that fill the rest, and abbreviations alone, which then
    // share one group of some 40,000 records (searched through the database's group index).
    const std::string expansion(40, 'x');
    for (int scenario = 0; scenario < 2; ++scenario) {
        vocab::DbInitMemory(0);
        int stored = 0;
        for (int n = 0; scenario == 1 || stored < 2000; ++n) {
            const int r = language::AbbrevStore(MadeUp(n).c_str(), expansion.c_str(), static_cast<int>(expansion.size()));
            if (r == vocab::DB_FULL) break;
            if (r == vocab::DB_OK) ++stored;
        }
        for (int n = 0; scenario == 0; ++n) {
            const std::string key = "0" + MadeUp(n);
            if (vocab::DbWriteRecord(vocab::SPELL_AREA, reinterpret_cast<const uint8_t*>(key.data()), static_cast<int>(key.size()),
                                     {.message = expansion.data(), .messageLen = 40}) == vocab::DB_FULL)
                break;
        }
        printf("spelling area: %d abbreviations, %d bytes\n", stored, vocab::DbAreaSize(vocab::SPELL_AREA));
        Stats hit, miss, long_word;
        for (int i = 0; i < rounds; ++i) {
            std::string word = MadeUp((i * 7919) % stored);
            for (char& c : word) c = static_cast<char>(c + ('a' - 'A'));
            TimeExpand("so I said " + word + " ", &hit, true);
            TimeExpand("so I said qqqqqq ", &miss, false);
            TimeExpand("so I said " + std::string(31, 'a') + " ", &long_word, false);
        }
        Print(hit, "  an abbreviation (replaced in the message window)");
        Print(miss, "  no abbreviation (\"qqqqqq\")");
        Print(long_word, "  31 letters");
    }

    ui::EditorsFree();
    ui::DisplayFreeAll();
    ui::FreeFonts();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return 0;
}
