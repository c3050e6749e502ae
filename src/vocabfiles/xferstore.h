// The removable storage a transfer browses from. The full choice (waiting for a medium to be
// inserted, keeping one choice while transfers nest) belongs to the transfer-storage routine of
// this subsystem; callers that browse removable storage ask through this one function, so that
// the routine can replace its body without touching them.
#pragma once

namespace vocabfiles {

// Storage numbers: 1 "\USB Storage", 2 "\SD Card", 4 both present (the browser starts at the
// list of removable roots), 0 none (the transfer ends without a message). Stores the choice in
// StorageChoice. Call it between StorageUseBegin and StorageUseEnd.
// For now the device's default choice: the medium that is present, without waiting for one.
int TransferStorageChoice();
// The file browser's start folder of a storage number: "\USB Storage" for 1, "\SD Card" for 2,
// "" (the removable roots) for any other.
const char* TransferStorageRoot(int choice);

}  // namespace vocabfiles
