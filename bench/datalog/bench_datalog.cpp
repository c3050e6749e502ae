// The usage data log, timed: an append of a typical entry with the device's time (DataLogAdd,
// the trace off), and an append that meets a full buffer and trims it (a trim drops the oldest
// 10,000 bytes and moves the rest to the front, then finds the newest day header).
// Targets: an append under 5 us, a trim under 2 ms. Run by hand: build/bench/datalog/bench_datalog.
#include <cstdio>
#include <string>

#include "apps/datalog.h"
#include "stats.h"

int main() {
    bench::Stats add;
    const std::string text = "I would like a cup of tea, please";
    for (int round = 0; round < 20000; ++round) {
        if (apps::DataLog.m_iLength + 1000 > apps::DATA_LOG_SIZE) apps::DataLogClear(1);
        const auto t0 = bench::Clock::now();
        apps::DataLogAdd(text.c_str(), "PAG");
        add.add(bench::ms_since(t0) * 1000.0);
    }
    add.print("an append (target < 5 us)", "us");

    bench::Stats trim;
    const plat::LocalTime day{2024, 3, 1, 10, 15, 0, 5};
    for (int round = 0; round < 200; ++round) {
        apps::UsageDataLog log;
        while (log.m_iLength + 200 < apps::DATA_LOG_SIZE) apps::DataLogAddAt(log, text.c_str(), "PAG", day, 0, false);
        const std::string big(300, 'y');
        const auto t0 = bench::Clock::now();
        apps::DataLogAddAt(log, big.c_str(), "PAG", day, 0, false);
        trim.add(bench::ms_since(t0));
    }
    trim.print("an append that trims a full buffer (target < 2 ms)");
    return 0;
}
