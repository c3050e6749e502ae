// Icon-sequence benchmark (run by hand): area 1 filled to 2,000,000 bytes of the main block with
// icon sequences of 1 to 5 icons (icons 0 to 143, messages of 8 to 40 bytes); in communication
// mode, the time of the press that completes a stored 3-icon sequence, from SeqIconPress to the
// message handed out (classification, the sequence bar, the dynamic-activity look-up, the record
// read and the grid redraw request). The two presses before it are not timed. The device root
// is a temporary copy of the default device image.
//   bench_sequence [ROUNDS]     (default 5000; target: under 100 microseconds)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "../root.h"
#include "frame/Settings.h"
#include "frame/buffer.h"
#include "frame/crt.h"
#include "language/sequicon.h"
#include "vocab/dbase.h"
#include "vocab/keys.h"

using namespace vocab;
using Key = std::vector<uint8_t>;

namespace {

std::mt19937 rng(4711);

std::string Message(size_t n) {
    std::string m;
    for (size_t i = 0; i < n; ++i) m += static_cast<char>('a' + rng() % 26);
    return m;
}

// Fills area 1 in ascending key order until the main block holds limit bytes; returns the
// 3-icon keys stored.
std::vector<Key> Fill(int32_t limit) {
    std::set<Key> keys;
    while (keys.size() < 150000) {
        Key k(1 + rng() % DB_MAX_ICONS);
        for (auto& b : k) b = static_cast<uint8_t>(rng() % KEY_ICONS);
        keys.insert(k);
    }
    std::vector<Key> threes;
    for (const Key& k : keys) {
        if (dbMem.mem_used + 80 > limit) break;
        const std::string m = Message(8 + rng() % 33);
        const int r = DbWriteRecord(SEQ_AREA, k.data(), static_cast<int>(k.size()),
                                    {.message = m.data(), .messageLen = static_cast<int>(m.size())});
        if (r != DB_OK) {
            fprintf(stderr, "write failed: %d\n", r);
            exit(1);
        }
        if (k.size() == 3) threes.push_back(k);
    }
    return threes;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5000;
    const std::string root = bench::image_device_root("sequence");
    if (root.empty()) return 1;
    frame::bReportingOff = 1;
    frame::BufInit();
    frame::SettingsReset(frame::status);
    frame::IntSettingSet(frame::status.SpCom, frame::SPCOM_ICON_SEQUENCE);
    DbInitMemory(1);
    LoadAreaKeys();
    std::vector<Key> threes = Fill(DB_MAX_MEM);
    // The sequences no longer one goes on from: their third icon completes them.
    std::erase_if(threes, [](const Key& k) { return DbFindRecord(SEQ_AREA, k.data(), 3) != 2; });
    printf("area 1: %d bytes of the main block used, %zu 3-icon sequences that end there\n", int(dbMem.mem_used), threes.size());
    if (threes.empty()) return 1;

    std::vector<double> us;
    us.reserve(static_cast<size_t>(rounds));
    for (int i = 0; i < rounds; ++i) {
        const Key& k = threes[rng() % threes.size()];
        language::SeqReset(0, 1, 0);
        language::SeqIconPress(k[0], -1, nullptr, nullptr, false);
        language::SeqIconPress(k[1], -1, nullptr, nullptr, false);
        char* message = nullptr;
        int length = 0;
        const auto t0 = std::chrono::steady_clock::now();
        const int state = language::SeqIconPress(k[2], -1, &message, &length, false);
        const auto t1 = std::chrono::steady_clock::now();
        if (state != language::SEQ_COMPLETE) {
            fprintf(stderr, "sequence not complete: state %d\n", state);
            return 1;
        }
        if (!message || length <= 0) {
            fprintf(stderr, "no message handed out\n");
            return 1;
        }
        if (message) frame::BufFree(&message);
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    std::sort(us.begin(), us.end());
    double sum = 0;
    for (double x : us) sum += x;
    printf("press completing a 3-icon sequence: mean %.2f us  median %.2f us  p99 %.2f us  min %.2f us  max %.2f us"
           "  (%d rounds; target under 100 us)\n",
           sum / static_cast<double>(us.size()), us[us.size() / 2], us[us.size() * 99 / 100], us.front(), us.back(),
           rounds);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return 0;
}
