// Decodes SGI image files (grey, RGB or RGBA, one byte a sample), plain or run-length
// encoded.
#include "image/PicSGIDecoder.h"

#include <cstring>
#include <vector>

#include "image/PicTrace.h"

namespace {
// Byte of a 32-bit pixel that channel 0 to 3 (red, green, blue, alpha) goes to.
const int kChannelByte[4] = {2, 1, 0, 3};
}  // namespace

// Reads the big-endian header, picks the pixel format from the channel count and keeps the fields
// in m_header, on which ReadPixels depends.
void PicSGIDecoder::ReadHeader(PicInput& source) {
    PicTraceLog(2, "Decoding SGI.\n");
    Header& h = m_header;
    h.magic = source.ReadBE16();
    h.storage = source.ReadByte();
    h.bytesPerChannel = source.ReadByte();
    h.dimension = source.ReadBE16();
    h.xSize = source.ReadBE16();
    h.ySize = source.ReadBE16();
    h.zSize = source.ReadBE16();
    source.Skip(4 + 4 + 4 + 80);  // minimum, maximum, unused, name
    h.colourMap = source.ReadBE32();
    // 12 bytes of fields, 92 skipped, 4 for the colour map and 404 here make 512; the data for
    // ReadPixels begins there.
    source.Skip(404);
    if (h.magic != 474) throw PicTextException(PIC_ERR_WRONG_FORMAT, "SGI decoder invoked for non-SGI file.");
    const char* format = nullptr;
    switch (h.zSize) {
        case 1:
            format = h.colourMap == 0 ? "L8" : "I8";
            break;
        case 2:
            throw PicTextException(PIC_ERR_UNSUPPORTED, "Two-channel SGI RGB files are not supported.");
        case 3:
            format = "X8R8G8B8";
            break;
        case 4:
            format = "A8R8G8B8";
            break;
        default:
            throw PicTextException(PIC_ERR_UNSUPPORTED, "SGI RGB files of this number of channels are not supported.");
    }
    if (h.dimension == 1)
        throw PicTextException(PIC_ERR_UNSUPPORTED, "One-dimensional SGI RGB files are not supported.");
    // ReadPixels takes one byte for each sample, so wider ones must be refused here.
    if (h.bytesPerChannel != 1)
        throw PicTextException(PIC_ERR_UNSUPPORTED, "SGI RGB files of two bytes per channel are not supported.");
    SetImageInfo(h.xSize, h.ySize, 0, 0, PicFormat(format));
}

// The file holds whole planes, first red for all rows, then green and so on, with the rows running
// from bottom to top. Each plane is written with a stride of 4 into its own byte of the pixels;
// grey has one plane and a stride of 1.
void PicSGIDecoder::ReadPixels(PicPixelImage& bmp) {
    if (!m_pSource) ThrowDecoderError(PIC_ERR_BAD_DATA, "No picture attached.");
    PicInput& source = *m_pSource;
    const Header& h = m_header;
    const bool grey = h.zSize == 1;
    CheckBitmap(bmp, grey ? 8 : 32);
    const int32_t width = h.xSize;
    const int32_t height = h.ySize;
    const int channels = h.zSize;
    const size_t step = grey ? 1 : 4;
    if (h.storage != 0 && h.storage != 1)
        throw PicTextException(PIC_ERR_UNSUPPORTED, "Unknown SGI RGB file compression format.");
    // Three planes leave the fourth byte unwritten, so it is made opaque here.
    if (!grey && channels == 3)
        for (int32_t y = 0; y < height; ++y) {
            uint8_t* line = bmp.GetLine(y);
            for (int32_t x = 0; x < width; ++x) line[4 * x + 3] = 255;
        }

    if (h.storage == 0) {
        for (int c = 0; c < channels; ++c)
            for (int32_t row = 0; row < height; ++row) {
                const uint8_t* s = source.Read(static_cast<uint32_t>(width));
                uint8_t* d = bmp.GetLine(height - 1 - row) + (grey ? 0 : kChannelByte[c]);
                for (int32_t x = 0; x < width; ++x) d[static_cast<size_t>(x) * step] = s[x];
            }
        return;
    }
    const size_t entries = static_cast<size_t>(height) * static_cast<size_t>(channels);
    std::vector<uint32_t> starts(entries), lengths(entries);
    // All start offsets come first, then all lengths. Both tables must be read before the first
    // Seek moves the source away.
    for (size_t i = 0; i < entries; ++i) starts[i] = source.ReadBE32();
    for (size_t i = 0; i < entries; ++i) lengths[i] = source.ReadBE32();
    for (int c = 0; c < channels; ++c)
        for (int32_t row = 0; row < height; ++row) {
            // The tables run plane by plane: with a height of 100, row 5 of channel 1 has entry
            // 105.
            const size_t index = static_cast<size_t>(c) * static_cast<size_t>(height) + static_cast<size_t>(row);
            source.Seek(starts[index]);
            const uint32_t length = lengths[index];
            const uint8_t* s = source.Read(length);
            uint8_t* d = bmp.GetLine(height - 1 - row) + (grey ? 0 : kChannelByte[c]);
            uint32_t in = 0;
            int32_t x = 0;
            // x goes on counting past the width, and samples there are dropped; a row that ends
            // early leaves its remaining pixels as they were.
            while (in < length) {
                const uint8_t control = s[in++];
                // The low seven bits are a count and the top bit tells the kind: 0x83 is followed
                // by three samples to copy, 0x05 by one sample to write five times.
                const uint32_t count = control & 0x7F;
                if (control == 0) break;
                // Only 0x80 gets past the test above with a count of 0: a copy of no samples.
                if (count == 0) continue;
                if (control & 0x80) {
                    for (uint32_t i = 0; i < count && in < length; ++i, ++in, ++x)
                        if (x < width) d[static_cast<size_t>(x) * step] = s[in];
                } else {
                    if (in >= length) break;
                    const uint8_t value = s[in++];
                    for (uint32_t i = 0; i < count; ++i, ++x)
                        if (x < width) d[static_cast<size_t>(x) * step] = value;
                }
            }
        }
}
