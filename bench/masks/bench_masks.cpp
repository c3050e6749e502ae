// Vocabulary masks benchmark (run by hand), on device roots in temporary folders on this
// machine's disk (BENCH_DIR, default /var/tmp):
// - UpdateVocabMasks with the icon shading build on the default image's user area 1, masking
//   switched on, after "mask all" and two words unmasked (target under 1 s);
// - SetAllMasks masking and unmasking an area of 20,000 key records (target under 300 ms).
//   bench_masks [ROUNDS]     (default 5)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "frame/Settings.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "root.h"
#include "stats.h"
#include "vocab/dbase.h"
#include "vocab/keys.h"
#include "vocab/page.h"
#include "vocabfiles/VocMask.h"
#include "vocabfiles/ravu.h"
#include "vocabfiles/seqlists.h"

using namespace vocabfiles;

namespace {

std::string BenchWord(int i) {
    std::string w;
    for (int n = i + 1; n > 0; n /= 26) w += static_cast<char>('a' + n % 26);
    return w + "x";
}

// 20,000 records: 12,000 two-icon sequences and 8,000 page keys on 200 pages.
int FillArea() {
    int n = 0;
    for (int a = 0; a < 120; ++a)
        for (int b = 0; b < 100; ++b) {
            const uint8_t key[2] = {static_cast<uint8_t>(a), static_cast<uint8_t>(b)};
            const std::string m = BenchWord(n);
            if (vocab::DbWriteRecord(vocab::SEQ_AREA, key, 2, {.message = m.data(), .messageLen = static_cast<int>(m.size())}) == 1) ++n;
        }
    for (int p = 0; p < 200; ++p) {
        const int page = 10 + p;
        for (int l = 0; l < 40; ++l) {
            const uint8_t key[3] = {static_cast<uint8_t>(page & 63), static_cast<uint8_t>(page >> 6), static_cast<uint8_t>((l / 8) << 4 | l % 8)};
            const std::string m = BenchWord(n);
            if (vocab::DbWriteRecord(vocab::PAGE_AREA, key, 3, {.message = m.data(), .messageLen = static_cast<int>(m.size())}) == 1) ++n;
        }
    }
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? atoi(argv[1]) : 5;
    frame::bReportingOff = 1;
    frame::bHalted = 0;
    vocab::DbMessageSink = [](const char*) {};

    const std::string image_root = bench::image_device_root("masks-image");
    if (image_root.empty()) return 1;
    frame::LoadGlobals(frame::Globals);
    frame::GlobalSettingSet(frame::Globals.Area, 1, 0);
    vocab::DbInitMemory(1);
    vocab::LoadVocabularyFolder(nullptr, 0);
    vocab::RebuildPageNames();
    frame::IntSettingSet(frame::status.RZManualUpd, 1);
    frame::IntSettingSet(frame::status.VocabMasking, 1);
    if (!UpdateVocabMasks(0)) return 1;
    SetAllMasks(1);
    UnmaskEntry(0);
    UnmaskEntry(0);
    bench::Stats update;
    for (int r = 0; r < rounds; ++r) {
        vocab::DbDirty[vocab::DIRTY_SEQ_MASKS] = true;   // as after a change: lists and shading built again
        const auto t0 = bench::Clock::now();
        UpdateVocabMasks(1);
        update.add(bench::ms_since(t0));
    }
    printf("default vocabulary: %d entries, %d unmasked\n", int(SeqLists.count), int(SeqLists.unmaskedCount));
    update.print("UpdateVocabMasks with the shading build");
    FreeSequenceLists();
    std::filesystem::remove_all(image_root);

    const std::string root = bench::fresh_device_root("masks");
    if (root.empty()) return 1;
    vocab::DbInitMemory(1);
    frame::SettingsReset(frame::status);
    frame::IntSettingSet(frame::status.RZManualUpd, 1);
    vocab::LoadAreaKeys();
    const int records = FillArea();
    RavuRebuild(nullptr, false);
    AllocSequenceLists();
    BuildSequenceLists(1);
    bench::Stats all, none;
    for (int r = 0; r < rounds; ++r) {
        auto t0 = bench::Clock::now();
        SetAllMasks(1);
        all.add(bench::ms_since(t0));
        t0 = bench::Clock::now();
        SetAllMasks(0);
        none.add(bench::ms_since(t0));
    }
    printf("large area: %d key records, %d entries\n", records, int(SeqLists.count));
    all.print("SetAllMasks(1), 20,000 records");
    none.print("SetAllMasks(0), 20,000 records");
    FreeSequenceLists();
    std::filesystem::remove_all(root);
    return 0;
}
