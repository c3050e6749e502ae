// Decodes the first image of a GIF file through giflib, reading from the library's data
// source.
#include "image/PicGIFDecoder.h"

#include <gif_lib.h>

#include <cstdio>
#include <cstring>

PicGIFDecoder::~PicGIFDecoder() { CloseGif(); }

// The read callback of giflib, which takes a count below the requested length as a read error. A
// library exception must not pass through the C code, so it is kept in m_sourceError for Fail to
// throw later.
int PicGIFDecoder::Input(GifFileType* gif, unsigned char* buffer, int length) {
    PicGIFDecoder* self = static_cast<PicGIFDecoder*>(gif->UserData);
    if (length <= 0) return 0;
    try {
        std::memcpy(buffer, self->m_readSource->Read(static_cast<uint32_t>(length)), static_cast<size_t>(length));
        return length;
    } catch (const PicTextException& e) {
        self->m_sourceError = e;
        return 0;
    }
}

// Can be called repeatedly, because m_gif is null after the first call. The source is only
// borrowed, so its pointer is dropped and nothing is deleted.
void PicGIFDecoder::CloseGif() {
    if (m_gif) {
        int error = 0;
        DGifCloseFile(m_gif, &error);
        m_gif = nullptr;
    }
    m_readSource = nullptr;
}

void PicGIFDecoder::ReleaseSource() {
    CloseGif();
    PicImageDecoder::ReleaseSource();
}

// Callers pass m_gif->Error by value, so the code is still valid after CloseGif has freed the
// handle. A kept source exception takes precedence, since giflib itself would know only that a
// read failed.
void PicGIFDecoder::Fail(int error) {
    CloseGif();
    if (m_sourceError) {
        // Copied to a local so that the member can be cleared before the throw.
        PicTextException e = *m_sourceError;
        m_sourceError.reset();
        throw e;
    }
    const char* text = GifErrorString(error);
    if (!text) text = "Unknown GIF error.";
    std::fprintf(stderr, "%s\n", text);
    ThrowDecoderError(PIC_ERR_BAD_DATA, text);
}

void PicGIFDecoder::ReadHeader(PicInput& source) {
    CloseGif();
    m_sourceError.reset();
    // Must be set before DGifOpen, which reads the file signature through Input at once.
    m_readSource = &source;
    int error = 0;
    m_gif = DGifOpen(this, Input, &error);
    if (!m_gif) Fail(error);
    // The records up to the first image: its graphic control extension gives the
    // transparent index (a later one replaces an earlier one).
    m_transparent = -1;
    m_haveImage = false;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(m_gif, &type) == GIF_ERROR) Fail(m_gif->Error);
        if (type == IMAGE_DESC_RECORD_TYPE) {
            m_haveImage = true;
            break;
        }
        if (type == TERMINATE_RECORD_TYPE) break;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(m_gif, &code, &block) == GIF_ERROR) Fail(m_gif->Error);
            while (block) {
                // block[0] is the number of data bytes, bit 0 of block[1] says that a transparent
                // index is present, and block[4] holds it. The bytes 4, 1, 10, 0, 7 make index 7
                // transparent.
                if (code == GRAPHICS_EXT_FUNC_CODE && block[0] >= 4 && (block[1] & 1)) m_transparent = block[4];
                if (DGifGetExtensionNext(m_gif, &block) == GIF_ERROR) Fail(m_gif->Error);
            }
        }
    }
    int32_t width = m_gif->SWidth, height = m_gif->SHeight;
    m_left = m_top = 0;
    if (m_haveImage) {
        if (DGifGetImageDesc(m_gif) == GIF_ERROR) Fail(m_gif->Error);
        const GifImageDesc& d = m_gif->Image;
        if (d.Left < 0 || d.Top < 0 || d.Width < 0 || d.Height < 0)
            ThrowDecoderError(PIC_ERR_BAD_DATA, "GIF image lies outside the picture.");
        // On a screen 100 wide, an image 60 wide at left 50 would end at 110, so the picture
        // becomes 60 wide and the offsets stay 0.
        if (int64_t{d.Left} + d.Width > width || int64_t{d.Top} + d.Height > height) {
            // An image that does not fit the logical screen (or a screen of 0 x 0) is the
            // picture by itself, at its own size.
            width = d.Width;
            height = d.Height;
        } else {
            m_left = d.Left;
            m_top = d.Top;
        }
    }
    SetImageInfo(width, height, 0, 0, PicFormat("I8"));
}

// Continues where ReadHeader left giflib, just after the image descriptor, so that call must come
// first.
void PicGIFDecoder::ReadPixels(PicPixelImage& bmp) {
    if (!m_gif) ThrowDecoderError(PIC_ERR_BAD_DATA, "No picture attached.");
    CheckBitmap(bmp, 8);
    const int32_t width = bmp.GetWidth();
    const int32_t height = bmp.GetHeight();
    const uint8_t background = static_cast<uint8_t>(m_gif->SBackGroundColor);
    // Pixels that the image does not cover keep the background index, as does the whole picture
    // when the file has no image.
    for (int32_t y = 0; y < height; ++y) std::memset(bmp.GetLine(y), background, static_cast<size_t>(width));

    const ColorMapObject* map = m_gif->SColorMap;
    if (m_haveImage) {
        const GifImageDesc& d = m_gif->Image;
        // An image's own colour map replaces the global one.
        if (d.ColorMap) map = d.ColorMap;
        if (int64_t{m_left} + d.Width > width || int64_t{m_top} + d.Height > height)
            ThrowDecoderError(PIC_ERR_BAD_DATA, "Bitmap does not match the picture.");
        if (d.Width > 0) {
            if (d.Interlace) {
                // Interlaced rows arrive in four passes. For a height of 10 the order is 0, 8,
                // then 4, then 2, 6, then 1, 3, 5, 7, 9.
                static const int kStart[4] = {0, 4, 2, 1};
                static const int kStep[4] = {8, 8, 4, 2};
                for (int pass = 0; pass < 4; ++pass)
                    for (int row = kStart[pass]; row < d.Height; row += kStep[pass])
                        if (DGifGetLine(m_gif, bmp.GetLine(m_top + row) + m_left, d.Width) == GIF_ERROR)
                            Fail(m_gif->Error);
            } else {
                for (int row = 0; row < d.Height; ++row)
                    if (DGifGetLine(m_gif, bmp.GetLine(m_top + row) + m_left, d.Width) == GIF_ERROR)
                        Fail(m_gif->Error);
            }
        }
    }
    if (map && map->Colors) {
        PicPaletteEntry* pal = bmp.GetPalette();
        const int count = map->ColorCount < 256 ? map->ColorCount : 256;
        for (int i = 0; i < count; ++i) {
            const GifColorType& c = map->Colors[i];
            // With no transparent index m_transparent is -1, which matches no entry, so all of
            // them are opaque.
            pal[i] = {c.Blue, c.Green, c.Red, static_cast<uint8_t>(i == m_transparent ? 0 : 255)};
        }
    }
}
