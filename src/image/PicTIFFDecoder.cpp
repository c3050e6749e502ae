// Decodes the first page of a TIFF file through libtiff: the format choice, alpha with and
// without premultiplication, the orientation and libtiff's messages in the trace.
#include "image/PicTIFFDecoder.h"

#include <tiffio.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "image/PicCodecGlue.h"
#include "image/PicTrace.h"

namespace {

// Turns the first picture of an in-memory TIFF into a bitmap. ReadHeader opens the libtiff handle
// and works out size, resolution and pixel format from the tags; ChooseFormat may then replace
// grey with alpha by plain grey. ReadPixels hands strips of up to 8 bits and at most two samples
// to DoLoColor and the rest to ReadRGBA, going through a temporary picture when the file stores it
// turned a quarter. These steps share m_tif, so ReadHeader comes first. libtiff's errors are only
// recorded by a callback, and CheckTiffError turns them into exceptions once libtiff has returned.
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

// The constructor of the static object below registers the two global handlers during static
// initialisation, so no other code has to call anything for it.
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
    // fromskew counts skipped source pixels while pp moves in bytes, hence four bytes for each
    // pixel. toskew stays as it is because cp already counts whole pixels.
    fromskew *= 4;
    for (; h > 0; --h) {
        for (uint32_t i = 0; i < w; ++i, ++cp, pp += 4) std::memcpy(cp, pp, 4);
        // toskew may be negative, when the raster is filled from its last row upwards: after a row
        // of 100 pixels, -200 leads to the start of the row before.
        cp += toskew;
        pp += fromskew;
    }
}

// As PutRGBAUnassociated for 16-bit samples (in host order), each taken to 8 bits.
void PutRGBA16Unassociated(TIFFRGBAImage*, uint32_t* cp, uint32_t, uint32_t, uint32_t w, uint32_t h, int32_t fromskew,
                           int32_t toskew, unsigned char* pp) {
    // Four samples of two bytes make 8 bytes for each skipped source pixel.
    fromskew *= 4 * 2;
    for (; h > 0; --h) {
        for (uint32_t i = 0; i < w; ++i, ++cp, pp += 8) {
            uint8_t px[4];
            for (int c = 0; c < 4; ++c) {
                uint16_t v;
                // Copied bytewise because pp is a byte pointer with no promise of 16-bit
                // alignment.
                std::memcpy(&v, pp + 2 * c, 2);
                // Scales with rounding to the nearest value: 128 gives 0, 129 gives 1 and 65535
                // gives 255. The largest intermediate, 65535 * 255 + 32767, still fits in 32 bits.
                px[c] = static_cast<uint8_t>((v * 255u + 32767u) / 65535u);
            }
            std::memcpy(cp, px, 4);
        }
        cp += toskew;
        pp += fromskew;
    }
}

// 16-bit grey with an alpha sample (in host order), each taken to 8 bits; minimum-is-white grey
// is inverted. libtiff's own routine for deep grey drops the alpha sample.
template <bool kMinIsWhite>
void PutGreyAlpha16(TIFFRGBAImage*, uint32_t* cp, uint32_t, uint32_t, uint32_t w, uint32_t h, int32_t fromskew,
                    int32_t toskew, unsigned char* pp) {
    fromskew *= 2 * 2;
    for (; h > 0; --h) {
        for (uint32_t i = 0; i < w; ++i, ++cp, pp += 4) {
            uint16_t grey, alpha;
            std::memcpy(&grey, pp, 2);
            std::memcpy(&alpha, pp + 2, 2);
            // Inverted at full depth before the scaling, so a stored 0 becomes 65535 and then 255.
            // The alpha sample has the same meaning in both kinds of grey and is left alone.
            if (kMinIsWhite) grey = static_cast<uint16_t>(65535u - grey);
            const uint32_t g = (grey * 255u + 32767u) / 65535u, a = (alpha * 255u + 32767u) / 65535u;
            *cp = g | g << 8 | g << 16 | a << 24;
        }
        cp += toskew;
        pp += fromskew;
    }
}

// Divides the colours of a premultiplied pixel (blue, green, red, alpha) by its alpha.
inline void Unpremultiply(uint8_t* px) {
    const uint32_t a = px[3];
    // With alpha 0 the division is impossible and no colour can be recovered; with 255 the colours
    // are already right.
    if (a == 0 || a == 255) return;
    for (int c = 0; c < 3; ++c) {
        // Half the alpha is added to round: colour 64 at alpha 128 gives (16320 + 64) / 128 = 128.
        // A colour above its alpha, such as 200 at 128, gives 398 and is held at 255.
        const uint32_t v = (px[c] * 255u + a / 2) / a;
        px[c] = static_cast<uint8_t>(v > 255 ? 255 : v);
    }
}

// Reverses the order of the first width pixels of a line of 1, 8 or 32 bits per pixel.
void MirrorLine(uint8_t* line, int32_t width, uint32_t bitsPerPixel) {
    if (bitsPerPixel == 1) {
        for (int32_t x = 0, y = width - 1; x < y; ++x, --y) {
            // Both bits are read before either is written, since the two pixels may share a byte.
            // Pixel 0 is the top bit of its byte. Working pixel by pixel keeps the unused bits
            // after the width in place, which reversing whole bytes would not.
            const int bx = (line[x / 8] >> (7 - x % 8)) & 1, by = (line[y / 8] >> (7 - y % 8)) & 1;
            line[x / 8] = static_cast<uint8_t>((line[x / 8] & ~(0x80 >> (x % 8))) | (by << (7 - x % 8)));
            line[y / 8] = static_cast<uint8_t>((line[y / 8] & ~(0x80 >> (y % 8))) | (bx << (7 - y % 8)));
        }
        return;
    }
    const size_t unit = bitsPerPixel / 8;
    // The loop stops when the ends meet, so the middle pixel of an odd width stays and the two
    // swapped ranges never overlap.
    for (int32_t x = 0, y = width - 1; x < y; ++x, --y)
        std::swap_ranges(line + static_cast<size_t>(x) * unit, line + static_cast<size_t>(x + 1) * unit,
                         line + static_cast<size_t>(y) * unit);
}

// Orientations 5 to 8 store the picture's columns as rows: the stored row r and column c
// (of a picture stored width x height) land at column and row of the turned picture.
void TurnedPlace(uint16_t orientation, int32_t r, int32_t c, int32_t width, int32_t height, int32_t* x, int32_t* y) {
    // For a stored picture 3 wide and 2 high with ORIENTATION_RIGHTTOP, the last pixel of the
    // first row (r 0, c 2) goes to x = 2 - 1 - 0 = 1, y = 2 of a picture 2 wide and 3 high.
    switch (orientation) {
        case ORIENTATION_RIGHTTOP: *x = height - 1 - r, *y = c; break;
        case ORIENTATION_RIGHTBOT: *x = height - 1 - r, *y = width - 1 - c; break;
        case ORIENTATION_LEFTBOT: *x = r, *y = width - 1 - c; break;
        default: *x = r, *y = c; break;   // ORIENTATION_LEFTTOP: the transposed picture
    }
}

// Relies on libtiff numbering these four orientations consecutively, 5 to 8. A tag value outside
// the defined range counts as not turned.
bool Turned(uint16_t orientation) { return orientation >= ORIENTATION_LEFTTOP && orientation <= ORIENTATION_LEFTBOT; }

// Writes the stored picture (1, 8 or 32 bits per pixel) turned into bmp, whose width is the
// stored height and whose height is the stored width.
void TurnInto(const PicPixelImage& stored, PicPixelImage& bmp, uint16_t orientation) {
    const int32_t width = stored.GetWidth(), height = stored.GetHeight();
    const uint32_t bpp = stored.GetBitsPerPixel();
    for (int32_t r = 0; r < height; ++r) {
        const uint8_t* line = stored.GetLine(r);
        for (int32_t c = 0; c < width; ++c) {
            int32_t x, y;
            TurnedPlace(orientation, r, c, width, height, &x, &y);
            // A stored row becomes a column, so the target line changes with every pixel and
            // cannot be fetched once outside the loop.
            uint8_t* to = bmp.GetLine(y);
            if (bpp == 1) {
                const int bit = (line[c / 8] >> (7 - c % 8)) & 1;
                // Changes one bit and keeps the other seven, which belong to neighbouring pixels:
                // x = 10 touches only mask 0x20 of byte 1.
                to[x / 8] = static_cast<uint8_t>((to[x / 8] & ~(0x80 >> (x % 8))) | (bit << (7 - x % 8)));
            } else {
                const size_t unit = bpp / 8;
                std::memcpy(to + static_cast<size_t>(x) * unit, line + static_cast<size_t>(c) * unit, unit);
            }
        }
    }
}

}  // namespace

PicTIFFDecoder::~PicTIFFDecoder() { CloseTiff(); }

// user is the decoder that ReadHeader registered. The message is kept here instead of being
// thrown, because an exception would have to pass through libtiff's C code. Only the first one is
// stored for the exception text; later ones go to the trace.
int PicTIFFDecoder::ErrorHandler(tiff*, void* user, const char*, const char* format, va_list ap) {
    PicTIFFDecoder* self = static_cast<PicTIFFDecoder*>(user);
    std::string text = FormatMessage(format, ap);
    PicTraceLog(0, text.c_str());
    if (!self->m_hasError) {
        self->m_hasError = true;
        self->m_error = text;
    }
    // A nonzero result tells libtiff that the message is dealt with; otherwise it would call the
    // global handler too and the trace would show it twice.
    return 1;
}

// Warnings leave m_hasError alone, so decoding goes on after them.
int PicTIFFDecoder::WarningHandler(tiff*, void*, const char* module, const char* format, va_list ap) {
    TraceWarning(module, FormatMessage(format, ap));
    return 1;
}

// The flag is not cleared here: after one recorded error every later check throws again, until
// ReadHeader resets it.
void PicTIFFDecoder::CheckTiffError() {
    if (m_hasError) ThrowDecoderError(PIC_ERR_BAD_DATA, m_error.c_str());
}

// Clearing the pointer makes repeated calls harmless, which matters because ReadHeader,
// ReleaseSource and the destructor all come through here.
void PicTIFFDecoder::CloseTiff() {
    if (m_tif) TIFFClose(m_tif);
    m_tif = nullptr;
}

void PicTIFFDecoder::ReleaseSource() {
    // The handle was opened on the source's memory, so it is closed before the base class lets go
    // of the source.
    CloseTiff();
    PicImageDecoder::ReleaseSource();
}

// Returns 0 without an open file, just as libtiff does for an absent tag. The caller must pass
// pointers of exactly the types libtiff expects for the tag, since the compiler cannot check
// variable arguments.
int PicTIFFDecoder::GetField(uint32_t tag, ...) {
    if (!m_tif) return 0;
    va_list ap;
    va_start(ap, tag);
    int r = TIFFVGetField(m_tif, tag, ap);
    va_end(ap);
    return r;
}

void PicTIFFDecoder::ReadHeader(PicInput& source) {
    // A decoder can be used again for another file: the old handle goes first, and the old error
    // is cleared before the open call, which may already report new ones.
    CloseTiff();
    m_hasError = false;
    m_error.clear();
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) throw PicTextException(PIC_ERR_NO_MEMORY, "Out of memory.");
    TIFFOpenOptionsSetErrorHandlerExtR(options, ErrorHandler, this);
    TIFFOpenOptionsSetWarningHandlerExtR(options, WarningHandler, this);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxTiffAlloc);
    m_tif = PicTiffMemoryOpen(const_cast<uint8_t*>(source.GetCurrentPointer()), source.GetRemaining(), nullptr, options);
    // libtiff takes over the settings while opening, so the options can go at once, before either
    // check below can throw.
    TIFFOpenOptionsFree(options);
    CheckTiffError();
    // A recorded message has already thrown above, so this catches a failed open for which libtiff
    // reported nothing.
    if (!m_tif) ThrowDecoderError(PIC_ERR_WRONG_FORMAT, m_error.c_str());

    uint32_t width = 0, height = 0;
    // TIFFGetField leaves its argument untouched when the tag is absent, so these starting values
    // act as the defaults for size and photometric.
    uint16_t bits = 1, samples = 1, photometric = 1;
    TIFFGetField(m_tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(m_tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(m_tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(m_tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(m_tif, TIFFTAG_PHOTOMETRIC, &photometric);
    CheckTiffError();
    const bool tiled = TIFFIsTiled(m_tif) != 0;
    // The fallback for whatever the cases below do not take, such as tiled pictures and colour
    // with three samples; ReadRGBA produces those.
    const char* format = "X8R8G8B8";
    if (!tiled && samples == 1 && bits == 1) {
        format = "L1";
    } else if (!tiled && (samples == 1 || samples == 2) && bits >= 1 && bits <= 8) {
        const bool grey = photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK;
        // Grey with alpha keeps its alpha in 32 bits (and is "L8" when asked without).
        format = grey ? (samples == 2 ? "A8R8G8B8" : "L8") : "I8";
    } else if (!tiled && (samples == 1 || samples == 2) && bits > 8 && bits <= 16) {
        // Deep grey is read through the RGBA reader into 32-bit pixels.
        format = samples == 2 ? "A8R8G8B8" : "X8R8G8B8";
    }
    // Up to PHOTOMETRIC_PALETTE a fourth sample is treated as alpha. Separated pictures lie above
    // that value, and their four samples are inks, so they stay without alpha.
    if (samples == 4 && photometric <= PHOTOMETRIC_PALETTE) format = "A8R8G8B8";

    float xres = 0, yres = 0;
    uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(m_tif, TIFFTAG_XRESOLUTION, &xres);
    TIFFGetFieldDefaulted(m_tif, TIFFTAG_YRESOLUTION, &yres);
    TIFFGetFieldDefaulted(m_tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    CheckTiffError();
    // Written as a negated comparison so that a NaN is also replaced by 0, the value for no known
    // resolution.
    if (!(xres > 1.0f)) xres = 0;
    if (!(yres > 1.0f)) yres = 0;
    if (unit != RESUNIT_INCH) {
        // Dots per centimetre become dots per inch: 118.11 gives about 300.
        xres *= 2.54f;
        yres *= 2.54f;
    }
    // The limit is tested before the cast, because converting a float beyond the integer's range
    // is undefined. Values from 1e6 on are reported as 0.
    const int32_t dpiX = xres < 1e6f ? static_cast<int32_t>(xres + 0.5f) : 0;
    const int32_t dpiY = yres < 1e6f ? static_cast<int32_t>(yres + 0.5f) : 0;
    // Needed before the casts to int32_t below, which would otherwise turn large sizes negative.
    if (width > 0x7FFFFFFF || height > 0x7FFFFFFF) ThrowDecoderError(PIC_ERR_LIMIT, "Picture is too large.");
    // A picture stored turned a quarter has its width and height exchanged.
    if (Turned(Orientation())) {
        // The resolutions change places together with the sides: 3000 x 2000 stored at 300 x 150
        // is announced as 2000 x 3000 at 150 x 300.
        SetImageInfo(static_cast<int32_t>(height), static_cast<int32_t>(width), dpiY, dpiX, PicFormat(format));
        return;
    }
    SetImageInfo(static_cast<int32_t>(width), static_cast<int32_t>(height), dpiX, dpiY, PicFormat(format));
}

void PicTIFFDecoder::ChooseFormat(const PicPixelFormat& requested) {
    // Works on the open file, so it has an effect only between ReadHeader and ReadPixels.
    // DoLoColor later sees the choice through the depth of the bitmap it is given.
    if (!m_tif || !RequestDropsAlpha(requested)) return;
    uint16_t bits = 1, samples = 1;
    TIFFGetFieldDefaulted(m_tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(m_tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    // The alpha test leaves out palette pictures with a second sample, which ReadHeader has
    // already made "I8".
    if (samples == 2 && bits >= 1 && bits <= 8 && !TIFFIsTiled(m_tif) && m_info.GetPixelFormat().HasAlpha())
        m_info.SetPixelFormat(PicFormat("L8"));
}

bool PicTIFFDecoder::AssociatedAlpha() {
    uint16_t count = 0;
    uint16_t* info = nullptr;
    // info is looked at only after count has shown that there is an entry; a file without extra
    // samples gives count 0 and so false.
    return TIFFGetFieldDefaulted(m_tif, TIFFTAG_EXTRASAMPLES, &count, &info) && count >= 1 && info &&
           info[0] == EXTRASAMPLE_ASSOCALPHA;
}

uint16_t PicTIFFDecoder::Orientation() {
    uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(m_tif, TIFFTAG_ORIENTATION, &orientation);
    return orientation;
}

// Needed after DoLoColor, whose scanlines arrive in stored order. ReadRGBA does not call it, as
// libtiff's RGBA reader does these flips itself.
void PicTIFFDecoder::ApplyOrientation(PicPixelImage& bmp) {
    bool mirror = false, upsideDown = false;
    switch (Orientation()) {
        case ORIENTATION_TOPRIGHT:
            mirror = true;
            break;
        case ORIENTATION_BOTRIGHT:
            mirror = upsideDown = true;
            break;
        case ORIENTATION_BOTLEFT:
            upsideDown = true;
            break;
        default:
            break;
    }
    const int32_t width = bmp.GetWidth(), height = bmp.GetHeight();
    const size_t bytes = bmp.GetLineDataBytes();
    // Going only to half the height swaps each pair of lines once; a full pass would swap them
    // back. The middle line of an odd height stays.
    if (upsideDown)
        for (int32_t y = 0; y < height / 2; ++y)
            std::swap_ranges(bmp.GetLine(y), bmp.GetLine(y) + bytes, bmp.GetLine(height - 1 - y));
    if (mirror)
        for (int32_t y = 0; y < height; ++y) MirrorLine(bmp.GetLine(y), width, bmp.GetBitsPerPixel());
}

void PicTIFFDecoder::ReadPixels(PicPixelImage& bmp) {
    if (!m_tif) ThrowDecoderError(PIC_ERR_BAD_DATA, "No picture attached.");
    uint16_t bits = 1, samples = 1;
    TIFFGetFieldDefaulted(m_tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(m_tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    CheckTiffError();
    const uint16_t orientation = Orientation();
    if (!Turned(orientation)) {
        ReadStored(bmp, samples, bits);
        return;
    }
    // The picture as stored (the size the header gave, exchanged back), then turned into bmp.
    const PicImageInfo info = m_info;
    // bmp has the turned size, so it is checked before m_info is exchanged for the stored size.
    CheckBitmap(bmp, bmp.GetBitsPerPixel());
    PicMemImage stored;
    // Taking bmp's pixel format makes ReadStored choose the same path as for bmp itself, and lets
    // TurnInto copy pixels without converting them.
    stored.Create(info.GetHeight(), info.GetWidth(), bmp.GetPixelFormat());
    m_info.SetImageInfo(info.GetHeight(), info.GetWidth(), info.GetYResolution(), info.GetXResolution(),
                        info.GetPixelFormat());
    try {
        ReadStored(stored, samples, bits);
    } catch (...) {
        // m_info is put back on failure too, or the decoder would go on announcing the exchanged
        // size after the exception.
        m_info.SetImageInfo(info);
        throw;
    }
    m_info.SetImageInfo(info);
    // DoLoColor set the palette on the temporary picture only, and TurnInto moves nothing but
    // pixels.
    if (stored.GetPalette()) bmp.SetPalette(stored.GetPalette());
    TurnInto(stored, bmp, orientation);
}

void PicTIFFDecoder::ReadStored(PicPixelImage& bmp, uint16_t samples, uint16_t bits) {
    // Tiled pictures go to ReadRGBA whatever their depth, since libtiff reads scanlines only from
    // strips. The limit of 8 bits also bounds the palette in DoLoColor.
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
    // The 0 asks libtiff not to stop at a read error; the error is still recorded and makes the
    // check after TIFFRGBAImageGet throw.
    const int ok = TIFFRGBAImageOK(m_tif, message) && TIFFRGBAImageBegin(&img, m_tif, 0, message);
    CheckTiffError();
    if (!ok) ThrowDecoderError(PIC_ERR_WRONG_FORMAT, "TIFF subformat not supported.");
    const uint32_t width = static_cast<uint32_t>(bmp.GetWidth());
    const uint32_t height = static_cast<uint32_t>(bmp.GetHeight());
    std::vector<uint32_t> raster;
    try {
        raster.resize(static_cast<size_t>(width) * height);
    } catch (const std::bad_alloc&) {
        // img owns memory allocated by libtiff that no destructor frees, so it is released by hand
        // before throwing.
        TIFFRGBAImageEnd(&img);
        ThrowDecoderError(PIC_ERR_NO_MEMORY, "Out of memory allocating TIFF buffer.");
    }
    uint16_t photometric = 0;
    TIFFGetField(m_tif, TIFFTAG_PHOTOMETRIC, &photometric);
    // RGB with one alpha sample is copied as stored; libtiff's own routines premultiply
    // unassociated alpha. Associated alpha is stored premultiplied. Either way the
    // premultiplication is undone below.
    bool own = false;
    // The put routine is replaced after TIFFRGBAImageBegin, which has just chosen libtiff's own.
    // It applies to interleaved samples only; separate planes use another routine and keep
    // libtiff's handling.
    if (img.samplesperpixel == 4 && photometric == PHOTOMETRIC_RGB && img.isContig) {
        if (img.bitspersample == 8) {
            img.put.contig = PutRGBAUnassociated;
            own = true;
        } else if (img.bitspersample == 16) {
            img.put.contig = PutRGBA16Unassociated;
            own = true;
        }
    }
    if (img.samplesperpixel == 2 && img.bitspersample == 16 && img.isContig &&
        (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE)) {
        img.put.contig = photometric == PHOTOMETRIC_MINISWHITE ? PutGreyAlpha16<true> : PutGreyAlpha16<false>;
        own = true;
    }
    // A picture stored turned is read in its stored order, as one of orientation 1 is, and the
    // caller turns it: the reader takes 5 to 8 for 1 to 4 and flips between them, so the request
    // is the one that leaves a vertical flip alone.
    switch (Orientation()) {
        case ORIENTATION_RIGHTTOP: img.req_orientation = ORIENTATION_BOTRIGHT; break;
        case ORIENTATION_RIGHTBOT: img.req_orientation = ORIENTATION_TOPRIGHT; break;
        case ORIENTATION_LEFTBOT: img.req_orientation = ORIENTATION_TOPLEFT; break;
        default: break;
    }
    // Two cases need undoing: alpha stored premultiplied in the file, and unassociated alpha that
    // libtiff's own routine has multiplied in. With a routine from this file the second cannot
    // occur.
    const bool premultiplied =
        AssociatedAlpha() || (!own && photometric == PHOTOMETRIC_RGB && img.alpha == EXTRASAMPLE_UNASSALPHA);
    const int got = TIFFRGBAImageGet(&img, raster.data(), width, height);
    TIFFRGBAImageEnd(&img);
    CheckTiffError();
    if (!got) ThrowDecoderError(PIC_ERR_WRONG_FORMAT, m_error.c_str());
    for (uint32_t y = 0; y < height; ++y) {
        const uint32_t* src = &raster[static_cast<size_t>(height - 1 - y) * width];
        uint8_t* d = bmp.GetLine(static_cast<int32_t>(y));
        for (uint32_t x = 0; x < width; ++x, d += 4) {
            const uint32_t v = src[x];
            // The bitmap holds blue, green, red, alpha in byte order while the raster packs red
            // lowest, hence the accessors instead of a plain copy.
            d[0] = static_cast<uint8_t>(TIFFGetB(v));
            d[1] = static_cast<uint8_t>(TIFFGetG(v));
            d[2] = static_cast<uint8_t>(TIFFGetR(v));
            d[3] = static_cast<uint8_t>(TIFFGetA(v));
            if (premultiplied) Unpremultiply(d);
        }
    }
}

void PicTIFFDecoder::DoLoColor(PicPixelImage& bmp, uint16_t samplesPerPixel) {
    uint16_t bits = 1, samples = samplesPerPixel, photometric = PHOTOMETRIC_MINISWHITE;
    TIFFGetFieldDefaulted(m_tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(m_tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(m_tif, TIFFTAG_PHOTOMETRIC, &photometric);
    CheckTiffError();
    // One-bit samples are copied packed only into a one-bit bitmap; for an 8-bit one they go
    // through the general unpacking below.
    const bool packedBits = samples == 1 && bits == 1 && bmp.GetBitsPerPixel() == 1;
    // Grey with alpha into 32 bits: the level's grey and the alpha sample.
    const bool withAlpha = samples == 2 && bmp.GetBitsPerPixel() == 32;
    CheckBitmap(bmp, packedBits ? 1 : (withAlpha ? 32 : 8));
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
        // Filled with zeros, so bytes that libtiff never writes read as 0.
        buffer.assign(static_cast<size_t>(scanSize), 0);
    } catch (const std::bad_alloc&) {
        ThrowDecoderError(PIC_ERR_NO_MEMORY, "Out of memory allocating TIFF buffer.");
    }
    // bits is at most 8 here, so n is at most 256 and fits the palette array.
    const uint32_t n = 1u << bits;
    PicPaletteEntry palette[256] = {};
    if (photometric == PHOTOMETRIC_PALETTE) {
        uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
        TIFFGetFieldDefaulted(m_tif, TIFFTAG_COLORMAP, &r, &g, &b);
        CheckTiffError();
        if (r && g && b) {
            // Colour maps should hold 16-bit values, but one whose used entries are all below 256
            // is taken as 8-bit. Scaling it would make it black: 255 * 255 / 65535 is 0.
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
        // Two bits step by 85 and give 0, 85, 170, 255. Three bits step by 36 and end at 252,
        // because the division drops the remainder.
        const uint32_t step = 255 / (n - 1);
        uint8_t value = 0;
        for (uint32_t i = 0; i < n; ++i, value = static_cast<uint8_t>(value + step)) {
            // For minimum-is-white the ramp is laid in backwards, so index n - 1 gets black and
            // index 0 the brightest level.
            const uint32_t index = photometric == PHOTOMETRIC_MINISBLACK ? i : n - 1 - i;
            palette[index] = {value, value, value, 255};
        }
    }
    const int32_t width = bmp.GetWidth();
    const int32_t height = bmp.GetHeight();
    const uint32_t mask = n - 1;
    const bool associated = withAlpha && AssociatedAlpha();
    for (int32_t y = 0; y < height; ++y) {
        if (TIFFReadScanline(m_tif, buffer.data(), static_cast<uint32_t>(y), 0) == -1) {
            CheckTiffError();
            if (y < height / 3) ThrowDecoderError(PIC_ERR_LIMIT, m_error.c_str());
        }
        uint8_t* line = bmp.GetLine(y);
        if (withAlpha) {
            for (int32_t x = 0; x < width; ++x) {
                uint32_t level[2];
                for (uint32_t c = 0; c < 2; ++c) {
                    // The sample is cut from a window of two bytes, enough for 8 bits at any
                    // offset. With 4 bits, the alpha of pixel 3 starts at bit 28, so byte is 3,
                    // the shift is 8, and the low half of that byte is taken.
                    const size_t bit = (static_cast<size_t>(x) * 2 + c) * bits;
                    const size_t byte = bit / 8;
                    const uint32_t window = (static_cast<uint32_t>(buffer[byte]) << 8) |
                                            (byte + 1 < buffer.size() ? buffer[byte + 1] : 0u);
                    level[c] = (window >> (16 - bits - bit % 8)) & mask;
                }
                uint8_t* d = line + 4 * static_cast<size_t>(x);
                // The palette serves as a table from level to grey and already accounts for
                // minimum-is-white.
                const PicPaletteEntry& e = palette[level[0]];
                d[0] = e.blue;
                d[1] = e.green;
                d[2] = e.red;
                // Stretches the level to the full range: with 2 bits, 2 becomes 2 * 255 / 3 = 170.
                d[3] = static_cast<uint8_t>(level[1] * 255u / mask);
                if (associated) Unpremultiply(d);
            }
        } else if (packedBits) {
            // The file's row and the bitmap's line may differ in length, so the shorter one limits
            // the copy.
            std::memcpy(line, buffer.data(), std::min(static_cast<size_t>(scanSize), bmp.GetLineDataBytes()));
        } else if (bits == 8) {
            // Stepping by samples passes over the second sample when there is one.
            for (int32_t x = 0; x < width; ++x) line[x] = buffer[static_cast<size_t>(x) * samples];
        } else {
            // Samples of any width from 1 to 7 bits, most significant bits first.
            for (int32_t x = 0; x < width; ++x) {
                // With 3 bits and one sample, pixel 2 starts at bit 6: the shift of 7 takes the
                // last two bits of byte 0 and the first of byte 1. In the buffer's last byte the
                // window is filled up with zeros, which the shift discards.
                const size_t bit = static_cast<size_t>(x) * samples * bits;
                const size_t byte = bit / 8;
                const uint32_t window = (static_cast<uint32_t>(buffer[byte]) << 8) |
                                        (byte + 1 < buffer.size() ? buffer[byte + 1] : 0u);
                line[x] = static_cast<uint8_t>((window >> (16 - bits - bit % 8)) & mask);
            }
        }
    }
    // Indexed pixels keep the file's values, so the palette alone carries colours and the
    // inversion of minimum-is-white grey.
    if (!withAlpha) bmp.SetPalette(palette);
    ApplyOrientation(bmp);
}
