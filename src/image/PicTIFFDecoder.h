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
    // Turns the bitmap as the Orientation tag says (flips only, as libtiff's RGBA reader).
    void ApplyOrientation(PicPixelImage& bmp);

    tiff* m_tif = nullptr;
    bool m_hasError = false;
    std::string m_error;
};
