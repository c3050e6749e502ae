// Decodes JPEG pictures through libjpeg within a memory limit, with direct RGB565 paths that
// lay the picture on a colour or blend it.
#include "image/PicJPEGDecoder.h"

#include <cstring>
#include <vector>

#include "image/PicCodecGlue.h"

namespace {

// libjpeg keeps its work within this much memory (hostile files cannot make it take more).
constexpr long kMaxJpegMemory = 512L * 1024 * 1024;

// Each Guarded function calls setjmp in its own frame and returns false when libjpeg reports an
// error by jumping back. Their locals are plain values, since the jump would skip C++ destructors.
bool GuardedCreate(jpeg_decompress_struct* cinfo, PicJpegErrorMgr* err) {
    if (setjmp(err->jump)) return false;
    jpeg_create_decompress(cinfo);
    // The memory manager exists once jpeg_create_decompress has run, so the limit cannot be set
    // earlier.
    cinfo->mem->max_memory_to_use = kMaxJpegMemory;
    return true;
}

// Reads up to the start of the image data and works out the output size. Nothing is decoded yet,
// so the caller can create a fitting bitmap before GuardedDecode runs.
bool GuardedReadHeader(jpeg_decompress_struct* cinfo, PicJpegErrorMgr* err, int scale_denom) {
    if (setjmp(err->jump)) return false;
    // Marker saving has to be requested before jpeg_read_header, because that call is what walks
    // over the markers.
    jpeg_save_markers(cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(cinfo, TRUE);
    // A reduced decode: libjpeg scales in its inverse transform, so a picture wanted much
    // smaller than it is costs a fraction of a full decode. The output size is then known.
    cinfo->scale_num = 1;
    // With a denominator of 8, a picture 1001 pixels wide gets an output width of 126, as libjpeg
    // rounds up.
    cinfo->scale_denom = static_cast<unsigned>(scale_denom);
    jpeg_calc_output_dimensions(cinfo);
    return true;
}

// The form in which libjpeg delivers rows. BGRA_DIRECT goes straight into the bitmap, and so does
// GREY for an 8-bit bitmap; the rest passes through the scanline buffer and StoreRow.
enum class OutKind { GREY, BGRA_DIRECT, RGB, CMYK };

// Everything GuardedDecode needs, owned by the caller. The buffer therefore lies outside the frame
// that a libjpeg error jumps into and is freed in the normal way.
struct DecodeJob {
    PicPixelImage* bmp;
    OutKind kind;
    bool fast;
    bool to565;
    int alpha;
    uint8_t* buffer;  // one scanline of up to 4 bytes per pixel
};

// Converts one buffered scanline to the bitmap's layout: blended RGB565 when to565 is set,
// otherwise four bytes in the order blue, green, red, 255.
void StoreRow(DecodeJob& job, jpeg_decompress_struct* cinfo, int32_t y, const uint8_t* src) {
    const int32_t width = job.bmp->GetWidth();
    uint8_t* line = job.bmp->GetLine(y);
    // With an Adobe marker, CMYK samples are taken as inverted: 255 means no ink. Without it they
    // are complemented first. Inverted samples 0, 255, 255, 255 give c = 0 and k = 255, hence red
    // 0, green 255, blue 255: cyan.
    const bool inverted = cinfo->saw_Adobe_marker;
    for (int32_t x = 0; x < width; ++x) {
        uint8_t r, g, b;
        switch (job.kind) {
            case OutKind::GREY:
                r = g = b = src[x];
                break;
            case OutKind::CMYK: {
                const uint8_t* p = src + 4 * x;
                int c = inverted ? p[0] : 255 - p[0];
                int m = inverted ? p[1] : 255 - p[1];
                int yy = inverted ? p[2] : 255 - p[2];
                int k = inverted ? p[3] : 255 - p[3];
                r = static_cast<uint8_t>(c * k / 255);
                g = static_cast<uint8_t>(m * k / 255);
                b = static_cast<uint8_t>(yy * k / 255);
                break;
            }
            default:
                r = src[3 * x];
                g = src[3 * x + 1];
                b = src[3 * x + 2];
                break;
        }
        if (job.to565) {
            uint8_t* out = line + 2 * x;
            uint8_t br, bg, bb;
            // The pixel already in the bitmap is the background of the blend, so it has to be
            // unpacked before its two bytes are overwritten. Words are stored low byte first.
            Pic565ToBytes(static_cast<uint16_t>(out[0] | (out[1] << 8)), br, bg, bb);
            const uint16_t word = PicBlendInto565(r, g, b, job.alpha, br, bg, bb);
            out[0] = static_cast<uint8_t>(word);
            out[1] = static_cast<uint8_t>(word >> 8);
        } else {
            uint8_t* out = line + 4 * x;
            out[0] = b;
            out[1] = g;
            out[2] = r;
            out[3] = 255;
        }
    }
}

// Decodes the whole picture into the job's bitmap. After a false return the bitmap may hold the
// rows finished before the error.
bool GuardedDecode(jpeg_decompress_struct* cinfo, PicJpegErrorMgr* err, DecodeJob& job) {
    if (setjmp(err->jump)) return false;
    // Upsampling, DCT method and output colour space take effect in jpeg_start_decompress, so they
    // are set before it.
    if (job.fast) cinfo->do_fancy_upsampling = FALSE;
    cinfo->dct_method = JDCT_ISLOW;
    switch (job.kind) {
        case OutKind::GREY:
            cinfo->out_color_space = JCS_GRAYSCALE;
            break;
        case OutKind::CMYK:
            cinfo->out_color_space = JCS_CMYK;
            break;
        case OutKind::BGRA_DIRECT:
#ifdef JCS_ALPHA_EXTENSIONS
            cinfo->out_color_space = JCS_EXT_BGRA;
#else
            cinfo->out_color_space = JCS_RGB;
            // Without the BGRA extension libjpeg delivers three bytes per pixel. Changing the kind
            // turns off the direct path below, and StoreRow reorders the bytes.
            job.kind = OutKind::RGB;
#endif
            break;
        case OutKind::RGB:
            cinfo->out_color_space = JCS_RGB;
            break;
    }
    jpeg_start_decompress(cinfo);
    // Rows are written for libjpeg's output size, so a smaller bitmap would be overrun. A mismatch
    // is raised through libjpeg's own error exit and so leaves by the same setjmp path as a
    // decoding error.
    if (static_cast<int32_t>(cinfo->output_width) != job.bmp->GetWidth() ||
        static_cast<int32_t>(cinfo->output_height) != job.bmp->GetHeight()) {
        cinfo->err->msg_code = JERR_IMAGE_TOO_BIG;
        cinfo->err->msg_parm.i[0] = static_cast<int>(cinfo->output_width);
        (*cinfo->err->error_exit)(reinterpret_cast<j_common_ptr>(cinfo));
    }
    // Direct rows need a bitmap layout equal to libjpeg's output. Grey into a 32-bit or RGB565
    // bitmap still has to be expanded by StoreRow.
    const bool direct = job.kind == OutKind::BGRA_DIRECT ||
                        (job.kind == OutKind::GREY && !job.to565 && job.bmp->GetBitsPerPixel() == 8);
    while (cinfo->output_scanline < cinfo->output_height) {
        const int32_t y = static_cast<int32_t>(cinfo->output_scanline);
        if (direct) {
            JSAMPROW rows[16];
            // Up to 16 row pointers are offered, but not past the last line: with 5 lines left, 5
            // are offered. libjpeg may fill fewer, so the loop takes its position from
            // output_scanline rather than adding the number asked for.
            JDIMENSION want = cinfo->output_height - cinfo->output_scanline;
            if (want > 16) want = 16;
            for (JDIMENSION i = 0; i < want; ++i) rows[i] = job.bmp->GetLine(y + static_cast<int32_t>(i));
            jpeg_read_scanlines(cinfo, rows, want);
        } else {
            JSAMPROW row = job.buffer;
            if (jpeg_read_scanlines(cinfo, &row, 1) == 1) StoreRow(job, cinfo, y, job.buffer);
        }
    }
    // libjpeg accepts this call once all scanlines have been read, which the loop above ensures.
    jpeg_finish_decompress(cinfo);
    return true;
}

}  // namespace

PicJPEGDecoder::PicJPEGDecoder()
    : m_cinfo(std::make_unique<jpeg_decompress_struct>()), m_err(std::make_unique<PicJpegErrorMgr>()) {
    std::memset(m_cinfo.get(), 0, sizeof(jpeg_decompress_struct));
    // The error manager must be attached before the decompressor is created, since creation
    // reports its own failures through it.
    m_cinfo->err = PicJpegInitErrorMgr(*m_err);
    if (!GuardedCreate(m_cinfo.get(), m_err.get())) throw PicTextException(PIC_ERR_NO_MEMORY, "Out of memory.");
    m_created = true;
}

PicJPEGDecoder::~PicJPEGDecoder() {
    if (m_created) jpeg_destroy_decompress(m_cinfo.get());
}

// Aborting resets the libjpeg object but does not destroy it, so the same decoder can open another
// picture.
void PicJPEGDecoder::AbortDecompress() {
    if (m_active) jpeg_abort_decompress(m_cinfo.get());
    m_active = false;
}

void PicJPEGDecoder::ReleaseSource() {
    // libjpeg reads directly from the source's memory, so it is stopped before the base class
    // releases the source.
    AbortDecompress();
    PicImageDecoder::ReleaseSource();
}

// Common end of every libjpeg failure. The object is reset first, so the decoder can be used again
// after the exception; the message lives in the error manager and survives the reset.
void PicJPEGDecoder::Fail() {
    jpeg_abort_decompress(m_cinfo.get());
    m_active = false;
    ThrowDecoderError(PIC_ERR_UNSUPPORTED, m_err->message);
}

// Starts a new picture, dropping one still under way. On return m_active is set and libjpeg waits
// after the header for one of the ReadPixels methods.
void PicJPEGDecoder::OpenJpeg(PicInput& source, bool for565) {
    AbortDecompress();
    m_active = true;
    // The JPEG data runs from the present position to the end of the source.
    PicJpegMemorySource(m_cinfo.get(), source.GetCurrentPointer(), source.GetRemaining(), source.GetProgressNotify());
    if (!GuardedReadHeader(m_cinfo.get(), m_err.get(), m_scaleDenom)) Fail();
    const jpeg_decompress_struct& c = *m_cinfo;
    const char* format = "R5G6B5";
    if (!for565) format = c.out_color_space == JCS_GRAYSCALE ? "L8" : "X8R8G8B8";
    int32_t xres = c.X_density, yres = c.Y_density;
    // A density of 1 on either axis is taken as no real resolution, as in files that store just a
    // 1:1 aspect ratio; both values become 0.
    if (xres == 1 || yres == 1) {
        xres = 0;
        yres = 0;
    }
    // Unit 2 is dots per centimetre. A density of 118 becomes 299 per inch, as 299.72 is cut to a
    // whole number.
    if (c.density_unit == 2) {
        xres = static_cast<int32_t>(xres * 2.54);
        yres = static_cast<int32_t>(yres * 2.54);
    }
    SetImageInfo(static_cast<int32_t>(c.output_width), static_cast<int32_t>(c.output_height), xres, yres,
                 PicFormat(format));
}

void PicJPEGDecoder::SetScaleDenominator(int denom) {
    // The value is used when the next header is read; a picture already opened keeps the size it
    // reported.
    m_scaleDenom = denom == 2 || denom == 4 || denom == 8 ? denom : 1;
}

void PicJPEGDecoder::ReadHeader(PicInput& source) { OpenJpeg(source, false); }

void PicJPEGDecoder::ReadHeader565(PicInput& source) { OpenJpeg(source, true); }

// Works once per header: success clears m_active, so a second call throws until another header is
// read.
void PicJPEGDecoder::ReadPixels(PicPixelImage& bmp) {
    if (!m_active) ThrowDecoderError(PIC_ERR_BAD_DATA, "No picture attached.");
    // This method and ReadPixels565Blend hand over to each other by bit depth. Both test for 16
    // bits, so they cannot call each other endlessly.
    if (bmp.GetBitsPerPixel() == 16) {
        ReadPixels565Blend(bmp, 252);
        return;
    }
    const bool grey = m_cinfo->out_color_space == JCS_GRAYSCALE && bmp.GetBitsPerPixel() == 8;
    CheckBitmap(bmp, grey ? 8 : 32);
    // CMYK and YCCK are fetched as CMYK because standard libjpeg does not convert them to RGB;
    // StoreRow does that. A grey picture for a 32-bit bitmap is fetched as grey and spread over
    // the three colours.
    OutKind kind = OutKind::BGRA_DIRECT;
    if (grey)
        kind = OutKind::GREY;
    else if (m_cinfo->jpeg_color_space == JCS_CMYK || m_cinfo->jpeg_color_space == JCS_YCCK)
        kind = OutKind::CMYK;
    else if (m_cinfo->num_components == 1)
        kind = OutKind::GREY;
    // Four bytes per pixel cover the widest row, CMYK. The buffer is also needed when BGRA_DIRECT
    // falls back to RGB.
    std::vector<uint8_t> buffer(static_cast<size_t>(bmp.GetWidth()) * 4);
    DecodeJob job{&bmp, kind, m_fast, false, 255, buffer.data()};
    if (!GuardedDecode(m_cinfo.get(), m_err.get(), job)) Fail();
    m_active = false;
}

void PicJPEGDecoder::ReadPixels565OnColor(PicPixelImage& bmp, uint32_t) { ReadPixels565Blend(bmp, 252); }

void PicJPEGDecoder::ReadPixels565Blend(PicPixelImage& bmp, int alpha) {
    if (!m_active) ThrowDecoderError(PIC_ERR_BAD_DATA, "No picture attached.");
    if (bmp.GetBitsPerPixel() != 16) {
        ReadPixels(bmp);
        return;
    }
    CheckBitmap(bmp, 16);
    OutKind kind = OutKind::RGB;
    if (m_cinfo->num_components == 1)
        kind = OutKind::GREY;
    else if (m_cinfo->jpeg_color_space == JCS_CMYK || m_cinfo->jpeg_color_space == JCS_YCCK)
        kind = OutKind::CMYK;
    std::vector<uint8_t> buffer(static_cast<size_t>(bmp.GetWidth()) * 4);
    // Alpha is clamped to 0 to 255, so -5 becomes 0 and 300 becomes 255.
    DecodeJob job{&bmp, kind, m_fast, true, alpha < 0 ? 0 : (alpha > 255 ? 255 : alpha), buffer.data()};
    if (!GuardedDecode(m_cinfo.get(), m_err.get(), job)) Fail();
    m_active = false;
    // The reported information now describes the RGB565 result, and the resolution taken from the
    // header is replaced by 0.
    SetImageInfo(bmp.GetWidth(), bmp.GetHeight(), 0, 0, PicFormat("R5G6B5"));
}
