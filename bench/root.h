// A fresh device root for a benchmark: a new folder under $BENCH_DIR (default /var/tmp), made
// the device root and given "\Storage Card\VOC".
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/files.h"

namespace bench {

// The folder's host path; empty, with the reason on standard error, when it cannot be made.
inline std::string fresh_device_root(const char* name) {
    const char* base = getenv("BENCH_DIR") ? getenv("BENCH_DIR") : "/var/tmp";
    std::string dir = std::string(base) + "/tolvern-bench-" + name + "-XXXXXX";
    if (mkdtemp(dir.data()) == nullptr) {
        perror("mkdtemp");
        return {};
    }
    plat::set_device_root(dir);
    plat::create_directory("\\Storage Card");
    plat::create_directory("\\Storage Card\\VOC");
    return dir;
}

}  // namespace bench
