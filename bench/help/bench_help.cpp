// The help viewer, timed on a manual of the size the device carries (60 chapters with a table
// of contents, 6,000 lines of up to 90 characters, about 540 KB): reading it and indexing it
// with its contents as the viewer does when it opens (HelpOpen, HelpIndexTopic), and a find
// across the whole of it for a word it does not hold (the worst case: every page is read and
// compared, with the wrap back to the start).
// Targets: indexing under 50 ms, a find under 20 ms. Run by hand: build/bench/help/bench_help.
#include <cstdio>
#include <filesystem>
#include <string>

#include "apps/hshelp.h"
#include "platform/files.h"
#include "root.h"
#include "stats.h"

int main() {
    const std::string dir = bench::fresh_device_root("help");
    if (dir.empty()) return 1;
    plat::create_directory("\\Storage Card\\HELP");
    std::string manual = "{Document B}\r\n{C B}\r\n";
    constexpr int kChapters = 60, kLinesPerChapter = 100;
    for (int c = 1; c <= kChapters; ++c) manual += "{C" + std::to_string(c) + "}\r\nChapter " + std::to_string(c) + "\r\n";
    manual += "{C E}\r\n";
    for (int c = 1; c <= kChapters; ++c) {
        manual += "{C" + std::to_string(c) + "}\r\nChapter " + std::to_string(c) + ": keys, pages and speech\r\n";
        for (int l = 0; l < kLinesPerChapter; ++l)
            manual += "Select a key to speak its message; the key's icon sequence is shown on the bar above it.\r\n";
    }
    manual += "{Document E}\r\n";
    if (!plat::write_file_atomic(apps::HELP_MANUAL_FILE, manual)) return 1;
    printf("manual: %zu bytes\n", manual.size());

    apps::HelpAllocBuffers(1);
    bench::Stats index;
    for (int round = 0; round < 50; ++round) {
        const auto t0 = bench::Clock::now();
        apps::HelpOpen('D', "{Document");
        apps::HelpIndexTopic(1);
        index.add(bench::ms_since(t0));
    }
    printf("pages %d, contents %d\n", apps::Help.last_page + 1, apps::Help.contents_count);
    index.print("reading and indexing the manual (target < 50 ms)");

    bench::Stats find;
    snprintf(apps::Help.find, sizeof apps::Help.find, "%s", "switches");
    for (int round = 0; round < 50; ++round) {
        apps::Help.page = 0;
        apps::Help.match = {};
        apps::Help.prev_match = {};
        const auto t0 = bench::Clock::now();
        apps::HelpFindNext(0);
        find.add(bench::ms_since(t0));
    }
    find.print("a find across the manual, no match (target < 20 ms)");
    apps::HelpClose();
    apps::HelpFreeBuffers();
    std::filesystem::remove_all(dir);
    return 0;
}
