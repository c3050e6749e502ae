// SGI image files ("RGB" files).
#pragma once

#include "image/PicImageDecoder.h"

// Reads the header into m_header, then unpacks the colour planes into a bitmap by its values, so
// ReadHeader must come before ReadPixels on the same object.
class PicSGIDecoder : public PicImageDecoder {
public:
    PicSGIDecoder() = default;
    ~PicSGIDecoder() override = default;

    void ReadHeader(PicInput& source) override;
    void ReadPixels(PicPixelImage& bmp) override;

private:
    struct Header {
        uint16_t magic = 0;
        uint8_t storage = 0;
        uint8_t bytesPerChannel = 0;
        uint16_t dimension = 0;
        uint16_t xSize = 0;
        uint16_t ySize = 0;
        uint16_t zSize = 0;
        uint32_t colourMap = 0;
    };
    Header m_header;
};
