// The first bitmap of a Macintosh QuickDraw picture (PICT version 1 or 2).
#pragma once

#include "image/PicImageDecoder.h"

class PicJPEGDecoder;

class PicPICTDecoder : public PicImageDecoder {
public:
    // The JPEG decoder (not owned, may be none) reads JPEG data inside pictures.
    explicit PicPICTDecoder(PicJPEGDecoder* jpeg) : m_jpeg(jpeg) {}
    ~PicPICTDecoder() override = default;

    void ReadHeader(PicInput& source) override;
    void ReadPixels(PicPixelImage& bmp) override;
    void ReleaseSource() override;

private:
    enum Kind { NONE = 0, DIRECT = 1, JPEG = 2, INDEXED = 3, VERSION1 = 4 };
    struct Rect {
        int16_t top = 0, left = 0, bottom = 0, right = 0;
    };
    struct PixMap {
        Rect bounds;
        uint16_t version = 0;
        uint16_t packType = 0;
        uint32_t packSize = 0;
        uint32_t hRes = 0;
        uint32_t vRes = 0;
        uint16_t pixelType = 0;
        uint16_t pixelSize = 0;
        uint16_t cmpCount = 0;
        uint16_t cmpSize = 0;
        uint32_t planeBytes = 0;
        uint32_t pmTable = 0;
        uint32_t pmReserved = 0;
    };

    Rect ReadRect(PicInput& source);
    void ReadPixMapHeader(PicInput& source, PixMap& pm);
    void SetInfoFromPixMap(const PixMap& pm);
    void SkipRegion(PicInput& source);
    void ReadColourTable(PicInput& source, PicPaletteEntry* palette);
    void SkipPixPat(PicInput& source);
    void FindJpeg(PicInput& source);
    // Reads the rows of pixel data; with no bitmap they are only skipped.
    void ReadPixelData(PicInput& source, PicPixelImage* bmp, const PixMap& pm, uint32_t rowBytes, bool packed,
                       int32_t width, int32_t height);

    PicJPEGDecoder* m_jpeg;
    Kind m_kind = NONE;
    int m_version = 0;
    PixMap m_pixMap;
    uint16_t m_rowBytes = 0;
    bool m_region = false;
    bool m_packed = true;
    Rect m_v1Bounds;
};
