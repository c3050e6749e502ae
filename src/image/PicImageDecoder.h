// The frame every picture decoder implements: sources, header, bitmap creation, pixels,
// conversion to the requested format and clean release on every failure.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "image/PicError.h"
#include "image/PicImage.h"
#include "image/PicInput.h"

class PicImageDecoder : public PicObject {
public:
    PicImageDecoder() = default;
    PicImageDecoder(const PicImageDecoder&) = delete;
    PicImageDecoder& operator=(const PicImageDecoder&) = delete;
    ~PicImageDecoder() override;

    virtual void AttachFile(const char* path, PicProgressNotify* progress = nullptr);
    virtual void AttachFileW(const char16_t* path, PicProgressNotify* progress = nullptr);
    virtual void AttachFile565(const char* path, PicProgressNotify* progress = nullptr);
    virtual void AttachFile565W(const char16_t* path, PicProgressNotify* progress = nullptr);
    virtual void DecodeTo(PicPixelImage& bmp, const PicPixelFormat& fmt);
    virtual void DecodeFile(const char* path, PicPixelImage& bmp, const PicPixelFormat& fmt,
                            PicProgressNotify* progress = nullptr);
    virtual void DecodeFileW(const char16_t* path, PicPixelImage& bmp, const PicPixelFormat& fmt,
                             PicProgressNotify* progress = nullptr);
    virtual void DecodeUrl(const char* url, PicPixelImage& bmp, const PicPixelFormat& fmt);
    virtual void DecodeResource(const PicResourceModule* module, int resourceId, PicPixelImage& bmp,
                                const PicPixelFormat& fmt, const char* resourceType = nullptr);
    virtual void DecodeToEx(PicPixelImage& bmp, const PicPixelFormat& fmt, int useColour, uint32_t colour);
    virtual void AttachMemory(const void* data, uint32_t size);
    virtual void AttachMemory565(const void* data, uint32_t size);
    virtual void DecodeMemory(const void* data, uint32_t size, PicPixelImage& bmp, const PicPixelFormat& fmt);
    virtual void MakeImage(PicPixelImage& bmp, const PicPixelFormat& fmt, int useColour, uint32_t colour);
    virtual void ReleaseSource();
    virtual void ReadHeader(PicInput& source) = 0;
    virtual void ReadHeader565(PicInput& source) { ReadHeader(source); }
    virtual void ReadPixelsAs(PicPixelImage& bmp, int useColour, uint32_t colour);
    virtual void ReadPixels(PicPixelImage& bmp) = 0;
    virtual void ReadPixels565OnColor(PicPixelImage& bmp, uint32_t) { ReadPixels(bmp); }
    virtual void ReadPixels565Blend(PicPixelImage& bmp, int) { ReadPixels(bmp); }
    // Called before the bitmap is made, with the requested format (empty: the picture's
    // own). A decoder whose picture carries alpha beside colours it can also deliver in a
    // shallower format without alpha (grey with alpha as "L8", a PNG's transparent colour)
    // takes that format when the request has no alpha and fewer bits; otherwise nothing.
    virtual void ChooseFormat(const PicPixelFormat& requested) { (void)requested; }

    void SetDataSource(PicInput* source) { m_pSource = source; }
    PicInput* GetDataSource() const { return m_pSource; }
    const PicImageInfo& GetImageInfo() const { return m_info; }

    [[noreturn]] static void ThrowDecoderError(int32_t code, const char* text) { PicThrowDecoderError(code, text); }
    static void TraceLog(int level, const char* text);
    static void SetTraceLog(int level, const char* path);
    // One PackBits row: rows under 8 bytes are stored unpacked and returned in place;
    // otherwise packedLength bytes are read and unpacked into the destination, never
    // beyond destLength bytes.
    static const uint8_t* UnpackRow(uint8_t* dest, PicInput& source, uint32_t destLength, uint32_t rowBytes,
                                    uint32_t packedLength);
    // Unpacks PackBits data into at most destLength bytes; returns the bytes produced.
    static uint32_t UnpackBits(uint8_t* dest, uint32_t destLength, const uint8_t* packed, uint32_t packedLength);

protected:
    void SetImageInfo(int32_t width, int32_t height, int32_t xres, int32_t yres, const PicPixelFormat& format) {
        m_info.SetImageInfo(width, height, xres, yres, format);
    }
    void SetImageInfo(const PicImageInfo& info) { m_info.SetImageInfo(info); }
    // Refuses pictures without pixels or beyond the library's limits.
    void CheckImageInfo() const;
    // Refuses a bitmap that is not of the size the header gave and of the depth expected.
    void CheckBitmap(const PicPixelImage& bmp, uint32_t bitsPerPixel) const;
    // True when a request is for a format without alpha shallower than 32 bits, which a
    // picture with alpha serves by dropping it (see ChooseFormat).
    static bool RequestDropsAlpha(const PicPixelFormat& requested) {
        return !requested.IsEmpty() && !requested.HasAlpha() && requested.GetBitsPerPixel() < 32;
    }
    // Opens the source with the header read; on failure everything is released.
    void Attach(std::unique_ptr<PicInput> source, bool use565);

    PicImageInfo m_info;
    PicInput* m_pSource = nullptr;

private:
    void AttachPath(const char* path, const char16_t* widePath, PicProgressNotify* progress, bool use565);
    void AttachData(const void* data, uint32_t size, bool use565);
};

// Reads a 32-bit dots-per-inch value the way the library rounds pixels per metre.
int32_t PicDpiFromPixelsPerMetre(int32_t ppm);
