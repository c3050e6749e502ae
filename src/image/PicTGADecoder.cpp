// Decodes Targa pictures: colour-mapped, true-colour and grey images, plain or run-length
// encoded.
#include "image/PicTGADecoder.h"

#include <cstring>
#include <vector>

#include "image/PicTrace.h"

// Reads a little-endian header, then an optional colour map, then the pixels, in the order in
// which they lie in the file. ReadHeader stops just after the id field and keeps the header in
// m_header; ReadPixels expects the source to stand there, so nothing may be read in between.
// ReadPixel serves both the colour map and the pixels, and turns a stored value into one index
// byte or four colour bytes.
void PicTGADecoder::ReadHeader(PicInput& source) {
    PicTraceLog(2, "Decoding TGA.\n");
    Header& h = m_header;
    h.idLength = source.ReadByte();
    h.colourMapType = source.ReadByte();
    h.imageType = source.ReadByte();
    h.firstEntry = source.ReadLE16();
    h.mapLength = source.ReadLE16();
    h.mapEntrySize = source.ReadByte();
    h.xOrigin = source.ReadLE16();
    h.yOrigin = source.ReadLE16();
    h.width = source.ReadLE16();
    h.height = source.ReadLE16();
    h.bitsPerPixel = source.ReadByte();
    h.descriptor = source.ReadByte();
    source.Skip(h.idLength);
    const char* format;
    switch (h.bitsPerPixel) {
        case 8:
            format = (h.imageType == 3 || h.imageType == 11) ? "L8" : "I8";
            break;
        case 15:
        case 24:
            format = "X8R8G8B8";
            break;
        // These sizes get an alpha format even when the descriptor announces no attribute bits;
        // ReadPixel then stores 255 as alpha.
        case 16:
        case 32:
            format = "A8R8G8B8";
            break;
        default:
            ThrowDecoderError(PIC_ERR_BAD_DATA, "TGA decoder: Unknown bits per pixel in file.");
    }
    SetImageInfo(h.width, h.height, 0, 0, PicFormat(format));
}

void PicTGADecoder::ReadPixel(PicInput& source, uint32_t bits, uint8_t* out) const {
    switch (bits) {
        case 8:
            out[0] = source.ReadByte();
            break;
        case 15:
        case 16: {
            const uint16_t v = source.ReadLE16();
            PicBGRFrom555(v, out);
            // The attribute bit is alpha only when the descriptor announces attribute bits.
            out[3] = (bits == 16 && (m_header.descriptor & 0x0F) != 0) ? ((v & 0x8000) ? 255 : 0) : 255;
            break;
        }
        case 24:
            PicBGRAFromBGR(source.Read(3), out);
            break;
        case 32:
            std::memcpy(out, source.Read(4), 4);
            // The fourth byte is alpha only when the descriptor announces attribute bits;
            // otherwise it is padding (often 0) and the pixel is opaque.
            if ((m_header.descriptor & 0x0F) == 0) out[3] = 255;
            break;
        default:
            // Colour map entries of other sizes carry no defined colour; their bytes are skipped.
            source.Skip((bits + 7) / 8);
            out[0] = out[1] = out[2] = 0;
            out[3] = 255;
            break;
    }
}

void PicTGADecoder::ReadPixels(PicPixelImage& bmp) {
    if (!m_pSource) ThrowDecoderError(PIC_ERR_BAD_DATA, "No picture attached.");
    PicInput& source = *m_pSource;
    const Header& h = m_header;
    const bool indexed = h.bitsPerPixel == 8;
    CheckBitmap(bmp, indexed ? 8 : 32);

    // The map lies between header and pixels, so it must be consumed even when the picture does
    // not use it.
    if (h.colourMapType != 0) {
        PicPaletteEntry* palette = bmp.GetPalette();
        // Entries past 255 wrap round: firstEntry 250 with mapLength 10 fills 250 to 255 and then
        // 0 to 3.
        for (uint32_t i = h.firstEntry; i < static_cast<uint32_t>(h.firstEntry) + h.mapLength; ++i) {
            uint8_t entry[4];
            // ReadPixel would set just one byte for this size, so the value is spread over the
            // colours as a grey.
            if (h.mapEntrySize == 8) {
                const uint8_t v = source.ReadByte();
                entry[0] = entry[1] = entry[2] = v;
                entry[3] = 255;
            } else {
                ReadPixel(source, h.mapEntrySize, entry);
            }
            // A 32-bit picture has no palette; the map is read past.
            if (palette) std::memcpy(&palette[i % 256], entry, 4);
        }
    }
    // Grey pictures use the sample itself as index, so a straight ramp replaces whatever map was
    // read.
    if (h.imageType == 3 || h.imageType == 11) {
        PicPaletteEntry* palette = bmp.GetPalette();
        if (palette)
            for (int i = 0; i < 256; ++i) palette[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i), 255};
    }
    bool rle;
    // The run-length types 9 to 11 are the plain types 1 to 3 plus 8; the pixel layout is the same
    // for both.
    if (h.imageType >= 1 && h.imageType <= 3)
        rle = false;
    else if (h.imageType >= 9 && h.imageType <= 11)
        rle = true;
    else
        ThrowDecoderError(PIC_ERR_BAD_DATA, "Unknown TGA image type.");

    const int32_t width = h.width;
    const int32_t height = h.height;
    const size_t unit = indexed ? 1 : 4;
    // Without this bit the first row in the file is the bottom one.
    const bool topDown = (h.descriptor & 0x20) != 0;
    // A packet may run on into the next row.
    uint32_t runLeft = 0, rawLeft = 0;
    uint8_t runPixel[4] = {};
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* line = bmp.GetLine(topDown ? y : height - 1 - y);
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* out = line + static_cast<size_t>(x) * unit;
            if (!rle) {
                ReadPixel(source, h.bitsPerPixel, out);
                continue;
            }
            // A new packet starts only when the last one is used up, so at most one of the two
            // counters is above zero.
            if (runLeft == 0 && rawLeft == 0) {
                const uint8_t c = source.ReadByte();
                // Both kinds cover 1 to 128 pixels: 2 announces three stored pixels, 130 one
                // stored pixel that is repeated three times.
                if (c < 128) {
                    rawLeft = c + 1u;
                } else {
                    runLeft = c - 127u;
                    ReadPixel(source, h.bitsPerPixel, runPixel);
                }
            }
            if (rawLeft) {
                ReadPixel(source, h.bitsPerPixel, out);
                --rawLeft;
            } else {
                // Copies one byte for indexed pictures and four otherwise, matching what ReadPixel
                // put into runPixel.
                std::memcpy(out, runPixel, unit);
                --runLeft;
            }
        }
    }
}
