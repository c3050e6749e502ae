#include "dict.h"

#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

#include "platform/files.h"
#include "platform/registry.h"

namespace tts {

namespace {
std::mutex g_paths_mutex;
// Paths that stand in for the registry (the driver tool and tests).
std::optional<std::pair<std::string, std::string>> g_paths;

constexpr size_t kMaxPathChars = 512;

uint32_t get32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// A string value of the registry, or the default name.
std::string registry_path(plat::RegRoot root, const char* key_path, const char* value, const char* fallback) {
    plat::RegKey key;
    std::string text;
    if (!key.open(root, key_path) || !key.get_string(value, &text)) return fallback;
    // A value that does not fit the engine's path buffer cannot be read.
    if (text.size() > kMaxPathChars) return fallback;
    // The value is Latin-1 text already; like the conversion from UTF-16 it ends at a NUL.
    text.resize(std::strlen(text.c_str()));
    return text;
}

bool absent(plat::FileError e) {
    return e == plat::FileError::NotFound || e == plat::FileError::PathNotFound ||
           e == plat::FileError::InvalidName;
}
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
    g_paths.emplace(main_path, user_path);
}

void DictionaryClearPaths() {
    std::lock_guard lk(g_paths_mutex);
    g_paths.reset();
}

void DictionaryPaths(std::string* main_path, std::string& user_path) {
    {
        std::lock_guard lk(g_paths_mutex);
        if (g_paths) {
            if (main_path) *main_path = g_paths->first;
            user_path = g_paths->second;
            return;
        }
    }
    if (main_path)
        *main_path = registry_path(plat::RegRoot::LocalMachine, "SOFTWARE\\SpeechEngine\\4.60\\US", "MainDict",
                                   "TTS_US.DIC");
    user_path = registry_path(plat::RegRoot::CurrentUser, "Software\\SpeechEngine\\4.60\\US", "UserDict",
                              "USER_US.DIC");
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
    auto fail = [&](TtsResult r) {
        if (report && h) TtsReportError(h, 4, static_cast<intptr_t>(r));
        return r;
    };
    plat::File f;
    if (path.empty() || !f.open(path, plat::kFileRead, plat::Disposition::OpenExisting)) {
        if (path.empty() || absent(plat::file_last_error())) return required ? TTS_INVALID_PARAM : TTS_OK;
        return fail(TTS_ERROR);   // there, but it cannot be read (a folder, no permission)
    }
    const int64_t file_size = f.size();
    if (file_size < 0) return fail(TTS_ERROR);
    auto read_exact = [&](void* to, size_t n) { return f.read(to, n) == static_cast<int64_t>(n); };

    uint8_t word[4];
    if (!read_exact(word, 4)) return fail(TTS_ERROR);
    const uint32_t n = get32(word);
    if (n == 0) return TTS_OK;
    if (!read_exact(word, 4)) return fail(TTS_ERROR);
    const uint32_t data_size = get32(word);
    // The offsets and the entry data must lie inside the file.
    const uint64_t needed = 8 + uint64_t{n} * 4 + data_size;
    if (needed > static_cast<uint64_t>(file_size)) return fail(TTS_ERROR);
    // Each entry takes at least its form-class word and two NULs.
    if (uint64_t{n} * 6 > data_size) return fail(TTS_ERROR);

    std::vector<uint8_t> offsets;
    uint8_t* block = new (std::nothrow) uint8_t[size_t{data_size} + 1];
    uint8_t** table = new (std::nothrow) uint8_t*[n];
    try {
        offsets.resize(size_t{n} * 4);
    } catch (const std::bad_alloc&) {
        delete[] block;
        delete[] table;
        return fail(TTS_NO_MEMORY);
    }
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
    if (!read_exact(offsets.data(), offsets.size())) return refuse(TTS_ERROR);
    if (!read_exact(block, data_size)) return refuse(TTS_ERROR);
    block[data_size] = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t off = get32(&offsets[size_t{i} * 4]);
        // Form class, then two NUL-terminated texts, all inside the entry data.
        if (uint64_t{off} + 4 + 2 > data_size) return refuse(TTS_ERROR);
        const uint8_t* p = block + off + 4;
        const uint8_t* end = block + data_size;
        const uint8_t* nul1 = static_cast<const uint8_t*>(std::memchr(p, 0, static_cast<size_t>(end - p)));
        if (!nul1 || nul1 + 1 >= end) return refuse(TTS_ERROR);
        const uint8_t* nul2 =
            static_cast<const uint8_t*>(std::memchr(nul1 + 1, 0, static_cast<size_t>(end - nul1 - 1)));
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
