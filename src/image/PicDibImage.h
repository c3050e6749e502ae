// The bitmap the program draws: a packed device-independent bitmap (header, palette and
// bottom-up lines in one block) with the RGB565 operations of the 16-bit screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/PicImage.h"
#include "image/PicInput.h"

class PicMemChunk;

// Raster operation and colour-table use of the drawing calls.
inline constexpr uint32_t PIC_SRCCOPY = 0xCC0020;
inline constexpr uint32_t PIC_DIB_RGB_COLORS = 0;
// Clipboard formats.
inline constexpr uint32_t PIC_CF_BITMAP = 2;
inline constexpr uint32_t PIC_CF_DIB = 8;
inline constexpr uint32_t PIC_CF_PALETTE = 9;

// What the bitmap draws on: the platform's device context supplies the two DIB calls.
class PicDeviceContext {
public:
    virtual ~PicDeviceContext() = default;
    virtual int StretchDIBits(int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                              int srcHeight, const void* bits, const uint8_t* bitmapInfo, uint32_t usage,
                              uint32_t rop) = 0;
    virtual int SetDIBitsToDevice(int xDest, int yDest, int width, int height, int xSrc, int ySrc,
                                  uint32_t startScan, uint32_t scanLines, const void* bits, const uint8_t* bitmapInfo,
                                  uint32_t usage) = 0;
};

// The platform's clipboard, as far as bitmaps use it.
class PicClipboard {
public:
    virtual ~PicClipboard() = default;
    virtual bool Open() = 0;
    virtual void Empty() = 0;
    virtual bool SetData(uint32_t format, std::vector<uint8_t> data) = 0;
    virtual bool IsFormatAvailable(uint32_t format) = 0;
    virtual const std::vector<uint8_t>* GetData(uint32_t format) = 0;
    virtual void Close() = 0;
};

class PicDibImage : public PicPixelImage {
public:
    PicDibImage();
    PicDibImage(const PicDibImage&) = delete;
    PicDibImage& operator=(const PicDibImage&) = delete;
    ~PicDibImage() override;

    size_t MemoryUsed() const override;
    uint32_t GetBytesPerLine() const override;

    virtual void LoadFromResource(const PicResourceModule* module, int resourceId);
    virtual void Draw(PicDeviceContext& dc, int x, int y, uint32_t rop = PIC_SRCCOPY) const;
    virtual void StretchDraw(PicDeviceContext& dc, int x, int y, int width, int height, uint32_t rop) const;
    virtual void DrawScaled(PicDeviceContext& dc, int x, int y, double factor, uint32_t rop) const;
    virtual void DrawPart(PicDeviceContext& dc, int x, int y, int left, int top, int right, int bottom) const;
    // Makes the bitmap from a packed DIB of size bytes; its lines go to the external bits
    // (of externalCapacity bytes) when given.
    virtual void CreateFromPackedDib(const uint8_t* packed, size_t size, uint8_t* externalBits = nullptr,
                                     size_t externalCapacity = 0);
    // A copy of the packed DIB (header, palette, lines).
    virtual std::vector<uint8_t> CopyToMemoryBlock() const;
    virtual void SetBitsPointer(uint8_t* bits);

    // From now on the lines of this bitmap are the given memory of capacity bytes; the
    // bitmap becomes 16 x 16 "I8", and any later size that does not fit is refused.
    void Recreate(uint8_t* externalBits, size_t capacity);
    bool ToClipboard(PicClipboard& clipboard) const;
    bool FromClipboard(PicClipboard& clipboard, uint32_t format);

    const uint8_t* GetBitmapInfo() const { return m_block; }
    uint8_t* GetBits() { return m_bits; }
    const uint8_t* GetBits() const { return m_bits; }
    uint32_t GetPaletteColors() const;
    void CopyPaletteFrom(const PicImage& other);
    bool UsesChunk() const { return m_chunk != nullptr; }

    // This 32-bit bitmap receives the source so that source pixel (sx, sy) lands at
    // (max(x, 0), max(y, 0)); every other pixel becomes transparent black.
    void AlphaBlit(int x, int y, const PicPixelImage& source, int sx, int sy);
    // Lays the source onto this 32-bit bitmap at (x, y) with the source's alpha.
    void Compose(const PicPixelImage& source, int x, int y);
    // Lays every pixel over a colour (red in bits 0 to 7, green 8 to 15, blue 16 to 23)
    // with its alpha; the alpha bytes stay.
    void FlattenAlpha(uint32_t colour);
    // Bytes ToRGB565 writes: rows of width * 2 bytes rounded up to 4.
    size_t GetRGB565Size() const;
    // Writes the pixels as a bottom-up 16-bit DIB image.
    void ToRGB565(uint8_t* buffer) const;
    // Every destination word becomes the source pixel laid over it with the alpha.
    static void Blend565(uint16_t* destination, const uint16_t* source, int width, int height, int alpha);
    // Lays this 16-bit bitmap over a bottom-up 16-bit buffer of its size with the alpha.
    void BlendOnto16(uint8_t* buffer, int alpha) const;

protected:
    void AllocStorage(int32_t width, int32_t height, const PicPixelFormat& format, uint8_t* externalBits) override;
    void BuildLinePointers() override;
    void FreeStorage() override;

private:
    static uint32_t LineBytes(int32_t width, uint32_t bits);
    static uint32_t PaletteEntries(uint32_t bits) { return bits < 16 ? (1u << bits) : 0; }
    void AllocBlock(int32_t width, int32_t height, const PicPixelFormat& format, uint8_t* externalBits);

    uint8_t* m_block = nullptr;
    size_t m_blockSize = 0;
    uint8_t* m_bits = nullptr;
    PicMemChunk* m_chunk = nullptr;
    uint8_t* m_extBits = nullptr;
    size_t m_extCapacity = 0;
};

// The pixel format of a DIB bit count: 1 "L1", 8 "I8", 16 "X1R5G5B5", 24 "R8G8B8",
// 32 "X8R8G8B8", else the empty format.
const PicPixelFormat& PicFormatFromDibBits(uint32_t bitCount);
