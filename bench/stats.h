// Timing figures of the benchmarks: milliseconds since a moment, and a series of rounds
// printed as mean, median, p99, min and max.
#pragma once

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

// The processor time the calling thread has used, in milliseconds.
inline double thread_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

inline double ms_since(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

struct Stats {
    std::vector<double> v;
    void add(double x) { v.push_back(x); }
    // Figures are in the unit the series was taken in (milliseconds unless UNIT says otherwise).
    void print(const char* what, const char* unit = "ms") {
        if (v.empty()) return;
        std::sort(v.begin(), v.end());
        double sum = 0;
        for (double x : v) sum += x;
        printf("%-48s mean %7.3f %s  median %7.3f %s  p99 %7.3f %s  min %7.3f %s  max %7.3f %s  (%zu rounds)\n", what,
               sum / static_cast<double>(v.size()), unit, v[v.size() / 2], unit, v[v.size() * 99 / 100], unit,
               v.front(), unit, v.back(), unit, v.size());
    }
};

}  // namespace bench
