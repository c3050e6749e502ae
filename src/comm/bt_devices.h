// The Bluetooth devices the device is paired with (the file "\Storage Card\BTDEVICES": 32
// records of 292 bytes, no header; an older, shorter file holds 277-byte records), the table
// of devices the last inquiry found, and the visible index list the menus page through.
#pragma once
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace comm {

inline constexpr int BT_PAIRED_MAX = 32;
inline constexpr size_t BT_RECORD_SIZE = 292, BT_OLD_RECORD_SIZE = 277;
inline constexpr size_t BT_DEVICES_FILE_SIZE = BT_PAIRED_MAX * BT_RECORD_SIZE;   // 9,344
inline constexpr size_t BT_LINK_DATA = 14;
inline constexpr const char* BT_DEVICES_FILE = "\\Storage Card\\BTDEVICES";

// One paired or found device.
struct BtDeviceRecord {
    std::string name;       // up to 256 characters
    std::string address;    // 17 characters; empty marks an empty record
    uint8_t profiles = 0;   // profile bits (0x100 is kept as 2)
    uint8_t modules = 0;    // 1 module A, 2 module B
    uint8_t auto_connect = 0;
    uint8_t link_data[BT_LINK_DATA] = {};
    bool empty() const { return address.empty(); }
};

// The record's 292 bytes and back. Reading stops each text at its NUL (or the field's end)
// and takes an address only when it has the form of one; a record with another address
// counts as empty.
void BtRecordToBytes(const BtDeviceRecord& r, uint8_t* out);
BtDeviceRecord BtRecordFromBytes(const uint8_t* in, size_t size);

// The paired table's records from a file's bytes: 9,344 bytes or more give 32 records of 292
// (the rest ignored), a shorter file 277-byte records with nothing after the auto-connect
// field (what does not fill a whole record is ignored).
std::vector<BtDeviceRecord> BtDevicesFromBytes(const std::string& bytes);
std::string BtDevicesToBytes(const std::vector<BtDeviceRecord>& table);

// ---- The program's tables (Paired devices), guarded by BtDevicesLock

struct BtTables {
    std::vector<BtDeviceRecord> paired = std::vector<BtDeviceRecord>(BT_PAIRED_MAX);
    bool dirty = false;
    std::vector<BtDeviceRecord> found;
    std::vector<int> visible;   // indices into the paired or the found table
};
extern BtTables g_BtTables;
std::recursive_mutex& BtDevicesLock();

// Reads the file (a missing or unreadable file gives an empty table); with forget_pairings,
// every record's module bits are cleared. Clears the dirty flag.
void BtDevicesLoad(bool forget_pairings);
// Writes the table through a temporary file renamed into place, when dirty or forced;
// 1 when written, 0 when there was nothing to write or the write failed (the table stays
// dirty then, so a later save tries again).
int BtDevicesSave(bool force);
void BtDevicesCompact();
void BtDeviceAddModule(const std::string& address, uint8_t module_bits);
int BtDeviceAdd(const std::string& address, const std::string& name, uint16_t profiles, uint8_t module_bits,
                int auto_connect, const uint8_t* link_data);
// name null: kept; profiles 0: kept; auto_connect 255 or more: kept; link_data null: kept.
void BtDeviceUpdate(const std::string& address, const char* name, uint16_t profiles, uint8_t module_bits,
                    int auto_connect, const uint8_t* link_data);
uint8_t BtDeviceModules(const std::string& address);
// The index of the record with this address that shares one of the module bits; -1 when none.
int BtDeviceFind(const std::string& address, uint8_t module_bits, BtDeviceRecord* out = nullptr);
// Sets a record's auto-connect byte; true when it changed (the table is dirty then).
bool BtDeviceSetAutoConnect(const std::string& address, uint8_t value);
// The visible list over the first count records of a table that offer the bits.
int BtVisibleList(uint16_t profiles, const std::vector<BtDeviceRecord>& table, int count);
// The visible list over the paired records at the front of the table (all 32 count).
int BtCountPaired(uint16_t profiles);
// The table index of a visible index.
int BtVisibleIndex(int visible);
uint16_t BtPairedProfiles(int visible);
uint16_t BtFoundDeviceProfiles(int visible);
void BtSetManualDevice(const std::string& address, const std::string& name, uint16_t profiles);

}  // namespace comm
