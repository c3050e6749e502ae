// Run-length encoded PCX pictures.
#pragma once

#include "image/PicImageDecoder.h"

// Splits the work into two calls: ReadHeader takes a PicInput and ReadPixels fills a
// PicPixelImage. m_header belongs to the object and starts out all zero, so header fields stored
// there outlive the call that stored them.
class PicPCXDecoder : public PicImageDecoder {
public:
    PicPCXDecoder() = default;
    ~PicPCXDecoder() override = default;

    void ReadHeader(PicInput& source) override;
    void ReadPixels(PicPixelImage& bmp) override;

private:
    struct Header {
        uint8_t manufacturer = 0;
        uint8_t version = 0;
        uint8_t encoding = 0;
        uint8_t bitsPerPixel = 0;
        uint16_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
        uint16_t hRes = 0, vRes = 0;
        uint8_t palette[48] = {};
        uint8_t planes = 0;
        uint16_t bytesPerLine = 0;
        uint16_t paletteInfo = 0;
    };
    Header m_header;
};
