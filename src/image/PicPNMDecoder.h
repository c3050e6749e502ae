// Portable pixmaps (P3, P6) and greymaps (P2, P5).
#pragma once

#include "image/PicImageDecoder.h"

// What the two decoders share; colour selects the pixmap kind.
class PicPortableMapDecoder : public PicImageDecoder {
public:
    void ReadHeader(PicInput& source) override;
    void ReadPixels(PicPixelImage& bmp) override;

protected:
    explicit PicPortableMapDecoder(bool colour) : m_colour(colour) {}

private:
    struct Header {
        int kind = 0;  // 0 text, 1 binary
        int32_t width = 0;
        int32_t height = 0;
        int32_t maxValue = 0;
    };
    [[noreturn]] void Fail(const char* what) const;
    int32_t ReadNumber(PicInput& source);
    void SkipSpace(PicInput& source);
    uint8_t Scale(uint32_t value) const;

    bool m_colour;
    Header m_header;
    uint8_t m_current = 0;
    bool m_skippedSpace = false;
};

class PicPPMDecoder : public PicPortableMapDecoder {
public:
    PicPPMDecoder() : PicPortableMapDecoder(true) {}
};

class PicPGMDecoder : public PicPortableMapDecoder {
public:
    PicPGMDecoder() : PicPortableMapDecoder(false) {}
};
