// MTI vocabulary transfer, the default toolbox vocabulary and the storage of a transfer.
// Placeholders: each routine leaves a "stub" line in the trace.
#pragma once
#include <atomic>
#include <cstdint>

namespace vocabfiles {

// Non-zero while a vocabulary transfer or file load runs (the serial reader thread reads it).
extern std::atomic<int32_t> doing_mti;
// Loads the default toolbox vocabulary into the toolbox area.
void MtiLoadToolbox();
// Loads a vocabulary program stored as an MTI file (a device path); wholeDevice: the file holds
// the vocabulary of every user area. 1 when the file was read to its end, else 0.
int MtiLoadSqp(const char* path, int wholeDevice);

// The removable storage of a transfer: StorageUseBegin and StorageUseEnd bracket a transfer
// (they nest); ChooseTransferStorage picks the storage (StorageChoice: 0 none, 1 "\USB Storage",
// 2 "\SD Card") and is non-zero when one is available.
extern std::atomic<int32_t> StorageChoice;
void StorageUseBegin();
void StorageUseEnd();
int ChooseTransferStorage(int state, int flag);

// The memory-transfer menu (TRANSFER-MEMORY-MENU).
void MemoryTransferMenu();

}  // namespace vocabfiles
