// The paired-device file and table, the found table and the visible list (bt_devices.h).
#include "bt_devices.h"

#include <algorithm>
#include <cstring>

#include "bt_parse.h"
#include "platform/files.h"
#include "platform/trace.h"

namespace comm {

namespace {

// Byte layout of a stored record: name at 0 to 256, address at 257 to 274, then one byte each for
// profiles, modules and auto-connect, and link data from 278. Changing a size here makes existing
// files unreadable.
constexpr size_t kNameField = 257, kAddressOffset = 257, kAddressField = 18;
constexpr size_t kProfilesOffset = 275, kModulesOffset = 276, kAutoOffset = 277, kLinkOffset = 278;

// Reads up to the first zero byte or the field's end, so a field without a terminator does not run
// into the next one.
std::string text_field(const uint8_t* p, size_t field) {
    size_t n = 0;
    while (n < field && p[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

// A profile-bits value with 0x100 set is stored as the phone bit.
uint8_t stored_profiles(uint16_t bits) { return (bits & BT_PHONE_SERIAL) ? BT_PHONE : static_cast<uint8_t>(bits); }

}  // namespace

// Writes exactly BT_RECORD_SIZE bytes, which out must have room for. Clearing first, and copying
// at most one byte less than each text field, guarantees a terminator: a name is cut at 256 bytes
// and an address at 17.
void BtRecordToBytes(const BtDeviceRecord& r, uint8_t* out) {
    std::memset(out, 0, BT_RECORD_SIZE);
    std::memcpy(out, r.name.data(), std::min(r.name.size(), kNameField - 1));
    std::memcpy(out + kAddressOffset, r.address.data(), std::min(r.address.size(), kAddressField - 1));
    out[kProfilesOffset] = r.profiles;
    out[kModulesOffset] = r.modules;
    out[kAutoOffset] = r.auto_connect;
    std::memcpy(out + kLinkOffset, r.link_data, BT_LINK_DATA);
}

// Accepts both record sizes. Too little data or an invalid address gives a default record, so a
// damaged entry does not spoil the others.
BtDeviceRecord BtRecordFromBytes(const uint8_t* in, size_t size) {
    BtDeviceRecord r;
    if (size < BT_OLD_RECORD_SIZE) return r;
    const std::string address = text_field(in + kAddressOffset, kAddressField);
    if (!BtIsAddress(address)) return r;
    r.address = address;
    r.name = text_field(in, kNameField);
    r.profiles = in[kProfilesOffset];
    // Only bits 1 (module A) and 2 (module B) have a meaning; stray bits from the file are masked
    // off.
    r.modules = in[kModulesOffset] & 3;
    // The shorter old record has no auto-connect byte or link data, so those keep their defaults.
    if (size >= BT_RECORD_SIZE) {
        r.auto_connect = in[kAutoOffset];
        std::memcpy(r.link_data, in + kLinkOffset, BT_LINK_DATA);
    }
    return r;
}

// Returns BT_PAIRED_MAX entries whatever the input length, which lets the other functions index
// the table without checking its size.
std::vector<BtDeviceRecord> BtDevicesFromBytes(const std::string& bytes) {
    std::vector<BtDeviceRecord> table(BT_PAIRED_MAX);
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    // The total length tells the formats apart: anything shorter than a full current file is read
    // as old records.
    const size_t record = bytes.size() >= BT_DEVICES_FILE_SIZE ? BT_RECORD_SIZE : BT_OLD_RECORD_SIZE;
    for (int i = 0; i < BT_PAIRED_MAX; ++i) {
        const size_t at = static_cast<size_t>(i) * record;
        // A partial record at the end is ignored, and the remaining entries stay empty.
        if (at + record > bytes.size()) break;
        table[static_cast<size_t>(i)] = BtRecordFromBytes(p + at, record);
    }
    return table;
}

// The output has the full file size even for a short table, so BtDevicesFromBytes recognises the
// current layout when reading it back.
std::string BtDevicesToBytes(const std::vector<BtDeviceRecord>& table) {
    std::string out(BT_DEVICES_FILE_SIZE, '\0');
    auto* p = reinterpret_cast<uint8_t*>(out.data());
    for (size_t i = 0; i < table.size() && i < BT_PAIRED_MAX; ++i) BtRecordToBytes(table[i], p + i * BT_RECORD_SIZE);
    return out;
}

// Shared by the connection code and the table functions; hold BtDevicesLock while touching it.
// Entries of visible are indexes into whichever table was listed last.
BtTables g_BtTables;

// Recursive because locked functions call each other, as BtCountPaired does with BtVisibleList.
// Being a local static, it is built on first use, whatever the order of static initialisation.
std::recursive_mutex& BtDevicesLock() {
    static std::recursive_mutex m;
    return m;
}

// A missing file gives an empty table. Forgetting clears only the module bits: names and link data
// remain, so BtDeviceAddModule can revive a record before BtDevicesCompact discards it.
void BtDevicesLoad(bool forget_pairings) {
    std::lock_guard<std::recursive_mutex> lk(BtDevicesLock());
    std::string bytes;
    if (!plat::read_file(BT_DEVICES_FILE, &bytes)) bytes.clear();
    g_BtTables.paired = BtDevicesFromBytes(bytes);
    if (forget_pairings)
        for (BtDeviceRecord& r : g_BtTables.paired) r.modules = 0;
    g_BtTables.dirty = false;
}

// Returns 1 only if the file was written; 0 means either nothing to save or a failure. After a
// failure dirty keeps its value, so changes still pending are tried again by the next save.
int BtDevicesSave(bool force) {
    std::lock_guard<std::recursive_mutex> lk(BtDevicesLock());
    if (!g_BtTables.dirty && !force) return 0;
    const std::string bytes = BtDevicesToBytes(g_BtTables.paired);
    if (!plat::write_file_atomic(BT_DEVICES_FILE, bytes)) {
        // A read-only file is replaced once more after its attribute is cleared.
        plat::set_attributes(BT_DEVICES_FILE, 0);
        if (!plat::write_file_atomic(BT_DEVICES_FILE, bytes)) {
            plat::trace("bt", "devices not saved");
            return 0;
        }
    }
    g_BtTables.dirty = false;
    return 1;
}

// Removes records that have no address or no module, keeping the order of the rest. Indexes can
// shift, so do not carry one across this call.
void BtDevicesCompact() {
    std::lock_guard<std::recursive_mutex> lk(BtDevicesLock());
    std::vector<BtDeviceRecord> kept;
    for (const BtDeviceRecord& r : g_BtTables.paired)
        if (!r.empty() && r.modules != 0) kept.push_back(r);
    // Pads with empty records back to the fixed size that the index loops rely on.
    kept.resize(BT_PAIRED_MAX);
    g_BtTables.paired = kept;
    g_BtTables.dirty = true;
}

namespace {

// Expects the caller to hold the lock. Unlike BtDeviceFind it ignores module bits, so it also
// finds records whose pairings were forgotten.
int find_address_locked(const std::string& address) {
    for (int i = 0; i < BT_PAIRED_MAX; ++i)
        if (BtSameAddress(g_BtTables.paired[static_cast<size_t>(i)].address, address)) return i;
    return -1;
}

int first_empty_locked() {
    for (int i = 0; i < BT_PAIRED_MAX; ++i)
        if (g_BtTables.paired[static_cast<size_t>(i)].empty()) return i;
    return -1;
}

}  // namespace

// Notes that a module knows this address. An unknown device gets a record with just the address,
// and BtDeviceUpdate can fill in the rest. When the table is full the call does nothing.
void BtDeviceAddModule(const std::string& address, uint8_t module_bits) {
    if (!BtIsAddress(address)) return;
    std::lock_guard<std::recursive_mutex> lk(BtDevicesLock());
    int i = find_address_locked(address);
    if (i < 0) {
        i = first_empty_locked();
        if (i < 0) return;
        g_BtTables.paired[static_cast<size_t>(i)] = BtDeviceRecord{};
        g_BtTables.paired[static_cast<size_t>(i)].address = address;
    }
    g_BtTables.paired[static_cast<size_t>(i)].modules |= module_bits & 3;
    g_BtTables.dirty = true;
}

// Returns the record's index, or -1 for a bad address or a full table. For a known address only
// the module bits are merged; the name, profiles and other arguments are ignored, so use
// BtDeviceUpdate to change them.
int BtDeviceAdd(const std::string& address, const std::string& name, uint16_t profiles, uint8_t module_bits,
                int auto_connect, const uint8_t* link_data) {
    if (!BtIsAddress(address)) return -1;
    std::lock_guard<std::recursive_mutex> lk(BtDevicesLock());
    int i = find_address_locked(address);
    if (i >= 0) {
        g_BtTables.paired[static_cast<size_t>(i)].modules |= module_bits & 3;
        g_BtTables.dirty = true;
        return i;
    }
    i = first_empty_locked();
    if (i < 0) return -1;
    BtDeviceRecord& r = g_BtTables.paired[static_cast<size_t>(i)];
    r = BtDeviceRecord{};
    r.address = address;
    r.name = name.substr(0, BT_NAME_MAX);
    r.profiles = stored_profiles(profiles);
    r.modules = module_bits & 3;
    // Values from 0 to 254 are stored. A negative value or 255 leaves the default.
    if (auto_connect >= 0 && auto_connect < 255) r.auto_connect = static_cast<uint8_t>(auto_connect);
    if (link_data) std::memcpy(r.link_data, link_data, BT_LINK_DATA);
    g_BtTables.dirty = true;
    return i;
}

// Changes only what is supplied: a null name or link_data, zero profiles, or auto_connect outside
// 0 to 254 keeps the old value. Module bits are added, never removed, and unknown addresses are
// ignored.
void BtDeviceUpdate(const std::string& address, const char* name, uint16_t profiles, uint8_t module_bits,
                    int auto_connect, const uint8_t* link_data) {
    std::lock_guard<std::recursive_mutex> lk(BtDevicesLock());
    const int i = find_address_locked(address);
    if (i < 0) return;
    BtDeviceRecord& r = g_BtTables.paired[static_cast<size_t>(i)];
    if (name) r.name = std::string(name).substr(0, BT_NAME_MAX);
    if (profiles) r.profiles = stored_profiles(profiles);
    r.modules |= module_bits & 3;
    if (auto_connect >= 0 && auto_connect < 255) r.auto_connect = static_cast<uint8_t>(auto_connect);
    if (link_data) std::memcpy(r.link_data, link_data, BT_LINK_DATA);
    g_BtTables.dirty = true;
}

uint8_t BtDeviceModules(const std::string& address) {
    std::lock_guard<std::recursive_mutex> lk(BtDevicesLock());
    const int i = find_address_locked(address);
    return i < 0 ? 0 : g_BtTables.paired[static_cast<size_t>(i)].modules;
}

// Finds a device paired with at least one module in module_bits, so 3 means either module. When
// nothing matches, out keeps its former content.
int BtDeviceFind(const std::string& address, uint8_t module_bits, BtDeviceRecord* out) {
    std::lock_guard<std::recursive_mutex> lk(BtDevicesLock());
    for (int i = 0; i < BT_PAIRED_MAX; ++i) {
        const BtDeviceRecord& r = g_BtTables.paired[static_cast<size_t>(i)];
        if ((r.modules & module_bits) && BtSameAddress(r.address, address)) {
            if (out) *out = r;
            return i;
        }
    }
    return -1;
}

// False means unknown address or no change, which lets BtAutoConnect skip a needless file write.
bool BtDeviceSetAutoConnect(const std::string& address, uint8_t value) {
    std::lock_guard<std::recursive_mutex> lk(BtDevicesLock());
    const int i = find_address_locked(address);
    if (i < 0 || g_BtTables.paired[static_cast<size_t>(i)].auto_connect == value) return false;
    g_BtTables.paired[static_cast<size_t>(i)].auto_connect = value;
    g_BtTables.dirty = true;
    return true;
}

// Builds the filter that BtVisibleIndex uses. If records 1 and 3 of four match, visible becomes
// {1, 3}, the result is 2, and position 1 stands for record 3.
int BtVisibleList(uint16_t profiles, const std::vector<BtDeviceRecord>& table, int count) {
    std::lock_guard<std::recursive_mutex> lk(BtDevicesLock());
    g_BtTables.visible.clear();
    // No filter: the list stays empty, positions equal table indexes, and the whole count is
    // returned.
    if (profiles == 0) return count;
    for (int i = 0; i < count && i < static_cast<int>(table.size()); ++i)
        if (table[static_cast<size_t>(i)].profiles & stored_profiles(profiles)) g_BtTables.visible.push_back(i);
    return static_cast<int>(g_BtTables.visible.size());
}

// Counts only the leading run of filled records, which is the whole table after BtDevicesCompact.
// It also replaces the visible list, so positions then refer to the paired table.
int BtCountPaired(uint16_t profiles) {
    std::lock_guard<std::recursive_mutex> lk(BtDevicesLock());
    int taken = 0;
    while (taken < BT_PAIRED_MAX && !g_BtTables.paired[static_cast<size_t>(taken)].empty()) ++taken;
    return BtVisibleList(profiles, g_BtTables.paired, taken);
}

int BtVisibleIndex(int visible) {
    std::lock_guard<std::recursive_mutex> lk(BtDevicesLock());
    // Without a list the number comes back unchecked, even if negative or too large, so callers
    // test it against their own table.
    if (g_BtTables.visible.empty()) return visible;
    if (visible < 0 || visible >= static_cast<int>(g_BtTables.visible.size())) return -1;
    return g_BtTables.visible[static_cast<size_t>(visible)];
}

uint16_t BtPairedProfiles(int visible) {
    std::lock_guard<std::recursive_mutex> lk(BtDevicesLock());
    const int i = BtVisibleIndex(visible);
    if (i < 0 || i >= BT_PAIRED_MAX) return 0;
    return g_BtTables.paired[static_cast<size_t>(i)].profiles;
}

// Gives a meaningful answer only while the visible list was built from the found table. That table
// varies in length, hence the check against its size.
uint16_t BtFoundDeviceProfiles(int visible) {
    std::lock_guard<std::recursive_mutex> lk(BtDevicesLock());
    const int i = BtVisibleIndex(visible);
    if (i < 0 || i >= static_cast<int>(g_BtTables.found.size())) return 0;
    return g_BtTables.found[static_cast<size_t>(i)].profiles;
}

// Puts one hand-entered device in place of the last discovery's results and lists it at position
// 0, so BtPairDevice can take it like a found device.
void BtSetManualDevice(const std::string& address, const std::string& name, uint16_t profiles) {
    std::lock_guard<std::recursive_mutex> lk(BtDevicesLock());
    BtDeviceRecord r;
    r.address = address.substr(0, BT_ADDR_LEN);
    r.name = name.substr(0, BT_NAME_MAX);
    r.profiles = stored_profiles(profiles);
    g_BtTables.found.assign(1, r);
    g_BtTables.visible.assign(1, 0);
}

}  // namespace comm
