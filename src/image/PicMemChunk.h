// The one large block of memory that big 32-bit bitmaps borrow instead of the heap.
#pragma once

#include <cstdint>

#include "image/PicError.h"

class PicMemChunk : public PicObject {
public:
    explicit PicMemChunk(uint32_t size);
    PicMemChunk(const PicMemChunk&) = delete;
    PicMemChunk& operator=(const PicMemChunk&) = delete;
    ~PicMemChunk() override;

    // The name other parts of the program know the chunk by.
    static constexpr const char* kName = "ZYN_MEM_CHUNK";

    uint32_t GetSize() const { return m_size; }
    bool IsLent() const { return m_lent; }
    uint8_t* GetBase() const { return m_base; }
    // The base when the chunk is free, a view exists and the request fits; else none.
    uint8_t* Borrow(uint32_t bytes);
    // Marks the chunk free and clears the holder's pointer.
    void GiveBack(uint8_t*& holder);

    // The program-wide chunk (none until a dispatching decoder made one).
    static PicMemChunk* GetShared();
    // Replaces the program-wide chunk by a new one of the size; a chunk still lent to a
    // bitmap stays alive until the process ends.
    static PicMemChunk* CreateShared(uint32_t size);

private:
    uint32_t m_size;
    bool m_lent = false;
    uint8_t* m_base = nullptr;
};
