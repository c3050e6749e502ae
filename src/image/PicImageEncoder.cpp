// The encoder base (writing to a file or a data sink) and the PNG encoder through libpng.
#include "image/PicImageEncoder.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "image/PicInput.h"

// ---------------------------------------------------------------------------------------------
// Encoder base

uint32_t PicImageEncoder::SinkCapacity(const PicImage& bmp) {
    // Raw data with a filter byte per line, doubled for the worst case of either format.
    const uint64_t line = (static_cast<uint64_t>(bmp.GetWidth()) * bmp.GetBitsPerPixel() + 7) / 8 + 1;
    const uint64_t rawBytes = line * static_cast<uint64_t>(bmp.GetHeight());
    // For 100 x 50 pixels of 24 bits a line takes 301 bytes, the raw data 15050 and the capacity
    // 95636. The sum is made in 64 bits so that the test below sees the true size before it is
    // narrowed.
    const uint64_t capacity = rawBytes * 2 + 65536;
    if (capacity > 0xFFFFFFFFull) throw PicTextException(PIC_ERR_NO_MEMORY, "Picture too large to encode.");
    return static_cast<uint32_t>(capacity);
}

// The capacity is computed before the file is opened, so a picture that is too large throws with
// no file touched. Commit is reached only after Encode has returned; an exception from it leaves
// this function with the output uncommitted.
void PicImageEncoder::EncodePath(const char* path, const char16_t* widePath, const PicPixelImage& bmp) {
    const std::string shown = PicShownPath(path, widePath);
    PicMappedFileOutput sink;
    const uint32_t capacity = SinkCapacity(bmp);
    int r = widePath ? sink.OpenFileW(widePath, capacity) : sink.OpenFile(path, capacity);
    if (r != 0) PicThrowDecoderErrorF(r, "--- Encoding file %s. ---\n", shown.c_str());
    Encode(bmp, sink);
    sink.Commit();
    sink.Close();
}

void PicImageEncoder::EncodeFile(const char* path, const PicPixelImage& bmp) { EncodePath(path, nullptr, bmp); }

void PicImageEncoder::EncodeFileW(const char16_t* path, const PicPixelImage& bmp) {
    EncodePath(nullptr, path ? path : u"", bmp);
}

void PicImageEncoder::Encode(const PicPixelImage& bmp, PicOutput& sink) { DoEncode(bmp, sink); }

// ---------------------------------------------------------------------------------------------
// PNG

namespace {

// Shared by DoEncode and the libpng callbacks, which receive it both as error pointer and as write
// pointer. It lives in DoEncode's frame, outside the function that calls setjmp, so its contents
// hold after a jump.
struct PngWriteContext {
    PicOutput* sink = nullptr;
    // Holds an exception thrown by the sink until libpng's C frames have been left, through which
    // it must not travel.
    std::optional<PicTextException> sinkError;
    char message[512] = {};
};

// libpng requires that an error handler does not return, so this one saves the text, cut to 511
// characters if need be, and jumps back to the setjmp in WritePng.
void PngError(png_structp png, png_const_charp message) {
    PngWriteContext* ctx = static_cast<PngWriteContext*>(png_get_error_ptr(png));
    std::snprintf(ctx->message, sizeof ctx->message, "%s", message ? message : "");
    png_longjmp(png, 1);
}

// Warnings are dropped and the encoding goes on.
void PngWarning(png_structp, png_const_charp) {}

// The sink's exception is caught inside the call and kept in sinkError; only after that does
// png_error make the jump, when no C++ object with a destructor is left in this frame.
void PngWrite(png_structp png, png_bytep data, png_size_t length) {
    PngWriteContext* ctx = static_cast<PngWriteContext*>(png_get_io_ptr(png));
    const bool written =
        PicRunForLibrary(ctx->sinkError, [&] { ctx->sink->Write(static_cast<uint32_t>(length), data); });
    if (!written) png_error(png, "Error writting file");
}

// An empty function is passed rather than null, since for null libpng installs its own flush,
// which takes the write pointer for a FILE.
void PngFlush(png_structp) {}

// Tells WritePng how the lines lie in memory as against the PNG: filler marks a fourth byte to
// leave out, bgr a blue-first order to swap.
struct PngLayout {
    int bitDepth;
    int colourType;
    bool alpha;
    bool filler;
    bool bgr;
};

// The libpng part; returns false when libpng jumped out with an error.
bool WritePng(png_structp png, png_infop info, const PicPixelImage& bmp, const PngLayout& lay, int level,
              const std::vector<png_color>& palette, PngWriteContext& ctx) {
    // Errors in the libpng calls below come back here a second time, as a non-zero value. Nothing
    // declared after this line may need a destructor, because the jump would skip it; the palette
    // is therefore built by the caller.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_compression_level(png, level);
    png_set_write_fn(png, &ctx, PngWrite, PngFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(bmp.GetWidth()), static_cast<png_uint_32>(bmp.GetHeight()),
                 lay.bitDepth, lay.colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (lay.colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    png_color_8 sig = {};
    if (lay.colourType == PNG_COLOR_TYPE_GRAY) {
        sig.gray = static_cast<png_byte>(lay.bitDepth);
    } else {
        // Palette entries have 8 bits per channel even when the index has a single bit, so the
        // depth of the index must not be used for them.
        sig.red = sig.green = sig.blue = static_cast<png_byte>(lay.colourType == PNG_COLOR_TYPE_PALETTE ? 8 : lay.bitDepth);
        sig.alpha = lay.alpha ? 8 : 0;
    }
    png_set_sBIT(png, info, &sig);
    if (bmp.GetXResolution() != 0) {
        const float factor = 39.37f;
        // Dots per inch become pixels per metre, with the fraction cut off: 72 gives 2834 and 96
        // gives 3779. PicDpiFromPixelsPerMetre turns these back into 72 and 96.
        png_set_pHYs(png, info, static_cast<png_uint_32>(static_cast<float>(bmp.GetXResolution()) * factor),
                     static_cast<png_uint_32>(static_cast<float>(bmp.GetYResolution()) * factor), PNG_RESOLUTION_METER);
    } else {
        png_set_pHYs(png, info, 0, 0, PNG_RESOLUTION_UNKNOWN);
    }
    png_write_info(png, info);
    if (lay.bgr) png_set_bgr(png);
    // The filler has to be set after png_write_info, as libpng checks it against the colour type,
    // which is known once the header is written.
    if (lay.filler) png_set_filler(png, 0, PNG_FILLER_AFTER);
    // libpng swaps and strips bytes in its own row buffer, so the picture stays unchanged in spite
    // of the const_cast.
    png_write_image(png, const_cast<PicPixelImage&>(bmp).GetLineArray());
    png_write_end(png, info);
    return true;
}

}  // namespace

void PicPNGEncoder::DoEncode(const PicPixelImage& source, PicOutput& sink) {
    // Layouts PNG cannot take as they are are written from a 32-bit copy.
    const PicPixelFormat& f = source.GetPixelFormat();
    const uint32_t bpp = source.GetBitsPerPixel();
    PicMemImage converted;
    const PicPixelImage* bmp = &source;
    // 8-bit and 1-bit pictures are written directly only with a palette; without one, and in
    // 16-bit layouts, they go through the copy, which keeps alpha only if the source has it.
    const bool direct = IsBGRA32(f) || f.GetName() == "R8G8B8" || (bpp == 8 && source.GetPalette()) ||
                        (bpp == 1 && source.GetPalette());
    if (!direct) {
        converted.CreateCopy(source, PicFormat(source.HasAlpha() ? "A8R8G8B8" : "X8R8G8B8"));
        bmp = &converted;
    }
    PngLayout lay{8, PNG_COLOR_TYPE_RGB, false, false, false};
    std::vector<png_color> palette;
    // The depth is taken from bmp, not from source, so a converted picture lands in the 32-bit
    // case.
    switch (bmp->GetBitsPerPixel()) {
        case 32:
            lay.alpha = bmp->HasAlpha();
            lay.colourType = lay.alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
            lay.filler = !lay.alpha;
            lay.bgr = true;
            break;
        case 24:
            lay.bgr = true;
            break;
        case 8:
            lay.colourType = PNG_COLOR_TYPE_PALETTE;
            for (int i = 0; i < 256; ++i) {
                const PicPaletteEntry& e = bmp->GetPalette()[i];
                palette.push_back({e.red, e.green, e.blue});
            }
            break;
        default: {  // 1 bit
            lay.bitDepth = 1;
            const PicPaletteEntry* p = bmp->GetPalette();
            // Black at index 0 and white at index 1 is what 1-bit grey means in PNG, so no palette
            // is needed. With the two swapped the bits would read inverted as grey, so that
            // picture gets a palette of two entries.
            const bool blackWhite = p[0].red == 0 && p[0].green == 0 && p[0].blue == 0 && p[1].red == 255 &&
                                    p[1].green == 255 && p[1].blue == 255;
            if (blackWhite) {
                lay.colourType = PNG_COLOR_TYPE_GRAY;
            } else {
                lay.colourType = PNG_COLOR_TYPE_PALETTE;
                for (int i = 0; i < 2; ++i) palette.push_back({p[i].red, p[i].green, p[i].blue});
            }
            break;
        }
    }
    PngWriteContext ctx;
    ctx.sink = &sink;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &ctx, PngError, PngWarning);
    if (!png) throw PicTextException(PIC_ERR_NO_MEMORY, "Out of memory.");
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        throw PicTextException(PIC_ERR_NO_MEMORY, "Out of memory.");
    }
    const bool ok = WritePng(png, info, *bmp, lay, m_level, palette, ctx);
    // The libpng structures are freed before either exception below is thrown, as no destructor
    // does it.
    png_destroy_write_struct(&png, &info);
    if (!ok) {
        // The sink's own error goes first, because the libpng message would then only say that
        // writing failed.
        if (ctx.sinkError) throw PicTextException(*ctx.sinkError);
        PicThrowDecoderError(PIC_ERR_UNSUPPORTED, ctx.message);
    }
}
