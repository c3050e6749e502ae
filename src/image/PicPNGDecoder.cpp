// Decodes PNG pictures through libpng into 8-, 24- or 32-bit bitmaps, with direct RGB565 paths
// that lay the picture on a colour or blend it.
#include "image/PicPNGDecoder.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

// Callbacks of libpng reach the decoder's private state through this.
struct PicPNGAccess {
    // libpng requires that its error function does not return. The text is copied into the
    // decoder, cut to the size of m_message, before the jump back to the setjmp of the guarded
    // function that is running.
    static void Error(png_structp png, png_const_charp message) {
        PicPNGDecoder* self = static_cast<PicPNGDecoder*>(png_get_error_ptr(png));
        std::snprintf(self->m_message, sizeof self->m_message, "%s", message ? message : "");
        png_longjmp(png, 1);
    }
    // Warnings are dropped and decoding goes on.
    static void Warning(png_structp, png_const_charp) {}
    static void Read(png_structp png, png_bytep out, png_size_t length) {
        PicPNGDecoder* self = static_cast<PicPNGDecoder*>(png_get_io_ptr(png));
        const uint8_t* data = nullptr;
        // A C++ exception must not pass through the C frames of libpng. A failed read is therefore
        // kept in m_sourceError and reported as a libpng error; FailPng throws it again on the C++
        // side.
        const bool read = PicRunForLibrary(self->m_sourceError, [&] {
            if (length > 0xFFFFFFFFu) throw PicTextException(PIC_ERR_END_OF_DATA, "End of file reached while decoding.\n");
            data = self->m_readSource->Read(static_cast<uint32_t>(length));
        });
        // png_error jumps away, so the copy below runs only after a successful read.
        if (!read) png_error(png, "End of file reached while decoding.");
        std::memcpy(out, data, length);
    }
};

namespace {

struct HeaderResult {
    png_uint_32 width;
    png_uint_32 height;
    int bitDepth;
    int colourType;
    int interlace;
    png_uint_32 xppm;
    png_uint_32 yppm;
    int unit;
    bool hasPhys;
    bool hasTrns;
};

// Like the other guarded functions, sets its own jump target and returns false when libpng fails.
// A longjmp runs no destructors, so these functions keep no local objects that own memory.
bool GuardedReadInfo(png_structp png, png_infop info, HeaderResult& r) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_user_limits(png, PIC_MAX_DIMENSION, PIC_MAX_DIMENSION);
    // Chunks the decoder has no use for are skipped unread, and no chunk may make libpng
    // allocate much (text and profile chunks can inflate enormously).
    static const png_byte kIgnored[] = {'t', 'E', 'X', 't', 0, 'z', 'T', 'X', 't', 0, 'i', 'T', 'X', 't', 0,
                                        'i', 'C', 'C', 'P', 0, 's', 'P', 'L', 'T', 0, 'e', 'X', 'I', 'f', 0};
    // The first call sets the rule for chunks libpng does not know. The second names six that it
    // does know, each as four letters and a zero, five bytes apiece.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kIgnored, 6);
    png_set_chunk_malloc_max(png, 8 * 1024 * 1024);
    png_set_chunk_cache_max(png, 128);
    png_read_info(png, info);
    // The header fields and the validity of pHYs and tRNS are known only after png_read_info has
    // gone through the chunks in front of the image data.
    png_get_IHDR(png, info, &r.width, &r.height, &r.bitDepth, &r.colourType, &r.interlace, nullptr, nullptr);
    r.hasPhys = png_get_pHYs(png, info, &r.xppm, &r.yppm, &r.unit) != 0;
    r.hasTrns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    return true;
}

// Sets the transformations that make rows of the bitmap's depth: 8 bits (grey levels or
// palette indices, one a byte), 24 (blue, green, red), or 32 (blue, green, red, alpha, with
// a transparent colour turned into alpha). The screen path always takes 32 bits first.
bool GuardedPrepare(png_structp png, png_infop info, int colourType, int bitDepth, uint32_t bitsPerPixel) {
    if (setjmp(png_jmpbuf(png))) return false;
    // Brings 16-bit channels to 8 bits by scaling, so every output below has one byte a channel.
    if (bitDepth == 16) png_set_scale_16(png);
    if (bitsPerPixel == 8) {
        // Spreads pixels of 1, 2 or 4 bits to a byte each without scaling them: a 2-bit 3 stays 3,
        // which is the index FillPalette fills.
        if (bitDepth < 8) png_set_packing(png);
    } else if (bitsPerPixel == 24) {
        png_set_bgr(png);
    } else {
        // Turns palette indices into colours, small grey depths into 8 bits and tRNS into alpha.
        // The filler then adds an opaque fourth byte where a picture has no alpha, so each pixel
        // has 4 bytes.
        png_set_expand(png);
        if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
        png_set_bgr(png);
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(png);
    // Must come after all transformations, and once per picture, which m_prepared keeps track of.
    // From here on the row size and channel count describe the transformed rows.
    png_read_update_info(png, info);
    return true;
}

bool GuardedReadImage(png_structp png, png_infop info, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    // Fills all rows through the caller's pointers, including every pass of an interlaced picture.
    // An error in the chunks after the image also counts as a failure.
    png_read_image(png, rows);
    png_read_end(png, info);
    return true;
}

bool GuardedReadRows(png_structp png, png_infop info, png_bytep row, uint32_t height,
                     void (*each)(void*, uint32_t, const uint8_t*), void* ctx) {
    if (setjmp(png_jmpbuf(png))) return false;
    // One buffer serves all rows, so the callback has to finish with a row before the next read.
    // This suits pictures without interlacing, where a row is complete after one read.
    for (uint32_t y = 0; y < height; ++y) {
        png_read_row(png, row, nullptr);
        each(ctx, y, row);
    }
    png_read_end(png, info);
    return true;
}

int32_t DpiFromPpm(png_uint_32 ppm) {
    const float factor = 0.025400052f;
    double v = static_cast<double>(static_cast<float>(ppm) * factor) + 0.5;
    return v > 2147483647.0 ? 0 : static_cast<int32_t>(v);
}

// What the row callback needs to turn 32-bit rows into RGB565. The background is either the fixed
// colour, or the pixels already in the bitmap, where alpha scales the whole picture.
struct Convert565 {
    PicPixelImage* bmp;
    int width;
    bool onColour;
    uint8_t bgRed, bgGreen, bgBlue;
    int alpha;

    static void Row(void* ctx, uint32_t y, const uint8_t* bgra) {
        Convert565* c = static_cast<Convert565*>(ctx);
        uint8_t* line = c->bmp->GetLine(static_cast<int32_t>(y));
        for (int x = 0; x < c->width; ++x, bgra += 4) {
            uint8_t* out = line + 2 * x;
            uint16_t word;
            if (c->onColour) {
                word = PicBlendInto565(bgra[2], bgra[1], bgra[0], bgra[3], c->bgRed, c->bgGreen, c->bgBlue);
            } else {
                uint8_t r, g, b;
                // Words are read and written low byte first, whatever the byte order of the
                // machine.
                Pic565ToBytes(static_cast<uint16_t>(out[0] | (out[1] << 8)), r, g, b);
                // The two alphas are multiplied: a pixel alpha of 128 under an overall alpha of
                // 128 gives 128 * 128 / 255 = 64.
                word = PicBlendInto565(bgra[2], bgra[1], bgra[0], bgra[3] * c->alpha / 255, r, g, b);
            }
            out[0] = static_cast<uint8_t>(word);
            out[1] = static_cast<uint8_t>(word >> 8);
        }
    }
};

}  // namespace

PicPNGDecoder::~PicPNGDecoder() { DestroyPng(); }

// Can be called in any state, because the pointers are cleared afterwards. The info pointer is
// null when only the first of the two structs could be created.
void PicPNGDecoder::DestroyPng() {
    if (m_png) {
        png_structp png = m_png;
        png_infop info = m_pngInfo;
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
    m_png = nullptr;
    m_pngInfo = nullptr;
    m_readSource = nullptr;
}

// The libpng state goes first, since m_readSource still points to the source.
void PicPNGDecoder::ReleaseSource() {
    DestroyPng();
    PicImageDecoder::ReleaseSource();
}

// Ends in a throw. An error of the source has precedence over libpng's message, which would only
// say that the data ended. m_message belongs to the decoder and so survives DestroyPng.
void PicPNGDecoder::FailPng() {
    DestroyPng();
    if (m_sourceError) {
        PicTextException e = *m_sourceError;
        m_sourceError.reset();
        throw e;
    }
    ThrowDecoderError(PIC_ERR_BAD_DATA, m_message);
}

// Starts over with fresh libpng structs and reads up to the image data. They stay open for the
// pixel call, which reads from the same source, so the source has to live until then.
void PicPNGDecoder::OpenPng(PicInput& source, bool for565) {
    DestroyPng();
    m_sourceError.reset();
    m_message[0] = 0;
    m_png = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, PicPNGAccess::Error, PicPNGAccess::Warning);
    if (!m_png) throw PicTextException(PIC_ERR_NO_MEMORY, "Out of memory.");
    m_pngInfo = png_create_info_struct(m_png);
    if (!m_pngInfo) {
        DestroyPng();
        throw PicTextException(PIC_ERR_NO_MEMORY, "Out of memory.");
    }
    m_readSource = &source;
    png_set_read_fn(m_png, this, PicPNGAccess::Read);
    HeaderResult r{};
    if (!GuardedReadInfo(m_png, m_pngInfo, r)) FailPng();
    m_bitDepth = r.bitDepth;
    m_colourType = r.colourType;
    m_hasTrns = r.hasTrns;
    m_prepared = false;
    const char* format = "R5G6B5";
    if (for565) {
        // The 565 path needs 32-bit rows whatever the picture holds, so its transformations are
        // fixed here and not in ReadPixels.
        if (!GuardedPrepare(m_png, m_pngInfo, m_colourType, m_bitDepth, 32)) FailPng();
        m_prepared = true;
    } else {
        // A transparent colour (tRNS) of a grey or RGB picture makes it a picture with alpha;
        // a palette keeps its transparent entries in the palette.
        switch (r.colourType) {
            case PNG_COLOR_TYPE_GRAY:
                format = r.hasTrns ? "A8R8G8B8" : "L8";
                break;
            case PNG_COLOR_TYPE_RGB:
                format = r.hasTrns ? "A8R8G8B8" : "R8G8B8";
                break;
            case PNG_COLOR_TYPE_PALETTE:
                format = "I8";
                break;
            default:
                format = "A8R8G8B8";
                break;
        }
    }
    int32_t xres = 0, yres = 0;
    // Without a unit the pHYs values give just an aspect ratio, so the resolution stays 0.
    if (r.hasPhys && r.unit == PNG_RESOLUTION_METER) {
        xres = DpiFromPpm(r.xppm);
        yres = DpiFromPpm(r.yppm);
    }
    SetImageInfo(static_cast<int32_t>(r.width), static_cast<int32_t>(r.height), xres, yres, PicFormat(format));
}

void PicPNGDecoder::ReadHeader(PicInput& source) { OpenPng(source, false); }

void PicPNGDecoder::ChooseFormat(const PicPixelFormat& requested) {
    // Has an effect only between ReadHeader and the first pixel call, while no transformations are
    // set. The 8- or 24-bit format chosen here makes GuardedPrepare leave out the expansion, and
    // with it the transparent colour.
    if (!m_png || m_prepared || !m_hasTrns || !RequestDropsAlpha(requested)) return;
    if (m_colourType != PNG_COLOR_TYPE_GRAY && m_colourType != PNG_COLOR_TYPE_RGB) return;
    // Asked for a format without alpha: the picture's colours without its transparent colour.
    m_info.SetPixelFormat(PicFormat(m_colourType == PNG_COLOR_TYPE_GRAY ? "L8" : "R8G8B8"));
}

void PicPNGDecoder::ReadHeader565(PicInput& source) { OpenPng(source, true); }

void PicPNGDecoder::FillPalette(PicPixelImage& bmp) {
    PicPaletteEntry* pal = bmp.GetPalette();
    if (!pal || bmp.GetBitsPerPixel() != 8) return;
    if (m_colourType == PNG_COLOR_TYPE_GRAY) {
        // 16-bit grey is scaled to 8 bits on reading, so it needs 256 entries. A 2-bit picture
        // gets four: 0, 85, 170 and 255.
        const int depth = m_bitDepth > 8 ? 8 : m_bitDepth;
        const int n = 1 << depth;
        for (int i = 0; i < n; ++i) {
            const uint8_t v = static_cast<uint8_t>(255 * i / (n - 1));
            pal[i] = {v, v, v, 255};
        }
    } else if (m_colourType == PNG_COLOR_TYPE_PALETTE) {
        png_colorp plte = nullptr;
        int count = 0;
        if (png_get_PLTE(m_png, m_pngInfo, &plte, &count) && plte) {
            for (int i = 0; i < count && i < 256; ++i) pal[i] = {plte[i].blue, plte[i].green, plte[i].red, 255};
        }
        // The transparency chunk gives the alpha of the first entries.
        png_bytep alpha = nullptr;
        // tRNS may be shorter than the palette; the entries beyond it keep the 255 set above.
        int alphaCount = 0;
        if (m_hasTrns && png_get_tRNS(m_png, m_pngInfo, &alpha, &alphaCount, nullptr) && alpha)
            for (int i = 0; i < alphaCount && i < 256; ++i) pal[i].alpha = alpha[i];
    }
}

// Works once per header, because the libpng structs are freed at the end and a further call finds
// m_png null.
void PicPNGDecoder::ReadPixels(PicPixelImage& bmp) {
    if (!m_png) ThrowDecoderError(PIC_ERR_BAD_DATA, "No picture attached.");
    if (PicImageDecoder::m_info.GetPixelFormat().GetName() == "R5G6B5") {
        // Opened for the 16-bit screen: pixels with alpha are laid over white.
        Read565(bmp, true, 0xFFFFFF, 255);
        return;
    }
    if (!m_prepared) {
        if (!GuardedPrepare(m_png, m_pngInfo, m_colourType, m_bitDepth, m_info.GetPixelFormat().GetBitsPerPixel()))
            FailPng();
        m_prepared = true;
    }
    const uint32_t bpp = m_pngInfo ? static_cast<uint32_t>(png_get_channels(m_png, m_pngInfo)) * 8 : 0;
    if (m_pngInfo && png_get_bit_depth(m_png, m_pngInfo) != 8)
        ThrowDecoderError(PIC_ERR_BAD_DATA, "PNG rows do not fit the bitmap.");
    CheckBitmap(bmp, bpp);
    // libpng writes whole rows straight into the bitmap's lines, so a row longer than a line would
    // run into other memory. The sizes must agree before the read.
    if (png_get_rowbytes(m_png, m_pngInfo) != bmp.GetLineDataBytes())
        ThrowDecoderError(PIC_ERR_BAD_DATA, "PNG rows do not fit the bitmap.");
    // Has to happen before DestroyPng, as PLTE and tRNS are read from the libpng info.
    FillPalette(bmp);
    if (!GuardedReadImage(m_png, m_pngInfo, bmp.GetLineArray())) FailPng();
    DestroyPng();
}

// Requires a picture opened through ReadHeader565, whose rows have 4 bytes a pixel, and a 16-bit
// bitmap of exactly the same size.
void PicPNGDecoder::Read565(PicPixelImage& bmp, bool onColour, uint32_t colour, int alpha) {
    if (!m_png) ThrowDecoderError(PIC_ERR_BAD_DATA, "No picture attached.");
    if (!m_prepared) ThrowDecoderError(PIC_ERR_BAD_DATA, "PNG rows do not fit the bitmap.");
    const int32_t width = m_pngInfo ? static_cast<int32_t>(png_get_image_width(m_png, m_pngInfo)) : 0;
    const int32_t height = m_pngInfo ? static_cast<int32_t>(png_get_image_height(m_png, m_pngInfo)) : 0;
    if (png_get_rowbytes(m_png, m_pngInfo) != static_cast<size_t>(width) * 4 || bmp.GetBitsPerPixel() != 16 ||
        bmp.GetWidth() != width || bmp.GetHeight() != height)
        ThrowDecoderError(PIC_ERR_BAD_DATA, "PNG rows do not fit the bitmap.");
    // Red is the low byte of the colour: 0x0000FF is pure red. The overall alpha is limited to 0
    // to 255.
    Convert565 conv{&bmp,
                    width,
                    onColour,
                    static_cast<uint8_t>(colour),
                    static_cast<uint8_t>(colour >> 8),
                    static_cast<uint8_t>(colour >> 16),
                    alpha < 0 ? 0 : (alpha > 255 ? 255 : alpha)};
    const bool interlaced = png_get_interlace_type(m_png, m_pngInfo) != PNG_INTERLACE_NONE;
    // The buffers live here and not in the guarded functions, so they are freed normally when
    // FailPng throws.
    std::vector<uint8_t> buffer;
    std::vector<png_bytep> rows;
    // Interlaced rows become complete only in the last pass, so the whole picture is held at 4
    // bytes a pixel and converted afterwards: 1000 by 500 pixels take 2,000,000 bytes.
    if (interlaced) {
        buffer.resize(static_cast<size_t>(width) * 4 * static_cast<size_t>(height));
        rows.resize(static_cast<size_t>(height));
        for (int32_t y = 0; y < height; ++y) rows[static_cast<size_t>(y)] = &buffer[static_cast<size_t>(width) * 4 * y];
        if (!GuardedReadImage(m_png, m_pngInfo, rows.data())) FailPng();
        for (int32_t y = 0; y < height; ++y) Convert565::Row(&conv, static_cast<uint32_t>(y), rows[static_cast<size_t>(y)]);
    } else {
        buffer.resize(static_cast<size_t>(width) * 4);
        if (!GuardedReadRows(m_png, m_pngInfo, buffer.data(), static_cast<uint32_t>(height), Convert565::Row, &conv))
            FailPng();
    }
    DestroyPng();
    SetImageInfo(width, height, 0, 0, PicFormat("R5G6B5"));
}

void PicPNGDecoder::ReadPixels565OnColor(PicPixelImage& bmp, uint32_t colour) {
    if (bmp.GetBitsPerPixel() != 16) {
        ReadPixels(bmp);
        return;
    }
    // The alpha of 255 has no influence here, since a fixed background uses only the alpha of each
    // pixel.
    Read565(bmp, true, colour, 255);
}

void PicPNGDecoder::ReadPixels565Blend(PicPixelImage& bmp, int alpha) {
    if (bmp.GetBitsPerPixel() != 16) {
        ReadPixels(bmp);
        return;
    }
    // The bitmap must already hold the background, because its pixels are read and mixed with the
    // picture.
    Read565(bmp, false, 0, alpha);
}
