// IFF-85 single-form pictures: ILBM (bit planes, hold-and-modify) and PBM (chunky).
#pragma once

#include "image/PicImageDecoder.h"

// The 32-bit code of four characters, the first in the most significant byte.
constexpr uint32_t MakeFourCC(char a, char b, char c, char d) {
    // The cast to uint8_t comes first because char may be signed; a negative character would
    // otherwise spread its sign bits over the bytes above it.
    return (static_cast<uint32_t>(static_cast<uint8_t>(a)) << 24) | (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8) | static_cast<uint32_t>(static_cast<uint8_t>(d));
}

class PicIFF85Decoder : public PicImageDecoder {
public:
    PicIFF85Decoder() = default;
    ~PicIFF85Decoder() override = default;

    void ReadHeader(PicInput& source) override;
    void ReadPixels(PicPixelImage& bmp) override;

private:
    // The fields stand in the order in which ReadHeader reads them from the chunk.
    struct BitmapHeader {
        uint16_t width = 0;
        uint16_t height = 0;
        int16_t x = 0;
        int16_t y = 0;
        uint8_t planes = 0;
        uint8_t masking = 0;
        uint8_t compression = 0;
        uint8_t pad = 0;
        uint16_t transparentColour = 0;
        uint8_t xAspect = 0;
        uint8_t yAspect = 0;
        int16_t pageWidth = 0;
        int16_t pageHeight = 0;
    };
    void ReadRow(PicInput& source, uint8_t* row);
    // Bit 0x800 of the CAMG mode selects hold-and-modify, which applies to bit planes only and is
    // therefore ignored for PBM.
    bool IsHam() const { return m_formType == MakeFourCC('I', 'L', 'B', 'M') && (m_camg & 0x800) != 0; }

    uint32_t m_formType = 0;
    BitmapHeader m_bmhd;
    PicPaletteEntry m_palette[256] = {};
    // Number of entries in the file, which can exceed the 256 that m_palette holds.
    uint32_t m_paletteEntries = 0;
    uint32_t m_camg = 0;
    // Bytes in one unpacked row, with any mask plane of an ILBM included.
    uint32_t m_rowSize = 0;
    uint32_t m_planeRow = 0;
};
