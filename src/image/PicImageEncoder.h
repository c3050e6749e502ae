// Encoders: a bitmap written in a file format into a data sink; PNG through libpng.
#pragma once

#include <cstdint>

#include "image/PicImage.h"
#include "image/PicOutput.h"

class PicImageEncoder : public PicObject {
public:
    ~PicImageEncoder() override = default;
    // Encode into a named file; the file is replaced only when the whole encoding worked.
    virtual void EncodeFile(const char* path, const PicPixelImage& bmp);
    virtual void EncodeFileW(const char16_t* path, const PicPixelImage& bmp);
    virtual void Encode(const PicPixelImage& bmp, PicOutput& sink);

    // Room the file sink reserves for a bitmap: enough for any PNG or JPEG of it.
    static uint32_t SinkCapacity(const PicImage& bmp);

protected:
    virtual void DoEncode(const PicPixelImage& bmp, PicOutput& sink) = 0;

private:
    void EncodePath(const char* path, const char16_t* widePath, const PicPixelImage& bmp);
};

class PicPNGEncoder : public PicImageEncoder {
public:
    PicPNGEncoder() = default;
    ~PicPNGEncoder() override = default;
    // zlib level 0 to 9 for the next encoding.
    void SetCompressionLevel(int level) { m_level = level; }

protected:
    void DoEncode(const PicPixelImage& bmp, PicOutput& sink) override;

private:
    int m_level = 0;
};
