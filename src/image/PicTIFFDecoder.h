// The first page of a TIFF file through libtiff.
#pragma once

#include <cstdarg>
#include <string>

#include "image/PicImageDecoder.h"

struct tiff;

class PicTIFFDecoder : public PicImageDecoder {
public:
    PicTIFFDecoder() = default;
    ~PicTIFFDecoder() override;

    void ReleaseSource() override;
    void ReadHeader(PicInput& source) override;
    void ReadPixels(PicPixelImage& bmp) override;
    // Grey with alpha is read as "L8" without its alpha when the request has none.
    void ChooseFormat(const PicPixelFormat& requested) override;
    // Forwards to TIFFVGetField on the open file.
    int GetField(uint32_t tag, ...);

private:
    static int ErrorHandler(tiff* tif, void* user, const char* module, const char* format, va_list ap);
    static int WarningHandler(tiff* tif, void* user, const char* module, const char* format, va_list ap);
    // Throws code 2 with libtiff's first error message when one was reported.
    void CheckTiffError();
    void CloseTiff();
    void DoLoColor(PicPixelImage& bmp, uint16_t samplesPerPixel);
    void ReadRGBA(PicPixelImage& bmp);
    // True when the first extra sample is stated to be associated (premultiplied) alpha.
    bool AssociatedAlpha();
    // Flips the bitmap as the Orientation tag's values 2 to 4 say (values 5 to 8, the pictures
    // stored turned a quarter, are turned by ReadPixels).
    void ApplyOrientation(PicPixelImage& bmp);
    // The Orientation tag (1, top-left, when absent).
    uint16_t Orientation();
    // Reads the pixels in their stored order and size into bmp.
    void ReadStored(PicPixelImage& bmp, uint16_t samples, uint16_t bits);

    tiff* m_tif = nullptr;
    bool m_hasError = false;
    std::string m_error;
};
