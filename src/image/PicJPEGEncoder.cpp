// Writes baseline JFIF files through libjpeg with the chosen quality.
#include "image/PicJPEGEncoder.h"

#include <cstring>
#include <vector>

#include "image/PicCodecGlue.h"

namespace {

// Compresses a bitmap to JPEG and sends the bytes to a PicOutput. DoEncode first brings the
// picture into a 32-bit layout with blue in the lowest byte, then passes it with a copy of the
// settings to Compress, which feeds libjpeg one RGB row at a time. One compressor is created with
// the encoder and reused for each picture. A libjpeg error jumps back into Compress, which returns
// false; DoEncode then resets the compressor and throws.
struct EncodeSettings {
    int32_t quality;
    bool optimize;
    int32_t smoothing;
    int32_t densityX;
    int32_t densityY;
};

bool CreateCompressor(jpeg_compress_struct* cinfo, PicJpegErrorMgr* err) {
    if (setjmp(err->jump)) return false;
    jpeg_create_compress(cinfo);
    return true;
}

// The libjpeg part; returns false when libjpeg jumped out with an error.
bool Compress(jpeg_compress_struct* cinfo, PicJpegErrorMgr* err, const PicPixelImage& bmp, PicOutput& sink,
              const EncodeSettings& s, uint8_t* row) {
    // The row buffer and any converted bitmap belong to the caller, so a jump back to this point
    // skips no destructor.
    if (setjmp(err->jump)) return false;
    PicJpegSinkDestination(cinfo, &sink);
    cinfo->image_width = static_cast<JDIMENSION>(bmp.GetWidth());
    cinfo->image_height = static_cast<JDIMENSION>(bmp.GetHeight());
    cinfo->input_components = 3;
    cinfo->in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first. The call also overwrites
    // density, quality tables and coding options, so all of these are set after it.
    jpeg_set_defaults(cinfo);
    cinfo->X_density = static_cast<UINT16>(bmp.GetXResolution());
    cinfo->Y_density = static_cast<UINT16>(bmp.GetYResolution());
    cinfo->dct_method = JDCT_ISLOW;
    // TRUE limits the quantisation values to 255, as baseline JPEG requires.
    if (s.quality != 0) jpeg_set_quality(cinfo, s.quality, TRUE);
    cinfo->optimize_coding = s.optimize ? TRUE : FALSE;
    cinfo->smoothing_factor = s.smoothing;
    if (s.densityX != 0 || s.densityY != 0) {
        // Unit 1 marks the densities as dots per inch.
        cinfo->density_unit = 1;
        cinfo->X_density = static_cast<UINT16>(s.densityX);
        cinfo->Y_density = static_cast<UINT16>(s.densityY);
    }
    jpeg_start_compress(cinfo, TRUE);
    const int32_t width = bmp.GetWidth();
    for (int32_t y = 0; y < bmp.GetHeight(); ++y) {
        const uint8_t* p = bmp.GetLine(y);
        for (int32_t x = 0; x < width; ++x) {
            // Swaps the byte order and drops the fourth byte: 10, 20, 30, 255 becomes 30, 20, 10.
            row[3 * x] = p[4 * x + 2];
            row[3 * x + 1] = p[4 * x + 1];
            row[3 * x + 2] = p[4 * x];
        }
        JSAMPROW rows[1] = {row};
        jpeg_write_scanlines(cinfo, rows, 1);
    }
    jpeg_finish_compress(cinfo);
    return true;
}

}  // namespace

PicJPEGEncoder::PicJPEGEncoder() : m_cinfo(std::make_unique<jpeg_compress_struct>()), m_err(std::make_unique<PicJpegErrorMgr>()) {
    std::memset(m_cinfo.get(), 0, sizeof(jpeg_compress_struct));
    // Creating the compressor can already fail through the error manager, so it is attached first.
    m_cinfo->err = PicJpegInitErrorMgr(*m_err);
    if (!CreateCompressor(m_cinfo.get(), m_err.get())) throw PicTextException(PIC_ERR_NO_MEMORY, "Out of memory.");
    m_created = true;
}

PicJPEGEncoder::~PicJPEGEncoder() {
    if (m_created) jpeg_destroy_compress(m_cinfo.get());
}

void PicJPEGEncoder::DoEncode(const PicPixelImage& source, PicOutput& sink) {
    const PicPixelFormat& f = source.GetPixelFormat();
    PicMemImage converted;
    const PicPixelImage* bmp = &source;
    // The alpha mask is not tested: formats with and without alpha are both used without a copy,
    // since Compress ignores the fourth byte.
    const bool bgra = f.GetBitsPerPixel() == 32 && f.GetMask(PicPixelFormat::CH_B) == 0xFF &&
                      f.GetMask(PicPixelFormat::CH_G) == 0xFF00 && f.GetMask(PicPixelFormat::CH_R) == 0xFF0000;
    if (!bgra) {
        // The copy is declared outside this block because bmp points to it until compression ends.
        converted.CreateCopy(source, PicFormat("X8R8G8B8"));
        bmp = &converted;
    }
    // Three bytes per pixel; the three extra keep the buffer from being empty at width 0.
    std::vector<uint8_t> row(static_cast<size_t>(bmp->GetWidth()) * 3 + 3);
    const EncodeSettings settings{m_quality, m_optimize, m_smoothing, m_densityX, m_densityY};
    if (!Compress(m_cinfo.get(), m_err.get(), *bmp, sink, settings, row.data())) {
        // Returns the compressor to its idle state so that the next DoEncode can start. Bytes
        // already written to the sink stay there.
        jpeg_abort(reinterpret_cast<j_common_ptr>(m_cinfo.get()));
        // The message ends in a line end already; the decoder error adds the second.
        PicThrowDecoderError(PIC_ERR_UNSUPPORTED, m_err->message);
    }
}
