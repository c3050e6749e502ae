// Fuzz target over the word index (Ravu Zerav). The first byte of an input chooses the use:
// even, the rest is a RAVU file, read as the program reads it; when the reader takes it,
// every word is looked up, deleted and inserted again, paths are merged into a few words and
// the file is written and read back, which must give the same bytes. Odd, the rest is a
// stored message: its word and links are taken as the rebuild takes them. Built with
// libFuzzer under clang (TOLVERN_FUZZ=ON); otherwise a main() replays the files named on the
// command line (or every file of the folders named), which the corpus test uses.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frame/Settings.h"
#include "frame/buffer.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "platform/files.h"
#include "vocab/dbase.h"
#include "vocabfiles/ravu.h"
#include "vocabfiles/ravu_build.h"
#include "../vocab_root.h"

using namespace vocabfiles;

namespace {

void Setup() {
    static bool done = false;
    if (done) return;
    done = true;
    fuzz_scratch::VocabRoot("ravu");
    frame::GlobalSettingSet(frame::Globals.Area, 1, 0);
    vocab::DbInitMemory(1);
}

std::string Used() { return std::string(reinterpret_cast<const char*>(ravuBlock.RZAreaStart), static_cast<size_t>(ravuBlock.rz_mem_used)); }

void Sound() {
    if (ravuBlock.rz_mem_used != ravuBlock.EndOfIT - ravuBlock.RZAreaStart) abort();
    if (!RavuCheckBytes(ravuBlock.RZAreaStart, static_cast<size_t>(ravuBlock.rz_mem_used - RZ_HEAD_SIZE)).empty()) abort();
}

void ExerciseIndex() {
    std::vector<std::pair<std::string, std::string>> words;
    RavuForEachWord([&](const char* w, const uint8_t* list, int n) {
        words.emplace_back(w, std::string(reinterpret_cast<const char*>(list), static_cast<size_t>(n)));
        return words.size() < 64;
    });
    for (const auto& [w, list] : words) {
        const int len = static_cast<int>(w.size());
        if (len < 1 || len > RZ_MAX_WORD) continue;
        char* found = nullptr;
        if (RavuFindWord(w.data(), len, &found) != static_cast<int>(list.size())) abort();
        if (memcmp(found, list.data(), list.size()) != 0) abort();
        frame::BufFree(&found);
        if (RavuDelete(w.data(), len) != 1) abort();
        if (RavuInsert(w.data(), len, reinterpret_cast<const uint8_t*>(list.data()), static_cast<int>(list.size())) != 1) abort();
    }
    Sound();
    // Paths merged into a word that exists and one that does not.
    RavuBuild = RavuBuildState{};
    const uint8_t items[][5] = {{5}, {5, 6}, {144, 7, 1, 0x24}, {240 + 3, 2, 1, 4}, {208, 241, 2, 1, 1}};
    const int sizes[] = {1, 2, 4, 4, 5};
    const std::string target = words.empty() ? std::string("dog") : words.front().first;
    for (int i = 0; i < 5; ++i) {
        RavuAddSequence(target.data(), static_cast<int>(target.size()), items[i], sizes[i]);
        RavuAddSequence("zebra", 5, items[i], sizes[i]);
    }
    Sound();
    const std::string before = Used();
    if (RavuWriteFile(1) != 1) abort();
    RavuAreaInit(0);
    if (RavuReadFile(1) != 1 || Used() != before) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 21)) return 0;
    Setup();
    if (data[0] & 1) {
        std::string message(reinterpret_cast<const char*>(data + 1), size - 1);
        char word[vocab::WORD_SIZE];
        int activity = 0, page = 0;
        const int n = ExtractMessageWord(message.c_str(), word, &activity, &page);
        if (n < 0 || n > RZ_MAX_WORD || static_cast<int>(strlen(word)) != n) abort();
        return 0;
    }
    if (!plat::write_file_atomic(RavuFilePath(1), data + 1, size - 1)) abort();
    RavuAreaInit(0);
    const int read = RavuReadFile(1);
    if (read != 1) {
        if (ravuBlock.rz_mem_used != RZ_HEAD_SIZE) abort();
        return 0;
    }
    Sound();
    ExerciseIndex();
    return 0;
}

#ifndef TOLVERN_LIBFUZZER
#include "../replay_main.h"
#endif
