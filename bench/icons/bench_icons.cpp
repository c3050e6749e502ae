// Icon set benchmark (run by hand), on a device root in a temporary folder:
// - lookup: sets 0 and 1 with 4,000 names each in all three sizes (the standard set holds
//   half of its names only there); the time of one GetIconBitsForDraw of a name in the
//   chosen set at the asked size, of a name found only in the fallback set, and of an absent
//   name (every set and size searched), each averaged over 100,000 lookups a round.
// - decode: one 148 x 124 icon in the device's format decoded into its buffer.
// - grid: the 45 icons of a 5 x 9 grid of medium keys drawn with DrawKeyIcon, without the
//   icon cache, from the standard set (the device's format) and from the high-quality set
//   (PNG pictures).
//   bench_icons [ROUNDS]     (default 20; BENCH_DIR chooses the disk, default /var/tmp)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "../stats.h"
#include "frame/Settings.h"
#include "frame/crt.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "ui/display.h"
#include "ui/display_keys.h"
#include "vocab/icon.h"
#include "vocab/icon_pictures.h"

using namespace vocab;

namespace {

constexpr int kNames = 4000;
constexpr int kLookups = 100000;

std::string NameOf(int i, char prefix) {
    char buf[16];
    snprintf(buf, sizeof buf, "%c%06d", prefix, i);
    return buf;
}

void WriteSet(const std::string& file, const std::vector<IconPackEntry>& entries) {
    std::string tbl, zyn, error;
    if (!PackIconSet(entries, &tbl, &zyn, &error)) {
        fprintf(stderr, "bench_icons: %s\n", error.c_str());
        exit(1);
    }
    plat::write_file_atomic("\\Storage Card\\ICONS\\" + file + ".tbl", tbl);
    plat::write_file_atomic("\\Storage Card\\ICONS\\" + file + ".zyn", zyn);
}

std::vector<uint8_t> Icon(int size, int seed) {
    const ui::IconDims& d = ui::IconSizes[size];
    const size_t stride = (static_cast<size_t>(d.width) + 3) & ~size_t{3};
    std::vector<uint8_t> pixels(stride * static_cast<size_t>(d.height), 255);
    std::mt19937 rng(static_cast<unsigned>(seed));
    // Blobs of colour over white, like a drawn icon.
    for (int b = 0; b < 12; ++b) {
        const int cx = static_cast<int>(rng() % static_cast<unsigned>(d.width)), cy = static_cast<int>(rng() % static_cast<unsigned>(d.height));
        const int r = 3 + static_cast<int>(rng() % 12);
        const uint8_t v = static_cast<uint8_t>(rng() % 245);
        for (int y = 0; y < d.height; ++y)
            for (int x = 0; x < d.width; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r) pixels[stride * static_cast<size_t>(y) + static_cast<size_t>(x)] = v;
    }
    return EncodeZyIcon(pixels.data(), d.width, d.height, stride);
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? atoi(argv[1]) : 20;
    const char* base = getenv("BENCH_DIR") ? getenv("BENCH_DIR") : "/var/tmp";
    std::string dir = std::string(base) + "/bench-icons-XXXXXX";
    if (!mkdtemp(dir.data())) return 1;
    std::filesystem::create_directories(dir + "/Storage Card/ICONS");
    plat::set_device_root(dir);
    frame::bReportingOff = 1;
    frame::SettingsReset(frame::status);
    frame::IntSettingSet(frame::status.UseHQIcons, 1);

    const char* hq[3] = {"HQ_ICONSS", "HQ_ICONSM", "HQ_ICONSL"};
    const char* std_files[3] = {"ICONSS", "ICONSM", "ICONSML"};
    // The high-quality medium icons are PNG pictures (the same picture as the standard one).
    IconPicture medium;
    {
        const ui::IconDims& d = ui::IconSizes[1];
        const std::vector<uint8_t> zy = Icon(1, 1);
        const size_t stride = (static_cast<size_t>(d.width) + 3) & ~size_t{3};
        std::vector<uint8_t> pixels(stride * static_cast<size_t>(d.height));
        DrawZyIcon(zy.data(), zy.size(), pixels.data(), d.width, d.height, stride);
        medium.width = d.width;
        medium.height = d.height;
        for (int y = 0; y < d.height; ++y)
            for (int x = 0; x < d.width; ++x)
                medium.argb.push_back(0xFF000000u | PaletteRgb(pixels[stride * static_cast<size_t>(y) + static_cast<size_t>(x)]));
    }
    std::vector<uint8_t> medium_png;
    std::string png_error;
    if (!EncodePng(medium, &medium_png, &png_error)) return 1;
    for (int size = 0; size < 3; ++size) {
        const std::vector<uint8_t> icon = Icon(size, size);
        std::vector<IconPackEntry> a, b;
        for (int i = 0; i < kNames; ++i) {
            if (size == 1)
                a.push_back({NameOf(i, 'A'), 0, medium_png});
            else
                a.push_back({NameOf(i, 'A'), 1, icon});
            b.push_back({i % 2 ? NameOf(i, 'A') : NameOf(i, 'B'), 1, icon});
        }
        WriteSet(hq[size], a);
        WriteSet(std_files[size], b);
    }

    std::mt19937 rng(7);
    std::vector<std::string> hits, fallback, misses;
    for (int i = 0; i < 1024; ++i) {
        hits.push_back(NameOf(static_cast<int>(rng() % kNames), 'A'));
        fallback.push_back(NameOf(static_cast<int>(rng() % (kNames / 2)) * 2, 'B'));
        misses.push_back(NameOf(static_cast<int>(rng() % kNames), 'C'));
    }
    int found = 0;
    auto lookups = [&](const std::vector<std::string>& names, bench::Stats& stats) {
        const auto t0 = bench::Clock::now();
        for (int i = 0; i < kLookups; ++i) {
            int size = i % 3;
            IconRef ref;
            found += GetIconBitsForDraw(names[static_cast<size_t>(i) & 1023].c_str(), &size, &ref, 0);
        }
        stats.add(bench::ms_since(t0) * 1000.0 / kLookups);   // microseconds a lookup
    };
    bench::Stats hit_stats, fallback_stats, miss_stats, decode_stats;
    lookups(hits, hit_stats);   // loads the indexes
    hit_stats = {};
    for (int r = 0; r < rounds; ++r) {
        lookups(hits, hit_stats);
        lookups(fallback, fallback_stats);
        lookups(misses, miss_stats);
    }
    printf("figures of the lookups in microseconds (printed as ms)\n");
    hit_stats.print("lookup, found in the chosen set (us)");
    fallback_stats.print("lookup, found in the fallback set (us)");
    miss_stats.print("lookup, absent (6 indexes searched) (us)");

    IconRef ref;
    int size = 2;
    GetIconBitsForDraw(hits[0].c_str(), &size, &ref, 1);
    std::vector<uint8_t> pixels(148 * 124);
    for (int r = 0; r < rounds; ++r) {
        const auto t0 = bench::Clock::now();
        for (int i = 0; i < 1000; ++i) found += DrawSetZyIcon(ref, 2, pixels.data());
        decode_stats.add(bench::ms_since(t0) / 1000.0);
    }
    decode_stats.print("decode one 148x124 icon");

    plat::clock_init(plat::ClockMode::Virtual);
    ui::DisplayInit();
    ui::ClearScreen(1);
    for (int hq : {0, 1}) {
        frame::IntSettingSet(frame::status.UseHQIcons, hq);
        bench::Stats grid;
        for (int r = 0; r < rounds; ++r) {
            ui::IconCellsClearAll();
            const auto t0 = bench::Clock::now();
            for (int k = 0; k < 45; ++k)
                ui::DrawKeyIcon(4 + (k % 9) * 88, 80 + (k / 9) * 78, NameOf(2 * k + 1, 'A').c_str(), 0, 1, -1, nullptr,
                                0xFFFFFF);
            grid.add(bench::ms_since(t0));
        }
        grid.print(hq ? "5 x 9 grid of icons, set 0 (PNG)" : "5 x 9 grid of icons, set 1 (device format)");
    }
    printf("(%d found)\n", found);
    IconSetsCloseAll();
    std::filesystem::remove_all(dir);
    return 0;
}
