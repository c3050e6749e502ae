// File browser benchmark (run by hand), on a device root in a temporary folder on this
// machine's disk: a folder of 9000 files of mixed case (and 30 folders) listed and sorted as
// the browser fills its list (8065 entries), all files shown and with two patterns. Prints the
// median and the slowest round of each; the list must take under 300 ms.
//   bench_filebrws [ROUNDS]     (default 20; BENCH_DIR chooses the disk, default /var/tmp)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "frame/crt.h"
#include "platform/files.h"
#include "ui/filebrws.h"

namespace fs = std::filesystem;

namespace {

double Milliseconds(const std::chrono::steady_clock::duration& d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void Report(const char* what, std::vector<double> times) {
    std::sort(times.begin(), times.end());
    printf("%-34s median %8.2f ms   slowest %8.2f ms\n", what, times[times.size() / 2], times.back());
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    const char* dir = getenv("BENCH_DIR");
    fs::path root = fs::path(dir ? dir : "/var/tmp") / ("tolvern-bench-filebrws-" + std::to_string(getpid()));
    fs::create_directories(root / "USB Storage" / "Big");
    const char* stems[] = {"alpha", "Beta", "_under", "zulu", "Zebra", "b", "B1", "Mixed Case"};
    const char* extensions[] = {".mp3", ".MP3", ".txt", ".mti"};
    for (int i = 0; i < 9000; ++i) {
        char name[64];
        snprintf(name, sizeof name, "%s%05d%s", stems[(i * 7) % 8], (i * 7919) % 100000, extensions[i % 4]);
        std::ofstream(root / "USB Storage" / "Big" / name);
    }
    for (int i = 0; i < 30; ++i) fs::create_directory(root / "USB Storage" / "Big" / ("dir" + std::to_string(i)));
    plat::set_device_root(root.string());
    frame::bReportingOff = 1;

    ui::FileBrowser& b = ui::Browser;
    const std::string patterns = std::string("*.mp3") + '\0' + "*.txt" + '\0' + '\0';
    for (int filtered = 0; filtered < 2; ++filtered) {
        std::vector<double> times;
        int count = 0;
        for (int r = 0; r < rounds; ++r) {
            b.m_bFolder = 0;
            b.m_bAllFiles = filtered ? 0 : 1;
            b.SetFilter(filtered ? patterns.c_str() : nullptr);
            const auto t0 = std::chrono::steady_clock::now();
            count = b.Fill("\\USB Storage\\Big");
            times.push_back(Milliseconds(std::chrono::steady_clock::now() - t0));
        }
        char what[64];
        snprintf(what, sizeof what, "list and sort, %s (%d)", filtered ? "*.mp3;*.txt" : "all files", count);
        Report(what, times);
    }
    fs::remove_all(root);
    return 0;
}
