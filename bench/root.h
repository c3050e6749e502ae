// A fresh device root for a benchmark: a new folder under $BENCH_DIR (default /var/tmp), made
// the device root and given "\Storage Card\VOC"; or, for a benchmark built with the default
// image's folder (TOLVERN_IMAGE_DIR), a copy of the whole default device image.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

#ifdef TOLVERN_IMAGE_DIR
// A fresh device root holding a copy of the default device image, as a device starts with;
// empty, with the reason on standard error, when it cannot be made. The caller removes it.
inline std::string image_device_root(const char* name) {
    const std::string dir = fresh_device_root(name);
    if (dir.empty()) return dir;
    std::error_code ec;
    std::filesystem::copy(TOLVERN_IMAGE_DIR, dir,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
                          ec);
    if (ec) {
        fprintf(stderr, "cannot copy the default image %s: %s (build it first)\n", TOLVERN_IMAGE_DIR,
                ec.message().c_str());
        std::filesystem::remove_all(dir, ec);
        return {};
    }
    return dir;
}
#endif

}  // namespace bench
