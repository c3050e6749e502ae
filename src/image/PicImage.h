// Bitmap classes: picture information, the abstract bitmaps and the plain memory bitmap,
// with the conversions between pixel depths and the RGB565 helpers of the 16-bit screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image/PicError.h"
#include "image/PicPixelFormat.h"

// Pictures larger than these are refused by the decoders (hostile headers must not make
// the library allocate gigabytes).
constexpr int32_t PIC_MAX_DIMENSION = 65535;
constexpr int64_t PIC_MAX_PIXELS = int64_t{1} << 25;

// One palette entry: the bytes blue, green, red, alpha.
struct PicPaletteEntry {
    uint8_t blue;
    uint8_t green;
    uint8_t red;
    uint8_t alpha;
};
static_assert(sizeof(PicPaletteEntry) == 4);

class PicImageFilter;

// Size, resolution and format of a picture without pixels.
class PicImageInfo : public PicObject {
public:
    PicImageInfo() = default;
    PicImageInfo(int32_t width, int32_t height, int32_t xres, int32_t yres, const PicPixelFormat& format);
    // From the text form; an unknown format name throws PicPixelFormat::UnsupportedPixelFormat,
    // a text that is not of the form throws PicTextException code 2.
    explicit PicImageInfo(const std::string& text);

    void SetImageInfo(int32_t width, int32_t height, int32_t xres, int32_t yres, const PicPixelFormat& format);
    void SetImageInfo(const PicImageInfo& other);
    std::string ToString() const;
    bool operator==(const PicImageInfo& other) const;

    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    int32_t GetXResolution() const { return m_xres; }
    int32_t GetYResolution() const { return m_yres; }
    const PicPixelFormat& GetPixelFormat() const { return m_format; }
    void SetPixelFormat(const PicPixelFormat& format) { m_format = format; }
    void SetResolution(int32_t xres, int32_t yres) {
        m_xres = xres;
        m_yres = yres;
    }

private:
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_xres = 0;
    int32_t m_yres = 0;
    PicPixelFormat m_format;
};

// The abstract bitmap: size, resolution, format, palette and one pointer per line
// (line 0 is the top line).
class PicImage : public PicObject {
public:
    ~PicImage() override = default;
    // Records size and format (resolution 0), builds the line pointers and sets the grey
    // palette for formats of at most 8 bits.
    virtual void Initialise(int32_t width, int32_t height, const PicPixelFormat& format) = 0;

    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    int32_t GetXResolution() const { return m_xres; }
    int32_t GetYResolution() const { return m_yres; }
    void SetResolution(int32_t xres, int32_t yres) {
        m_xres = xres;
        m_yres = yres;
    }
    const PicPixelFormat& GetPixelFormat() const { return m_format; }
    uint32_t GetBitsPerPixel() const { return m_format.GetBitsPerPixel(); }
    bool HasAlpha() const { return m_format.HasAlpha(); }
    bool IsGreyscale() const { return m_format.IsGreyscale(); }
    uint32_t GetNumColors() const { return GetBitsPerPixel() <= 8 ? m_format.GetNumColors() : 0; }
    PicImageInfo GetImageInfo() const { return PicImageInfo(m_width, m_height, m_xres, m_yres, m_format); }

    PicPaletteEntry* GetPalette() { return m_pPalette; }
    const PicPaletteEntry* GetPalette() const { return m_pPalette; }
    uint8_t* GetLine(int32_t y) { return m_lines[static_cast<size_t>(y)]; }
    const uint8_t* GetLine(int32_t y) const { return m_lines[static_cast<size_t>(y)]; }
    uint8_t** GetLineArray() { return m_lines.data(); }
    // Bytes of pixel data in one line, without padding: (width * bits + 7) / 8.
    size_t GetLineDataBytes() const { return (static_cast<size_t>(m_width) * GetBitsPerPixel() + 7) / 8; }

    int32_t GetQuantizeDither() const { return m_quantFirst; }
    int32_t GetQuantizeMethod() const { return m_quantSecond; }

protected:
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_xres = 0;
    int32_t m_yres = 0;
    PicPixelFormat m_format;
    PicPaletteEntry* m_pPalette = nullptr;
    std::vector<uint8_t*> m_lines;
    // Handed to the quantize filter (second value first) when 32 bits become 8.
    int32_t m_quantFirst = 1;
    int32_t m_quantSecond = 0;
};

// A bitmap with creation, copying and conversion over five storage operations.
class PicPixelImage : public PicImage {
public:
    void Initialise(int32_t width, int32_t height, const PicPixelFormat& format) override;
    virtual void CreateFromInfo(const PicImageInfo& info);
    // Frees the old storage, allocates new storage and sets the resolution; copies height
    // lines of pixel data when given, stepping by stride (line length when 0).
    virtual void Create(int32_t width, int32_t height, const PicPixelFormat& format, const uint8_t* data = nullptr,
                        int32_t stride = 0, int32_t xres = 0, int32_t yres = 0);
    virtual size_t MemoryUsed() const = 0;
    virtual uint32_t GetBytesPerLine() const = 0;

    // Makes this bitmap a copy of the source converted to the format (the empty format
    // keeps the source's).
    void CreateCopy(const PicPixelImage& source, const PicPixelFormat& format);
    void CopyFrom(const PicPixelImage& source);
    void ApplyFilter(PicImageFilter& filter);
    void CreateFiltered(const PicPixelImage& source, PicImageFilter& filter);
    void SetPalette(const PicPaletteEntry* entries);
    void SetQuantizeSettings(int32_t first, int32_t second) {
        m_quantFirst = first;
        m_quantSecond = second;
    }
    void SetHasAlpha(bool flag);
    void AlphaFromGrey(const PicPixelImage& grey);
    int FindNearestColor(PicPaletteEntry colour) const;
    bool AlmostEqual(const PicPixelImage& other, int tolerance) const;
    bool operator==(const PicPixelImage& other) const { return AlmostEqual(other, 0); }
    // Converts the source's pixels into this bitmap over the common top-left region.
    void ConvertFrom(const PicPixelImage& source);

protected:
    // Allocates storage for the size and format (into external pixel memory when given)
    // and ends by calling Initialise.
    virtual void AllocStorage(int32_t width, int32_t height, const PicPixelFormat& format, uint8_t* externalBits) = 0;
    virtual void BuildLinePointers() = 0;
    virtual void FreeStorage() = 0;
    void SetGreyPalette();
    void ResetFields();
};

// The plain memory bitmap: one block of height * bytes-per-line bytes, lines top-down.
class PicMemImage : public PicPixelImage {
public:
    PicMemImage();
    PicMemImage(const PicMemImage&) = delete;
    PicMemImage& operator=(const PicMemImage&) = delete;
    ~PicMemImage() override;

    size_t MemoryUsed() const override;
    uint32_t GetBytesPerLine() const override;

protected:
    void AllocStorage(int32_t width, int32_t height, const PicPixelFormat& format, uint8_t* externalBits) override;
    void BuildLinePointers() override;
    void FreeStorage() override;

private:
    uint8_t* m_bits = nullptr;
    size_t m_bitsSize = 0;
    std::unique_ptr<PicPaletteEntry[]> m_palette;
};

// Zero-filled memory for pixels. Large blocks come straight from the system in huge pages
// where it offers them, so that filling a big picture does not fault in every 4 KB page.
uint8_t* PicAllocPixels(size_t size);
void PicFreePixels(uint8_t* block, size_t size);

// RGB565 helpers of the 16-bit screen.
// Unpacks a word; red and blue also take the lowest green bit (bit 2 of the green byte).
void Pic565ToBytes(uint16_t word, uint8_t& red, uint8_t& green, uint8_t& blue);
// Lays a foreground colour with the alpha over a background colour and packs the result;
// the lowest green bit of the word is always set.
uint16_t PicBlendInto565(uint8_t fgRed, uint8_t fgGreen, uint8_t fgBlue, int alpha, uint8_t bgRed, uint8_t bgGreen,
                         uint8_t bgBlue);
// Packs a colour without blending, as the 16-bit conversion of the bitmaps does.
inline uint16_t PicPack565(uint8_t red, uint8_t green, uint8_t blue) {
    return static_cast<uint16_t>(((red & 0xF8) << 8) | ((green & 0xFC) << 3) | (blue >> 3));
}

// Pixels of the decoders as blue, green, red (and alpha) bytes.
// A 5-5-5 word (red in bits 10 to 14, blue in 0 to 4): each channel in the top five bits of
// its byte; writes three bytes.
inline void PicBGRFrom555(uint32_t word, uint8_t* bgr) {
    bgr[0] = static_cast<uint8_t>((word & 0x1F) * 8);
    bgr[1] = static_cast<uint8_t>((word >> 2) & 0xF8);
    bgr[2] = static_cast<uint8_t>((word >> 7) & 0xF8);
}
// Three bytes blue, green, red to four, opaque.
inline void PicBGRAFromBGR(const uint8_t* bgr, uint8_t* bgra) {
    bgra[0] = bgr[0];
    bgra[1] = bgr[1];
    bgra[2] = bgr[2];
    bgra[3] = 255;
}

// Converts one line of pixels of a format into blue, green, red, alpha bytes (4 per pixel).
// Throws PicPixelFormat::UnsupportedPixelFormat for layouts it cannot read.
void PicReadLineBGRA(const PicPixelFormat& format, const PicPaletteEntry* palette, const uint8_t* line, int32_t width,
                     uint8_t* out);
