// MTI benchmark (run by hand), on a device root in a temporary folder on this machine's disk:
// - export: user area 1 filled to 2,000,000 bytes of the main block (icon sequences, pages and
//   activities) written as one user area with the export driver (file written and renamed);
// - import: that file loaded back into the emptied area with the import driver (a replacing
//   load of one user area: the whole file checked first, then loaded);
// - toolbox: the default toolbox of the device image (build/image, or TOLVERN_IMAGE) loaded into
//   the toolbox area as start-up does.
//   bench_mti [ROUNDS]     (default 5; BENCH_DIR chooses the disk, default /var/tmp)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "frame/Settings.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "platform/files.h"
#include "stats.h"
#include "root.h"
#include "vocab/dbase.h"
#include "vocab/keys.h"
#include "vocabfiles/mti.h"

using namespace vocab;

namespace {

std::mt19937 rng(7);

std::string Message(size_t n) {
    std::string m;
    for (size_t i = 0; i < n; ++i) m += static_cast<char>('a' + rng() % 26);
    return m;
}

// Fills the main block to about 2,000,000 bytes: icon sequences, then page keys, then
// activity keys.
int Fill() {
    int n = 0;
    const int32_t limit = DB_MAX_MEM - 200;
    for (int a = 0; a < 144 && dbMem.mem_used + 200 < limit; ++a)
        for (int b = 0; b < 144 && dbMem.mem_used + 200 < limit * 6 / 10; ++b)
            for (int c = 0; c < 4; ++c) {
                const uint8_t key[3] = {static_cast<uint8_t>(a), static_cast<uint8_t>(b), static_cast<uint8_t>(c)};
                const std::string m = Message(20 + rng() % 40);
                if (DbWriteRecord(SEQ_AREA, key, 3, {.message = m.data(), .messageLen = static_cast<int>(m.size()),
                                                     .label = n % 4 ? nullptr : "Label"}) == DB_OK)
                    ++n;
            }
    for (int p = 4; p < 3000 && dbMem.mem_used + 200 < limit * 85 / 100; ++p)
        for (int l = 0; l < 45; ++l) {
            const uint8_t key[3] = {static_cast<uint8_t>(p & 63), static_cast<uint8_t>(p >> 6), static_cast<uint8_t>(l)};
            const std::string m = Message(10 + rng() % 30);
            if (DbWriteRecord(PAGE_AREA, key, 3, {.message = m.data(), .messageLen = static_cast<int>(m.size()),
                                                  .iconName = "ICON", .label = "key"}) == DB_OK)
                ++n;
        }
    for (int a = 0; a < 3000 && dbMem.mem_used + 200 < limit; ++a)
        for (int k = 0; k < 40; ++k) {
            const uint8_t key[4] = {static_cast<uint8_t>(a & 63), static_cast<uint8_t>(a >> 6), 1, static_cast<uint8_t>(k)};
            const uint8_t ppred[2] = {1, 2};
            const std::string m = Message(10 + rng() % 30);
            if (dbMem.mem_used + 200 >= limit) break;
            if (DbWriteRecord(ACT_AREA, key, 4, {.message = m.data(), .messageLen = static_cast<int>(m.size()),
                                                 .label = "act", .ppred = ppred}) == DB_OK)
                ++n;
        }
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? atoi(argv[1]) : 5;
    frame::bReportingOff = 1;
    DbMessageSink = [](const char* text) { fprintf(stderr, "bench_mti: %s\n", text); };
    const std::string root = bench::fresh_device_root("mti");
    if (root.empty()) return 1;
    plat::create_directory("\\Storage Card\\Voc\\Default");
    frame::GlobalSettingSet(frame::Globals.Area, 1, 0);
    frame::SettingsReset(frame::status);
    DbInitMemory(1);
    LoadAreaKeys();
    const int records = Fill();
    printf("user area 1: %d records, %d bytes of the main block\n", records, dbMem.mem_used);

    bench::Stats exp, imp, toolbox;
    for (int i = 0; i < rounds; ++i) {
        auto t0 = bench::Clock::now();
        if (vocabfiles::MtiExportToPath("\\area.mti", 1, 0) != 1) return fprintf(stderr, "export failed\n"), 1;
        exp.add(bench::ms_since(t0));
        t0 = bench::Clock::now();
        const int message = vocabfiles::MtiImportPath("\\area.mti", vocabfiles::KIND_LOAD, 1);
        imp.add(bench::ms_since(t0));
        if (message != 281) return fprintf(stderr, "import failed: %d\n", message), 1;
    }
    std::string file;
    plat::read_file("\\area.mti", &file);
    printf("the file: %zu bytes\n", file.size());
    exp.print("export of user area 1");
    imp.print("import of user area 1 (replacing)");

    const std::string image = getenv("TOLVERN_IMAGE") ? getenv("TOLVERN_IMAGE") : "build/image";
    std::error_code ec;
    std::filesystem::copy_file(image + "/Storage Card/VOC/DEFAULT/Toolbox.mti", plat::host_path("\\Storage Card\\Voc\\Default\\Toolbox.mti"),
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) {
        fprintf(stderr, "no toolbox in %s\n", image.c_str());
    } else {
        // Start-up loads the toolbox into a vocabulary of ordinary size.
        DbInitMemory(0);
        for (int i = 0; i < rounds * 20; ++i) {
            const auto t0 = bench::Clock::now();
            vocabfiles::MtiLoadToolbox();
            toolbox.add(bench::ms_since(t0));
        }
        toolbox.print("toolbox load");
    }
    std::filesystem::remove_all(root);
    return 0;
}
