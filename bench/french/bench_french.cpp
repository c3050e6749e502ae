// French word rules benchmark.
//
//   bench_french [ROUNDS]
//
// Measures, in wall-clock time on this machine, the 48 forms (8 tenses, 6 persons) that the
// conjugation review of a French verb shows, each built by the conjugation rules (the marked
// form and its 35 rewrite steps, every pattern compiled anew), for a regular verb of each group,
// verbs of the irregular table and a reflexive verb. The target is under 20 ms a verb.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../stats.h"
#include "language/french.h"

using bench::Clock;
using bench::ms_since;
using bench::Stats;

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 100;
    const struct {
        const char* verb;
        int cls;
    } verbs[] = {{"parler", 4}, {"finir", 4}, {"vendre", 4}, {"prendre", 5}, {"acqu\xE9rir", 5}, {"se_lever", 4}};
    Stats all;
    size_t length = 0;
    for (const auto& v : verbs) {
        Stats s;
        for (int r = 0; r < rounds; ++r) {
            auto t0 = Clock::now();
            for (int tense = 1; tense <= 8; ++tense)
                for (int person = 1; person <= 6; ++person) length += language::FrenchVerbForm(v.verb, tense, person, v.cls).size();
            const double ms = ms_since(t0);
            s.add(ms);
            all.add(ms);
        }
        s.print((std::string("48 forms of ") + v.verb).c_str());
    }
    all.print("48 forms, every verb");
    printf("(%zu characters built)\n", length);
    return 0;
}
