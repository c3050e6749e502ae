// The one large block of memory shared by big 32-bit bitmaps: creating it, and lending and
// taking back its space.
#include "image/PicMemChunk.h"

#include <sys/mman.h>

#include <memory>
#include <vector>

namespace {
std::unique_ptr<PicMemChunk>& SharedChunk() {
    static std::unique_ptr<PicMemChunk> chunk;
    return chunk;
}
std::vector<std::unique_ptr<PicMemChunk>>& RetiredChunks() {
    static std::vector<std::unique_ptr<PicMemChunk>> retired;
    return retired;
}
}  // namespace

PicMemChunk::PicMemChunk(uint32_t size) : m_size(size) {
    if (size == 0) return;
    // Anonymous memory starts zero-filled and is only committed as it is touched.
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p != MAP_FAILED) m_base = static_cast<uint8_t*>(p);
}

PicMemChunk::~PicMemChunk() {
    if (m_base) ::munmap(m_base, m_size);
}

uint8_t* PicMemChunk::Borrow(uint32_t bytes) {
    if (m_lent || bytes > m_size || !m_base) return nullptr;
    m_lent = true;
    return m_base;
}

void PicMemChunk::GiveBack(uint8_t*& holder) {
    m_lent = false;
    holder = nullptr;
}

PicMemChunk* PicMemChunk::GetShared() { return SharedChunk().get(); }

PicMemChunk* PicMemChunk::CreateShared(uint32_t size) {
    auto& chunk = SharedChunk();
    if (chunk && chunk->IsLent()) RetiredChunks().push_back(std::move(chunk));
    chunk = std::make_unique<PicMemChunk>(size);
    return chunk.get();
}
