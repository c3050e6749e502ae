// Infrared device and contacts transfer: one learned infrared device (its name and functions)
// or the whole phone book saved as a small MTI file and loaded again, on this device or
// another. The files start "v360 1 TOLVERN IR" and "v360 1 TOLVERN CONTACTS".
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "mti.h"

namespace vocabfiles {

// The device number under which a load stores the incoming infrared records (-1: none).
extern int32_t MtiIrImportDevice;

// The contacts header line: 1, or MtiError.
int MtiWriteContactsHeader(MtiState& s);

// The exports without their dialogs: 1 written (the file renamed into place), else the first
// result below 1, the file at the path left as it was. A device that does not exist is not
// written (0).
int MtiExportIrDeviceToPath(const std::string& path, int device, ui::ProgressBox* panel = nullptr);
int MtiExportContactsToPath(const std::string& path, ui::ProgressBox* panel = nullptr);

// The exports through the dialogs: storage, name, progress, message.
void MtiExportIrDevice(int device);
void MtiExportContacts();

// Deletes every record of the device: its functions and its name, with their placeholders.
void MtiEraseIrDevice(int device);

// Loads an infrared device file into device number `device` (a free one, or one to replace):
// the message prompt id the load ends with (PROMPT_TRANSFER_COMPLETE when the device came in).
// When the file brings no device, the device's records are put back as they were.
int MtiLoadIrDevicePath(const std::string& path, int device, ui::ProgressBox* panel = nullptr);

// The records of one device kept aside and put back (a load that must be undone).
struct IrDeviceSnapshot {
    int device = -1;
    struct Record {
        std::string key;
        std::string message;
        std::string label;
        std::string icon;
        uint32_t colour = 0;
    };
    std::vector<Record> records;
};
IrDeviceSnapshot MtiSnapshotIrDevice(int device);
void MtiRestoreIrDevice(const IrDeviceSnapshot& snapshot);

// Gives the device a new name (its name record deleted and written again): the database's
// result (1 stored, -2 no room).
int MtiRenameIrDevice(int device, const char* name);

}  // namespace vocabfiles
