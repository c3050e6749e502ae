// Vocabulary review and expanded search benchmark (run by hand). Area 1 is filled to the main
// block's 2,000,000 bytes with icon sequences of 1 to 5 icons and messages of 8 to 31 letters,
// as the record database benchmark fills it; then:
// - a review screenful: the keys of the core kind gathered and the first screen's 28 entries
//   built, as REVIEW TO DISPLAY starts (target under 20 ms);
// - the expanded search of area 1 for a word found nowhere and for a frequent piece of text,
//   every record compared (target under 300 ms).
//   bench_review [ROUNDS]     (default 10)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "../stats.h"
#include "frame/Settings.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "vocab/menu_review.h"
#include "ui/texts.h"
#include "vocab/dbase.h"

using namespace vocab;
using Key = std::vector<uint8_t>;

namespace {

std::mt19937 rng(12345);

std::string Message(size_t n) {
    std::string m;
    for (size_t i = 0; i < n; ++i) m += static_cast<char>('a' + rng() % 26);
    return m;
}

int FillCore() {
    std::set<Key> keys;
    while (keys.size() < 200000) {
        Key k(1 + rng() % 5);
        for (auto& b : k) b = static_cast<uint8_t>(rng() % 144);
        keys.insert(k);
    }
    int n = 0;
    for (const Key& k : keys) {
        const std::string m = Message(8 + rng() % 24);
        if (dbMem.mem_used + 60 > DB_MAX_MEM) break;
        if (DbWriteRecord(SEQ_AREA, k.data(), static_cast<int>(k.size()),
                          {.message = m.data(), .messageLen = static_cast<int>(m.size())}) != DB_OK)
            break;
        ++n;
    }
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    frame::bReportingOff = 1;
    ui::SetScreenLanguage(ui::ScreenLanguage, ui::LA_ENGLISH);
    DbInitMemory(1);
    const int records = FillCore();
    printf("area 1: %d records, mem_used %d bytes\n", records, dbMem.mem_used);

    bench::Stats screen;
    size_t lines = 0;
    for (int i = 0; i < rounds; ++i) {
        const auto t0 = bench::Clock::now();
        const std::vector<Key> keys = vocab::ReviewKeys(vocab::REVIEW_CORE);
        for (size_t k = 0; k < keys.size() && k < 28; ++k) {
            vocab::ReviewEntry e;
            if (vocab::ReviewEntryOf(vocab::REVIEW_CORE, keys[k], &e)) lines += e.lines.size();
        }
        screen.add(bench::ms_since(t0));
    }
    screen.print("review screenful (target < 20 ms)");

    for (const char* word : {"0000", "abc"}) {
        bench::Stats search;
        size_t found = 0;
        for (int i = 0; i < rounds; ++i) {
            const auto t0 = bench::Clock::now();
            found = vocab::SearchAll(vocab::REVIEW_CORE, word).size();
            search.add(bench::ms_since(t0));
        }
        char what[64];
        snprintf(what, sizeof what, "search \"%s\": %zu matches (target < 300 ms)", word, found);
        search.print(what);
    }
    return lines > 0 ? 0 : 1;
}
