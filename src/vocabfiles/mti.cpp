#include "mti.h"

#include "platform/trace.h"

namespace vocabfiles {

std::atomic<int32_t> doing_mti{0};

void MtiLoadToolbox() { plat::trace_stub("MtiLoadToolbox"); }

int MtiLoadSqp(const char*, int) {
    plat::trace_stub("MtiLoadSqp");
    return 0;
}

std::atomic<int32_t> StorageChoice{0};

void StorageUseBegin() { plat::trace_stub("StorageUseBegin"); }

void StorageUseEnd() { plat::trace_stub("StorageUseEnd"); }

int ChooseTransferStorage(int state, int flag) {
    plat::trace_stub("ChooseTransferStorage", "%d %d", state, flag);
    return 0;
}

void MemoryTransferMenu() { plat::trace_stub("MemoryTransferMenu"); }

}  // namespace vocabfiles
