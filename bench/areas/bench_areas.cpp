// User areas (run by hand), on a device root in a temporary folder on this machine's disk:
// - switch: two full user areas on the card (areas 1, 2, 6 and 7 filling the main block),
//   SwitchUserArea back and forth between them, as the area menu does it without its screens
//   (no progress panel, the output port left alone);
// - program: a program folder holding the same full vocabulary, loaded into the current area
//   with LoadSqpIntoArea (no questions), then the save that LoadSqp makes afterwards timed
//   apart.
// Every save is the program's real save: a temporary file written, synced and renamed.
//   bench_areas [ROUNDS]     (default 20; BENCH_DIR chooses the disk, default /var/tmp)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "../stats.h"
#include "../root.h"
#include "frame/Settings.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "platform/files.h"
#include "ui/Editor.h"
#include "vocab/areas.h"
#include "vocab/dbase.h"
#include "vocab/sqps.h"

using namespace vocab;
using bench::Clock;
using bench::ms_since;
using bench::Stats;
using Key = std::vector<uint8_t>;

namespace {

std::mt19937 rng(4711);

std::string Message(size_t n) {
    std::string m;
    for (size_t i = 0; i < n; ++i) m += static_cast<char>('a' + rng() % 26);
    return m;
}

// Fills an area with records of random keys in ascending order until the main block holds
// `limit` bytes.
int Fill(int area, int key_bytes_max, int first_max, int32_t limit) {
    std::set<Key> keys;
    while (keys.size() < 200000) {
        Key k(1 + rng() % key_bytes_max);
        for (auto& b : k) b = static_cast<uint8_t>(rng() % first_max);
        keys.insert(k);
    }
    int n = 0;
    for (const Key& k : keys) {
        if (dbMem.mem_used + 60 > limit) break;
        if (area == PAGE_AREA && k.size() >= 2 && DbKeyNumber(k.data(), static_cast<int>(k.size())) == 3) continue;
        const std::string m = Message(8 + rng() % 24);
        if (DbWriteRecord(area, k.data(), static_cast<int>(k.size()),
                          {.message = m.data(), .messageLen = static_cast<int>(m.size()),
                           .iconName = n % 3 ? nullptr : "ICON", .label = n % 5 ? nullptr : "Label"}) != DB_OK) {
            fprintf(stderr, "write failed\n");
            exit(1);
        }
        ++n;
    }
    return n;
}

// A full vocabulary in memory, saved as the current user area.
void FullArea(const char* name) {
    DbInitMemory(0);
    const int32_t quarter = DB_MAX_MEM / 4;
    const int n1 = Fill(SEQ_AREA, 5, 144, quarter);
    const int n2 = Fill(SPELL_AREA, 12, 256, 2 * quarter);
    const int n6 = Fill(PAGE_AREA, 3, 64, 3 * quarter);
    const int n7 = Fill(ACT_AREA, 4, 128, DB_MAX_MEM);
    snprintf(dbFolders.CurrentAreaName, sizeof dbFolders.CurrentAreaName, "%s", name);
    MarkAllDirty(0);
    if (!SaveAllData(1, 0, 1, 0)) {
        fprintf(stderr, "save failed\n");
        exit(1);
    }
    printf("area %d \"%s\": %d + %d + %d + %d records, main block %d bytes\n", CurrentArea(), name, n1, n2, n6, n7,
           dbMem.mem_used);
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    frame::bReportingOff = 1;
    frame::bHalted = 1;
    DbMessageSink = [](const char* text) { fprintf(stderr, "database: %s\n", text); };
    const std::string root = bench::fresh_device_root("areas");
    if (root.empty()) return 1;
    DbInitMemory(1);
    ui::EditorsCreate();   // a switch reopens the notebook and the message window

    // Two full user areas on the card.
    frame::GlobalSettingSet(frame::Globals.Area, 2, 0);
    FullArea("Second");
    frame::GlobalSettingSet(frame::Globals.Area, 1, 0);
    FullArea("First");

    Stats to_two, to_one;
    for (int r = 0; r < rounds; ++r) {
        auto t = Clock::now();
        SwitchUserArea(2, 0, 0);
        to_two.add(ms_since(t));
        t = Clock::now();
        SwitchUserArea(1, 0, 0);
        to_one.add(ms_since(t));
    }
    if (CurrentArea() != 1 || dbMem.mem_used < DB_MAX_MEM - 200) fprintf(stderr, "the switch lost the area\n");
    to_two.print("switch area 1 -> 2 (full)         target < 50");
    to_one.print("switch area 2 -> 1 (full)         target < 50");

    // A program folder holding area 1's files.
    plat::create_directory("\\Storage Card\\VOC\\PROG");
    int copied = CopyFiles("\\Storage Card\\VOC\\", "\\Storage Card\\VOC\\PROG\\", "*.1");
    printf("program folder: %d files\n", copied);
    sqpLoad.SqpTestMode = 1;
    Stats load, save;
    for (int r = 0; r < rounds; ++r) {
        auto t = Clock::now();
        if (LoadSqpIntoArea("PROG", 1, 0, 0) != 1) {
            fprintf(stderr, "the program was refused\n");
            return 1;
        }
        load.add(ms_since(t));
        t = Clock::now();
        SaveAllData(0, 0, 0, 0);
        save.add(ms_since(t));
    }
    load.print("load a full program folder        target < 80");
    save.print("the save after it (LoadSqp)");
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return 0;
}
