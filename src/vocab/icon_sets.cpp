// The four icon sets: name indexes read whole on first use and searched by binary search,
// data files mapped read-only on first use. Several threads draw keys, so both are loaded
// lazily under a lock per set and size and published through atomic pointers; nothing is
// removed before IconSetsCloseAll at exit.
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "frame/Settings.h"
#include "frame/crt.h"
#include "icon.h"
#include "platform/files.h"
#include "platform/trace.h"

namespace vocab {

namespace {

// File names by set and size; null: the set has no file of that size.
const char* const kSetFiles[kIconSets][kIconSizes] = {
    {"HQ_ICONSS", "HQ_ICONSM", "HQ_ICONSL"},
    {"ICONSS", "ICONSM", "ICONSML"},
    {nullptr, "PCS", nullptr},
    {"XTRAS", "XTRAM", "XTRAML"},
};

struct LoadedIndex {
    std::unique_ptr<uint8_t[]> records;
    uint32_t count = 0;
};

struct SetSlot {
    std::mutex lock;                            // held while the index or the view is loaded
    std::atomic<LoadedIndex*> index{nullptr};   // published once loaded
    std::atomic<plat::FileMapping*> view{nullptr};
};

std::array<std::array<SetSlot, kIconSizes>, kIconSets> g_sets;
std::atomic<char> g_xtra_marker{0};

bool valid_pair(int set, int size) {
    return set >= 0 && set < kIconSets && size >= 0 && size < kIconSizes && kSetFiles[set][size];
}

std::string set_path(int set, int size, const char* extension) {
    return std::string("\\Storage Card\\ICONS\\") + kSetFiles[set][size] + extension;
}

// Compares a looked-up name with the name field of a record (at most 9 bytes, so a record
// without its terminator is still read inside its field).
int compare_record(const char* name, const uint8_t* record) {
    return frame::strnicmp(name, reinterpret_cast<const char*>(record), kIconNameField);
}

// Reads a ".tbl" file whole. A trailing partial record is ignored; an index whose records
// are out of order cannot be searched and is reported and treated as empty.
LoadedIndex* read_index(int set, int size) {
    const std::string path = set_path(set, size, ".tbl");
    plat::File f;
    if (!f.open(path, plat::kFileRead, plat::Disposition::OpenExisting)) return nullptr;
    const int64_t bytes = f.size();
    auto index = std::make_unique<LoadedIndex>();
    if (bytes < 0 || bytes > kMaxIndexBytes) {
        plat::trace("icons", "%s: index of %lld bytes refused", kSetFiles[set][size], static_cast<long long>(bytes));
        return index.release();
    }
    const uint32_t count = static_cast<uint32_t>(bytes / kIconRecordSize);
    if (bytes % kIconRecordSize)
        plat::trace("icons", "%s: partial record at the end of the index ignored", kSetFiles[set][size]);
    if (count == 0) return index.release();
    const size_t want = static_cast<size_t>(count) * kIconRecordSize;
    std::unique_ptr<uint8_t[]> records(new uint8_t[want]);
    size_t got = 0;
    while (got < want) {
        const int64_t n = f.read(records.get() + got, want - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    if (got < want) {
        plat::trace("icons", "%s: index could not be read", kSetFiles[set][size]);
        return nullptr;   // the next search tries again
    }
    for (uint32_t i = 1; i < count; ++i) {
        char previous[kIconNameField + 1] = {};
        memcpy(previous, records.get() + static_cast<size_t>(i - 1) * kIconRecordSize, kIconNameField);
        if (compare_record(previous, records.get() + static_cast<size_t>(i) * kIconRecordSize) >= 0) {
            plat::trace("icons", "%s: index not sorted at record %u, set ignored", kSetFiles[set][size], i);
            return index.release();
        }
    }
    index->records = std::move(records);
    index->count = count;
    return index.release();
}

const LoadedIndex* loaded_index(int set, int size) {
    if (!valid_pair(set, size)) return nullptr;
    SetSlot& slot = g_sets[set][size];
    if (LoadedIndex* index = slot.index.load(std::memory_order_acquire)) return index;
    std::lock_guard<std::mutex> hold(slot.lock);
    if (LoadedIndex* index = slot.index.load(std::memory_order_acquire)) return index;
    LoadedIndex* index = read_index(set, size);
    if (index) slot.index.store(index, std::memory_order_release);
    return index;
}

// The record of the name in one set and size, or null.
const uint8_t* search(int set, int size, const char* name) {
    const LoadedIndex* index = loaded_index(set, size);
    if (!index || index->count == 0) return nullptr;
    int64_t low = 0, high = static_cast<int64_t>(index->count) - 1;
    while (low <= high) {
        const int64_t mid = (low + high) / 2;
        const uint8_t* record = index->records.get() + static_cast<size_t>(mid) * kIconRecordSize;
        const int c = compare_record(name, record);
        if (c == 0) return record;
        if (c < 0)
            high = mid - 1;
        else
            low = mid + 1;
    }
    return nullptr;
}

// The set a name selects and its fallback (-1 when none); the name is copied into buf with
// the first 0xF1 written as '~'.
void choose_set(const char* name, char (&buf)[16], int* set, int* fallback) {
    size_t n = 0;
    for (; name && name[n] && n < sizeof buf - 1; ++n) buf[n] = name[n];
    buf[n] = 0;
    if (char* tilde = strchr(buf, '\xF1')) *tilde = '~';
    const char last = n ? buf[n - 1] : 0;
    const char marker = g_xtra_marker.load(std::memory_order_relaxed);
    if (last == '!') {
        *set = 2;
        *fallback = -1;
    } else if (marker && last == marker) {
        *set = 3;
        *fallback = -1;
    } else if (frame::status.UseHQIcons) {
        *set = 0;
        *fallback = 1;
    } else {
        *set = 1;
        *fallback = 0;
    }
}

}  // namespace

const char* IconSetFileName(int set, int size) { return valid_pair(set, size) ? kSetFiles[set][size] : nullptr; }

int IconNameCompare(const char* a, const char* b) { return frame::strnicmp(a, b, kIconNameField); }

void SetXtraIconMarker(char marker) { g_xtra_marker.store(marker, std::memory_order_relaxed); }
char XtraIconMarker() { return g_xtra_marker.load(std::memory_order_relaxed); }

IconIndexView IconSetIndex(int set, int size) {
    const LoadedIndex* index = loaded_index(set, size);
    if (!index) return {};
    return {index->records.get(), index->count};
}

int FindIconInSet(int set, int size, const char* name, IconRef* ref) {
    char buf[16];
    size_t n = 0;
    for (; name && name[n] && n < sizeof buf - 1; ++n) buf[n] = name[n];
    buf[n] = 0;
    const uint8_t* record = search(set, size, buf);
    if (!record) return 0;
    if (ref) {
        memcpy(ref->record, record, kIconRecordSize);
        ref->set = set;
    }
    return 1;
}

int FindIcon(const char* name) {
    char buf[16];
    int set = 0, fallback = -1;
    choose_set(name, buf, &set, &fallback);
    for (int s : {set, fallback}) {
        if (s < 0) continue;
        for (int size = 2; size >= 0; --size)
            if (search(s, size, buf)) return 1;
    }
    return 0;
}

int GetIconBitsForDraw(const char* name, int* size, IconRef* ref, int exact) {
    if (!size || *size < 0 || *size >= kIconSizes) return 0;
    char buf[16];
    int set = 0, fallback = -1;
    choose_set(name, buf, &set, &fallback);
    for (int s : {set, fallback}) {
        if (s < 0) continue;
        const uint8_t* record = search(s, *size, buf);
        int found = *size;
        for (int other = 2; !record && !exact && other >= 0; --other) {
            if (other == *size) continue;
            record = search(s, other, buf);
            found = other;
        }
        if (record) {
            if (ref) {
                memcpy(ref->record, record, kIconRecordSize);
                ref->set = s;
            }
            *size = found;
            return 1;
        }
    }
    return 0;
}

const uint8_t* MapIconSet(int set, int size, size_t* length) {
    if (length) *length = 0;
    if (!valid_pair(set, size)) return nullptr;
    SetSlot& slot = g_sets[set][size];
    plat::FileMapping* view = slot.view.load(std::memory_order_acquire);
    if (!view) {
        std::lock_guard<std::mutex> hold(slot.lock);
        view = slot.view.load(std::memory_order_acquire);
        if (!view) {
            auto mapping = std::make_unique<plat::FileMapping>();
            const std::string path = set_path(set, size, ".zyn");
            if (!mapping->open(path)) {
                // A missing file leaves the set empty; a file that exists but cannot be
                // mapped is a fault worth reporting. Either way the next call tries again.
                if (plat::file_exists(path))
                    frame::AssertFailed("m_hMappedFile[iconSet][icon_size] != NULL", __FILE__, __LINE__);
                return nullptr;
            }
            view = mapping.release();
            slot.view.store(view, std::memory_order_release);
        }
    }
    if (length) *length = view->size();
    return view->data();
}

void IconSetsCloseAll() {
    for (auto& sizes : g_sets)
        for (SetSlot& slot : sizes) {
            std::lock_guard<std::mutex> hold(slot.lock);
            delete slot.index.exchange(nullptr);
            delete slot.view.exchange(nullptr);
        }
}

int IconRefData(const IconRef& ref, int size, const uint8_t** data, size_t* length) {
    *data = nullptr;
    *length = 0;
    size_t file_size = 0;
    const uint8_t* base = MapIconSet(ref.set, size, &file_size);
    if (!base) return 0;
    const uint32_t offset = ReadLE32(ref.record + 10);
    const uint32_t bytes = ReadLE32(ref.record + 14);
    if (offset >= file_size) {
        plat::trace("icons", "%.9s: offset %u past the end of %s.zyn", reinterpret_cast<const char*>(ref.record),
                    offset, kSetFiles[ref.set][size]);
        return 0;
    }
    *data = base + offset;
    *length = file_size - offset;
    // The record's length must lie inside the file; a picture-file entry needs one, an
    // entry in the device's own format is otherwise bounded by the end of the file.
    if (bytes > *length || (bytes == 0 && ref.record[9] == 0)) {
        plat::trace("icons", "%.9s: %u bytes at %u do not fit in %s.zyn", reinterpret_cast<const char*>(ref.record),
                    bytes, offset, kSetFiles[ref.set][size]);
        *data = nullptr;
        *length = 0;
        return 0;
    }
    if (bytes) *length = bytes;
    return 1;
}

}  // namespace vocab
