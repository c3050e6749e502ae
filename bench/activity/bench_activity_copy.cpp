// Activity copy and re-lay benchmark (run by hand), on a fresh device root with Locations 5:
//  - copying 200 activities of 16 frames of 12 keys to another user area: the export into the
//    import area and the import under the other area's numbers (the loading and saving of the
//    two areas' files is not counted; target: under 2 s);
//  - re-laying an activity of 16 frames from rows of 12 keys to rows of 9 (target: under 50 ms).
//   bench_activity_copy [ROUNDS]     (default 5 copies; 20 times as many re-lays)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../root.h"
#include "../stats.h"
#include "frame/Settings.h"
#include "frame/buffer.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "vocab/activity.h"
#include "vocab/activity_copy.h"
#include "vocab/activity_layout.h"
#include "vocab/dbase.h"

using namespace vocab;
using bench::Clock;
using bench::ms_since;
using bench::Stats;

namespace {

const std::string kMore("\xA4\x2C", 2);

// Activity a: frames of keys keys each (slots 0 up), the MORE key in slot 11 of each.
void MakeActivity(int a, int frames, int keys) {
    const std::string name = "Bench " + std::to_string(a);
    WriteNewActivityHeader("", name.c_str(), "", 1, 0, a, NO_COLOR, -1);
    WriteActivityHeader(a, 1, 0, frames, "", name.c_str(), "", NO_COLOR);
    const uint8_t usage[2] = {3, 0}, locked[2] = {0, ACT_USAGE_LOCKED};
    for (int f = 0; f < frames; ++f) {
        for (int s = 0; s < keys; ++s) {
            const std::string text = "key " + std::to_string(f) + " " + std::to_string(s);
            WriteActivityKey(a, f, s, {.message = text.data(), .messageLen = static_cast<int>(text.size()), .iconName = "HOUSE",
                                       .label = text.c_str(), .ppred = usage});
        }
        WriteActivityKey(a, f, 11, {.message = kMore.data(), .messageLen = 2, .iconName = "fastfwrd", .label = "MORE", .ppred = locked});
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const std::string root = bench::fresh_device_root("activity-copy");
    if (root.empty()) return 1;
    plat::set_device_root(root);
    plat::create_directory("\\Storage Card");
    plat::create_directory("\\Storage Card\\RSP");
    frame::bReportingOff = 1;
    plat::clock_init(plat::ClockMode::Virtual);
    frame::BufInit();
    frame::SettingsReset(frame::status);
    frame::IntSettingSet(frame::status.Locations, 5);
    frame::IntSettingSet(frame::status.ActTemplate, -1);
    DbInitMemory(1);

    Stats copy;
    for (int r = 0; r < rounds; ++r) {
        DbInitMemory(1);
        frame::GlobalSettingSet(frame::Globals.Area, 1, 0);
        for (int a = 0; a < 200; ++a) MakeActivity(a, 16, 11);
        const auto t0 = Clock::now();
        AltDbCreate(DbAreaSize(ACT_AREA));
        ExportActivities(nullptr);
        DbClearArea(ACT_AREA);
        frame::GlobalSettingSet(frame::Globals.Area, 2, 0);
        const int n = ImportActivities(1, 12);
        AltDbRelease();
        copy.add(ms_since(t0));
        if (n != 200) fprintf(stderr, "only %d of 200 activities copied\n", n);
    }
    copy.print("copy 200 activities of 16 x 12 keys (target < 2000 ms)");

    Stats relay;
    for (int r = 0; r < rounds * 20; ++r) {
        DbInitMemory(1);
        MakeActivity(7, 16, 8);
        const auto t0 = Clock::now();
        RearrangeForLayout(7, 12, 9);
        relay.add(ms_since(t0));
    }
    relay.print("re-lay 16 frames from 12 to 9 keys (target < 50 ms)");

    // The same among 199 other activities of 16 x 12 keys: every record written moves the rest
    // of the area.
    Stats crowded;
    DbInitMemory(1);
    for (int a = 0; a < 200; ++a) MakeActivity(a, 16, a == 100 ? 8 : 11);
    for (int r = 0; r < rounds; ++r) {
        const auto t0 = Clock::now();
        RearrangeForLayout(100, 12, 9);
        crowded.add(ms_since(t0));
        RearrangeForLayout(100, 9, 12);   // back to rows of 12 (not timed)
    }
    crowded.print("  the same among 199 others (target < 50 ms)");
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return 0;
}
