// Activity row benchmark (run by hand), on a copy of the default device image with Locations 5
// (12 keys a row) in communication mode:
//  - drawing the row of an activity frame whose 12 keys have icons and labels, the icons from
//    the icon cache after the first round, and with the cache cleared (target: under 2 ms);
//  - the press of a key of an activity of 16 frames of 12 keys with picture prediction on,
//    whose usage count reaches 255: every other key's count shrinks and is rewritten, then the
//    key moves ahead (target: under 20 ms).
//   bench_activity [ROUNDS]     (default 200)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../root.h"
#include "../stats.h"
#include "frame/Settings.h"
#include "frame/buffer.h"
#include "frame/crt.h"
#include "platform/clock.h"
#include "ui/display.h"
#include "ui/display_keys.h"
#include "ui/fonts.h"
#include "vocab/activity.h"
#include "vocab/dbase.h"
#include "vocab/icon.h"
#include "vocab/keys.h"

using namespace vocab;
using bench::Clock;
using bench::ms_since;
using bench::Stats;

namespace {

const char* const kIcons[] = {"ALARMCLO", "ANGRYFAC", "BREAD", "BUS", "CALENDAR", "CRYINGFA",
                              "DOG", "FACETHER", "FAMILY", "GRINNING", "HOSPITAL", "HOUSE"};

void Key(int a, int f, int s, int count) {
    const std::string text = "key " + std::to_string(f) + " " + std::to_string(s);
    const uint8_t usage[2] = {static_cast<uint8_t>(count), 0};
    WriteActivityKey(a, f, s,
                     {.message = text.data(), .messageLen = static_cast<int>(text.size()), .iconName = kIcons[s % 12],
                      .label = text.c_str(), .ppred = usage});
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
    const std::string root = bench::image_device_root("activity");
    if (root.empty()) return 1;
    frame::bReportingOff = 1;
    plat::clock_init(plat::ClockMode::Virtual);
    frame::BufInit();
    frame::SettingsReset(frame::status);
    frame::IntSettingSet(frame::status.SpCom, frame::SPCOM_ICON_SEQUENCE);
    frame::IntSettingSet(frame::status.Locations, 5);
    frame::IntSettingSet(frame::status.ActTemplate, -1);
    ui::LoadFonts();
    ui::DisplayInit();
    DbInitMemory(1);
    LoadAreaKeys();
    VocabStartup();
    for (int k = 0; k < 12; ++k) KeyContentsSet(k, "\xA4*");

    // Activity 1: 16 frames of 12 keys.
    WriteNewActivityHeader("", "Bench", "", 1, 0, 1, NO_COLOR, -1);
    WriteActivityHeader(1, 1, 0, 16, "", "Bench", "", NO_COLOR);
    for (int f = 0; f < 16; ++f)
        for (int s = 0; s < 12; ++s) Key(1, f, s, 100);
    BuildActivityIndex();
    frame::IntSettingSet(frame::status.GetActivity, 0);
    frame::IntSettingSet(frame::status.CrntActivity, 1);
    ui::ClearScreen(1);

    for (bool cached : {true, false}) {
        // Wall time, and the time the drawing thread itself ran: on a busy machine the wall
        // time's p99 holds the rounds in which the thread waited for a processor.
        Stats s, cpu;
        actState.bActRowShown = 0;
        DrawActivityRow(0, 0);   // the first round fills the icon cache
        for (int i = 0; i < rounds; ++i) {
            if (!cached) ui::IconCellsClearTopRow();
            actState.bActRowShown = 0;
            const auto t0 = Clock::now();
            const double c0 = bench::thread_cpu_ms();
            DrawActivityRow(0, 0);
            cpu.add(bench::thread_cpu_ms() - c0);
            s.add(ms_since(t0));
        }
        s.print(cached ? "12-key row with icons (target < 2 ms)" : "12-key row with icons, cache cleared");
        cpu.print(cached ? "  the same, thread CPU time" : "  the same, cache cleared, thread CPU time");
    }

    frame::IntSettingSet(frame::status.PictPred, 1);
    Stats press;
    for (int i = 0; i < rounds; ++i) {
        // The last key of the last frame is at 254: this press takes it to 255.
        Key(1, 15, 11, 254);
        const auto t0 = Clock::now();
        PromoteActivityKey(1, 15, 11);
        press.add(ms_since(t0));
        for (int f = 0; f < 16; ++f)
            for (int s = 0; s < 12; ++s) Key(1, f, s, 100);
    }
    press.print("press reaching 255 in 16 x 12 keys (target < 20 ms)");
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return 0;
}
