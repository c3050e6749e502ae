// The removable storage of a transfer (USB disk or SD card): which one a transfer uses, waiting
// for one, picking a file on it and naming one, the folder saves go to; and the mark of a
// transfer that runs. The vocabulary transfers, the notebook copies, the recordings' import
// and the toolkit's file browser use them.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace device {

// Non-zero while a vocabulary transfer (1) or a notebook copy (4) runs (read by the serial
// link, the area switch and the database saves).
extern std::atomic<int32_t> doing_mti;

// The removable storage of transfers and the folder saves go to.
struct TransferStorageState {
    // The storage ChooseTransferStorage picked (0 none, 1 "\USB Storage", 2 "\SD Card", 4 both
    // present) and the storages present.
    std::atomic<int32_t> StorageChoice{0};
    std::atomic<int32_t> StoragePresent{0};
    // The folder SelectSaveDirectory chose, whether one was chosen, and its storage.
    char TransferSaveDir[260] = "";
    int32_t TransferSaveDirSet = 0;
    int32_t TransferSaveDirStorage = 0;
};
extern TransferStorageState storageState;
// The removable storage of a transfer: StorageUseBegin and StorageUseEnd bracket a transfer
// (they nest); ChooseTransferStorage picks the storage (storageState.StorageChoice) and returns it.
extern const char* const StorageRoot[5];
void StorageUseBegin();
void StorageUseEnd();
int StorageNesting();
int ChooseTransferStorage(int parent, int prompt);
int WaitForTransferStorage(int parent, int prompt);
int PickStorageFile(char* pathOut, size_t size, const char* filter, int titlePrompt);
int AskStorageFileName(char* path, size_t size, const char* extension, int prompt);
void SelectSaveDirectory();

}  // namespace device
