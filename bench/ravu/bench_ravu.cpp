// Word index benchmark (run by hand), on device roots in temporary folders on this machine's
// disk (BENCH_DIR, default /var/tmp):
// - rebuild of the default vocabulary: the default image's user area 1 (target under 100 ms);
// - rebuild of an area of 20,000 indexed key records: icon sequences of two icons, each
//   saying its own word, and pages reached from them (target under 2 s);
// - RavuFindWord of a word of that index (target under 2 microseconds);
// - RavuReadFile of a file of 2,000,000 bytes with its checks (target under 20 ms).
//   bench_ravu [ROUNDS]     (default 5)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "frame/Settings.h"
#include "frame/buffer.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "platform/files.h"
#include "root.h"
#include "stats.h"
#include "vocab/activity.h"
#include "vocab/dbase.h"
#include "vocab/keys.h"
#include "vocab/page.h"
#include "vocabfiles/ravu.h"

using namespace vocabfiles;

namespace {

void Open() {
    frame::LoadGlobals(frame::Globals);
    frame::GlobalSettingSet(frame::Globals.Area, 1, 0);
    vocab::DbInitMemory(1);
    vocab::LoadVocabularyFolder(nullptr, 0);
    vocab::RebuildPageNames();
    frame::IntSettingSet(frame::status.RZManualUpd, 1);
}

std::string Word(int i) {
    std::string w;
    for (int n = i + 1; n > 0; n /= 26) w += static_cast<char>('a' + n % 26);
    return w + "x";
}

// 20,000 key records that say words: 12,000 sequences and 8,000 page keys on 200 pages, each
// page linked from a sequence of its own.
int Fill() {
    int n = 0;
    for (int a = 0; a < 120; ++a)
        for (int b = 0; b < 100; ++b) {
            const uint8_t key[2] = {static_cast<uint8_t>(a), static_cast<uint8_t>(b)};
            const std::string m = Word(n);
            if (vocab::DbWriteRecord(vocab::SEQ_AREA, key, 2, {.message = m.data(), .messageLen = static_cast<int>(m.size())}) == 1) ++n;
        }
    for (int p = 0; p < 200; ++p) {
        const int page = 10 + p;
        const std::string name = "P" + std::to_string(page);
        vocab::CreatePageHeader(page, 1, name.c_str(), nullptr);
        const std::string link = std::string("\xA4\x8C(") + name + ")";
        const uint8_t seq[1] = {static_cast<uint8_t>(p % 140)};
        const uint8_t seq2[3] = {static_cast<uint8_t>(p % 140), 130, static_cast<uint8_t>(p / 140)};
        vocab::DbWriteRecord(vocab::SEQ_AREA, p < 140 ? seq : seq2, p < 140 ? 1 : 3,
                             {.message = link.data(), .messageLen = static_cast<int>(link.size())});
        for (int l = 0; l < 40; ++l) {
            const uint8_t key[3] = {static_cast<uint8_t>(page & 63), static_cast<uint8_t>(page >> 6), static_cast<uint8_t>((l / 8) << 4 | l % 8)};
            const std::string m = Word(n);
            if (vocab::DbWriteRecord(vocab::PAGE_AREA, key, 3, {.message = m.data(), .messageLen = static_cast<int>(m.size())}) == 1) ++n;
        }
    }
    vocab::RebuildPageNames();
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? atoi(argv[1]) : 5;
    frame::bReportingOff = 1;
    vocab::DbMessageSink = [](const char*) {};

    // The default vocabulary.
    const std::string image_root = bench::image_device_root("ravu-image");
    if (image_root.empty()) return 1;
    Open();
    bench::Stats small;
    for (int r = 0; r < rounds; ++r) {
        const auto t0 = bench::Clock::now();
        RavuRebuild(nullptr, false);
        small.add(bench::ms_since(t0));
    }
    int words = 0;
    RavuForEachWord([&](const char*, const uint8_t*, int) { return ++words > 0; });
    printf("default vocabulary: %d words indexed\n", words);
    small.print("rebuild, default vocabulary");
    std::filesystem::remove_all(image_root);

    // A large area.
    const std::string root = bench::fresh_device_root("ravu");
    if (root.empty()) return 1;
    vocab::DbInitMemory(1);
    frame::SettingsReset(frame::status);
    frame::IntSettingSet(frame::status.RZManualUpd, 1);
    vocab::LoadAreaKeys();
    const int records = Fill();
    bench::Stats large;
    for (int r = 0; r < rounds; ++r) {
        const auto t0 = bench::Clock::now();
        RavuRebuild(nullptr, false);
        large.add(bench::ms_since(t0));
    }
    words = 0;
    RavuForEachWord([&](const char*, const uint8_t*, int) { return ++words > 0; });
    printf("large area: %d key records, %d words indexed, %d bytes\n", records, words, ravuBlock.rz_mem_used);
    large.print("rebuild, 20,000 key records");

    bench::Stats find;
    const int lookups = 100000;
    for (int r = 0; r < rounds; ++r) {
        const auto t0 = bench::Clock::now();
        for (int i = 0; i < lookups; ++i) {
            const std::string w = Word((i * 7919) % records);
            char* list = nullptr;
            if (RavuFindWord(w.data(), static_cast<int>(w.size()), &list) >= 0) frame::BufFree(&list);
        }
        find.add(bench::ms_since(t0) * 1000.0 / lookups);
    }
    find.print("RavuFindWord (figures in microseconds)");

    // A file of 2,000,000 bytes: the large index's words inserted again with long lists.
    RavuAreaInit(0);
    const std::string list(200, '\x05');
    for (int i = 0; ravuBlock.rz_mem_used < RZ_MAX_MEM - 300; ++i) {
        const std::string w = Word(i);
        if (RavuInsert(w.data(), static_cast<int>(w.size()), reinterpret_cast<const uint8_t*>(list.data()), static_cast<int>(list.size())) != 1) break;
    }
    RavuWriteFile(1);
    printf("file of %d bytes\n", ravuBlock.rz_mem_used - 5);
    bench::Stats read;
    for (int r = 0; r < rounds; ++r) {
        RavuAreaInit(0);
        const auto t0 = bench::Clock::now();
        if (RavuReadFile(1) != 1) fprintf(stderr, "read refused\n");
        read.add(bench::ms_since(t0));
    }
    read.print("RavuReadFile, 2,000,000 bytes with checks");
    std::filesystem::remove_all(root);
    return 0;
}
