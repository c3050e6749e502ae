// The device root of a fuzz target: a folder of its own, made once per process in memory where
// the machine has a memory file system (/dev/shm; files are written and synced for every input)
// and under /tmp otherwise, set as the device root with the device folders the target needs, and
// removed with everything in it when the process ends.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <system_error>

#include "platform/files.h"

namespace fuzz_scratch {

// Makes "fuzz-NAME-XXXXXX", sets it as the device root and creates the device folders given
// (device paths such as "\\Storage Card\\VOC", each after its parent). The root's host path;
// a later call gives the same root.
inline const std::string& ScratchRoot(const char* name, std::initializer_list<const char*> folders = {}) {
    static std::string root;
    if (!root.empty()) return root;
    const char* base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(base) + "/fuzz-" + name + "-XXXXXX";
    if (!mkdtemp(pattern.data())) abort();
    root = pattern;
    plat::set_device_root(root);
    atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    });
    for (const char* folder : folders) plat::create_directory(folder);
    return root;
}

}  // namespace fuzz_scratch
