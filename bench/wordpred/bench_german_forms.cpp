// German prediction forms benchmark.
//
//   bench_german_forms [ROUNDS]
//
// Measures, in wall-clock time on this machine, the form list word prediction builds when a
// German verb is chosen (WpWordForms: the conjugated forms through the word rules, with the
// irregular verb list and the subjunctive forms where the entry asks for them), on the default
// German dictionary and lists of a copy of the default device image: a regular verb
// ("machen"), a listed one ("gehen"), one with a separable prefix ("anfangen") and "sein"
// with its subjunctive forms.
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
#include "language/wpdbase.h"
#include "platform/clock.h"

using bench::Clock;
using bench::ms_since;
using bench::Stats;

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 2000;
    const std::string root = bench::image_device_root("german_forms");
    if (root.empty()) return 1;
    frame::bReportingOff = 1;
    plat::clock_init(plat::ClockMode::Virtual);
    frame::IntSettingSet(frame::status.Language, 1);
    language::WpInitLanguages();
    language::StartWordPrediction(1, 0);
    language::LoadPredictionFiles(nullptr);
    printf("dictionary: %d words\n", language::WpWordCount());
    Stats all;
    for (const char* verb : {"mach~en", "gehen", "anfangen", "sein"}) {
        char probe[64];
        snprintf(probe, sizeof probe, "%s", verb);
        const int ordinal = language::WpFindWord(probe);
        if (ordinal <= 0) {
            fprintf(stderr, "%s is not in the German dictionary\n", verb);
            return 1;
        }
        Stats one;
        int forms = 0;
        for (int i = 0; i < rounds; ++i) {
            const auto t0 = Clock::now();
            forms = language::WpWordForms(ordinal);
            const double ms = ms_since(t0);
            one.add(ms);
            all.add(ms);
        }
        const std::string what = std::string("forms of ") + verb + " (" + std::to_string(forms) + ")";
        one.print(what.c_str());
    }
    all.print("forms of a German verb, all four");
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return 0;
}
