// Core keys and area edits over a full area 1 (the main block filled with two- and three-icon
// sequences whose messages are 40 bytes):
// - recolour: RecolourLastHits of one icon, alternating two colours, so every round rewrites;
// - copy: CopySequences of every sequence beginning with one first icon to a free first icon
//   at the area's start and at its end, then EraseSequences of the copies (timed apart).
// Prints the median and worst of the rounds in milliseconds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../stats.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "vocab/areaedits.h"
#include "vocab/corekeys.h"
#include "vocab/dbase.h"

using namespace vocab;

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? atoi(argv[1]) : 10;
    frame::bReportingOff = 1;
    frame::bHalted = 1;
    DbMessageSink = [](const char*) {};
    DbInitMemory(1);
    const std::string message(40, 'm');
    int records = 0;
    // Leave room for one first icon's copies.
    for (int a = 1; a < 140 && dbMem.mem_used < DB_MAX_MEM - 120000; ++a)
        for (int b = 0; b < 144; ++b) {
            const uint8_t two[2] = {uint8_t(a), uint8_t(b)};
            DbWriteRecord(SEQ_AREA, two, 2, {.message = message.data(), .messageLen = 40});
            for (int c = 0; c < 4; ++c) {
                const uint8_t three[3] = {uint8_t(a), uint8_t(b), uint8_t(c * 36)};
                if (DbWriteRecord(SEQ_AREA, three, 3, {.message = message.data(), .messageLen = 40}) == DB_OK) ++records;
            }
            ++records;
        }
    printf("area 1: %d records, %d bytes used\n", records, dbMem.mem_used);
    std::vector<double> recolour, copy_start, erase_start, copy_end, erase_end;
    for (int r = 0; r < rounds; ++r) {
        auto t = std::chrono::steady_clock::now();
        const int n = RecolourLastHits(0, r % 2 ? 0x0000FF : 0x00FF00);
        recolour.push_back(bench::ms_since(t));
        if (r == 0) printf("recolour changes %d sequences (the first round adds a colour part to each)\n", n);
        // To the first icon 0, whose group goes before all others (every insert moves the whole
        // area), and to 143, whose group is the area's last.
        for (uint8_t target : {uint8_t(0), uint8_t(143)}) {
            const uint8_t from[1] = {5}, to[1] = {target};
            t = std::chrono::steady_clock::now();
            const SequenceCopy c = CopySequences(from, 1, to, 1, [] { return true; });
            (target == 0 ? copy_start : copy_end).push_back(bench::ms_since(t));
            if (r == 0) printf("copy to %d copies %d of %d\n", target, c.copied, c.considered);
            t = std::chrono::steady_clock::now();
            EraseSequences(to, 1);
            (target == 0 ? erase_start : erase_end).push_back(bench::ms_since(t));
        }
    }
    bench::Stats{recolour}.print("recolour");
    bench::Stats{copy_start}.print("copy to 0");
    bench::Stats{erase_start}.print("erase 0");
    bench::Stats{copy_end}.print("copy to 143");
    bench::Stats{erase_end}.print("erase 143");
    return 0;
}
