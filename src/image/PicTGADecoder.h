// Truevision Targa pictures.
#pragma once

#include "image/PicImageDecoder.h"

class PicTGADecoder : public PicImageDecoder {
public:
    PicTGADecoder() = default;
    ~PicTGADecoder() override = default;

    void ReadHeader(PicInput& source) override;
    void ReadPixels(PicPixelImage& bmp) override;

private:
    struct Header {
        uint8_t idLength = 0;
        uint8_t colourMapType = 0;
        uint8_t imageType = 0;
        uint16_t firstEntry = 0;
        uint16_t mapLength = 0;
        uint8_t mapEntrySize = 0;
        uint16_t xOrigin = 0;
        uint16_t yOrigin = 0;
        uint16_t width = 0;
        uint16_t height = 0;
        uint8_t bitsPerPixel = 0;
        uint8_t descriptor = 0;
    };

    // Reads one pixel of the size into 4 bytes (blue, green, red, alpha) or 1 byte (index).
    void ReadPixel(PicInput& source, uint32_t bits, uint8_t* out) const;

    Header m_header;
};
