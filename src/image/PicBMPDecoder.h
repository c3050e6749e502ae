// Windows and OS/2 bitmap files.
#pragma once

#include <memory>

#include "image/PicImageDecoder.h"

// Decodes a bitmap in two steps that share m_header and m_palette: ReadHeader fills them,
// ReadPixels uses them, and ReleaseSource drops the header again.
class PicBMPDecoder : public PicImageDecoder {
public:
    PicBMPDecoder() = default;
    ~PicBMPDecoder() override = default;

    void ReadHeader(PicInput& source) override;
    void ReadPixels(PicPixelImage& bmp) override;
    void ReleaseSource() override;

private:
    struct InfoHeader {
        uint32_t headerSize = 0;
        int32_t width = 0;
        int32_t height = 0;
        uint16_t planes = 0;
        uint16_t bitsPerPixel = 0;
        uint32_t compression = 0;
        uint32_t imageSize = 0;
        int32_t xPelsPerMeter = 0;
        int32_t yPelsPerMeter = 0;
        uint32_t colorsUsed = 0;
        uint32_t colorsImportant = 0;
        // Where the pixels start, and the colour masks of bit-field pictures.
        uint32_t pixelOffset = 0;
        // Set when the file gave a negative height; height itself is then already positive.
        bool topDown = false;
        bool hasMasks = false;
        // In the order red, green, blue, alpha; a zero alpha mask means the pixels are opaque.
        uint32_t masks[4] = {0, 0, 0, 0};
    };

    void ReadPalette(PicInput& source, uint32_t entrySize);
    void DecodeRLE(PicInput& source, PicPixelImage& bmp, uint32_t bitsPerPixel);
    uint8_t* RowLine(PicPixelImage& bmp, int32_t fileRow) const;

    PicPaletteEntry m_palette[256] = {};
    std::unique_ptr<InfoHeader> m_header;
};
