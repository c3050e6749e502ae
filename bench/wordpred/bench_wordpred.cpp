// Word-prediction benchmark.
//
//   bench_wordpred [ROUNDS]
//
// Measures, in wall-clock time on this machine, on the default English dictionary:
//  - the list update the logic loop runs after a letter is typed into an empty message window
//    (UpdatePredictionList: the fragment, the candidates, the list and its drawing in the strip),
//    for every first letter a to z, and for two letters ("th", the largest second-letter group
//    of English);
//  - adding a word to, and deleting it from, a full dictionary block (filled with made-up words
//    until an add finds no room), at the start of the block, where the most bytes move.
// The device root is a temporary copy of the default device image.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "../root.h"
#include "../stats.h"
#include "frame/Settings.h"
#include "frame/crt.h"
#include "language/wordpred.h"
#include "language/wp_displ.h"
#include "language/wpdbase.h"
#include "platform/clock.h"
#include "ui/Editor.h"
#include "ui/display.h"
#include "ui/fonts.h"

using bench::Clock;
using bench::ms_since;
using bench::Stats;

namespace {

void TimeUpdate(const char* typed, Stats* s) {
    ui::EditorClear(ui::edState.workspace);
    language::RefreshPrediction();
    ui::EditorAddText(ui::edState.workspace, typed);
    auto t0 = Clock::now();
    language::UpdatePredictionList();
    s->add(ms_since(t0));
    language::RefreshPrediction();
}

// A made-up word: three index letters from the number, so that the words spread over every
// group, then "qzq" and one more letter, which no dictionary word has.
std::string MadeUp(int n) {
    std::string w;
    for (int i = 0; i < 3; ++i, n /= 26) w += static_cast<char>('a' + n % 26);
    w += "qzq";
    w += static_cast<char>('a' + n % 26);
    return w;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
    const std::string root = bench::image_device_root("wordpred");
    if (root.empty()) return 1;
    frame::bReportingOff = 1;
    plat::clock_init(plat::ClockMode::Virtual);
    ui::LoadFonts();
    ui::DisplayInit();
    ui::ClearScreen(1);
    ui::EditorsCreate();
    frame::IntSettingSet(frame::status.Language, 0);
    language::WpInitLanguages();
    language::StartWordPrediction(1, 0);
    language::LoadDefaultPredictionFiles();
    printf("dictionary: %d words, %d bytes\n", language::WpWordCount(), language::wpDict.wp_mem_used);
    frame::IntSettingSet(frame::status.SpCom, 0);
    frame::IntSettingSet(frame::status.CrntPage, 4);
    frame::IntSettingSet(frame::status.WpActive, 1);
    language::WpSetVisible(1);

    {
        Stats one, two;
        for (int i = 0; i < rounds; ++i) {
            const char letter[2] = {static_cast<char>('a' + i % 26), 0};
            TimeUpdate(letter, &one);
            TimeUpdate("th", &two);
        }
        one.print("list update with drawing, one letter (a to z)");
        for (int i = 0; i < 26; ++i) {
            Stats letter;
            const char typed[2] = {static_cast<char>('a' + i), 0};
            for (int k = 0; k < 20; ++k) TimeUpdate(typed, &letter);
            std::sort(letter.v.begin(), letter.v.end());
            if (letter.v[10] >= 2.0) printf("  \"%s\": median %.3f ms\n", typed, letter.v[10]);
        }
        two.print("list update with drawing, \"th\"");
    }

    {
        // Made-up words until the block has no room (an add finds a group full now and then:
        // the next word goes to another group).
        int added = 0, refused = 0;
        for (int n = 0; refused < 200 && n < 26 * 26 * 26 * 26; ++n) {
            const int r = language::WpAddWord(MadeUp(n).c_str(), 0);
            if (r > 0) ++added;
            if (r == language::WP_ADD_NO_ROOM) ++refused;
            else refused = 0;
        }
        printf("full block: %d words added, %d of %d bytes used\n", added, language::wpDict.wp_mem_used, language::WP_MAX_MEM);
        // The word goes and comes back at the start of the block (its "a" group).
        const std::string word = "aardwolfish";
        for (int n = 0; language::wpDict.wp_mem_used + 20 > language::WP_MAX_MEM; ++n) language::WpDeleteWord(MadeUp(n).c_str());
        Stats add, del;
        for (int i = 0; i < rounds * 10; ++i) {
            auto t0 = Clock::now();
            const int ordinal = language::WpAddWord(word.c_str(), 0);
            add.add(ms_since(t0));
            if (ordinal <= 0) {
                fprintf(stderr, "the add failed: %d\n", ordinal);
                return 1;
            }
            t0 = Clock::now();
            language::WpDeleteWord(word.c_str());
            del.add(ms_since(t0));
            if (i == 0) printf("with the word: %d of %d bytes used\n", language::wpDict.wp_mem_used + 18, language::WP_MAX_MEM);
        }
        add.print("add a word, full block");
        del.print("delete a word, full block");
    }

    ui::EditorsFree();
    ui::DisplayFreeAll();
    ui::FreeFonts();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return 0;
}
