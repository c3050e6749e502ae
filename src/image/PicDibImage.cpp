// The packed device-independent bitmap the program draws: its block of header, palette and
// lines, drawing and scaling onto the screen, the clipboard, alpha blending and RGB565 output.
#include "image/PicDibImage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "image/PicMemChunk.h"

namespace {

// Holds a picture as a 40-byte header, a palette and pixel lines stored bottom-up, so that m_block
// and m_bits can go straight to the drawing calls. The pixels lie in the same block or in memory
// lent by the caller. AllocBlock sets up the block and overwrites the old pointers, so FreeStorage
// has to run first when a picture exists. Loading from a resource or the clipboard goes through
// CreateFromPackedDib. The blending code works through GetLine or directly on the stored rows, and
// then the order of lines matters.
constexpr size_t kHeaderSize = 40;
constexpr size_t kChunkThreshold = 0x300000;

// Header fields are written byte by byte, which gives the little-endian layout on any host and
// needs no alignment.
void PutLE32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}
void PutLE16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
uint32_t GetLE32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t GetLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

[[noreturn]] void ThrowNoMemory() { throw PicTextException(PIC_ERR_NO_MEMORY, "Out of memory creating bitmap."); }

// A 32-bit picture in blue, green, red, alpha order (copied when it is another layout).
const PicPixelImage& AsBGRA(const PicPixelImage& source, PicMemImage& holder) {
    // The alpha mask is not compared, so a 32-bit format without alpha also passes through
    // uncopied.
    const PicPixelFormat& f = source.GetPixelFormat();
    if (f.GetBitsPerPixel() == 32 && f.GetMask(PicPixelFormat::CH_B) == 0xFF &&
        f.GetMask(PicPixelFormat::CH_G) == 0xFF00 && f.GetMask(PicPixelFormat::CH_R) == 0xFF0000)
        return source;
    // The result refers to the holder, which therefore has to live as long as the caller uses it.
    holder.CreateCopy(source, PicFormat("A8R8G8B8"));
    return holder;
}

}  // namespace

const PicPixelFormat& PicFormatFromDibBits(uint32_t bitCount) {
    switch (bitCount) {
        case 1:
            return PicFormat("L1");
        case 8:
            return PicFormat("I8");
        case 16:
            // Sixteen bits mean 5-5-5 by default; CreateFromPackedDib picks 5-6-5 itself when the
            // masks say so.
            return PicFormat("X1R5G5B5");
        case 24:
            return PicFormat("R8G8B8");
        case 32:
            return PicFormat("X8R8G8B8");
        default:
            // Depths without a format, 4 bits among them, give an empty format that the caller has
            // to test for.
            return PicFormat("");
    }
}

// A new object has a small bitmap from the start, so header and lines exist before anything is
// loaded.
PicDibImage::PicDibImage() { AllocBlock(16, 16, PicFormat("I8"), nullptr); }

PicDibImage::~PicDibImage() { PicDibImage::FreeStorage(); }

// Rounds up to whole bytes, then to a multiple of 4: 5 pixels of 24 bits are 15 bytes, and (15 +
// 3) & ~3 is 16. The 64-bit product cannot overflow for a 32-bit width.
uint32_t PicDibImage::LineBytes(int32_t width, uint32_t bits) {
    uint64_t bytes = (static_cast<uint64_t>(width) * bits + 7) / 8;
    return static_cast<uint32_t>((bytes + 3) & ~uint64_t{3});
}

uint32_t PicDibImage::GetBytesPerLine() const { return LineBytes(m_width, GetBitsPerPixel()); }

size_t PicDibImage::MemoryUsed() const { return m_blockSize + 192; }

uint32_t PicDibImage::GetPaletteColors() const {
    uint32_t bits = GetBitsPerPixel();
    return bits <= 8 ? PaletteEntries(bits) : 0;
}

void PicDibImage::CopyPaletteFrom(const PicImage& other) {
    if (!m_pPalette || !other.GetPalette()) return;
    // The smaller of both palettes and 256 limits the copy; entries beyond that keep their
    // colours.
    uint32_t n = std::min(GetPaletteColors(), std::min(256u, other.GetNumColors()));
    std::memcpy(m_pPalette, other.GetPalette(), n * sizeof(PicPaletteEntry));
}

void PicDibImage::AllocStorage(int32_t width, int32_t height, const PicPixelFormat& format, uint8_t* externalBits) {
    AllocBlock(width, height, format, externalBits);
}

// Expects the old storage to be released already. Everything that can be refused by size is
// checked before memory is taken, so those errors leave nothing to free.
void PicDibImage::AllocBlock(int32_t width, int32_t height, const PicPixelFormat& format, uint8_t* externalBits) {
    const uint32_t bits = format.GetBitsPerPixel();
    if (width < 0 || height < 0 || width > PIC_MAX_DIMENSION || height > PIC_MAX_DIMENSION) ThrowNoMemory();
    const size_t lineBytes = LineBytes(width, bits);
    const size_t pixelBytes = lineBytes * static_cast<size_t>(height);
    const size_t paletteBytes = static_cast<size_t>(PaletteEntries(bits)) * 4;
    // Memory passed in takes precedence over the memory remembered by Recreate, which otherwise
    // goes on serving later allocations.
    uint8_t* external = externalBits ? externalBits : m_extBits;
    if (external && pixelBytes > m_extCapacity)
        throw PicTextException(PIC_ERR_NO_MEMORY, "Bitmap does not fit its external memory.");
    // With external pixels the block holds only the header and the palette.
    const size_t blockSize = kHeaderSize + paletteBytes + (external ? 0 : pixelBytes);
    uint8_t* block = nullptr;
    PicMemChunk* chunk = PicMemChunk::GetShared();
    // Large 32-bit pictures use the shared chunk if there is one. At 1024 x 768 the pixels alone
    // are exactly 0x300000 bytes, and the header takes the block over the threshold.
    if (chunk && blockSize > kChunkThreshold && bits == 32) {
        if (blockSize > 0xFFFFFFFFu) ThrowNoMemory();
        block = chunk->Borrow(static_cast<uint32_t>(blockSize));
        if (!block) ThrowNoMemory();
        // Borrowed memory may hold an earlier picture, and the header fields not written below
        // have to be 0.
        std::memset(block, 0, blockSize);
        // Set only after the loan succeeded; FreeStorage goes by this pointer when it decides how
        // to return the block.
        m_chunk = chunk;
    } else {
        block = PicAllocPixels(blockSize);
        if (!block) ThrowNoMemory();
    }
    // Stored before the line table grows, so that FreeStorage can release the block if that
    // allocation fails.
    m_block = block;
    m_blockSize = blockSize;
    try {
        m_lines.resize(static_cast<size_t>(height));
    } catch (const std::bad_alloc&) {
        FreeStorage();
        ThrowNoMemory();
    }
    PutLE32(block, 40);
    PutLE32(block + 4, static_cast<uint32_t>(width));
    // The height is stored positive, which marks the lines as bottom-up.
    PutLE32(block + 8, static_cast<uint32_t>(height));
    PutLE16(block + 12, 1);
    PutLE16(block + 14, static_cast<uint16_t>(bits));
    // Compression, image size, resolutions and colour counts stay 0.
    m_format = format;
    SetBitsPointer(external);
    Initialise(width, height, format);
}

// A null pointer places the pixels in the block, directly behind the palette. From 16 bits on
// there is no palette pointer, and other methods test it to learn whether one exists.
void PicDibImage::SetBitsPointer(uint8_t* bits) {
    const uint32_t bpp = GetBitsPerPixel();
    m_pPalette = bpp < 16 ? reinterpret_cast<PicPaletteEntry*>(m_block + kHeaderSize) : nullptr;
    m_bits = bits ? bits : m_block + kHeaderSize + static_cast<size_t>(PaletteEntries(bpp)) * 4;
}

void PicDibImage::BuildLinePointers() {
    const size_t lineBytes = GetBytesPerLine();
    m_lines.resize(static_cast<size_t>(m_height));
    for (int32_t i = 0; i < m_height; ++i)
        m_lines[static_cast<size_t>(i)] = m_bits + static_cast<size_t>(m_height - i - 1) * lineBytes;
}

// Can be called repeatedly, as a null block is skipped. External pixel memory is not freed, and
// m_extBits survives, so the next allocation uses it again.
void PicDibImage::FreeStorage() {
    if (m_block) {
        if (m_chunk) {
            m_chunk->GiveBack(m_block);
            m_chunk = nullptr;
        } else {
            PicFreePixels(m_block, m_blockSize);
        }
    }
    m_block = nullptr;
    m_blockSize = 0;
    m_bits = nullptr;
    ResetFields();
}

void PicDibImage::Recreate(uint8_t* externalBits, size_t capacity) {
    FreeStorage();
    // Set before AllocBlock, which is called without a pointer and picks up the remembered one
    // together with its capacity.
    m_extBits = externalBits;
    m_extCapacity = externalBits ? capacity : 0;
    // A new bitmap is 16 x 16 "I8"; memory too small for that gives an empty one.
    const int32_t side = !externalBits || capacity >= 256 ? 16 : 0;
    // Sixteen lines of 16 bytes need 256 bytes, hence the smallest capacity that still gets the 16
    // x 16 bitmap.
    AllocBlock(side, side, PicFormat("I8"), nullptr);
}

// All checks come before FreeStorage, so a rejected DIB leaves the present picture untouched. With
// externalBits only the header and palette are taken from the packed data; no pixels are copied,
// and the lines are whatever that memory holds.
void PicDibImage::CreateFromPackedDib(const uint8_t* packed, size_t size, uint8_t* externalBits,
                                      size_t externalCapacity) {
    if (!packed || size < kHeaderSize) throw PicTextException(PIC_ERR_BAD_DATA, "Not a packed DIB.");
    const uint32_t headerSize = GetLE32(packed);
    const int32_t width = static_cast<int32_t>(GetLE32(packed + 4));
    const int32_t rawHeight = static_cast<int32_t>(GetLE32(packed + 8));
    const uint16_t bitCount = GetLE16(packed + 14);
    const uint32_t compression = GetLE32(packed + 16);
    const uint32_t colorsUsed = GetLE32(packed + 32);
    // INT32_MIN is excluded because the next step negates the height. The 12-byte header is
    // refused by the size test.
    if (headerSize < kHeaderSize || headerSize > size || width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN)
        throw PicTextException(PIC_ERR_BAD_DATA, "Not a packed DIB.");
    const int32_t height = rawHeight < 0 ? -rawHeight : rawHeight;
    const PicPixelFormat* format = &PicFormatFromDibBits(bitCount);
    size_t offset = headerSize;
    if (compression == 3 && (bitCount == 16 || bitCount == 32)) {
        // Three masks of 4 bytes follow the 40-byte header and push the palette and pixels back;
        // longer headers include them in their own size.
        if (headerSize == kHeaderSize) offset += 12;
        if (offset > size) throw PicTextException(PIC_ERR_BAD_DATA, "Not a packed DIB.");
        // The masks start at byte 40 in both cases, either behind the short header or inside a
        // longer one.
        const uint8_t* masks = packed + kHeaderSize;
        if (bitCount == 16 && GetLE32(masks) == 0xF800 && GetLE32(masks + 4) == 0x07E0 && GetLE32(masks + 8) == 0x001F)
            format = &PicFormat("R5G6B5");
    } else if (compression != 0) {
        throw PicTextException(PIC_ERR_UNSUPPORTED, "Compressed DIBs are not supported.");
    }
    if (format->IsEmpty()) throw PicTextException(PIC_ERR_UNSUPPORTED, "DIB bit count not supported.");
    uint32_t entries = 0;
    // A count of 0, or one too large for the depth, means the full table. An 8-bit DIB with 20
    // colours has 20 entries, so its pixels start 80 bytes after the palette does.
    if (bitCount <= 8) entries = colorsUsed && colorsUsed < (1u << bitCount) ? colorsUsed : (1u << bitCount);
    const size_t paletteOffset = offset;
    offset += static_cast<size_t>(entries) * 4;
    const size_t lineBytes = LineBytes(width, bitCount);
    // Bounding both sides first keeps the product of line size and height below in range.
    if (width > PIC_MAX_DIMENSION || height > PIC_MAX_DIMENSION) ThrowNoMemory();
    // The offset is compared first, so size - offset cannot wrap when it is evaluated.
    if (offset > size || (!externalBits && lineBytes * static_cast<size_t>(height) > size - offset))
        throw PicTextException(PIC_ERR_BAD_DATA, "Packed DIB is shorter than its header says.");

    FreeStorage();
    if (externalBits) {
        // The remembered memory is dropped, and the capacity is set just long enough for the check
        // in AllocBlock. It returns to 0 afterwards, so later allocations use a block of their
        // own.
        m_extBits = nullptr;
        m_extCapacity = externalCapacity;
    }
    AllocBlock(width, height, *format, externalBits);
    if (externalBits) m_extCapacity = 0;
    // The palette is copied after initialisation, which sets the grey ramp.
    if (m_pPalette) {
        // When the DIB has fewer colours than the table, the remaining entries keep the values set
        // by the initialisation.
        std::memcpy(m_pPalette, packed + paletteOffset, static_cast<size_t>(entries) * 4);
    }
    if (!externalBits) {
        // For a top-down source of height 3, memory row 0, the bottom line, takes source row 2.
        // Line sizes agree on both sides because both are padded to 4 bytes.
        for (int32_t row = 0; row < height; ++row) {
            // Memory row 'row' of a bottom-up DIB; top-down sources are turned.
            const int32_t srcRow = rawHeight < 0 ? height - 1 - row : row;
            std::memcpy(m_bits + lineBytes * static_cast<size_t>(row),
                        packed + offset + lineBytes * static_cast<size_t>(srcRow), lineBytes);
        }
    }
}

// A null module stands for the default one. The lookup comes before the release, so an unknown id
// leaves the present bitmap as it was.
void PicDibImage::LoadFromResource(const PicResourceModule* module, int resourceId) {
    if (!module) module = &PicResourceModule::Default();
    const std::vector<uint8_t>* data = module->Find(resourceId, PIC_RT_BITMAP);
    if (!data) throw PicTextException(PIC_ERR_OPEN, "Bitmap resource not found.");
    FreeStorage();
    CreateFromPackedDib(data->data(), data->size());
}

// The header and pixels are passed as separate pointers, so this works the same with external
// pixel memory.
void PicDibImage::Draw(PicDeviceContext& dc, int x, int y, uint32_t rop) const {
    dc.StretchDIBits(x, y, m_width, m_height, 0, 0, m_width, m_height, m_bits, m_block, PIC_DIB_RGB_COLORS, rop);
}

void PicDibImage::StretchDraw(PicDeviceContext& dc, int x, int y, int width, int height, uint32_t rop) const {
    dc.StretchDIBits(x, y, width, height, 0, 0, m_width, m_height, m_bits, m_block, PIC_DIB_RGB_COLORS, rop);
}

// The target size is cut to whole pixels: a width of 5 at factor 0.5 is drawn 2 wide.
void PicDibImage::DrawScaled(PicDeviceContext& dc, int x, int y, double factor, uint32_t rop) const {
    dc.StretchDIBits(x, y, static_cast<int>(m_width * factor), static_cast<int>(m_height * factor), 0, 0, m_width,
                     m_height, m_bits, m_block, PIC_DIB_RGB_COLORS, rop);
}

void PicDibImage::DrawPart(PicDeviceContext& dc, int x, int y, int left, int top, int right, int bottom) const {
    // SetDIBitsToDevice counts source rows from the bottom of the DIB.
    const int w = right - left;
    const int h = bottom - top;
    // With a height of 100, the part from top 10 to bottom 30 starts at source row 70 and is 20
    // high.
    dc.SetDIBitsToDevice(x, y, w, h, left, m_height - bottom, 0, static_cast<uint32_t>(m_height), m_bits, m_block,
                         PIC_DIB_RGB_COLORS);
}

// Header and pixels are copied separately because the pixels may lie outside the block; the result
// is contiguous either way.
std::vector<uint8_t> PicDibImage::CopyToMemoryBlock() const {
    const size_t headerPart = kHeaderSize + static_cast<size_t>(PaletteEntries(GetBitsPerPixel())) * 4;
    const size_t pixelPart = static_cast<size_t>(GetBytesPerLine()) * static_cast<size_t>(m_height);
    std::vector<uint8_t> out;
    try {
        out.resize(headerPart + pixelPart);
    } catch (const std::bad_alloc&) {
        throw PicTextException(PIC_ERR_NO_MEMORY, "Can't allocate global memory block.");
    }
    std::memcpy(out.data(), m_block, headerPart);
    if (pixelPart) std::memcpy(out.data() + headerPart, m_bits, pixelPart);
    return out;
}

bool PicDibImage::ToClipboard(PicClipboard& clipboard) const {
    // Copied before the clipboard is opened, so running out of memory cannot leave it open, nor
    // empty it for nothing.
    std::vector<uint8_t> block = CopyToMemoryBlock();
    if (!clipboard.Open()) return false;
    clipboard.Empty();
    bool ok = clipboard.SetData(PIC_CF_DIB, std::move(block));
    clipboard.Close();
    return ok;
}

bool PicDibImage::FromClipboard(PicClipboard& clipboard, uint32_t format) {
    // Open is tried only for an available format, and both early returns leave nothing to close.
    if (!clipboard.IsFormatAvailable(format) || !clipboard.Open()) return false;
    bool found = false;
    try {
        if (format == PIC_CF_DIB) {
            if (const std::vector<uint8_t>* dib = clipboard.GetData(PIC_CF_DIB)) {
                CreateFromPackedDib(dib->data(), dib->size());
                found = true;
                // A palette supplied alongside replaces the DIB's own colours, so it is applied
                // after the bitmap has been created.
                if (GetBitsPerPixel() <= 8 && clipboard.IsFormatAvailable(PIC_CF_PALETTE)) {
                    const std::vector<uint8_t>* pal = clipboard.GetData(PIC_CF_PALETTE);
                    if (pal && pal->size() >= 4) {
                        uint32_t n = GetLE16(pal->data() + 2);
                        // The stated count is limited by the bitmap's palette and by the bytes
                        // present: after the 4-byte head, 1028 bytes hold 256 entries.
                        n = std::min<uint32_t>({n, GetPaletteColors(), static_cast<uint32_t>((pal->size() - 4) / 4)});
                        for (uint32_t i = 0; i < n; ++i) {
                            const uint8_t* e = pal->data() + 4 + 4 * i;
                            // Clipboard entries are red, green, blue, flags; the bitmap stores
                            // blue first, and the flags are dropped.
                            m_pPalette[i] = {e[2], e[1], e[0], 0};
                        }
                    }
                }
            }
        } else if (format == PIC_CF_BITMAP) {
            found = clipboard.GetData(PIC_CF_BITMAP) != nullptr;
        }
    } catch (...) {
        // The clipboard must be closed on this path too, since a DIB that cannot be loaded throws
        // while it is open.
        clipboard.Close();
        throw;
    }
    clipboard.Close();
    return found;
}

// Replaces the whole contents rather than blending: the source pixels are copied together with
// their alpha, and everything around them becomes 0.
void PicDibImage::AlphaBlit(int x, int y, const PicPixelImage& source, int sx, int sy) {
    if (GetBitsPerPixel() != 32) throw PicTextException(PIC_ERR_UNSUPPORTED, "Alpha blit needs a 32-bit bitmap.");
    PicMemImage holder;
    // Pictures with a palette are looked up pixel by pixel in the loop, which saves converting the
    // whole source first.
    const bool indexed = source.GetBitsPerPixel() == 8 && source.GetPalette();
    const PicPixelImage& src = indexed ? source : AsBGRA(source, holder);
    const int dx0 = std::max(x, 0);
    const int dy0 = std::max(y, 0);
    const int sx0 = std::max(sx, 0);
    const int sy0 = std::max(sy, 0);
    // Limited by what remains on both sides: a bitmap 100 wide, drawn to from column 90, takes at
    // most 10 columns. A position past an edge gives 0, not a negative count.
    const int cols = std::max(0, std::min(m_width - dx0, src.GetWidth() - sx0));
    const int rows = std::max(0, std::min(m_height - dy0, src.GetHeight() - sy0));
    for (int32_t yy = 0; yy < m_height; ++yy) std::memset(GetLine(yy), 0, static_cast<size_t>(m_width) * 4);
    for (int r = 0; r < rows; ++r) {
        uint8_t* d = GetLine(dy0 + r) + static_cast<size_t>(dx0) * 4;
        const uint8_t* s = src.GetLine(sy0 + r);
        if (indexed) {
            const PicPaletteEntry* pal = src.GetPalette();
            for (int c = 0; c < cols; ++c) std::memcpy(d + 4 * c, &pal[s[sx0 + c]], 4);
        } else {
            std::memcpy(d, s + static_cast<size_t>(sx0) * 4, static_cast<size_t>(cols) * 4);
        }
    }
}

void PicDibImage::Compose(const PicPixelImage& source, int x, int y) {
    if (GetBitsPerPixel() != 32) throw PicTextException(PIC_ERR_UNSUPPORTED, "Composing needs a 32-bit bitmap.");
    PicMemImage holder;
    const bool indexed = source.GetBitsPerPixel() == 8 && source.GetPalette();
    const PicPixelImage& src = indexed ? source : AsBGRA(source, holder);
    // Asked of the original source, since src may be a converted copy with a different format.
    const bool alpha = source.HasAlpha();
    for (int sy = 0; sy < src.GetHeight(); ++sy) {
        const int dy = y + sy;
        // Clipping is done per row and per pixel, so negative positions simply lose the part that
        // lies outside.
        if (dy < 0 || dy >= m_height) continue;
        const uint8_t* s = src.GetLine(sy);
        uint8_t* d = GetLine(dy);
        for (int sx = 0; sx < src.GetWidth(); ++sx) {
            const int dx = x + sx;
            if (dx < 0 || dx >= m_width) continue;
            uint8_t px[4];
            if (indexed)
                std::memcpy(px, &src.GetPalette()[s[sx]], 4);
            else
                std::memcpy(px, s + 4 * sx, 4);
            uint8_t* o = d + 4 * dx;
            if (!alpha) {
                std::memcpy(o, px, 4);
            } else if (px[3] != 0) {
                const int a = px[3];
                // The shift stands in for a division by 255. With alpha 128, 200 over 100 gives
                // (100 * 127 + 200 * 128) >> 8 = 149. The target's own alpha byte is left alone.
                for (int c = 0; c < 3; ++c) o[c] = static_cast<uint8_t>((o[c] * (255 - a) + px[c] * a) >> 8);
            }
        }
    }
}

// Blends the picture over one solid colour, given with red in the lowest byte. The alpha bytes
// keep their values, so a second call would blend again.
void PicDibImage::FlattenAlpha(uint32_t colour) {
    if (!HasAlpha() || GetBitsPerPixel() != 32) return;
    const uint8_t cr = static_cast<uint8_t>(colour);
    const uint8_t cg = static_cast<uint8_t>(colour >> 8);
    const uint8_t cb = static_cast<uint8_t>(colour >> 16);
    for (int32_t y = 0; y < m_height; ++y) {
        uint8_t* p = GetLine(y);
        for (int32_t x = 0; x < m_width; ++x, p += 4) {
            const int a = p[3];
            // Fully transparent pixels take the colour exactly; through the shift below, a 200
            // would come out as (200 * 255) >> 8 = 199.
            if (a == 0) {
                p[0] = cb;
                p[1] = cg;
                p[2] = cr;
            } else {
                p[0] = static_cast<uint8_t>((p[0] * a + cb * (255 - a)) >> 8);
                p[1] = static_cast<uint8_t>((p[1] * a + cg * (255 - a)) >> 8);
                p[2] = static_cast<uint8_t>((p[2] * a + cr * (255 - a)) >> 8);
            }
        }
    }
}

// The number of bytes ToRGB565 writes, so its buffer has to be at least this large.
size_t PicDibImage::GetRGB565Size() const {
    return static_cast<size_t>(LineBytes(m_width, 16)) * static_cast<size_t>(m_height);
}

void PicDibImage::ToRGB565(uint8_t* buffer) const {
    const size_t rowBytes = LineBytes(m_width, 16);
    // Room for one converted line, used only when the bitmap is not already 32-bit.
    std::vector<uint8_t> bgra(static_cast<size_t>(m_width) * 4);
    for (int32_t row = 0; row < m_height; ++row) {
        // Memory order of the DIB: the bottom line first.
        const int32_t y = m_height - 1 - row;
        const uint8_t* p = GetLine(y);
        if (GetBitsPerPixel() != 32) {
            PicReadLineBGRA(m_format, m_pPalette, p, m_width, bgra.data());
            p = bgra.data();
        }
        uint8_t* out = buffer + rowBytes * static_cast<size_t>(row);
        for (int32_t x = 0; x < m_width; ++x, p += 4) {
            // Full alpha over black makes the blend a plain conversion to 16 bits.
            uint16_t w = PicBlendInto565(p[2], p[1], p[0], 255, 0, 0, 0);
            out[2 * x] = static_cast<uint8_t>(w);
            out[2 * x + 1] = static_cast<uint8_t>(w >> 8);
        }
        // An odd width leaves two bytes of padding: 3 pixels fill 6 of 8 bytes, and the rest is
        // cleared so the output is fully defined.
        for (size_t i = static_cast<size_t>(m_width) * 2; i < rowBytes; ++i) out[i] = 0;
    }
}

// One alpha applies to every pixel. Both buffers are read as one run of width * height values, so
// their rows must not be padded.
void PicDibImage::Blend565(uint16_t* destination, const uint16_t* source, int width, int height, int alpha) {
    if (width <= 0 || height <= 0) return;
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < n; ++i) {
        uint8_t sr, sg, sb, dr, dg, db;
        Pic565ToBytes(source[i], sr, sg, sb);
        Pic565ToBytes(destination[i], dr, dg, db);
        destination[i] = PicBlendInto565(sr, sg, sb, alpha, dr, dg, db);
    }
}

// The buffer has to match the bitmap's own pixel memory: the same size, rows padded to 4 bytes,
// bottom line first.
void PicDibImage::BlendOnto16(uint8_t* buffer, int alpha) const {
    if (GetBitsPerPixel() != 16) throw PicTextException(PIC_ERR_UNSUPPORTED, "Blending needs a 16-bit bitmap.");
    const size_t rowBytes = GetBytesPerLine();
    for (int32_t row = 0; row < m_height; ++row) {
        const uint8_t* s = m_bits + rowBytes * static_cast<size_t>(row);
        uint8_t* d = buffer + rowBytes * static_cast<size_t>(row);
        for (int32_t x = 0; x < m_width; ++x) {
            uint8_t sr, sg, sb, dr, dg, db;
            Pic565ToBytes(GetLE16(s + 2 * x), sr, sg, sb);
            Pic565ToBytes(GetLE16(d + 2 * x), dr, dg, db);
            // The result replaces the pixel in the buffer; the bitmap itself is only read.
            PutLE16(d + 2 * x, PicBlendInto565(sr, sg, sb, alpha, dr, dg, db));
        }
    }
}
