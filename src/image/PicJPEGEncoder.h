// Baseline JFIF writer through libjpeg.
#pragma once

#include <cstdint>
#include <memory>

#include "image/PicImageEncoder.h"

struct jpeg_compress_struct;
struct PicJpegErrorMgr;

class PicJPEGEncoder : public PicImageEncoder {
public:
    PicJPEGEncoder();
    ~PicJPEGEncoder() override;

    // 0 keeps the library's default quality (75).
    void SetQuality(int32_t quality) { m_quality = quality; }
    void SetOptimizeCoding(bool flag) { m_optimize = flag; }
    void SetSmoothing(int32_t factor) { m_smoothing = factor; }
    // Dots per inch written in the header; 0, 0 writes the bitmap's own resolution.
    void SetDensity(int32_t x, int32_t y) {
        m_densityX = x;
        m_densityY = y;
    }

protected:
    void DoEncode(const PicPixelImage& bmp, PicOutput& sink) override;

private:
    std::unique_ptr<jpeg_compress_struct> m_cinfo;
    std::unique_ptr<PicJpegErrorMgr> m_err;
    bool m_created = false;
    int32_t m_quality = 0;
    bool m_optimize = false;
    int32_t m_smoothing = 0;
    int32_t m_densityX = 0;
    int32_t m_densityY = 0;
};
