// Switch scanning, timed: SetLed framing a row of the 5 x 9 grid (the strips saved, the bars
// filled, the previous frame put back), and a debounced switch press taken from the ring by
// the one-switch strategy while a key waits for confirmation, through the second timer's
// selection to the key in the input queue. Idle CPU while Auto scanning is measured on the
// program itself (bench/scan/idle_cpu.sh, bench/README.md). Run by hand:
// build/bench/scan/bench_scan.
#include <cstdio>
#include <vector>

#include "access/scan.h"
#include "access/scan_state.h"
#include "frame/Settings.h"
#include "frame/globals.h"
#include "frame/timers.h"
#include "platform/clock.h"
#include "stats.h"

using namespace access_methods;

namespace {
std::vector<int> queue;
int post(int code) {
    queue.push_back(code);
    return 1;
}
}  // namespace

int main() {
    plat::clock_init(plat::ClockMode::Virtual);
    frame::bHalted = 0;
    SettingsReset(frame::status);
    ScanHost.post_key = post;
    IntSettingSet(frame::status.SelTech, 1);
    IntSettingSet(frame::status.SpCom, 2);
    ScanStart(0);

    bench::Stats led;
    for (int i = 0; i < 2000; ++i) {
        const auto t0 = bench::Clock::now();
        SetLed(1, i % 5, 0, 1, 9);
        led.add(bench::ms_since(t0));
    }
    led.print("SetLed on a row");

    bench::Stats select;
    for (int i = 0; i < 2000; ++i) {
        SetLed(0, 0, 0, 0, 0);
        Scan.list = Scan.sub;
        Scan.sub[0] = {1, 2, 1, 1, 8};
        Scan.count = 1;
        Scan.index = 0;
        Scan.phase = 10;
        Scan.rescans = 3;
        Scan.switch_held = 0;
        queue.clear();
        SwitchEventPut(0x10, 1);
        const auto t0 = bench::Clock::now();
        SwitchEventDispatch();       // the press: the key waits for confirmation
        ScanSelectCurrent();         // the second timer's selection
        select.add(bench::ms_since(t0));
        if (queue.empty()) return 1;
        SwitchEventPut(0x10, 0);
        SwitchEventDispatch();
    }
    select.print("switch event to its key in the input queue");
    return 0;
}
