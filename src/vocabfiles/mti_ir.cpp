// Infrared device and contacts transfer (mti_ir.h).
#include "mti_ir.h"

#include <cstdio>
#include <cstring>
#include <functional>

#include "comm/ir.h"
#include "comm/phonebook.h"
#include "device/io.h"
#include "device/tones.h"
#include "device/transfer_storage.h"
#include "platform/files.h"
#include "platform/trace.h"
#include "ui/menu.h"
#include "ui/prompts.h"
#include "ui/texts.h"
#include "vocab/dbase.h"
#include "vocabfiles/mti_internal.h"

namespace vocabfiles {

// Holds the device number only while MtiLoadIrDevicePath is inside MtiImportPath, and -1 again
// straight after. The target reaches the import through this global, not through an argument, so
// two such loads must not overlap.
int32_t MtiIrImportDevice = -1;

namespace {

constexpr uint32_t kNameColour = 0xFFFFFF;

// Whether a record key of the infrared area belongs to the device: {d, ...} or {254, d, ...}.
bool OfDevice(const uint8_t* key, int len, int device) {
    // A key under two bytes matches no device, and this test must come first because key[1] is
    // read next.
    if (len < 2) return false;
    // The marker byte is tested before the plain form because the device number then sits in the
    // second byte. For device 3, {254, 3} and {3, 7} both match, while {254, 3} does not count as
    // a record of device 254.
    if (key[0] == comm::IR_DEVICE_KEY) return key[1] == device;
    return key[0] == device;
}

bool DeviceExists(int device) {
    const uint8_t key[2] = {comm::IR_DEVICE_KEY, static_cast<uint8_t>(device)};
    return (vocab::DbFindRecord(vocab::IR_AREA, key, 2) & 2) != 0;
}

// An export through a temporary file, traced with what it carried.
int ExportToPath(const std::string& path, ui::ProgressBox* panel, const std::function<int(MtiState&)>& body,
                 const char* what) {
    // Each export gets its own state, so no error or position carries over from an earlier one.
    // The kind is set here because MtiWriteThroughTemp expects a state already prepared for
    // writing.
    MtiState s;
    s.MtiTransferKind = KIND_WRITE;
    s.MtiProgressPanel = panel;
    const int result = MtiWriteThroughTemp(s, path, body);
    plat::trace("mti", "export %s \"%s\" status %d", what, plat::trace_quoted(path, {.latin1 = true}).c_str(), result);
    return result;
}

// The dialogs around an export: storage, file name (default `name`), progress panel, message.
template <typename Export>
void ExportWithDialogs(const char* name, Export run) {
    // In test mode nothing happens at all: no dialog, no storage use, no file.
    if (ui::TestModeOn()) return;
    device::StorageUseBegin();
    // Backing out of the storage choice or of the file name skips the export without a message,
    // but still reaches StorageUseEnd, which must balance the begin above.
    if (device::ChooseTransferStorage(0, 0) != 0) {
        char path[300];
        snprintf(path, sizeof path, "%s", name);
        if (device::AskStorageFileName(path, sizeof path, ".mti", ui::PROMPT_SPELL_MTI_NAME)) {
            int result;
            {
                // The inner block destroys the progress box before the closing message is shown,
                // which is why result is declared outside it.
                ui::ProgressBox box(ui::PromptText(ui::PROMPT_TRANSFER_IN_PROGRESS), 0, ui::ProgressBox::MODE_COUNTER, "%dK");
                result = run(std::string(path), &box);
            }
            char text[400];
            // The file's absence tells the two write failures apart. If an older file of that name
            // survived the failed export, MTI_IO is reported as a disk error instead.
            if (result == MTI_IO && !plat::file_exists(path)) {
                // The file could not be made: say so, and report nothing as done.
                snprintf(text, sizeof text, ui::PromptText(ui::PROMPT_ERROR_OPENING_FILE), path);
            } else {
                int message = ui::PROMPT_TRANSFER_COMPLETE;
                // Any result below 1 is a failure, 0 included. It gives three beeps with two
                // pauses between them, then the matching message.
                if (result < 1) {
                    for (int i = 0; i < 3; ++i) {
                        device::ClickBeep(500);
                        if (i < 2) ui::Delay(700);
                    }
                    message = result == MTI_DISK_FULL ? ui::PROMPT_DISK_FULL
                              : result == MTI_IO      ? ui::PROMPT_DISK_ERROR
                                                      : ui::PROMPT_TRANSFER_ERROR;
                }
                snprintf(text, sizeof text, "%s", ui::PromptText(message));
            }
            ui::MenuSetMessage(ui::PROMPT_TRANSFER_MENU, 0);
            ui::message_box(ui::MB_OK, text);
        }
    }
    device::StorageUseEnd();
}

}  // namespace

int MtiWriteContactsHeader(MtiState& s) {
    s.MtiTransferKind = KIND_WRITE;
    char line[64];
    snprintf(line, sizeof line, "v%s 1 TOLVERN CONTACTS\r\n", MTI_VERSION);
    MtiPutString(s, line);
    // Gives the recorded write error or 1, so callers can go on to the body when the result is at
    // least 1.
    return s.MtiError != 0 ? s.MtiError : 1;
}

int MtiExportIrDeviceToPath(const std::string& path, int device, ui::ProgressBox* panel) {
    // A refused device returns 0 before any file is touched, and ExportWithDialogs treats that as
    // a failed transfer.
    if (device < 0 || device >= comm::IR_NUMBERS || !DeviceExists(device)) return 0;
    return ExportToPath(
        path, panel,
        [device](MtiState& s) {
            int r = MtiWriteIrHeader(s);
            // The records are written only after a good header; otherwise the header's error
            // becomes the result of the whole export.
            if (r >= 1) r = MtiWriteIrDevice(s, device);
            return r;
        },
        "ir");
}

int MtiExportContactsToPath(const std::string& path, ui::ProgressBox* panel) {
    return ExportToPath(
        path, panel,
        [](MtiState& s) {
            int r = MtiWriteContactsHeader(s);
            if (r >= 1) r = MtiWritePhoneBook(s);
            return r;
        },
        "contacts");
}

void MtiExportIrDevice(int device) {
    char name[comm::IR_NAME_MAX + 1] = "";
    comm::IrGetDeviceName(device, name);
    ExportWithDialogs(name, [device](const std::string& path, ui::ProgressBox* box) {
        return MtiExportIrDeviceToPath(path, device, box);
    });
}

void MtiExportContacts() {
    // Contacts have no name to offer, so the file name dialog starts empty.
    ExportWithDialogs("", [](const std::string& path, ui::ProgressBox* box) { return MtiExportContactsToPath(path, box); });
}

// ---------------------------------------------------------------- device records

IrDeviceSnapshot MtiSnapshotIrDevice(int device) {
    IrDeviceSnapshot snap;
    snap.device = device;
    vocab::DbForEachRecord(vocab::IR_AREA, [&](const vocab::DbRecordInfo& r) {
        if (!OfDevice(r.key, r.key_len, device)) return;
        IrDeviceSnapshot::Record rec;
        // The key is copied by length because it is binary: a key of device 0 may begin with a
        // zero byte, which would end a C string.
        rec.key.assign(reinterpret_cast<const char*>(r.key), static_cast<size_t>(r.key_len));
        rec.message = r.message;
        rec.label = r.label;
        rec.icon = r.icon;
        rec.colour = r.colour;
        snap.records.push_back(std::move(rec));
    });
    return snap;
}

void MtiEraseIrDevice(int device) {
    // The keys are gathered first and deleted after the walk, so the area does not change while it
    // is being listed.
    std::vector<std::string> keys;
    vocab::DbForEachRecord(vocab::IR_AREA, [&](const vocab::DbRecordInfo& r) {
        if (OfDevice(r.key, r.key_len, device))
            keys.emplace_back(reinterpret_cast<const char*>(r.key), static_cast<size_t>(r.key_len));
    });
    for (const std::string& k : keys)
        vocab::DbDeleteRecord(vocab::IR_AREA, reinterpret_cast<const uint8_t*>(k.data()), static_cast<int>(k.size()));
}

void MtiRestoreIrDevice(const IrDeviceSnapshot& snap) {
    // A negative device means there is nothing to restore, and nothing is erased either.
    if (snap.device < 0) return;
    // Clearing first removes records a failed import may have left under keys the snapshot does
    // not have.
    MtiEraseIrDevice(snap.device);
    for (const IrDeviceSnapshot::Record& r : snap.records) {
        vocab::RecordParts parts;
        // These pointers borrow from the snapshot, which stays alive and unchanged throughout the
        // write.
        parts.message = r.message.data();
        parts.messageLen = static_cast<int>(r.message.size());
        parts.label = r.label.c_str();
        parts.iconName = r.icon.c_str();
        parts.colour = r.colour;
        vocab::DbWriteRecord(vocab::IR_AREA, reinterpret_cast<const uint8_t*>(r.key.data()), static_cast<int>(r.key.size()),
                             parts);
    }
}

int MtiRenameIrDevice(int device, const char* name) {
    const uint8_t key[2] = {comm::IR_DEVICE_KEY, static_cast<uint8_t>(device)};
    // Longer names are cut to IR_NAME_MAX bytes, and the length is passed explicitly.
    const size_t n = strnlen(name, comm::IR_NAME_MAX);
    vocab::RecordParts parts;
    parts.message = name;
    parts.messageLen = static_cast<int>(n);
    parts.colour = kNameColour;
    // The room is checked before the old name goes: a name that does not fit keeps the old one.
    return vocab::DbReplaceRecord(vocab::IR_AREA, key, 2, parts);
}

int MtiLoadIrDevicePath(const std::string& path, int device, ui::ProgressBox* panel) {
    // Devices below IR_FIRST_USER_DEVICE are refused here, before anything is erased. The return
    // value is a prompt id, not an MTI status.
    if (device < comm::IR_FIRST_USER_DEVICE || device >= comm::IR_NUMBERS) return ui::PROMPT_TRANSFER_ERROR;
    // The snapshot has to be taken before the erase, since it is the only copy to go back to if
    // the import fails.
    const IrDeviceSnapshot before = MtiSnapshotIrDevice(device);
    MtiEraseIrDevice(device);
    MtiIrImportDevice = device;
    const int message = MtiImportPath(path, KIND_IR, 0, panel);
    MtiIrImportDevice = -1;
    // A completed import still counts as failed when the device has no name record afterwards, as
    // with a file that held no device.
    if (message != ui::PROMPT_TRANSFER_COMPLETE || !DeviceExists(device)) {
        // Nothing usable came in: the device is as it was.
        MtiRestoreIrDevice(before);
        // An import that claimed success but brought no device is reported as an error; other
        // messages pass through unchanged.
        return message == ui::PROMPT_TRANSFER_COMPLETE ? ui::PROMPT_TRANSFER_ERROR : message;
    }
    return message;
}

}  // namespace vocabfiles
