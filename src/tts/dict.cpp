// Pronunciation dictionary files: loading and freeing, the main dictionary the instances
// share, and the user dictionary's editing, listing and saving (see dict.h).
#include "dict.h"

#include <algorithm>
#include <cctype>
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

// Reads a little-endian word byte by byte, so p needs no alignment: 34 12 00 00 (hex) gives
// 0x1234. Each byte is widened before its shift, as a promoted int could overflow at the top byte.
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

// Separates "there is no such file", which DictionaryLoad may accept, from a file that exists but
// cannot be opened, which it treats as an error.
bool absent(plat::FileError e) {
    return e == plat::FileError::NotFound || e == plat::FileError::PathNotFound ||
           e == plat::FileError::InvalidName;
}
}  // namespace

// Holds the one copy that owns the main dictionary's memory. TtsFreeHandle only blanks an
// instance's own main slot, and frees this one when InstanceCount is 0.
TtsDictionary& SharedMainDictionary() {
    static TtsDictionary d;
    return d;
}

uint32_t& InstanceCount() {
    static uint32_t n = 0;
    return n;
}

// Both names are replaced under one lock, so DictionaryPaths cannot pair an old main path with a
// new user path.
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

// May be called again on a freed dictionary, since deleting null does nothing. The count of 0 is
// what lets DictionaryLoad fill it anew.
void DictionaryFree(TtsDictionary& d) {
    delete[] d.block;
    delete[] d.table;
    d.block = nullptr;
    d.table = nullptr;
    d.count = 0;
}

// Reads the header, checks the sizes it claims, then reads offsets and entry data into fresh
// memory and checks each entry. The caller's dictionary is filled in only at the end, so every
// failure past the first check leaves it empty.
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
    // A short read counts as a failure, just like a read error.
    auto read_exact = [&](void* to, size_t n) { return f.read(to, n) == static_cast<int64_t>(n); };

    uint8_t word[4];
    if (!read_exact(word, 4)) return fail(TTS_ERROR);
    const uint32_t n = get32(word);
    // Returns before the data size is read, so a file of just four zero bytes is a valid empty
    // dictionary.
    if (n == 0) return TTS_OK;
    if (!read_exact(word, 4)) return fail(TTS_ERROR);
    const uint32_t data_size = get32(word);
    // The offsets and the entry data must lie inside the file.
    const uint64_t needed = 8 + uint64_t{n} * 4 + data_size;
    // The sum is made in 64 bits: with n = 0x40000000, n * 4 would wrap to 0 in 32 bits and the
    // check would pass. Coming before the allocations, it also keeps a damaged header from asking
    // for far more memory than the file's size warrants. Extra bytes after the entry data are
    // accepted.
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
    // Either allocation may have failed alone; deleting the null one is harmless.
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
        // The smallest entry passes exactly: with off 0 and data_size 6, p is block + 4, the first
        // NUL lies at 4 and the second at 5, the last byte of the data.
        const uint32_t off = get32(&offsets[size_t{i} * 4]);
        // Form class, then two NUL-terminated texts, all inside the entry data.
        if (uint64_t{off} + 4 + 2 > data_size) return refuse(TTS_ERROR);
        const uint8_t* p = block + off + 4;
        const uint8_t* end = block + data_size;
        const uint8_t* nul1 = static_cast<const uint8_t*>(std::memchr(p, 0, static_cast<size_t>(end - p)));
        // A spelling whose NUL is the last data byte leaves no room for a pronunciation, not even
        // an empty one.
        if (!nul1 || nul1 + 1 >= end) return refuse(TTS_ERROR);
        const uint8_t* nul2 =
            static_cast<const uint8_t*>(std::memchr(nul1 + 1, 0, static_cast<size_t>(end - nul1 - 1)));
        if (!nul2) return refuse(TTS_ERROR);
        table[i] = block + off;
    }
    // From here the dictionary owns both arrays. The table's pointers lead into block, so the two
    // must be replaced and freed together.
    dict.block = block;
    dict.table = table;
    dict.count = n;
    return TTS_OK;
}

bool DictionarySetAside(const std::string& path) {
    if (path.empty()) return false;
    const std::string bad = path + ".bad";
    // The result is ignored, as there may be no older copy; only the move decides what is
    // returned.
    plat::delete_file(bad);
    return plat::move_file(path, bad);
}

// The view points into the dictionary's block and is valid only until that is freed or rebuilt,
// which every successful edit does. An index out of range gives null texts and class 0.
DictEntryView DictionaryEntry(const TtsDictionary& d, uint32_t index) {
    DictEntryView v;
    if (index >= d.count || !d.table) return v;
    const uint8_t* p = d.table[index];
    v.form_class = get32(p);
    v.spelling = reinterpret_cast<const char*>(p + 4);
    v.pronunciation = v.spelling + std::strlen(v.spelling) + 1;
    return v;
}

namespace {

// Owns copies of its texts, so that entries outlive the block they came from while rebuild
// replaces it.
struct Entry {
    uint32_t form_class;
    std::string spelling, pronunciation;
};

void put32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

// Compares spellings folded to upper case.
int folded_compare(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // The cast matters for Latin-1 letters: toupper is undefined for a negative char.
        const int ca = std::toupper(static_cast<unsigned char>(a[i]));
        const int cb = std::toupper(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    // When one spelling begins the other, the shorter comes first: CAT before CATS.
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// The entries in the order of the entry data, and for each slot of the pointer table the
// index of its entry among them.
void entries_of(const TtsDictionary& d, std::vector<Entry>& entries, std::vector<size_t>& slots) {
    std::vector<std::pair<const uint8_t*, uint32_t>> by_place;
    for (uint32_t i = 0; i < d.count; ++i) by_place.emplace_back(d.table[i], i);
    // Sorting by address recovers the order of the entry data. With slots 0, 1, 2 pointing to
    // offsets 20, 0, 10, the entries come out as those of slots 1, 2, 0, and slots becomes 2, 0,
    // 1. Two slots that share an offset yield two separate entries.
    std::sort(by_place.begin(), by_place.end());
    slots.assign(d.count, 0);
    for (size_t e = 0; e < by_place.size(); ++e) {
        const DictEntryView v = DictionaryEntry(d, by_place[e].second);
        entries.push_back({v.form_class, v.spelling, v.pronunciation});
        slots[by_place[e].second] = e;
    }
}

// Makes the dictionary anew from its entries and its slot order; none when there are no
// entries. 7, with the dictionary freed, when the memory cannot be had.
TtsResult rebuild(TtsDictionary& d, const std::vector<Entry>& entries, const std::vector<size_t>& slots) {
    // The old arrays go first, which is possible only because entries holds copies. A failed
    // allocation below therefore loses the dictionary's contents.
    DictionaryFree(d);
    if (slots.empty()) return TTS_OK;
    size_t size = 0;
    std::vector<size_t> offsets;
    for (const Entry& e : entries) {
        offsets.push_back(size);
        // Class word, two texts and their NULs: "cat" with "kat" takes 4 + 3 + 1 + 3 + 1 = 12
        // bytes, so the next entry starts at 12.
        size += 4 + e.spelling.size() + 1 + e.pronunciation.size() + 1;
    }
    auto* block = new (std::nothrow) uint8_t[size + 1];
    auto** table = new (std::nothrow) uint8_t*[slots.size()];
    if (!block || !table) {
        delete[] block;
        delete[] table;
        return TTS_NO_MEMORY;
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        uint8_t* p = block + offsets[i];
        for (int b = 0; b < 4; ++b) p[b] = static_cast<uint8_t>(entries[i].form_class >> (8 * b));
        std::memcpy(p + 4, entries[i].spelling.c_str(), entries[i].spelling.size() + 1);
        std::memcpy(p + 5 + entries[i].spelling.size(), entries[i].pronunciation.c_str(),
                    entries[i].pronunciation.size() + 1);
    }
    block[size] = 0;
    for (size_t s = 0; s < slots.size(); ++s) table[s] = block + offsets[slots[s]];
    d.block = block;
    d.table = table;
    d.count = static_cast<uint32_t>(slots.size());
    return TTS_OK;
}

}  // namespace

bool DictionarySort(TtsDictionary& d) {
    if (d.count < 2 || !d.table) return false;
    auto spelling = [](const uint8_t* entry) { return std::string(reinterpret_cast<const char*>(entry + 4)); };
    auto before = [&](const uint8_t* a, const uint8_t* b) { return folded_compare(spelling(a), spelling(b)) < 0; };
    if (std::is_sorted(d.table, d.table + d.count, before)) return false;
    // Only the pointers move. The entry data stays in place, so the order of addition survives
    // sorting and saving.
    std::stable_sort(d.table, d.table + d.count, before);
    return true;
}

// Relies on the table being in folded order, as DictionarySort and UserDictAdd leave it. The
// binary search finds the first entry whose folded spelling is not below the one sought.
int32_t UserDictFind(const TtsDictionary& d, const std::string& spelling) {
    // The entries whose folded spelling is the same lie together; one of them may match
    // exactly.
    uint32_t low = 0, high = d.count;
    while (low < high) {
        const uint32_t mid = low + (high - low) / 2;
        if (folded_compare(DictionaryEntry(d, mid).spelling, spelling) < 0)
            low = mid + 1;
        else
            high = mid;
    }
    // With MAY and May stored in that order, a search for May starts at MAY, passes over it as not
    // identical, and returns the next index. The first different folded spelling ends the scan.
    for (uint32_t i = low; i < d.count; ++i) {
        const char* s = DictionaryEntry(d, i).spelling;
        if (folded_compare(s, spelling) != 0) break;
        if (spelling == s) return static_cast<int32_t>(i);
    }
    return -1;
}

TtsResult UserDictAdd(TtsDictionary& d, uint32_t form_class, const std::string& spelling,
                      const std::string& pronunciation) {
    // Only an identical spelling is refused; one that differs in letter case becomes an entry of
    // its own.
    if (UserDictFind(d, spelling) >= 0) return TTS_ERROR;
    std::vector<Entry> entries;
    std::vector<size_t> slots;
    entries_of(d, entries, slots);
    // After every entry whose folded spelling is not above the new one.
    size_t at = 0;
    while (at < slots.size() && folded_compare(entries[slots[at]].spelling, spelling) <= 0) ++at;
    entries.push_back({form_class, spelling, pronunciation});
    // The text goes to the end of the entry data and only its index is placed in sorted order.
    // Adding "cow" to "cat" and "dog" with slots 0, 1 gives at = 1 and slots 0, 2, 1.
    slots.insert(slots.begin() + static_cast<std::ptrdiff_t>(at), entries.size() - 1);
    return rebuild(d, entries, slots);
}

TtsResult UserDictDelete(TtsDictionary& d, const std::string& spelling) {
    const int32_t found = UserDictFind(d, spelling);
    if (found < 0) return TTS_ERROR;
    std::vector<Entry> entries;
    std::vector<size_t> slots;
    entries_of(d, entries, slots);
    const size_t gone = slots[static_cast<size_t>(found)];
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(gone));
    slots.erase(slots.begin() + found);
    // Entries behind the erased one moved down by one, so their indices must follow. Deleting
    // entry 0 from slots 0, 2, 1 leaves 2, 1, which become 1, 0.
    for (size_t& s : slots)
        if (s > gone) --s;
    return rebuild(d, entries, slots);
}

TtsResult UserDictReplace(TtsDictionary& d, const std::string& spelling, const std::string& pronunciation) {
    const int32_t found = UserDictFind(d, spelling);
    if (found < 0) return TTS_ERROR;
    // Taken by value before the delete, which frees the block the entry lies in.
    const uint32_t form_class = DictionaryEntry(d, static_cast<uint32_t>(found)).form_class;
    if (const TtsResult r = UserDictDelete(d, spelling)) return r;
    // The replaced entry moves to the end of the entry data and behind others of the same folded
    // spelling. If memory runs out here, the whole dictionary is gone, not just this entry.
    return UserDictAdd(d, form_class, spelling, pronunciation);
}

std::vector<uint8_t> DictionaryFileBytes(const TtsDictionary& d) {
    std::vector<uint8_t> out;
    if (d.count == 0) return out;
    std::vector<Entry> entries;
    std::vector<size_t> slots;
    entries_of(d, entries, slots);
    std::vector<uint8_t> data;
    std::vector<uint32_t> offsets;
    for (const Entry& e : entries) {
        offsets.push_back(static_cast<uint32_t>(data.size()));
        put32(data, e.form_class);
        data.insert(data.end(), e.spelling.begin(), e.spelling.end());
        data.push_back(0);
        data.insert(data.end(), e.pronunciation.begin(), e.pronunciation.end());
        data.push_back(0);
    }
    put32(out, d.count);
    put32(out, static_cast<uint32_t>(data.size()));
    // Offsets follow the table's sorted order while the data keeps its own, so loading the bytes
    // restores both. One entry "cat" with "kat" makes 4 + 4 + 4 + 12 = 24 bytes.
    for (size_t s : slots) put32(out, offsets[s]);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

TtsResult UserDictSave(const TtsDictionary& d, const std::string& device_path) {
    // Without entries nothing is written, so a file already at that path keeps its old contents
    // after the last entry is deleted.
    if (d.count == 0) return TTS_ERROR;
    const std::vector<uint8_t> bytes = DictionaryFileBytes(d);
    return plat::write_file_atomic(device_path, bytes.data(), bytes.size()) ? TTS_OK : TTS_ERROR;
}

}  // namespace tts
