// The learned infrared devices and functions as records of the IR area: names, free numbers,
// deletion with placeholders, and the sorted lists the menus show.
#include <cstring>

#include "ir.h"
#include "vocab/dbase.h"

namespace comm {

// Reads, writes and deletes infrared device and function records in one area of the database, and
// builds the sorted lists shown on screen. Names and lists are read through two-byte keys, so the
// three-byte placeholders left by a deletion stay out of them. The current device and function are
// kept as positions in the sorted lists; IrCurrentDeviceNumber and IrCurrentFunctionNumber turn
// these into record numbers. After a change to the device records IrRefreshLists must run before a
// position is relied on, because the order may have changed.
IrDeviceList g_irDevices;
IrFunctionList g_irFunctions;
uint8_t g_irCurrentDevice = 0;
uint8_t g_irCurrentFunction = 0;

namespace {

bool ValidNumber(int n) { return n >= 0 && n <= 255; }

bool ReadMessage(const uint8_t* key, int key_len, std::string* message) {
    vocab::DbRecordInfo info;
    if (!vocab::DbInspectRecord(vocab::IR_AREA, key, key_len, &info)) return false;
    *message = std::move(info.message);
    return true;
}

// The name part of a message: up to its first zero, at most IR_NAME_MAX characters.
void CopyName(const std::string& message, char* name) {
    // A message may have no zero, as device names are stored without one, so the scan is bounded
    // by the message size as well as by IR_NAME_MAX. name needs IR_NAME_MAX + 1 bytes for the zero
    // added below.
    const size_t n = strnlen(message.data(), message.size() < IR_NAME_MAX ? message.size() : IR_NAME_MAX);
    memcpy(name, message.data(), n);
    name[n] = 0;
}

bool AreaEmpty() { return vocab::DbAreaSize(vocab::IR_AREA) <= vocab::MAIN_LINK_SIZE; }

// Deletes {first, second} and leaves the placeholder {first, second, 0}.
int DeleteWithPlaceholder(uint8_t first, uint8_t second) {
    const uint8_t key[3] = {first, second, 0};
    // Only the first two bytes are the key here. When that record does not exist no placeholder is
    // written, so a number never used stays free.
    if (vocab::DbDeleteRecord(vocab::IR_AREA, key, 2) != vocab::DB_OK) return 0;
    vocab::DbReplaceRecord(vocab::IR_AREA, key, 3, {.message = " ", .messageLen = 1});
    return 1;
}

// Calls fn(second byte, message) for every two-byte key of the group `first`.
template <typename Fn>
void ForEachPair(int first, Fn fn) {
    vocab::DbForEachRecord(vocab::IR_AREA, [&](const vocab::DbRecordInfo& r) {
        if (r.key_len == 2 && r.key[0] == first) fn(r.key[1], r.message);
    });
}

}  // namespace

int IrGetDeviceName(int device, char* name) {
    if (!ValidNumber(device)) return 0;
    const uint8_t key[2] = {IR_DEVICE_KEY, static_cast<uint8_t>(device)};
    std::string message;
    if (!ReadMessage(key, 2, &message)) return 0;
    CopyName(message, name);
    return 1;
}

int IrGetFunctionName(int function, int device, char* name) {
    if (!ValidNumber(device) || !ValidNumber(function)) return 0;
    const uint8_t key[2] = {static_cast<uint8_t>(device), static_cast<uint8_t>(function)};
    std::string message;
    if (!ReadMessage(key, 2, &message)) return 0;
    CopyName(message, name);
    return 1;
}

int IrCurrentDeviceNumber() {
    return g_irCurrentDevice < g_irDevices.count ? g_irDevices.entry[g_irCurrentDevice].number : -1;
}

int IrCurrentFunctionNumber() {
    return g_irCurrentFunction < g_irFunctions.count ? g_irFunctions.entry[g_irCurrentFunction].number : -1;
}

int IrNameInUse(int kind, const char* name, int except) {
    if (name == nullptr || (kind != IR_KIND_FUNCTION && kind != IR_KIND_DEVICE)) return 1;
    if (AreaEmpty()) return 0;
    const int first = kind == IR_KIND_DEVICE ? IR_DEVICE_KEY : IrCurrentDeviceNumber();
    if (first < 0) return 0;
    int found = 0;
    ForEachPair(first, [&](int number, const std::string& message) {
        char stored[IR_NAME_MAX + 1];
        // The stored name is cut to 15 characters before the comparison, which is byte for byte;
        // callers must bring the new name to the stored letter case first.
        CopyName(message, stored);
        if (number != except && strcmp(stored, name) == 0) found = 1;
    });
    return found;
}

int IrFindFreeNumber(int kind) {
    int prefix, limit, start;
    if (kind == IR_KIND_DEVICE) {
        prefix = IR_DEVICE_KEY, limit = IR_MAX_DEVICES, start = IR_FIRST_USER_DEVICE;
    } else {
        prefix = IrCurrentDeviceNumber(), limit = IR_MAX_FUNCTIONS, start = 0;
        if (prefix < 0 || prefix >= IR_NUMBERS) return -1;
    }
    int count = 0;
    for (int n = 0; n < IR_NUMBERS; ++n) {
        const uint8_t key[2] = {static_cast<uint8_t>(prefix), static_cast<uint8_t>(n)};
        // 0 means that neither the record nor its placeholder is there; the bit with value 2 marks
        // a live record. With {254, 2} live and only {254, 3, 0} left of device 3, number 3 gives
        // a non-zero result without that bit, so it is passed over and not counted.
        const int found = vocab::DbFindRecord(vocab::IR_AREA, key, 2);
        if (found == 0) return count >= limit ? IR_FULL : n;
        if (found & 2) ++count;
    }
    // Every number was used once: take one whose record was deleted.
    for (int n = start; n < IR_NUMBERS; ++n) {
        const uint8_t key[3] = {static_cast<uint8_t>(prefix), static_cast<uint8_t>(n), 0};
        if (vocab::DbFindRecord(vocab::IR_AREA, key, 3) & 2) {
            // The limit is tested before the placeholder is deleted, so a refusal leaves the
            // records unchanged.
            if (count >= limit) return IR_FULL;
            vocab::DbDeleteRecord(vocab::IR_AREA, key, 3);
            return n;
        }
    }
    return -1;
}

int IrDeleteFunctionRecord(int device, int function) {
    if (!ValidNumber(device) || !ValidNumber(function)) return 0;
    return DeleteWithPlaceholder(static_cast<uint8_t>(device), static_cast<uint8_t>(function));
}

void IrDeleteDevice(int device) {
    if (!ValidNumber(device)) return;
    int functions[IR_NUMBERS];
    int n = 0;
    // The numbers are gathered first and deleted after the walk, so the area does not change while
    // DbForEachRecord goes through it.
    ForEachPair(device, [&](int number, const std::string&) {
        if (n < IR_MAX_FUNCTIONS) functions[n++] = number;
    });
    for (int i = 0; i < n; ++i) IrDeleteFunctionRecord(device, functions[i]);
    DeleteWithPlaceholder(IR_DEVICE_KEY, static_cast<uint8_t>(device));
}

bool IrReadFunction(int device, int function, IrFunctionParts* parts) {
    if (!ValidNumber(device) || !ValidNumber(function)) return false;
    const uint8_t key[2] = {static_cast<uint8_t>(device), static_cast<uint8_t>(function)};
    std::string message;
    if (!ReadMessage(key, 2, &message)) return false;
    IrSplitFunction(device, std::move(message), parts);
    return true;
}

void IrSplitFunction(int device, std::string message, IrFunctionParts* parts) {
    *parts = IrFunctionParts{};
    // parts->code will point into this string, so the caller must leave it unchanged while using
    // the code; a copied IrFunctionParts still points into the string of the first.
    parts->message = std::move(message);
    const std::string& m = parts->message;
    size_t end = m.find('\0');
    if (end == std::string::npos) {   // a name without its zero: no code can follow
        parts->name = m;
        return;
    }
    parts->name = m.substr(0, end);
    if (device < IR_FIRST_USER_DEVICE) {
        const size_t command_end = m.find('\0', end + 1);
        parts->command = m.substr(end + 1, command_end == std::string::npos ? std::string::npos : command_end - end - 1);
        if (device == 0 || command_end == std::string::npos) return;
        end = command_end;
    }
    // PLAY has its zero at 4, so the code starts at 4 + 4 = 8. VOL has it at 3, and 3 + 4 = 7
    // rounds down to 4: the code follows the zero directly.
    const size_t offset = IrCodeOffset(end);
    if (offset < m.size()) {
        parts->code = reinterpret_cast<const uint8_t*>(m.data()) + offset;
        parts->code_size = m.size() - offset;
    }
}

std::string IrFunctionMessage(const char* name, const uint8_t* code, size_t code_size) {
    std::string message(name);
    message.push_back('\0');
    if (code && code_size > 0) {
        // size() - 1 is the offset of the zero just added, the same value IrSplitFunction starts
        // from, so writer and reader arrive at the same code offset.
        message.resize(IrCodeOffset(message.size() - 1), '\0');
        message.append(reinterpret_cast<const char*>(code), code_size < IR_RECORD_CODE_MAX ? code_size : IR_RECORD_CODE_MAX);
    }
    return message;
}

bool IrCodeFitsRecord(const char* name, size_t code_size) {
    // strlen(name) is where IrFunctionMessage puts the zero. A code of size 0 does not fit either,
    // so a signal that encoded to nothing is turned away.
    const size_t offset = IrCodeOffset(strlen(name));
    return code_size > 0 && code_size <= IR_RECORD_CODE_MAX &&
           offset + code_size <= static_cast<size_t>(vocab::DB_MAX_MESSAGE);
}

int IrWriteRecord(int device, int function, const std::string& message) {
    if (!ValidNumber(device) || !ValidNumber(function)) return vocab::DB_BAD_KEY;
    const uint8_t key[2] = {static_cast<uint8_t>(device), static_cast<uint8_t>(function)};
    return vocab::DbReplaceRecord(vocab::IR_AREA, key, 2,
                                  {.message = message.data(), .messageLen = static_cast<int>(message.size())});
}

void IrSortList(IrListEntry* entries, int count) {
    // A Shell sort: gaps not below count do nothing, so 16 devices are sorted by 7, 3 and 1 alone.
    // The last gap must be 1, as that pass completes the order.
    static const int gaps[] = {1391376, 463792, 198768, 86961, 33936, 13776, 4592, 1968, 861, 336, 112, 48, 21, 7, 3, 1};
    for (int gap : gaps) {
        for (int i = gap; i < count; ++i) {
            const IrListEntry moving = entries[i];
            int j = i;
            for (; j >= gap && strcmp(entries[j - gap].name, moving.name) > 0; j -= gap) entries[j] = entries[j - gap];
            entries[j] = moving;
        }
    }
}

namespace {

// Whether a function message holds more than its name and zero.
bool HasSignal(const std::string& message) { return message.size() > strlen(message.c_str()) + 1; }

}  // namespace

void IrBuildDeviceList(IrDeviceList* list) {
    list->count = 0;
    ForEachPair(IR_DEVICE_KEY, [&](int number, const std::string& message) {
        if (list->count >= IR_MAX_DEVICES || message.empty()) return;
        IrListEntry& e = list->entry[list->count++];
        e = IrListEntry{};
        e.number = number;
        CopyName(message, e.name);
    });
    // This runs after the first walk has ended, since each device needs a walk over its own
    // functions. One function with more than a name is enough to mark the device.
    for (int i = 0; i < list->count; ++i) {
        IrListEntry& e = list->entry[i];
        ForEachPair(e.number, [&](int, const std::string& message) {
            if (HasSignal(message)) e.has_signal = 1;
        });
    }
    IrSortList(list->entry, list->count);
}

void IrBuildFunctionList(int device, IrFunctionList* list) {
    list->count = 0;
    // Group 254 holds the device names, which would otherwise be listed as functions. The -1 of a
    // missing current device also ends here, with an empty list.
    if (!ValidNumber(device) || device == IR_DEVICE_KEY) return;
    ForEachPair(device, [&](int number, const std::string& message) {
        if (list->count >= IR_MAX_FUNCTIONS) return;
        IrListEntry& e = list->entry[list->count++];
        e = IrListEntry{};
        e.number = number;
        e.has_signal = HasSignal(message) ? 1 : 0;
        CopyName(message, e.name);
    });
    IrSortList(list->entry, list->count);
}

void IrRefreshLists() {
    IrBuildDeviceList(&g_irDevices);
    // The device position is brought into range before the function list is built from it. With no
    // devices it becomes 0, IrCurrentDeviceNumber gives -1 and the function list comes out empty.
    if (g_irCurrentDevice >= g_irDevices.count) g_irCurrentDevice = 0;
    IrBuildFunctionList(IrCurrentDeviceNumber(), &g_irFunctions);
    if (g_irCurrentFunction >= g_irFunctions.count) g_irCurrentFunction = 0;
}

}  // namespace comm
