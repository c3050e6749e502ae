/*
 * Probes the two removable-storage roots for a directory, keeps the resulting storage number in
 * StorageChoice, and maps such a number back to a root path.
 */
#include "xferstore.h"

#include "mti.h"
#include "platform/files.h"
#include "platform/trace.h"

namespace vocabfiles {

namespace {

constexpr const char* kUsbStorage = "\\USB Storage";
constexpr const char* kSdCard = "\\SD Card";

bool Present(const char* root) {
    const uint32_t attributes = plat::get_attributes(root);
    return attributes != plat::kInvalidAttributes && (attributes & plat::kAttrDirectory);
}

}  // namespace

int TransferStorageChoice() {
    const bool usb = Present(kUsbStorage), sd = Present(kSdCard);
    // Both present gives 4, not 1 + 2, and TransferStorageRoot(4) then takes its default, the
    // empty path.
    const int choice = usb && sd ? 4 : usb ? 1 : sd ? 2 : 0;
    StorageChoice = choice;
    plat::trace("storage", "choice %d", choice);
    return choice;
}

const char* TransferStorageRoot(int choice) {
    switch (choice) {
        case 1: return kUsbStorage;
        case 2: return kSdCard;
        default: return "";
    }
}

}  // namespace vocabfiles
