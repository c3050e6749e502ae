// Record database benchmark (run by hand), on a device root in a temporary folder on this
// machine's disk:
// - classify: area 1 filled to 2,000,000 bytes of the main block with icon sequences of 1 to
//   5 icons; the time of one DbFindRecord of a 5-icon sequence (half of them stored, half not),
//   and of the five finds the icon-sequence engine makes while the sequence is entered.
// - save / load: a full user area (areas 1, 2, 6 and 7 sharing the main block, the infrared
//   area half full) written with SaveAllData (forced, every file) and read back with
//   LoadVocabularyFolder into emptied memory. Every save is the program's real save: a
//   temporary file written, synced and renamed into place.
//   bench_dbase [ROUNDS]     (default 20; BENCH_DIR chooses the disk, default /var/tmp)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "frame/Settings.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "platform/files.h"
#include "../root.h"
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

// Fills an area in ascending key order (each record goes at the area's end) until the main
// block (or the infrared block) holds `limit` bytes.
int Fill(int area, int key_bytes_max, int first_max, int32_t limit, const int32_t& used) {
    std::set<Key> keys;
    while (keys.size() < 200000) {
        Key k(1 + rng() % key_bytes_max);
        for (auto& b : k) b = static_cast<uint8_t>(rng() % first_max);
        keys.insert(k);
    }
    int n = 0;
    for (const Key& k : keys) {
        const std::string m = Message(8 + rng() % 24);
        if (used + 60 > limit) break;
        // Page 3 is the toolbox, which has no file.
        if (area == PAGE_AREA && k.size() >= 2 && DbKeyNumber(k.data(), static_cast<int>(k.size())) == 3) continue;
        const int r = DbWriteRecord(area, k.data(), static_cast<int>(k.size()),
                                    {.message = m.data(), .messageLen = static_cast<int>(m.size()),
                                     .iconName = n % 3 ? nullptr : "ICON", .label = n % 5 ? nullptr : "Label"});
        if (r != DB_OK) {
            fprintf(stderr, "write failed: %d\n", r);
            exit(1);
        }
        ++n;
    }
    return n;
}

struct Figures {
    double min, median, p95, max;
};

Figures Measure(int rounds, const std::function<void()>& op) {
    std::vector<double> v;
    for (int i = 0; i < rounds; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        op();
        const auto t1 = std::chrono::steady_clock::now();
        v.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2], v[v.size() * 95 / 100], v.back()};
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    frame::bReportingOff = 1;
    const std::string root = bench::fresh_device_root("dbase");
    if (root.empty()) return 1;
    frame::GlobalSettingSet(frame::Globals.Area, 1, 0);
    DbInitMemory(1);

    // ---- classify
    const int records = Fill(SEQ_AREA, 5, 144, DB_MAX_MEM, dbMem.mem_used);
    printf("area 1: %d records, mem_used %d bytes\n", records, dbMem.mem_used);
    std::vector<Key> stored;
    DbForEachRecord(SEQ_AREA, [&](const DbRecordInfo& r) {
        if (r.key_len == 5) stored.emplace_back(r.key, r.key + 5);
    });
    std::vector<Key> probes;
    for (int i = 0; i < 20000; ++i) {
        if (i % 2) {
            probes.push_back(stored[rng() % stored.size()]);
        } else {
            Key k(5);
            for (auto& b : k) b = static_cast<uint8_t>(rng() % 144);
            probes.push_back(k);
        }
    }
    volatile int sink = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (const Key& k : probes) sink = sink + DbFindRecord(SEQ_AREA, k.data(), 5);
    const auto t1 = std::chrono::steady_clock::now();
    for (const Key& k : probes)
        for (int len = 1; len <= 5; ++len) sink = sink + DbFindRecord(SEQ_AREA, k.data(), len);
    const auto t2 = std::chrono::steady_clock::now();
    const double one = std::chrono::duration<double, std::micro>(t1 - t0).count() / probes.size();
    const double entered = std::chrono::duration<double, std::micro>(t2 - t1).count() / probes.size();
    printf("classify a 5-icon sequence (DbFindRecord)          %.3f us per find      target < 20\n", one);
    printf("classify while entering it (5 finds, 1 to 5 icons) %.3f us per sequence\n", entered);

    // ---- a full user area: areas 1, 2, 6 and 7 share the main block
    DbInitMemory(0);
    const int32_t quarter = DB_MAX_MEM / 4;
    int n1 = Fill(SEQ_AREA, 5, 144, quarter, dbMem.mem_used);
    int n2 = Fill(SPELL_AREA, 12, 256, 2 * quarter, dbMem.mem_used);
    int n6 = Fill(PAGE_AREA, 3, 64, 3 * quarter, dbMem.mem_used);
    int n7 = Fill(ACT_AREA, 4, 128, DB_MAX_MEM, dbMem.mem_used);
    int n4 = Fill(IR_AREA, 3, 256, IRDB_MAX_MEM / 2, dbMem.ir_mem_used);
    printf("user area: %d + %d + %d + %d records (main block %d bytes), infrared %d records (%d bytes)\n", n1, n2, n6,
           n7, dbMem.mem_used, n4, dbMem.ir_mem_used);
    std::vector<uint8_t> before(dbMem.SeqAreaStart, dbMem.EndOfDB);
    const Figures save = Measure(rounds, [] {
        if (SaveAllData(1, 0, 1, 0) != 1) {
            fprintf(stderr, "save failed\n");
            exit(1);
        }
    });
    const Figures areas = Measure(rounds, [] {
        for (int area : {SEQ_AREA, SPELL_AREA, DICT_AREA, IR_AREA, PAGE_AREA, ACT_AREA})
            if (DbSaveArea(area) != 1) {
                fprintf(stderr, "save failed\n");
                exit(1);
            }
    });
    const Figures load = Measure(rounds, [] {
        DbInitMemory(0);
        if (LoadVocabularyFolder(nullptr, 1) != 1) {
            fprintf(stderr, "load failed\n");
            exit(1);
        }
    });
    if (std::vector<uint8_t>(dbMem.SeqAreaStart, dbMem.EndOfDB) != before) {
        fprintf(stderr, "the loaded area differs: %zu / %zu bytes, areas %d %d %d %d %d %d\n", before.size(),
                static_cast<size_t>(dbMem.EndOfDB - dbMem.SeqAreaStart), DbAreaSize(1), DbAreaSize(2), DbAreaSize(3),
                DbAreaSize(5), DbAreaSize(6), DbAreaSize(7));
        return 1;
    }
    printf("save all area files (forced)  min %.2f  median %.2f  p95 %.2f  max %.2f ms   target < 50\n",
           save.min / 1000, save.median / 1000, save.p95 / 1000, save.max / 1000);
    printf("save the six area files       min %.2f  median %.2f  p95 %.2f  max %.2f ms   target < 50\n",
           areas.min / 1000, areas.median / 1000, areas.p95 / 1000, areas.max / 1000);
    printf("load the vocabulary folder     min %.2f  median %.2f  p95 %.2f  max %.2f ms   target < 50\n",
           load.min / 1000, load.median / 1000, load.p95 / 1000, load.max / 1000);
    DbFreeMemory();
    std::filesystem::remove_all(root);
    return sink == -1;
}
