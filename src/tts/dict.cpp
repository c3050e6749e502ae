#include "dict.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "devfile.h"

namespace tts {

namespace {
std::mutex g_paths_mutex;
std::string g_main_path, g_user_path;

uint32_t get32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

struct FileCloser {
    FILE* f;
    ~FileCloser() {
        if (f) std::fclose(f);
    }
};
}  // namespace

TtsDictionary& SharedMainDictionary() {
    static TtsDictionary d;
    return d;
}

uint32_t& InstanceCount() {
    static uint32_t n = 0;
    return n;
}

void DictionarySetPaths(const std::string& main_path, const std::string& user_path) {
    std::lock_guard lk(g_paths_mutex);
    g_main_path = main_path;
    g_user_path = user_path;
}

void DictionaryPaths(std::string& main_path, std::string& user_path) {
    std::lock_guard lk(g_paths_mutex);
    main_path = g_main_path.empty() ? "TTS_US.DIC" : g_main_path;
    user_path = g_user_path.empty() ? "USER_US.DIC" : g_user_path;
}

void DictionaryFree(TtsDictionary& d) {
    delete[] d.block;
    delete[] d.table;
    d.block = nullptr;
    d.table = nullptr;
    d.count = 0;
}

TtsResult DictionaryLoad(TtsHandle* h, TtsDictionary& dict, const std::string& path, bool required, bool report) {
    if (dict.count != 0) return TTS_ERROR;
    dict = TtsDictionary{};
    FILE* f = DeviceFileOpen(path, "rb");
    if (!f) return required ? TTS_INVALID_PARAM : TTS_OK;
    FileCloser closer{f};

    auto fail = [&](TtsResult r) {
        if (report && h) TtsReportError(h, 4, static_cast<intptr_t>(r));
        return r;
    };
    std::fseek(f, 0, SEEK_END);
    const long file_size_l = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    if (file_size_l < 0) return fail(TTS_ERROR);
    const uint64_t file_size = static_cast<uint64_t>(file_size_l);

    uint8_t word[4];
    if (std::fread(word, 1, 4, f) != 4) return fail(TTS_ERROR);
    const uint32_t n = get32(word);
    if (n == 0) return TTS_OK;
    if (std::fread(word, 1, 4, f) != 4) return fail(TTS_ERROR);
    const uint32_t data_size = get32(word);
    // The offsets and the entry data must lie inside the file.
    const uint64_t needed = 8 + uint64_t{n} * 4 + data_size;
    if (needed > file_size) return fail(TTS_ERROR);
    // Each entry takes at least its form-class word and two NULs.
    if (uint64_t{n} * 6 > data_size) return fail(TTS_ERROR);

    std::vector<uint8_t> offsets(size_t{n} * 4);
    uint8_t* block = new (std::nothrow) uint8_t[size_t{data_size} + 1];
    uint8_t** table = new (std::nothrow) uint8_t*[n];
    if (!block || !table) {
        delete[] block;
        delete[] table;
        return fail(TTS_NO_MEMORY);
    }
    auto refuse = [&](TtsResult r) {
        delete[] block;
        delete[] table;
        return fail(r);
    };
    if (std::fread(offsets.data(), 1, offsets.size(), f) != offsets.size()) return refuse(TTS_ERROR);
    if (std::fread(block, 1, data_size, f) != data_size) return refuse(TTS_ERROR);
    block[data_size] = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t off = get32(&offsets[size_t{i} * 4]);
        // Form class, then two NUL-terminated texts, all inside the entry data.
        if (uint64_t{off} + 4 + 2 > data_size) return refuse(TTS_ERROR);
        const uint8_t* p = block + off + 4;
        const uint8_t* end = block + data_size;
        const uint8_t* nul1 = static_cast<const uint8_t*>(std::memchr(p, 0, static_cast<size_t>(end - p)));
        if (!nul1 || nul1 + 1 >= end) return refuse(TTS_ERROR);
        const uint8_t* nul2 = static_cast<const uint8_t*>(std::memchr(nul1 + 1, 0, static_cast<size_t>(end - nul1 - 1)));
        if (!nul2) return refuse(TTS_ERROR);
        table[i] = block + off;
    }
    dict.block = block;
    dict.table = table;
    dict.count = n;
    return TTS_OK;
}

DictEntryView DictionaryEntry(const TtsDictionary& d, uint32_t index) {
    DictEntryView v;
    if (index >= d.count || !d.table) return v;
    const uint8_t* p = d.table[index];
    v.form_class = get32(p);
    v.spelling = reinterpret_cast<const char*>(p + 4);
    v.pronunciation = v.spelling + std::strlen(v.spelling) + 1;
    return v;
}

}  // namespace tts
