// Decodes the first bitmap of a QuickDraw picture: walks the opcodes of version 1 and 2
// pictures, unpacks PackBits pixel data and hands embedded JPEG data to the JPEG decoder.
#include "image/PicPICTDecoder.h"

#include <cstring>
#include <vector>

#include "image/PicJPEGDecoder.h"
#include "image/PicTrace.h"

namespace {

// Finds the first bitmap in a picture and turns its rows into 8- or 32-bit pixels, in two calls on
// one source. ReadHeader walks the opcodes, taking lengths from a table for plain ones and using
// its own cases for the rest, and stops at the first bitmap or JPEG data with m_kind set.
// ReadPixels goes on from exactly that position, so the source must not move in between. Each kind
// leaves different fields unread, which ReadPixels consumes before ReadPixelData unpacks the rows.
// Afterwards m_kind is NONE again, so pixels can be read once per header.
struct OpcodeInfo {
    const char* name;
    int length;  // bytes of data, -1: a 16-bit length follows
};

// QuickDraw opcodes 0x00 to 0xA1.
const OpcodeInfo kOpcodes[0xA2] = {
    {"NOP", 0}, {"Clip", 0}, {"BkPat", 8}, {"TxFont", 2}, {"TxFace", 1}, {"TxMode", 2}, {"SpExtra", 4},
    {"PnSize", 4}, {"PnMode", 2}, {"PnPat", 8}, {"FillPat", 8}, {"OvSize", 4}, {"Origin", 4}, {"TxSize", 2},
    {"FgColor", 4}, {"BkColor", 4}, {"TxRatio", 8}, {"Version", 1}, {"BkPixPat", 0}, {"PnPixPat", 0},
    {"FillPixPat", 0}, {"PnLocHFrac", 2}, {"ChExtra", 2}, {"reserved", 0}, {"reserved", 0}, {"reserved", 0},
    {"RGBFgCol", 6}, {"RGBBkCol", 6}, {"HiliteMode", 0}, {"HiliteColor", 6}, {"DefHilite", 0}, {"OpColor", 6},
    {"Line", 8}, {"LineFrom", 4}, {"ShortLine", 6}, {"ShortLineFrom", 2}, {"reserved", -1}, {"reserved", -1},
    {"reserved", -1}, {"reserved", -1}, {"LongText", 0}, {"DHText", 0}, {"DVText", 0}, {"DHDVText", 0},
    {"reserved", -1}, {"reserved", -1}, {"reserved", -1}, {"reserved", -1},
    {"frameRect", 8}, {"paintRect", 8}, {"eraseRect", 8}, {"invertRect", 8}, {"fillRect", 8}, {"reserved", 8},
    {"reserved", 8}, {"reserved", 8}, {"frameSameRect", 0}, {"paintSameRect", 0}, {"eraseSameRect", 0},
    {"invertSameRect", 0}, {"fillSameRect", 0}, {"reserved", 0}, {"reserved", 0}, {"reserved", 0},
    {"frameRRect", 8}, {"paintRRect", 8}, {"eraseRRect", 8}, {"invertRRect", 8}, {"fillRRrect", 8},
    {"reserved", 8}, {"reserved", 8}, {"reserved", 8}, {"frameSameRRect", 0}, {"paintSameRRect", 0},
    {"eraseSameRRect", 0}, {"invertSameRRect", 0}, {"fillSameRRect", 0}, {"reserved", 0}, {"reserved", 0},
    {"reserved", 0}, {"frameOval", 8}, {"paintOval", 8}, {"eraseOval", 8}, {"invertOval", 8}, {"fillOval", 8},
    {"reserved", 8}, {"reserved", 8}, {"reserved", 8}, {"frameSameOval", 0}, {"paintSameOval", 0},
    {"eraseSameOval", 0}, {"invertSameOval", 0}, {"fillSameOval", 0}, {"reserved", 0}, {"reserved", 0},
    {"reserved", 0}, {"frameArc", 12}, {"paintArc", 12}, {"eraseArc", 12}, {"invertArc", 12}, {"fillArc", 12},
    {"reserved", 12}, {"reserved", 12}, {"reserved", 12}, {"frameSameArc", 4}, {"paintSameArc", 4},
    {"eraseSameArc", 4}, {"invertSameArc", 4}, {"fillSameArc", 4}, {"reserved", 4}, {"reserved", 4},
    {"reserved", 4}, {"framePoly", 0}, {"paintPoly", 0}, {"erasePoly", 0}, {"invertPoly", 0}, {"fillPoly", 0},
    {"reserved", 0}, {"reserved", 0}, {"reserved", 0}, {"frameSamePoly", 0}, {"paintSamePoly", 0},
    {"eraseSamePoly", 0}, {"invertSamePoly", 0}, {"fillSamePoly", 0}, {"reserved", 0}, {"reserved", 0},
    {"reserved", 0}, {"frameRgn", 0}, {"paintRgn", 0}, {"eraseRgn", 0}, {"invertRgn", 0}, {"fillRgn", 0},
    {"reserved", 0}, {"reserved", 0}, {"reserved", 0}, {"frameSameRgn", 0}, {"paintSameRgn", 0},
    {"eraseSameRgn", 0}, {"invertSameRgn", 0}, {"fillSameRgn", 0}, {"reserved", 0}, {"reserved", 0},
    {"reserved", 0}, {"BitsRect", 0}, {"BitsRgn", 0}, {"reserved", -1}, {"reserved", -1}, {"reserved", -1},
    {"reserved", -1}, {"reserved", -1}, {"reserved", -1}, {"PackBitsRect", 0}, {"PackBitsRgn", 0},
    {"Opcode_9A", 0}, {"reserved", -1}, {"reserved", -1}, {"reserved", -1}, {"reserved", -1}, {"reserved", -1},
    {"ShortComment", 2}, {"LongComment", 0},
};

// PackBits with units of one or two bytes; never writes beyond destLength bytes.
void UnpackUnits(uint8_t* dest, size_t destLength, const uint8_t* packed, size_t packedLength, size_t unit) {
    // out keeps counting past destLength while the writes stop, so an overlong row is still parsed
    // to its end and the surplus is dropped.
    size_t in = 0, out = 0;
    while (in < packedLength) {
        const uint8_t c = packed[in++];
        // 0x80 is the no-op of PackBits; no data belongs to it.
        if (c == 0x80) continue;
        // Above 0x80 the next unit is repeated 257 - c times: 0xFE with unit 2 writes the
        // following two bytes 3 times, 6 bytes in all. A run whose unit is cut off ends the row.
        if (c > 0x80) {
            if (in + unit > packedLength) break;
            for (int r = 0; r < 257 - c; ++r)
                for (size_t k = 0; k < unit; ++k, ++out)
                    if (out < destLength) dest[out] = packed[in + k];
            in += unit;
        } else {
            // Up to 0x7F, c + 1 literal units follow: 0x02 with unit 2 copies 6 bytes. A literal
            // that is cut short copies the bytes that are there.
            const size_t bytes = (c + 1u) * unit;
            for (size_t k = 0; k < bytes && in < packedLength; ++k, ++in, ++out)
                if (out < destLength) dest[out] = packed[in];
        }
    }
}

}  // namespace

// The JPEG decoder is working on the same source, so it is stopped before the base class lets go
// of it. After a completed ReadPixels m_kind is NONE and there is nothing to abort.
void PicPICTDecoder::ReleaseSource() {
    if (m_kind == JPEG && m_jpeg) m_jpeg->AbortDecompress();
    m_kind = NONE;
    PicImageDecoder::ReleaseSource();
}

// Consumes 8 bytes in QuickDraw's order: top and left, then bottom and right. The casts keep the
// sign, since coordinates may be negative: 0xFFFF is -1.
PicPICTDecoder::Rect PicPICTDecoder::ReadRect(PicInput& source) {
    Rect r;
    r.top = static_cast<int16_t>(source.ReadBE16());
    r.left = static_cast<int16_t>(source.ReadBE16());
    r.bottom = static_cast<int16_t>(source.ReadBE16());
    r.right = static_cast<int16_t>(source.ReadBE16());
    return r;
}

// Consumes 36 bytes, from the version to the reserved field. The row bytes and bounds come earlier
// in the stream, so the caller must have read pm.bounds already; the trace prints them.
void PicPICTDecoder::ReadPixMapHeader(PicInput& source, PixMap& pm) {
    pm.version = source.ReadBE16();
    pm.packType = source.ReadBE16();
    pm.packSize = source.ReadBE32();
    // Resolutions are 16.16 fixed-point numbers. The whole part is kept and the fraction skipped:
    // 0x00480000 gives 72.
    pm.hRes = source.ReadBE16();
    source.Skip(2);
    pm.vRes = source.ReadBE16();
    source.Skip(2);
    pm.pixelType = source.ReadBE16();
    pm.pixelSize = source.ReadBE16();
    pm.cmpCount = source.ReadBE16();
    pm.cmpSize = source.ReadBE16();
    pm.planeBytes = source.ReadBE32();
    pm.pmTable = source.ReadBE32();
    pm.pmReserved = source.ReadBE32();
    if (PicTraceEnabled(2)) {
        PicTraceLog(2, "PixMap header info:\n");
        PicTraceF(2, "  Bounds:%s (%d,%d) (%d,%d).\n", "", pm.bounds.left, pm.bounds.top, pm.bounds.right,
                  pm.bounds.bottom);
        PicTraceF(2, "  version: 0x%x\n", pm.version);
        PicTraceF(2, "  packType: %d\n", pm.packType);
        PicTraceF(2, "  packSize: %ld\n", static_cast<long>(pm.packSize));
        PicTraceF(2, "  hRes: %ld\n", static_cast<long>(pm.hRes));
        PicTraceF(2, "  vRes: %ld\n", static_cast<long>(pm.vRes));
        PicTraceF(2, "  pixelSize: %d\n", pm.pixelSize);
        PicTraceF(2, "  cmpCount: %d\n", pm.cmpCount);
        PicTraceF(2, "  cmpSize: %d.\n", pm.cmpSize);
        PicTraceF(2, "  planeBytes: %ld.\n", static_cast<long>(pm.planeBytes));
    }
}

// Depths up to 8 become palette pictures with one byte a pixel; 16 and 32 bits both become 32-bit
// pictures, with alpha only when the pixel map has four components. The differences are taken as
// int, so 16-bit bounds cannot overflow: -32768 to 32767 gives 65535.
void PicPICTDecoder::SetInfoFromPixMap(const PixMap& pm) {
    const char* format = pm.pixelSize <= 8 ? "I8" : (pm.cmpCount == 4 ? "A8R8G8B8" : "X8R8G8B8");
    SetImageInfo(pm.bounds.right - pm.bounds.left, pm.bounds.bottom - pm.bounds.top, static_cast<int32_t>(pm.hRes),
                 static_cast<int32_t>(pm.vRes), PicFormat(format));
}

void PicPICTDecoder::SkipRegion(PicInput& source) {
    // The size counts its own two bytes and the 8-byte bounding rectangle, hence the minimum of
    // 10. A size of 10 is a plain rectangle and skips 8 more bytes; smaller values would make the
    // subtraction wrap or cut the rectangle.
    const uint16_t size = source.ReadBE16();
    if (size < 10) ThrowDecoderError(PIC_ERR_BAD_DATA, "Bad region size in PICT.");
    source.Skip(size - 2u);
}

// Consumes the whole table even with a null palette, because the data that follows can be found in
// no other way. Each entry takes 8 bytes: a pixel value, then red, green and blue of 16 bits.
void PicPICTDecoder::ReadColourTable(PicInput& source, PicPaletteEntry* palette) {
    PicTraceLog(3, "Getting color table info.\n");
    source.Skip(4);
    const uint16_t flags = source.ReadBE16();
    // The count is stored less one: 255 means 256 entries. The sum is 32 bits wide, so 0xFFFF
    // gives 65536 and not 0.
    const uint32_t n = source.ReadBE16() + 1u;
    PicTraceF(3, "Palette Size:  %d\n", static_cast<int>(n));
    PicTraceLog(3, "Reading Palette.\n");
    for (uint32_t i = 0; i < n; ++i) {
        const uint16_t value = source.ReadBE16();
        const uint16_t r = source.ReadBE16();
        const uint16_t g = source.ReadBE16();
        const uint16_t b = source.ReadBE16();
        // With the top flag bit set the entries are in index order and their value fields are
        // ignored; otherwise the value says which entry is meant. Entries from 256 up are read but
        // not stored, as an 8-bit pixel cannot refer to them.
        const uint32_t place = (flags & 0x8000) ? i : value;
        if (place >= n) ThrowDecoderError(PIC_ERR_BAD_DATA, "pixel value greater than colour table size.");
        if (palette && place < 256)
            palette[place] = {static_cast<uint8_t>(b >> 8), static_cast<uint8_t>(g >> 8), static_cast<uint8_t>(r >> 8), 255};
    }
}

void PicPICTDecoder::SkipPixPat(PicInput& source) {
    const uint16_t type = source.ReadBE16();
    // A type 1 pattern carries a complete small pixel map behind its 8-byte black and white
    // pattern. Its length is not stored, so the header, colour table and packed rows have to be
    // parsed to find the next opcode.
    if (type == 1) {
        source.Skip(8);
        const uint16_t rowBytes = source.ReadBE16();
        PixMap pm;
        pm.bounds = ReadRect(source);
        ReadPixMapHeader(source, pm);
        ReadColourTable(source, nullptr);
        const int32_t width = pm.bounds.right - pm.bounds.left;
        const int32_t height = pm.bounds.bottom - pm.bounds.top;
        // ReadPixelData sizes its row buffer from the width after a cast to unsigned, where a
        // negative width would become enormous. The check must come before that call.
        if (width < 0 || height < 0 || width > PIC_MAX_DIMENSION || height > PIC_MAX_DIMENSION)
            ThrowDecoderError(PIC_ERR_BAD_DATA, "Bad pattern size in PICT.");
        ReadPixelData(source, nullptr, pm, rowBytes, true, width, height);
    } else if (type == 2) {
        source.Skip(8);
        source.Skip(5);
    } else {
        ThrowDecoderError(PIC_ERR_BAD_DATA, "Unknown pattern type in pixPat.");
    }
}

void PicPICTDecoder::FindJpeg(PicInput& source) {
    const uint32_t length = source.ReadBE32();
    // The stored length may exceed what is left, so the search is limited to the remaining bytes.
    const uint32_t span = length < source.GetRemaining() ? length : source.GetRemaining();
    const uint8_t* p = source.Peek(span);
    uint32_t at = span;
    // Looks for the JPEG start marker FF D8 followed by the FF of the next marker, since
    // QuickTime's own description of variable length comes first. The bound i + 2 < span keeps p[i
    // + 2] inside the peeked bytes; at == span means not found.
    for (uint32_t i = 0; i + 2 < span; ++i)
        if (p[i] == 0xFF && p[i + 1] == 0xD8 && p[i + 2] == 0xFF) {
            at = i;
            break;
        }
    if (at == span) ThrowDecoderError(PIC_ERR_UNSUPPORTED, "PICT file contains unrecognized quicktime data.\n");
    if (!m_jpeg) ThrowDecoderError(PIC_ERR_UNSUPPORTED, "Library not compiled for PICT/JPEG.");
    source.Skip(at);
    // Set before the JPEG header is read, so that ReleaseSource also aborts the JPEG decoder when
    // that read throws.
    m_kind = JPEG;
    m_jpeg->ReadHeader(source);
    SetImageInfo(m_jpeg->GetImageInfo());
}

void PicPICTDecoder::ReadHeader(PicInput& source) {
    PicTraceLog(2, "Decoding mac pict.\n");
    m_kind = NONE;
    m_region = false;
    m_packed = true;
    // Skips the 512-byte file header, the 2-byte picture size and the 8-byte frame rectangle. The
    // size in the output comes from the bitmap's own bounds instead.
    source.Skip(512 + 2 + 8);
    // Version 1 starts with the bytes 11 01, version 2 with 00 11 02 FF. Passing over zero bytes
    // brings both to the 0x11.
    uint8_t b = source.ReadByte();
    while (b == 0) b = source.ReadByte();
    if (b != 0x11) ThrowDecoderError(PIC_ERR_WRONG_FORMAT, "Error decoding pict: Version number missing.");
    const uint8_t v = source.ReadByte();
    if (v == 1) {
        m_version = 1;
    } else if (v == 2 && source.ReadByte() == 0xFF) {
        m_version = 2;
    } else {
        ThrowDecoderError(PIC_ERR_WRONG_FORMAT, "Illegal version number.");
    }
    PicTraceF(2, "PICT version %d found.\n", m_version);

    for (;;) {
        uint32_t op;
        if (m_version == 2) {
            // Version 2 opcodes begin at even offsets. Data of odd length, such as the single byte
            // of TxFace, is followed by a pad byte that has to go before the next opcode is read.
            if (source.GetBytesRead() & 1) source.Skip(1);
            op = source.ReadBE16();
        } else {
            op = source.ReadByte();
        }
        // One byte 0xFF ends version 1 and 0x00FF ends version 2. Getting here means that no
        // bitmap came first, because the bitmap cases return.
        if (op == 0xFF || op == 0xFFFF) {
            PicTraceLog(2, "Opcode: End of pict.\n");
            ThrowDecoderError(PIC_ERR_UNSUPPORTED, "PICT contained only vector data!\n");
        }
        if (op == 0x0C00) {
            PicTraceLog(2, "Opcode: Header.\n");
            source.Skip(24);
            continue;
        }
        // Has to be tested before the reserved ranges, where everything from 0x8100 up is skipped
        // by its 32-bit length.
        if (op == 0x8200) {
            PicTraceLog(2, "Opcode: JPEG.\n");
            FindJpeg(source);
            return;
        }
        if (op > 0xA1) {
            PicTraceF(2, "Opcode: reserved 0x%x.\n", op);
            // Reserved opcodes still tell how much to skip: a 16-bit length, no data, a 32-bit
            // length, or a size contained in the opcode. In the last range 0x0200 >> 7 gives 4
            // bytes, twice the high byte.
            if (op >= 0xA2 && op <= 0xAF)
                source.Skip(source.ReadBE16());
            else if ((op >= 0xB0 && op <= 0xCF) || (op >= 0x8000 && op <= 0x80FF))
                continue;
            else if ((op >= 0xD0 && op <= 0xFE) || op >= 0x8100)
                source.Skip(source.ReadBE32());
            else if (op >= 0x0100 && op <= 0x7FFF)
                source.Skip((op >> 7) & 0xFF);
            else
                PicThrowDecoderErrorF(PIC_ERR_BAD_DATA, "Can't handle Opcode %x.\n", op);
            continue;
        }
        // op is at most 0xA1 here, the last index of the table.
        const OpcodeInfo& info = kOpcodes[op];
        if (std::strcmp(info.name, "reserved") == 0)
            PicTraceF(2, "Opcode: reserved=0x%x\n", op);
        else
            PicTraceF(2, "Opcode: %s\n", info.name);
        // A 0 in the table stands both for opcodes without data and for those of variable length.
        // The latter need a case here, or the walk would take their data for opcodes.
        switch (op) {
            case 0x01: {
                const uint16_t size = source.ReadBE16();
                // Size 10 is a rectangular region, so just the rectangle is left to read. The test
                // against 2 keeps size - 2u from wrapping to a huge skip.
                if (size == 10)
                    ReadRect(source);
                else if (size < 2)
                    ThrowDecoderError(PIC_ERR_BAD_DATA, "Bad region size in PICT.");
                else
                    source.Skip(size - 2u);
                break;
            }
            case 0x12:
            case 0x13:
            case 0x14:
                SkipPixPat(source);
                break;
            case 0x28:
            case 0x29:
            case 0x2A:
            case 0x2B:
                // Text: a position of 4, 1, 1 or 2 bytes, then a counted string.
                source.Skip(op == 0x28 ? 4 : (op == 0x2B ? 2 : 1));
                source.Skip(source.ReadByte());
                break;
            case 0x70:
            case 0x71:
            case 0x72:
            case 0x73:
            case 0x74:
            case 0x75:
            case 0x76:
            case 0x77:
            case 0x80:
            case 0x81:
            case 0x82:
            case 0x83:
            case 0x84:
            case 0x85:
            case 0x86:
            case 0x87: {
                PicTraceLog(3, "Skipping polygon or region.\n");
                // The size includes its own two bytes, so size - 2 bytes remain: a triangle's
                // polygon of 2 + 8 + 12 = 22 bytes skips 20.
                const uint16_t size = source.ReadBE16();
                if (size < 2) ThrowDecoderError(PIC_ERR_BAD_DATA, "Bad polygon or region size in PICT.");
                source.Skip(size - 2u);
                break;
            }
            case 0x90:
            case 0x91:
            case 0x98:
            case 0x99:
                // The odd opcodes of the four carry a mask region in front of the pixels, and 0x98
                // and 0x99 hold PackBits rows. Both facts are kept for ReadPixels.
                m_region = op == 0x91 || op == 0x99;
                m_packed = op == 0x98 || op == 0x99;
                m_rowBytes = source.ReadBE16();
                // The top bit of the row bytes tells a pixel map with a colour table from a plain
                // one-bit bitmap. For a pixel map the source is left at the colour table, which
                // ReadPixels reads once it has a palette to fill.
                if (m_rowBytes & 0x8000) {
                    m_pixMap = PixMap{};
                    m_pixMap.bounds = ReadRect(source);
                    ReadPixMapHeader(source, m_pixMap);
                    SetInfoFromPixMap(m_pixMap);
                    m_kind = INDEXED;
                } else {
                    PicTraceLog(2, "Reading version 1 bitmap.\n");
                    m_v1Bounds = ReadRect(source);
                    PicTraceF(2, "  Bounds (%d,%d) (%d,%d).\n", m_v1Bounds.left, m_v1Bounds.top, m_v1Bounds.right,
                              m_v1Bounds.bottom);
                    // The source and destination rectangles are dropped. The 2-byte transfer mode
                    // after them is left for ReadPixels to skip.
                    ReadRect(source);
                    ReadRect(source);
                    SetImageInfo(m_v1Bounds.right - m_v1Bounds.left, m_v1Bounds.bottom - m_v1Bounds.top, 0, 0,
                                 PicFormat("I8"));
                    m_kind = VERSION1;
                }
                return;
            case 0x9A:
                // Direct pixels begin with a 4-byte base address and have no colour table. Both
                // rectangles and the transfer mode are consumed here, so ReadPixels starts
                // straight at the first row.
                source.Skip(4);
                m_rowBytes = source.ReadBE16();
                m_pixMap = PixMap{};
                m_pixMap.bounds = ReadRect(source);
                ReadPixMapHeader(source, m_pixMap);
                ReadRect(source);
                ReadRect(source);
                source.Skip(2);
                SetInfoFromPixMap(m_pixMap);
                m_packed = true;
                m_kind = DIRECT;
                return;
            case 0xA1: {
                // A long comment has a 2-byte kind and a 16-bit count in front of its text.
                source.Skip(2);
                source.Skip(source.ReadBE16());
                break;
            }
            default:
                if (info.length < 0)
                    source.Skip(source.ReadBE16());
                else
                    source.Skip(static_cast<uint32_t>(info.length));
                break;
        }
    }
}

void PicPICTDecoder::ReadPixelData(PicInput& source, PicPixelImage* bmp, const PixMap& pm, uint32_t rowBytes,
                                   bool packed, int32_t width, int32_t height) {
    const uint32_t pixelSize = pm.pixelSize;
    if (pixelSize != 1 && pixelSize != 2 && pixelSize != 4 && pixelSize != 8 && pixelSize != 16 && pixelSize != 32)
        PicThrowDecoderErrorF(PIC_ERR_BAD_DATA, "Illegal bpp value in unpackbits: %d\n", pixelSize);
    // The top bit is the pixel map flag and not part of the length, so a row has at most 32767
    // bytes. With 0 stored, the length follows from the width: 100 pixels of 32 bits give 400.
    uint32_t rb = rowBytes & 0x7FFF;
    if (rb == 0) rb = static_cast<uint32_t>(width) * (pixelSize == 16 ? 2 : (pixelSize == 32 ? 4 : 1));
    const uint32_t components = pm.cmpCount == 3 ? 3 : 4;
    // How direct pixels are stored: 1 chunky, 2 chunky without the pad byte, 3 PackBits by
    // 16-bit units, 4 PackBits by component planes.
    uint32_t packType = pm.packType;
    // Type 0 means the default packing of the depth, and unknown types are treated alike: 16-bit
    // units for 16 bits, component planes for 32 bits.
    if (pixelSize >= 16 && (packType == 0 || packType > 4)) packType = pixelSize == 16 ? 3 : 4;
    // The buffer holds the larger of the stored row and a fully unpacked one, so the loops below
    // can index a whole row even when rowBytes is too small for the width. For 100 pixels of 32
    // bits, needed is 408.
    const size_t needed = static_cast<size_t>(width) * (pixelSize >= 16 ? pixelSize / 8 : 1) + 8;
    std::vector<uint8_t> row(std::max<size_t>(rb, needed) + 8);
    for (int32_t y = 0; y < height; ++y) {
        // A packed row may end early. Without the clearing its tail would show pixels of the row
        // before.
        std::fill(row.begin(), row.end(), 0);
        bool planar = false;
        // Three bytes a pixel are spread to four, with byte 0 left at zero, so that the chunky
        // code further down serves both layouts.
        if (pixelSize == 32 && packType == 2) {
            const uint8_t* raw = source.Read(static_cast<uint32_t>(width) * 3);
            for (int32_t x = 0; x < width; ++x) {
                row[4 * x + 1] = raw[3 * x];
                row[4 * x + 2] = raw[3 * x + 1];
                row[4 * x + 3] = raw[3 * x + 2];
            }
        } else if (!packed || rb < 8 || (pixelSize >= 16 && packType == 1)) {
            std::memcpy(row.data(), source.Read(rb), rb);
        } else {
            // The packed length takes two bytes when a row has more than 250 bytes and one byte
            // otherwise. Choosing the wrong width would shift every later row.
            const uint32_t packedLength = rb > 250 ? source.ReadBE16() : source.ReadByte();
            const uint8_t* data = source.Read(packedLength);
            UnpackUnits(row.data(), row.size(), data, packedLength, pixelSize == 16 ? 2 : 1);
            planar = pixelSize == 32;
        }
        // Tested after the row was consumed: for a pattern, moving the source forward is all that
        // is wanted.
        if (!bmp) continue;
        uint8_t* d = bmp->GetLine(y);
        switch (pixelSize) {
            case 8:
                std::memcpy(d, row.data(), static_cast<size_t>(width));
                break;
            case 1:
            case 2:
            case 4: {
                // The leftmost pixel sits in the highest bits. With 2 bits a pixel, pixel 5 starts
                // at bit 10, so byte 1 is shifted right by 8 - 2 - 2 = 4 and masked with 3.
                const uint32_t mask = (1u << pixelSize) - 1;
                for (int32_t x = 0; x < width; ++x) {
                    const size_t bit = static_cast<size_t>(x) * pixelSize;
                    d[x] = static_cast<uint8_t>((row[bit / 8] >> (8 - pixelSize - bit % 8)) & mask);
                }
                break;
            }
            case 16:
                for (int32_t x = 0; x < width; ++x, d += 4) {
                    // The high byte comes first in the file. The 5-5-5 value has no alpha to use,
                    // so the pixel is set opaque.
                    const uint32_t v = static_cast<uint32_t>((row[2 * x] << 8) | row[2 * x + 1]);
                    PicBGRFrom555(v, d);
                    d[3] = 255;
                }
                break;
            case 32:
                for (int32_t x = 0; x < width; ++x, d += 4) {
                    // A packed 32-bit row holds whole planes one after the other: red, green,
                    // blue, with alpha in front when there are four. In a row 100 wide, red of
                    // pixel 5 is at 5 with three components and at 105 with four.
                    if (planar) {
                        const size_t w = static_cast<size_t>(width);
                        if (components == 3) {
                            d[2] = row[x];
                            d[1] = row[w + x];
                            d[0] = row[2 * w + x];
                            d[3] = 255;
                        } else {
                            d[3] = row[x];
                            d[2] = row[w + x];
                            d[1] = row[2 * w + x];
                            d[0] = row[3 * w + x];
                        }
                    } else {
                        // Chunky pixels: pad or alpha, red, green, blue.
                        d[3] = components == 4 ? row[4 * x] : 255;
                        d[2] = row[4 * x + 1];
                        d[1] = row[4 * x + 2];
                        d[0] = row[4 * x + 3];
                    }
                }
                break;
        }
    }
}

// Needs a successful ReadHeader on the attached source and takes up the stream where that call
// stopped.
void PicPICTDecoder::ReadPixels(PicPixelImage& bmp) {
    if (!m_pSource) ThrowDecoderError(PIC_ERR_BAD_DATA, "No picture attached.");
    PicInput& source = *m_pSource;
    const int32_t width = m_info.GetWidth();
    const int32_t height = m_info.GetHeight();
    switch (m_kind) {
        case DIRECT:
            CheckBitmap(bmp, 32);
            ReadPixelData(source, &bmp, m_pixMap, m_rowBytes, true, width, height);
            break;
        case JPEG:
            m_jpeg->ReadPixels(bmp);
            break;
        case INDEXED: {
            // An indexed opcode may also hold 16- or 32-bit pixels. Its colour table then has no
            // palette to go to, but must still be read to reach the rows.
            CheckBitmap(bmp, m_pixMap.pixelSize <= 8 ? 8 : 32);
            ReadColourTable(source, bmp.GetBitsPerPixel() == 8 ? bmp.GetPalette() : nullptr);
            // Source rectangle, destination rectangle and transfer mode come between the colour
            // table and the optional region.
            ReadRect(source);
            ReadRect(source);
            source.Skip(2);
            if (m_region) SkipRegion(source);
            ReadPixelData(source, &bmp, m_pixMap, m_rowBytes, m_packed, width, height);
            break;
        }
        case VERSION1: {
            CheckBitmap(bmp, 8);
            source.Skip(2);
            if (m_region) SkipRegion(source);
            PicPaletteEntry* pal = bmp.GetPalette();
            // QuickDraw draws set bits in black.
            pal[0] = {255, 255, 255, 255};
            pal[1] = {0, 0, 0, 255};
            // A version 1 bitmap has no pixel map header. The depth alone is enough for
            // ReadPixelData, as pack type and components matter only from 16 bits up.
            PixMap pm;
            pm.pixelSize = 1;
            ReadPixelData(source, &bmp, pm, m_rowBytes, m_packed, width, height);
            break;
        }
        default:
            ThrowDecoderError(PIC_ERR_BAD_DATA, "No picture attached.");
    }
    // The pixel data is used up, so another call without a new header ends in the default case.
    m_kind = NONE;
}
