// The USB keyboard's translator, timed: 64 KB of text (letters, digits, punctuation, accented
// letters that need Alt codes or dead keys) typed through HidSendText with the US and the
// German layout into the report files of a temporary device root. Run by hand:
// build/bench/hid/bench_hid.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "access/hid.h"
#include "frame/Settings.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "stats.h"

int main() {
    char root[] = "/tmp/tolvern-bench-hid-XXXXXX";
    if (!mkdtemp(root)) return 1;
    plat::clock_init(plat::ClockMode::Virtual);
    plat::set_device_root(root);
    frame::SettingsReset(frame::status);
    frame::IntSettingSet(frame::status.OutMethod, 1);
    const std::string sample = "The quick brown fox jumps over the lazy dog 0123456789, (x+y)/2 = 50%! \xE9\xFC\xDF\xE7 ";
    std::vector<uint8_t> text;
    while (text.size() < 65536) text.insert(text.end(), sample.begin(), sample.end());
    text.resize(65536);
    for (int layout : {0, 2}) {
        access_methods::HidSetFunction(access_methods::g_HidDevice, true);
        access_methods::HidSetKeyboardLayout(layout);
        bench::Stats stats;
        for (int round = 0; round < 5; ++round) {
            access_methods::HidTranslatorReset();
            const auto t0 = bench::Clock::now();
            access_methods::HidSendText(access_methods::g_HidDevice, text.data(), static_cast<int>(text.size()));
            stats.add(bench::ms_since(t0));
        }
        stats.print(layout == 0 ? "64 KB through the translator, US" : "64 KB through the translator, German");
    }
    return 0;
}
