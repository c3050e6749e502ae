// JPEG (JFIF) pictures through libjpeg, with a direct path to the RGB565 screen layout.
#pragma once

#include <memory>

#include "image/PicImageDecoder.h"

struct jpeg_decompress_struct;
struct PicJpegErrorMgr;

class PicJPEGDecoder : public PicImageDecoder {
public:
    PicJPEGDecoder();
    ~PicJPEGDecoder() override;

    void ReleaseSource() override;
    void ReadHeader(PicInput& source) override;
    void ReadHeader565(PicInput& source) override;
    void ReadPixels(PicPixelImage& bmp) override;
    void ReadPixels565OnColor(PicPixelImage& bmp, uint32_t colour) override;
    void ReadPixels565Blend(PicPixelImage& bmp, int alpha) override;

    // With fast decoding (the default) fancy upsampling is off.
    void SetFastDecoding(bool flag) { m_fast = flag; }
    // Decodes the following pictures at 1/denom of their size (1, 2, 4 or 8; others mean 1),
    // rounded up; the header then reports the reduced size.
    void SetScaleDenominator(int denom);
    int GetScaleDenominator() const { return m_scaleDenom; }
    // Ends a decompression under way (used when the JPEG data is part of another file).
    void AbortDecompress();

private:
    void OpenJpeg(PicInput& source, bool for565);
    [[noreturn]] void Fail();

    std::unique_ptr<jpeg_decompress_struct> m_cinfo;
    std::unique_ptr<PicJpegErrorMgr> m_err;
    bool m_created = false;
    bool m_active = false;
    bool m_fast = true;
    int m_scaleDenom = 1;
};
