// The main routine of a fuzz target built without libFuzzer: it runs the target once on every
// file named on the command line (folders are read file by file), so ordinary builds replay the
// kept corpus as a regression test. Included once, after LLVMFuzzerTestOneInput is defined.
#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

static int ReplayFile(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    const std::vector<uint8_t> data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(data.data(), data.size());
    return 1;
}

int main(int argc, char** argv) {
    int files = 0;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path p(argv[i]);
        if (std::filesystem::is_directory(p)) {
            for (const auto& e : std::filesystem::directory_iterator(p))
                if (e.is_regular_file()) files += ReplayFile(e.path());
        } else {
            files += ReplayFile(p);
        }
    }
    std::printf("replayed %d inputs\n", files);
    return files > 0 ? 0 : 1;
}
