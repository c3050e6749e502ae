#include "image/PicTIFFDecoder.h"

#include <tiffio.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "image/PicCodecGlue.h"
#include "image/PicTrace.h"

namespace {

std::string FormatMessage(const char* format, va_list ap) {
    char buf[1024];
    std::vsnprintf(buf, sizeof buf, format, ap);
    return std::string(buf) + "\n";
}

void TraceWarning(const char* module, const std::string& text) {
    if (module)
        PicTraceF(2, "Warning in LIBTIFF(%s): %s\n", module, text.c_str());
    else
        PicTraceF(2, "Warning in LIBTIFF: %s\n", text.c_str());
}

// Program-wide handlers: libtiff messages outside an open picture go to the trace only.
void GlobalError(const char*, const char* format, va_list ap) { PicTraceLog(0, FormatMessage(format, ap).c_str()); }
void GlobalWarning(const char* module, const char* format, va_list ap) { TraceWarning(module, FormatMessage(format, ap)); }

struct InstallHandlers {
    InstallHandlers() {
        TIFFSetErrorHandler(GlobalError);
        TIFFSetWarningHandler(GlobalWarning);
    }
} g_installHandlers;

// Hostile files must not make libtiff take more than this in one allocation.
constexpr tmsize_t kMaxTiffAlloc = 256 * 1024 * 1024;

// Copies red, green, blue and the fourth sample unchanged (alpha not premultiplied).
void PutRGBAUnassociated(TIFFRGBAImage*, uint32_t* cp, uint32_t, uint32_t, uint32_t w, uint32_t h, int32_t fromskew,
                         int32_t toskew, unsigned char* pp) {
    fromskew *= 4;
    for (; h > 0; --h) {
        for (uint32_t i = 0; i < w; ++i, ++cp, pp += 4) std::memcpy(cp, pp, 4);
        cp += toskew;
        pp += fromskew;
    }
}

}  // namespace

PicTIFFDecoder::~PicTIFFDecoder() { CloseTiff(); }

int PicTIFFDecoder::ErrorHandler(tiff*, void* user, const char*, const char* format, va_list ap) {
    PicTIFFDecoder* self = static_cast<PicTIFFDecoder*>(user);
    std::string text = FormatMessage(format, ap);
    PicTraceLog(0, text.c_str());
    if (!self->m_hasError) {
        self->m_hasError = true;
        self->m_error = text;
    }
    return 1;
}

int PicTIFFDecoder::WarningHandler(tiff*, void*, const char* module, const char* format, va_list ap) {
    TraceWarning(module, FormatMessage(format, ap));
    return 1;
}

void PicTIFFDecoder::CheckTiffError() {
    if (m_hasError) ThrowDecoderError(PIC_ERR_BAD_DATA, m_error.c_str());
}

void PicTIFFDecoder::CloseTiff() {
    if (m_tif) TIFFClose(m_tif);
    m_tif = nullptr;
}

void PicTIFFDecoder::ReleaseSource() {
    CloseTiff();
    PicImageDecoder::ReleaseSource();
}

int PicTIFFDecoder::GetField(uint32_t tag, ...) {
    if (!m_tif) return 0;
    va_list ap;
    va_start(ap, tag);
    int r = TIFFVGetField(m_tif, tag, ap);
    va_end(ap);
    return r;
}

void PicTIFFDecoder::ReadHeader(PicInput& source) {
    CloseTiff();
    m_hasError = false;
    m_error.clear();
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) throw PicTextException(PIC_ERR_NO_MEMORY, "Out of memory.");
    TIFFOpenOptionsSetErrorHandlerExtR(options, ErrorHandler, this);
    TIFFOpenOptionsSetWarningHandlerExtR(options, WarningHandler, this);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxTiffAlloc);
    m_tif = PicTiffMemoryOpen(const_cast<uint8_t*>(source.GetCurrentPointer()), source.GetRemaining(), nullptr, options);
    TIFFOpenOptionsFree(options);
    CheckTiffError();
    if (!m_tif) ThrowDecoderError(PIC_ERR_WRONG_FORMAT, m_error.c_str());

    uint32_t width = 0, height = 0;
    uint16_t bits = 1, samples = 1, photometric = 1;
    TIFFGetField(m_tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(m_tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(m_tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(m_tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(m_tif, TIFFTAG_PHOTOMETRIC, &photometric);
    CheckTiffError();
    const bool tiled = TIFFIsTiled(m_tif) != 0;
    const char* format = "X8R8G8B8";
    if (!tiled && samples == 1 && bits == 1) {
        format = "L1";
    } else if (!tiled && (samples == 1 || samples == 2) && bits >= 1 && bits <= 8) {
        format = (photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK) ? "L8" : "I8";
    } else if (!tiled && (samples == 1 || samples == 2) && bits > 8 && bits <= 16) {
        // Deep grey is read through the RGBA reader into 32-bit pixels.
        format = samples == 2 ? "A8R8G8B8" : "X8R8G8B8";
    }
    if (samples == 4 && photometric <= PHOTOMETRIC_PALETTE) format = "A8R8G8B8";

    float xres = 0, yres = 0;
    uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(m_tif, TIFFTAG_XRESOLUTION, &xres);
    TIFFGetFieldDefaulted(m_tif, TIFFTAG_YRESOLUTION, &yres);
    TIFFGetFieldDefaulted(m_tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    CheckTiffError();
    if (!(xres > 1.0f)) xres = 0;
    if (!(yres > 1.0f)) yres = 0;
    if (unit != RESUNIT_INCH) {
        xres *= 2.54f;
        yres *= 2.54f;
    }
    const int32_t dpiX = xres < 1e6f ? static_cast<int32_t>(xres + 0.5f) : 0;
    const int32_t dpiY = yres < 1e6f ? static_cast<int32_t>(yres + 0.5f) : 0;
    if (width > 0x7FFFFFFF || height > 0x7FFFFFFF) ThrowDecoderError(PIC_ERR_LIMIT, "Picture is too large.");
    SetImageInfo(static_cast<int32_t>(width), static_cast<int32_t>(height), dpiX, dpiY, PicFormat(format));
}

void PicTIFFDecoder::ReadPixels(PicPixelImage& bmp) {
    if (!m_tif) ThrowDecoderError(PIC_ERR_BAD_DATA, "No picture attached.");
    uint16_t bits = 1, samples = 1;
    TIFFGetFieldDefaulted(m_tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(m_tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    CheckTiffError();
    if ((samples == 1 || samples == 2) && bits >= 1 && bits <= 8 && !TIFFIsTiled(m_tif))
        DoLoColor(bmp, samples);
    else
        ReadRGBA(bmp);
}

void PicTIFFDecoder::ReadRGBA(PicPixelImage& bmp) {
    CheckBitmap(bmp, 32);
    char message[1024] = {};
    TIFFRGBAImage img;
    std::memset(&img, 0, sizeof img);
    const int ok = TIFFRGBAImageOK(m_tif, message) && TIFFRGBAImageBegin(&img, m_tif, 0, message);
    CheckTiffError();
    if (!ok) ThrowDecoderError(PIC_ERR_WRONG_FORMAT, "TIFF subformat not supported.");
    const uint32_t width = static_cast<uint32_t>(bmp.GetWidth());
    const uint32_t height = static_cast<uint32_t>(bmp.GetHeight());
    std::vector<uint32_t> raster;
    try {
        raster.resize(static_cast<size_t>(width) * height);
    } catch (const std::bad_alloc&) {
        TIFFRGBAImageEnd(&img);
        ThrowDecoderError(PIC_ERR_NO_MEMORY, "Out of memory allocating TIFF buffer.");
    }
    uint16_t photometric = 0;
    TIFFGetField(m_tif, TIFFTAG_PHOTOMETRIC, &photometric);
    if (img.samplesperpixel == 4 && img.bitspersample == 8 && photometric == PHOTOMETRIC_RGB && img.isContig)
        img.put.contig = PutRGBAUnassociated;
    const int got = TIFFRGBAImageGet(&img, raster.data(), width, height);
    TIFFRGBAImageEnd(&img);
    CheckTiffError();
    if (!got) ThrowDecoderError(PIC_ERR_WRONG_FORMAT, m_error.c_str());
    for (uint32_t y = 0; y < height; ++y) {
        const uint32_t* src = &raster[static_cast<size_t>(height - 1 - y) * width];
        uint8_t* d = bmp.GetLine(static_cast<int32_t>(y));
        for (uint32_t x = 0; x < width; ++x, d += 4) {
            const uint32_t v = src[x];
            d[0] = static_cast<uint8_t>(TIFFGetB(v));
            d[1] = static_cast<uint8_t>(TIFFGetG(v));
            d[2] = static_cast<uint8_t>(TIFFGetR(v));
            d[3] = static_cast<uint8_t>(TIFFGetA(v));
        }
    }
}

void PicTIFFDecoder::DoLoColor(PicPixelImage& bmp, uint16_t samplesPerPixel) {
    uint16_t bits = 1, samples = samplesPerPixel, photometric = PHOTOMETRIC_MINISWHITE;
    TIFFGetFieldDefaulted(m_tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(m_tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(m_tif, TIFFTAG_PHOTOMETRIC, &photometric);
    CheckTiffError();
    const bool packedBits = samples == 1 && bits == 1 && bmp.GetBitsPerPixel() == 1;
    CheckBitmap(bmp, packedBits ? 1 : 8);
    if (photometric != PHOTOMETRIC_MINISWHITE && photometric != PHOTOMETRIC_MINISBLACK &&
        photometric != PHOTOMETRIC_PALETTE) {
        PicTraceLog(2, "unexpected PhotometricInterpretation, default to PHOTOMETRIC_MINISWHITE");
        photometric = PHOTOMETRIC_MINISWHITE;
    }
    const tmsize_t scanSize = TIFFScanlineSize(m_tif);
    CheckTiffError();
    if (scanSize <= 0) ThrowDecoderError(PIC_ERR_BAD_DATA, "Bad TIFF scanline size.");
    std::vector<uint8_t> buffer;
    try {
        buffer.assign(static_cast<size_t>(scanSize), 0);
    } catch (const std::bad_alloc&) {
        ThrowDecoderError(PIC_ERR_NO_MEMORY, "Out of memory allocating TIFF buffer.");
    }
    const uint32_t n = 1u << bits;
    PicPaletteEntry palette[256] = {};
    if (photometric == PHOTOMETRIC_PALETTE) {
        uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
        TIFFGetFieldDefaulted(m_tif, TIFFTAG_COLORMAP, &r, &g, &b);
        CheckTiffError();
        if (r && g && b) {
            bool eightBit = true;
            for (uint32_t i = 0; i < n; ++i)
                if (r[i] >= 256 || g[i] >= 256 || b[i] >= 256) eightBit = false;
            for (uint32_t i = 0; i < n; ++i) {
                if (eightBit)
                    palette[i] = {static_cast<uint8_t>(b[i]), static_cast<uint8_t>(g[i]), static_cast<uint8_t>(r[i]), 255};
                else
                    palette[i] = {static_cast<uint8_t>(b[i] * 255u / 65535u), static_cast<uint8_t>(g[i] * 255u / 65535u),
                                  static_cast<uint8_t>(r[i] * 255u / 65535u), 255};
            }
        }
    } else {
        const uint32_t step = 255 / (n - 1);
        uint8_t value = 0;
        for (uint32_t i = 0; i < n; ++i, value = static_cast<uint8_t>(value + step)) {
            const uint32_t index = photometric == PHOTOMETRIC_MINISBLACK ? i : n - 1 - i;
            palette[index] = {value, value, value, 255};
        }
    }
    const int32_t width = bmp.GetWidth();
    const int32_t height = bmp.GetHeight();
    const uint32_t mask = n - 1;
    for (int32_t y = 0; y < height; ++y) {
        if (TIFFReadScanline(m_tif, buffer.data(), static_cast<uint32_t>(y), 0) == -1) {
            CheckTiffError();
            if (y < height / 3) ThrowDecoderError(PIC_ERR_LIMIT, m_error.c_str());
        }
        uint8_t* line = bmp.GetLine(y);
        if (packedBits) {
            std::memcpy(line, buffer.data(), std::min(static_cast<size_t>(scanSize), bmp.GetLineDataBytes()));
        } else if (bits == 8) {
            for (int32_t x = 0; x < width; ++x) line[x] = buffer[static_cast<size_t>(x) * samples];
        } else {
            // Samples of any width from 1 to 7 bits, most significant bits first.
            for (int32_t x = 0; x < width; ++x) {
                const size_t bit = static_cast<size_t>(x) * samples * bits;
                const size_t byte = bit / 8;
                const uint32_t window = (static_cast<uint32_t>(buffer[byte]) << 8) |
                                        (byte + 1 < buffer.size() ? buffer[byte + 1] : 0u);
                line[x] = static_cast<uint8_t>((window >> (16 - bits - bit % 8)) & mask);
            }
        }
    }
    bmp.SetPalette(palette);
}
