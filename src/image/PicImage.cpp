// Bitmaps: picture information, the pixel bitmap's creation, palettes, alpha and conversions
// between pixel depths, the RGB565 helpers, pixel memory and the plain memory bitmap.
#include "image/PicImage.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "image/PicFilter.h"
#include "image/PicQuantizeFilter.h"

// ---------------------------------------------------------------------------------------------
// PicImageInfo

PicImageInfo::PicImageInfo(int32_t width, int32_t height, int32_t xres, int32_t yres, const PicPixelFormat& format)
    : m_width(width), m_height(height), m_xres(xres), m_yres(yres), m_format(format) {}

// Reads back the text that ToString writes: the four numbers by sscanf, the format name as
// everything between the key and the last " }".
PicImageInfo::PicImageInfo(const std::string& text) {
    int w = 0, h = 0, x = 0, y = 0;
    const std::string key = "Pixelformat: ";
    const size_t at = text.find(key);
    const size_t end = text.rfind(" }");
    // The position tests come before the sum that uses at, and the last one keeps the substr
    // length below from wrapping. With the key at 0 and no name after it, " }" is found at 12, on
    // the key's own final space. That is less than 13, so the text is refused.
    if (std::sscanf(text.c_str(), "{ Size: (%i, %i), Resolution: (%i, %i),", &w, &h, &x, &y) != 4 ||
        at == std::string::npos || end == std::string::npos || end < at + key.size())
        throw PicTextException(PIC_ERR_BAD_DATA, "Not an image information text.");
    SetImageInfo(w, h, x, y, PicPixelFormat::Lookup(text.substr(at + key.size(), end - at - key.size())));
}

void PicImageInfo::SetImageInfo(int32_t width, int32_t height, int32_t xres, int32_t yres, const PicPixelFormat& format) {
    m_width = width;
    m_height = height;
    m_xres = xres;
    m_yres = yres;
    m_format = format;
}

void PicImageInfo::SetImageInfo(const PicImageInfo& other) {
    SetImageInfo(other.m_width, other.m_height, other.m_xres, other.m_yres, other.m_format);
}

std::string PicImageInfo::ToString() const {
    // The buffer holds just the fixed words and four numbers of at most 11 characters each. The
    // format name is appended as a string, so its length cannot truncate the text.
    char buf[160];
    std::snprintf(buf, sizeof buf, "{ Size: (%i, %i), Resolution: (%i, %i), Pixelformat: ", m_width, m_height, m_xres,
                  m_yres);
    return std::string(buf) + m_format.GetName() + " }";
}

bool PicImageInfo::operator==(const PicImageInfo& other) const {
    return m_width == other.m_width && m_height == other.m_height && m_xres == other.m_xres && m_yres == other.m_yres &&
           m_format == other.m_format;
}

// ---------------------------------------------------------------------------------------------
// RGB565 helpers

void Pic565ToBytes(uint16_t word, uint8_t& red, uint8_t& green, uint8_t& blue) {
    // Green's six bits land in bits 2 to 7. Its lowest bit is then shared with red and blue, so
    // that the word 0xFFFF unpacks to 252, 252, 252, a neutral grey value, and not to 248, 252,
    // 248.
    green = static_cast<uint8_t>((word >> 3) & 0xFC);
    uint8_t low = green & 4;
    red = static_cast<uint8_t>(((word >> 8) & 0xF8) | low);
    blue = static_cast<uint8_t>(((word << 3) & 0xFF) | low);
}

uint16_t PicBlendInto565(uint8_t fgRed, uint8_t fgGreen, uint8_t fgBlue, int alpha, uint8_t bgRed, uint8_t bgGreen,
                         uint8_t bgBlue) {
    int r, g, b;
    // Alpha from 0 to 255 works in steps of 4: below 4 the background is taken unchanged, from 252
    // up the foreground. Between them the weights add up to 252 while the sum is divided by 256.
    // White over white at alpha 128 gives 252 * 252 >> 8 = 248, which still packs to 0xFFFF.
    if (alpha < 4) {
        r = bgRed;
        g = bgGreen;
        b = bgBlue;
    } else if ((alpha & 0xFC) < 252) {
        int a = alpha & 0xFC;
        r = ((252 - a) * (bgRed & 0xFC) + a * (fgRed & 0xFC)) >> 8;
        g = ((252 - a) * (bgGreen & 0xFC) + a * (fgGreen & 0xFC)) >> 8;
        b = ((252 - a) * (bgBlue & 0xFC) + a * (fgBlue & 0xFC)) >> 8;
    } else {
        r = fgRed;
        g = fgGreen;
        b = fgBlue;
    }
    // Green keeps five bits like the others, and its sixth is forced to 1. Pic565ToBytes then adds
    // 4 to all three channels, about the middle of the 0 to 7 that the masks cut off.
    return static_cast<uint16_t>(((r & 0xF8) << 8) | ((((g & 0xF8) | 4)) << 3) | (b >> 3));
}

// ---------------------------------------------------------------------------------------------
// Line conversion

namespace {

// Position of a channel within the pixel value: distance of its lowest bit from bit 0, and its
// width. A width of 0 means that the layout lacks the channel.
struct ChannelPlace {
    uint32_t shift = 0;
    uint32_t bits = 0;
};

// A layout of 16 to 64 bits made of red, green, blue, alpha, luminance and padding.
struct PackedLayout {
    uint32_t bytes = 0;
    ChannelPlace r, g, b, a, x, l;
};

// Fills the channel places of a format, or returns false when the pixel is not 2 to 8 whole bytes,
// which is what fits the uint64_t used by the readers and writers. A layout with neither colour
// nor luminance bits, such as pure alpha, is refused too.
bool GetPackedLayout(const PicPixelFormat& f, PackedLayout& out) {
    uint32_t bpp = f.GetBitsPerPixel();
    if (bpp < 16 || bpp % 8 != 0 || bpp > 64) return false;
    // PackedLayout has no place for these channels, so a format using one of them must be rejected
    // here, or its bits would be silently ignored.
    for (int c : {PicPixelFormat::CH_I, PicPixelFormat::CH_CBR, PicPixelFormat::CH_CB, PicPixelFormat::CH_CR,
                  PicPixelFormat::CH_C, PicPixelFormat::CH_M, PicPixelFormat::CH_Y, PicPixelFormat::CH_K})
        if (f.GetMask(static_cast<PicPixelFormat::Channel>(c))) return false;
    auto place = [&](PicPixelFormat::Channel c) { return ChannelPlace{f.GetChannelShift(c), f.GetChannelBits(c)}; };
    out.bytes = bpp / 8;
    out.r = place(PicPixelFormat::CH_R);
    out.g = place(PicPixelFormat::CH_G);
    out.b = place(PicPixelFormat::CH_B);
    out.a = place(PicPixelFormat::CH_A);
    out.x = place(PicPixelFormat::CH_X);
    out.l = place(PicPixelFormat::CH_L);
    return out.r.bits || out.g.bits || out.b.bits || out.l.bits;
}

// Brings a channel to eight bits by shifting alone: wide channels keep their top eight bits,
// narrow ones are filled with zeros below. A full 5-bit channel of 31 therefore becomes 248, not
// 255. An absent channel gives 0. The test for 64 bits avoids a shift by the full width, which is
// undefined.
inline uint8_t To8(uint64_t v, const ChannelPlace& p) {
    uint64_t c = (v >> p.shift) & ((p.bits >= 64) ? ~0ull : ((1ull << p.bits) - 1));
    return static_cast<uint8_t>(p.bits >= 8 ? (c >> (p.bits - 8)) : (c << (8 - p.bits)));
}

// Counterpart of To8, with the result already shifted into place for OR-ing. Wider channels are
// scaled with rounding so that 255 reaches the channel's maximum: in 10 bits, 128 becomes (128 *
// 1023 + 127) / 255 = 514, and To8 returns 128 again. The 128-bit product is needed because a very
// wide channel would overflow 64 bits. Narrower channels keep the top bits: 200 becomes 25 in 5
// bits.
inline uint64_t From8(uint8_t v, const ChannelPlace& p) {
    if (p.bits == 0) return 0;
    uint64_t c;
    if (p.bits >= 8) {
        uint64_t maxv = p.bits >= 64 ? ~0ull : ((1ull << p.bits) - 1);
        c = p.bits == 8 ? v : (static_cast<unsigned __int128>(v) * maxv + 127) / 255;
    } else {
        c = v >> (8 - p.bits);
    }
    return c << p.shift;
}

// The weights add up to 1000 and the 500 rounds to nearest, so a grey pixel keeps its value and
// the result cannot exceed 255. Pure red gives (76245 + 500) / 1000 = 76.
inline uint8_t Luminance(uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<uint8_t>((r * 299u + g * 587u + b * 114u + 500u) / 1000u);
}

// Writes one line of blue, green, red, alpha bytes in a layout of 16 bits or more.
void WriteLinePacked(const PackedLayout& lay, const uint8_t* in, int32_t width, uint8_t* line) {
    for (int32_t x = 0; x < width; ++x, in += 4, line += lay.bytes) {
        uint64_t v;
        // Luminance takes precedence: if the layout has such a channel, colour is reduced to it
        // and any colour places are ignored.
        if (lay.l.bits)
            v = From8(Luminance(in[2], in[1], in[0]), lay.l);
        else
            v = From8(in[2], lay.r) | From8(in[1], lay.g) | From8(in[0], lay.b);
        // Alpha is written to the padding bits as well. For sources without alpha PicReadLineBGRA
        // delivers 255, so the padding ends up as ones.
        v |= From8(in[3], lay.a) | From8(in[3], lay.x);
        // The low byte goes first whatever the byte order of the machine. PicReadLineBGRA
        // assembles its value in the same order, and the two must stay matched.
        for (uint32_t i = 0; i < lay.bytes; ++i) line[i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

}  // namespace

void PicReadLineBGRA(const PicPixelFormat& format, const PicPaletteEntry* palette, const uint8_t* line, int32_t width,
                     uint8_t* out) {
    uint32_t bpp = format.GetBitsPerPixel();
    if (bpp == 1 || bpp == 2 || bpp == 4 || bpp == 8) {
        // At these depths the value is an index or a grey level; a small format with any other
        // channels has no meaning here and throws before anything is written.
        if (format.GetMask(PicPixelFormat::CH_I) == 0 && format.GetMask(PicPixelFormat::CH_L) == 0)
            throw PicPixelFormat::UnsupportedPixelFormat(format.GetName());
        uint32_t maxIndex = (1u << bpp) - 1;
        for (int32_t x = 0; x < width; ++x, out += 4) {
            uint32_t index;
            if (bpp == 8) {
                index = line[x];
            } else {
                size_t bit = static_cast<size_t>(x) * bpp;
                // The leftmost pixel sits in the highest bits of a byte. For 2 bits and x = 5 the
                // bit offset is 10, so the pixel is line[1] >> 4, masked with 3.
                index = (line[bit / 8] >> (8 - bpp - bit % 8)) & maxIndex;
            }
            // The palette's alpha byte is copied along with the colour. The index is not checked
            // against the palette, so it needs an entry for each value the depth can hold.
            if (palette) {
                std::memcpy(out, &palette[index], 4);
            } else {
                // Without a palette a set bit is black at depth 1, the same convention as in
                // ConvertFrom. Other depths spread evenly from black to white: 7 of 15 gives 119.
                uint8_t v = bpp == 1 ? (index ? 0 : 255) : static_cast<uint8_t>(index * 255 / maxIndex);
                out[0] = out[1] = out[2] = v;
                out[3] = 255;
            }
        }
        return;
    }
    if (IsBGRA32(format)) {
        // The fourth byte passes through as stored; it is not replaced by 255 as on the 24-bit
        // path below.
        std::memcpy(out, line, static_cast<size_t>(width) * 4);
        return;
    }
    if (format.GetName() == "R8G8B8") {
        for (int32_t x = 0; x < width; ++x, out += 4, line += 3) PicBGRAFromBGR(line, out);
        return;
    }
    PackedLayout lay;
    if (!GetPackedLayout(format, lay)) throw PicPixelFormat::UnsupportedPixelFormat(format.GetName());
    for (int32_t x = 0; x < width; ++x, out += 4, line += lay.bytes) {
        uint64_t v = 0;
        for (uint32_t i = 0; i < lay.bytes; ++i) v |= static_cast<uint64_t>(line[i]) << (8 * i);
        if (lay.l.bits) {
            out[0] = out[1] = out[2] = To8(v, lay.l);
        } else {
            out[0] = To8(v, lay.b);
            out[1] = To8(v, lay.g);
            out[2] = To8(v, lay.r);
        }
        // Padding bits are not read as alpha: a layout without an alpha channel counts as opaque
        // whatever its padding contains.
        out[3] = lay.a.bits ? To8(v, lay.a) : 255;
    }
}

// ---------------------------------------------------------------------------------------------
// PicPixelImage

void PicPixelImage::Initialise(int32_t width, int32_t height, const PicPixelFormat& format) {
    // Size and format must be set before BuildLinePointers, which derives the line length from
    // them. The storage, including m_pPalette, must already exist, so AllocStorage calls this
    // last.
    m_width = width;
    m_height = height;
    m_xres = 0;
    m_yres = 0;
    m_format = format;
    BuildLinePointers();
    if (GetBitsPerPixel() <= 8) SetGreyPalette();
}

// Clears the description but not the quantize settings, which therefore survive Create and still
// apply to a following ConvertFrom. The palette pointer is merely dropped; its memory belongs to
// the derived class.
void PicPixelImage::ResetFields() {
    m_width = 0;
    m_height = 0;
    m_xres = 0;
    m_yres = 0;
    m_format = PicPixelFormat();
    m_pPalette = nullptr;
    m_lines.clear();
}

void PicPixelImage::SetGreyPalette() {
    uint32_t n = m_format.GetNumColors();
    // Fewer than two colours would make the division below divide by zero or wrap. With 16 colours
    // the step is 17, so the last entry is 15 * 17 = 255.
    if (n < 2 || !m_pPalette) return;
    uint32_t step = 255 / (n - 1);
    for (uint32_t i = 0; i < n && i < 256; ++i) {
        uint8_t v = static_cast<uint8_t>(i * step);
        m_pPalette[i] = {v, v, v, 255};
    }
}

void PicPixelImage::CreateFromInfo(const PicImageInfo& info) {
    Create(info.GetWidth(), info.GetHeight(), info.GetPixelFormat(), nullptr, 0, info.GetXResolution(),
           info.GetYResolution());
}

void PicPixelImage::Create(int32_t width, int32_t height, const PicPixelFormat& format, const uint8_t* data,
                           int32_t stride, int32_t xres, int32_t yres) {
    // Tested before FreeStorage, so a negative size leaves the bitmap as it was. A later failure
    // in AllocStorage does not: the old pixels are gone by then.
    if (width < 0 || height < 0) throw PicTextException(PIC_ERR_BAD_DATA, "Invalid bitmap size.");
    // Neither data nor format may refer to this bitmap's own members, because freeing releases the
    // pixels and resets m_format before they are used.
    FreeStorage();
    AllocStorage(width, height, format, nullptr);
    // Must follow AllocStorage, since Initialise sets the resolution to 0.
    m_xres = xres;
    m_yres = yres;
    if (data) {
        size_t bytes = GetLineDataBytes();
        size_t step = stride ? static_cast<size_t>(stride) : bytes;
        for (int32_t y = 0; y < height; ++y) std::memcpy(GetLine(y), data + step * static_cast<size_t>(y), bytes);
    }
}

void PicPixelImage::CreateCopy(const PicPixelImage& source, const PicPixelFormat& format) {
    if (&source == this) {
        if (format.IsEmpty() || format == m_format) return;
        // Create frees this bitmap's pixels before ConvertFrom could read them, so converting in
        // place goes through a separate copy. The repeated call then has a different source and
        // takes the branch below.
        PicMemImage copy;
        copy.CopyFrom(source);
        CreateCopy(copy, format);
        return;
    }
    // When converting, this bitmap keeps its own quantize settings and they steer the reduction to
    // 8 bits. A plain copy takes over those of the source.
    if (!format.IsEmpty() && format != source.m_format) {
        Create(source.m_width, source.m_height, format);
        ConvertFrom(source);
        m_xres = source.m_xres;
        m_yres = source.m_yres;
    } else {
        CopyFrom(source);
    }
}

void PicPixelImage::CopyFrom(const PicPixelImage& source) {
    if (&source == this) return;
    FreeStorage();
    AllocStorage(source.m_width, source.m_height, source.m_format, nullptr);
    if (GetBitsPerPixel() <= 8 && m_pPalette && source.m_pPalette)
        std::memcpy(m_pPalette, source.m_pPalette, sizeof(PicPaletteEntry) * std::min(256u, GetNumColors()));
    size_t bytes = GetLineDataBytes();
    // Copying by line pointer keeps this independent of how either bitmap spaces its lines in
    // memory.
    for (int32_t y = 0; y < m_height; ++y) std::memcpy(GetLine(y), source.GetLine(y), bytes);
    m_xres = source.m_xres;
    m_yres = source.m_yres;
    m_quantFirst = source.m_quantFirst;
    m_quantSecond = source.m_quantSecond;
}

void PicPixelImage::ApplyFilter(PicImageFilter& filter) { filter.ApplyInPlace(*this); }

void PicPixelImage::CreateFiltered(const PicPixelImage& source, PicImageFilter& filter) { filter.Apply(source, *this); }

void PicPixelImage::SetPalette(const PicPaletteEntry* entries) {
    // The caller's array must hold as many entries as this bitmap has colours, up to 256. Without
    // a palette or without entries the call does nothing.
    if (!m_pPalette || !entries) return;
    std::memcpy(m_pPalette, entries, sizeof(PicPaletteEntry) * std::min(256u, GetNumColors()));
}

void PicPixelImage::SetHasAlpha(bool flag) {
    // When alpha is switched on, the former padding bits are set to ones first, so that existing
    // pixels become opaque and not randomly transparent. With a mask of 0xFF000000 just p[3] of
    // each pixel changes. Switching alpha off leaves the pixels untouched and changes the format
    // alone.
    if (!HasAlpha() && flag) {
        uint32_t bpp = GetBitsPerPixel();
        uint64_t xmask = m_format.GetMask(PicPixelFormat::CH_X);
        if ((bpp == 16 || bpp == 32) && xmask) {
            uint32_t bytes = bpp / 8;
            for (int32_t y = 0; y < m_height; ++y) {
                uint8_t* p = GetLine(y);
                for (int32_t x = 0; x < m_width; ++x, p += bytes)
                    for (uint32_t i = 0; i < bytes; ++i) p[i] |= static_cast<uint8_t>(xmask >> (8 * i));
            }
        }
    }
    m_format = m_format.UseAlpha(flag);
}

void PicPixelImage::AlphaFromGrey(const PicPixelImage& grey) {
    if (grey.GetBitsPerPixel() != 8 || grey.m_width != m_width || grey.m_height != m_height)
        throw PicTextException(PIC_ERR_BAD_DATA, "Alpha source must be an 8-bit bitmap of the same size.");
    if (GetBitsPerPixel() != 32) throw PicTextException(PIC_ERR_UNSUPPORTED, "Alpha needs a 32-bit bitmap.");
    const PicPixelFormat& withAlpha = m_format.UseAlpha(true);
    // Treats alpha as one whole byte of the pixel: a shift of 24 gives byte 3. The grey bitmap's
    // raw bytes are stored there; its palette is not consulted.
    uint32_t byteIndex = withAlpha.GetChannelShift(PicPixelFormat::CH_A) / 8;
    for (int32_t y = 0; y < m_height; ++y) {
        uint8_t* p = GetLine(y);
        const uint8_t* g = grey.GetLine(y);
        for (int32_t x = 0; x < m_width; ++x) p[4 * x + byteIndex] = g[x];
    }
    m_format = withAlpha;
}

int PicPixelImage::FindNearestColor(PicPaletteEntry colour) const {
    if (!m_pPalette) return 0;
    int best = 0;
    // Larger than any possible distance, which is at most 3 * 255 = 765, so the first entry is
    // accepted. Later entries must be strictly nearer, so a tie goes to the lowest index. Alpha
    // does not count.
    int bestDistance = 100000;
    uint32_t n = std::min(256u, GetNumColors());
    for (uint32_t i = 0; i < n; ++i) {
        const PicPaletteEntry& e = m_pPalette[i];
        int d = std::abs(e.blue - colour.blue) + std::abs(e.green - colour.green) + std::abs(e.red - colour.red);
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

// The tolerance applies to palette colours and to the channels of 24-bit and 32-bit pixels.
// Indices and 16-bit pixels must match exactly, since a small difference in those bytes says
// nothing about the colour difference.
bool PicPixelImage::AlmostEqual(const PicPixelImage& other, int tolerance) const {
    if (m_width != other.m_width || m_height != other.m_height || HasAlpha() != other.HasAlpha() ||
        IsGreyscale() != other.IsGreyscale() || GetBitsPerPixel() != other.GetBitsPerPixel() || m_xres != other.m_xres ||
        m_yres != other.m_yres)
        return false;
    auto near = [tolerance](int a, int b) { return std::abs(a - b) <= tolerance; };
    uint32_t bpp = GetBitsPerPixel();
    if (bpp <= 8 && m_pPalette && other.m_pPalette) {
        uint32_t n = std::min(256u, GetNumColors());
        for (uint32_t i = 0; i < n; ++i) {
            const PicPaletteEntry& a = m_pPalette[i];
            const PicPaletteEntry& b = other.m_pPalette[i];
            if (!near(a.blue, b.blue) || !near(a.green, b.green) || !near(a.red, b.red)) return false;
        }
    }
    for (int32_t y = 0; y < m_height; ++y) {
        const uint8_t* a = GetLine(y);
        const uint8_t* b = other.GetLine(y);
        if (bpp == 32) {
            for (int32_t x = 0; x < m_width; ++x) {
                for (int c = 0; c < 3; ++c)
                    if (!near(a[4 * x + c], b[4 * x + c])) return false;
                // Without alpha the fourth byte is padding and may differ.
                if (HasAlpha() && !near(a[4 * x + 3], b[4 * x + 3])) return false;
            }
        } else if (bpp == 24) {
            for (size_t i = 0; i < static_cast<size_t>(m_width) * 3; ++i)
                if (!near(a[i], b[i])) return false;
        } else if (bpp == 1) {
            size_t full = static_cast<size_t>(m_width) / 8;
            if (std::memcmp(a, b, full) != 0) return false;
            if (m_width % 8) {
                // Bits past the last pixel are left out. With a width of 10 one full byte is
                // compared, then the top two bits of the next under the mask 0xC0.
                uint8_t mask = static_cast<uint8_t>(0xFF << (8 - m_width % 8));
                if ((a[full] & mask) != (b[full] & mask)) return false;
            }
        } else {
            if (std::memcmp(a, b, GetLineDataBytes()) != 0) return false;
        }
    }
    return true;
}

// Chooses a path by the target's depth; formats that differ go through lines of blue, green, red,
// alpha bytes, except from palette to palette. Pixels outside the common region keep their values,
// though a target palette may be replaced as a whole.
void PicPixelImage::ConvertFrom(const PicPixelImage& source) {
    const int32_t w = std::min(m_width, source.m_width);
    const int32_t h = std::min(m_height, source.m_height);
    const uint32_t bpp = GetBitsPerPixel();
    const uint32_t sbpp = source.GetBitsPerPixel();
    if (w <= 0 || h <= 0) return;

    if (m_format == source.m_format) {
        size_t bits = static_cast<size_t>(w) * bpp;
        for (int32_t y = 0; y < h; ++y) {
            uint8_t* d = GetLine(y);
            const uint8_t* s = source.GetLine(y);
            std::memcpy(d, s, bits / 8);
            if (bits % 8) {
                // Three pixels of 4 bits make 12 bits: one byte is copied, then the mask 0xF0
                // takes the upper half of the next and keeps the target's lower half, which
                // belongs to a pixel outside the region.
                uint8_t mask = static_cast<uint8_t>(0xFF << (8 - bits % 8));
                d[bits / 8] = static_cast<uint8_t>((d[bits / 8] & ~mask) | (s[bits / 8] & mask));
            }
        }
        if (bpp <= 8) SetPalette(source.m_pPalette);
        return;
    }

    std::vector<uint8_t> bgra(static_cast<size_t>(w) * 4);

    if (bpp == 8) {
        if (sbpp <= 8) {
            // Palette to palette: the source's entries and its indices.
            if (m_pPalette) {
                if (source.m_pPalette) {
                    // Only as many entries as the source has are replaced; the rest of the
                    // target's palette stays, and the unpacked indices do not reach it.
                    uint32_t n = std::min(256u, source.GetNumColors());
                    std::memcpy(m_pPalette, source.m_pPalette, sizeof(PicPaletteEntry) * n);
                    if (sbpp == 1) m_pPalette[0].alpha = m_pPalette[1].alpha = 255;
                } else if (sbpp == 1) {
                    m_pPalette[0] = {255, 255, 255, 255};
                    m_pPalette[1] = {0, 0, 0, 255};
                }
            }
            uint32_t maxIndex = (1u << sbpp) - 1;
            for (int32_t y = 0; y < h; ++y) {
                uint8_t* d = GetLine(y);
                const uint8_t* s = source.GetLine(y);
                for (int32_t x = 0; x < w; ++x) {
                    size_t bit = static_cast<size_t>(x) * sbpp;
                    d[x] = sbpp == 8 ? s[x] : static_cast<uint8_t>((s[bit / 8] >> (8 - sbpp - bit % 8)) & maxIndex);
                }
            }
            return;
        }
        if (IsGreyscale()) {
            // The luminance is stored directly as the index, so the palette has to be the grey
            // ramp again in case it was changed.
            SetGreyPalette();
            for (int32_t y = 0; y < h; ++y) {
                PicReadLineBGRA(source.m_format, source.m_pPalette, source.GetLine(y), w, bgra.data());
                uint8_t* d = GetLine(y);
                for (int32_t x = 0; x < w; ++x) d[x] = Luminance(bgra[4 * x + 2], bgra[4 * x + 1], bgra[4 * x]);
            }
            return;
        }
        // Colour to palette: the quantize filter chooses the palette.
        const PicPixelImage* src32 = &source;
        PicMemImage converted;
        if (!IsBGRA32(source.m_format)) {
            // The filter gets 32-bit pixels, so other formats are converted first, with the alpha
            // variant just when the source has alpha. The nested ConvertFrom has a 32-bit target
            // and cannot come back to this branch.
            converted.Create(source.m_width, source.m_height, PicFormat(source.HasAlpha() ? "A8R8G8B8" : "X8R8G8B8"));
            converted.ConvertFrom(source);
            src32 = &converted;
        }
        PicQuantizeFilter quantize(m_quantSecond, m_quantFirst);
        PicMemImage reduced;
        quantize.Apply(*src32, reduced);
        // Relies on the filter leaving an 8-bit bitmap in reduced, at least w by h: 256 entries
        // and one byte per pixel are copied without a check.
        if (m_pPalette) std::memcpy(m_pPalette, reduced.GetPalette(), sizeof(PicPaletteEntry) * 256);
        for (int32_t y = 0; y < h; ++y) std::memcpy(GetLine(y), reduced.GetLine(y), static_cast<size_t>(w));
        return;
    }

    if (bpp == 1) {
        if (m_pPalette) {
            m_pPalette[0] = {255, 255, 255, 255};
            m_pPalette[1] = {0, 0, 0, 255};
        }
        for (int32_t y = 0; y < h; ++y) {
            PicReadLineBGRA(source.m_format, source.m_pPalette, source.GetLine(y), w, bgra.data());
            uint8_t* d = GetLine(y);
            for (int32_t x = 0; x < w; ++x) {
                uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
                const uint8_t* p = &bgra[4 * static_cast<size_t>(x)];
                // A pixel turns black only if all three channels are below 128. Pure blue has one
                // at 255 and becomes white.
                if (p[0] < 128 && p[1] < 128 && p[2] < 128)
                    d[x / 8] |= bit;
                else
                    d[x / 8] &= static_cast<uint8_t>(~bit);
            }
        }
        return;
    }

    if (IsBGRA32(m_format)) {
        for (int32_t y = 0; y < h; ++y) {
            PicReadLineBGRA(source.m_format, source.m_pPalette, source.GetLine(y), w, GetLine(y));
        }
        return;
    }
    PackedLayout lay;
    // Targets of 2 or 4 bits also end here with the exception, unless the source had the same
    // format.
    if (!GetPackedLayout(m_format, lay)) throw PicPixelFormat::UnsupportedPixelFormat(m_format.GetName());
    for (int32_t y = 0; y < h; ++y) {
        PicReadLineBGRA(source.m_format, source.m_pPalette, source.GetLine(y), w, bgra.data());
        WriteLinePacked(lay, bgra.data(), w, GetLine(y));
    }
}

// ---------------------------------------------------------------------------------------------
// Pixel memory

namespace {
constexpr size_t kHugePage = size_t{2} << 20;
// PicAllocPixels and PicFreePixels both pick the method by this limit, so a block must be freed
// with the size it was requested with.
constexpr size_t kLargeBlock = size_t{4} << 20;
}  // namespace

uint8_t* PicAllocPixels(size_t size) {
    // A size of 0 still requests one byte, so that null can mean failure alone.
    if (size < kLargeBlock) return static_cast<uint8_t*>(std::calloc(size ? size : 1, 1));
    const size_t length = (size + kHugePage - 1) & ~(kHugePage - 1);
    // The extra huge page guarantees an aligned start somewhere inside. For 5 MB the length is 6
    // and the mapping 8; if it begins 1 MB past a boundary, 1 MB is cut off at the front and 1 MB
    // at the end. PicFreePixels unmaps just the rounded length, so slack kept here would leak.
    void* p = ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    // Align to a huge page and give the slack back.
    uint8_t* raw = static_cast<uint8_t*>(p);
    uint8_t* aligned = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(raw) + kHugePage - 1) & ~(kHugePage - 1));
    if (aligned > raw) ::munmap(raw, static_cast<size_t>(aligned - raw));
    const size_t tail = static_cast<size_t>(raw + length + kHugePage - (aligned + length));
    if (tail) ::munmap(aligned + length, tail);
    ::madvise(aligned, length, MADV_HUGEPAGE);
    // The result of madvise is not checked because it is a hint: if refused, the mapping still
    // works with ordinary pages.
    return aligned;
}

void PicFreePixels(uint8_t* block, size_t size) {
    if (!block) return;
    if (size < kLargeBlock) {
        std::free(block);
        return;
    }
    ::munmap(block, (size + kHugePage - 1) & ~(kHugePage - 1));
}

// ---------------------------------------------------------------------------------------------
// PicMemImage

PicMemImage::PicMemImage() { PicMemImage::AllocStorage(16, 16, PicFormat("I8"), nullptr); }

// The base classes do not release storage, so it has to happen here. The qualified name shows that
// no override of a further derived class is reached from a destructor.
PicMemImage::~PicMemImage() { PicMemImage::FreeStorage(); }

size_t PicMemImage::MemoryUsed() const {
    uint32_t bpp = GetBitsPerPixel();
    // Up to 8 bits the extra part grows with the number of palette entries. A 16 by 16 bitmap of 8
    // bits reports 192 + 1216 + 256 = 1664.
    size_t extra = bpp >= 16 ? 192 : ((size_t{1} << bpp) + 48) * 4;
    return 192 + extra + static_cast<size_t>(GetBytesPerLine()) * static_cast<size_t>(m_height);
}

uint32_t PicMemImage::GetBytesPerLine() const { return static_cast<uint32_t>(GetLineDataBytes()); }

// Does not release an existing block, so callers run FreeStorage first. The external pointer is
// ignored; this class allocates its own memory.
void PicMemImage::AllocStorage(int32_t width, int32_t height, const PicPixelFormat& format, uint8_t*) {
    size_t bpl = (static_cast<size_t>(width) * format.GetBitsPerPixel() + 7) / 8;
    size_t total = bpl * static_cast<size_t>(height);
    // Dividing the product back reveals an overflow of the multiplication, and the height test
    // avoids dividing by zero. Negative sizes, already turned into huge values above, are caught
    // before any use.
    if (width < 0 || height < 0 || (height && total / static_cast<size_t>(height) != bpl) ||
        total > (size_t{1} << 34))
        throw PicTextException(PIC_ERR_NO_MEMORY, "Out of memory creating bitmap.");
    try {
        uint8_t* block = PicAllocPixels(total);
        if (!block) throw std::bad_alloc();
        // Recorded at once, so that FreeStorage in the handler can release the pixels if the
        // palette or the line table cannot be allocated. The bitmap is then left empty.
        m_bits = block;
        m_bitsSize = total;
        if (format.GetBitsPerPixel() <= 8) {
            // Allocates 256 entries whatever the depth, so any index of up to 8 bits stays inside
            // the array.
            m_palette.reset(new PicPaletteEntry[256]());
            m_pPalette = m_palette.get();
        }
        // Sized here so that running out of memory is handled by this block; BuildLinePointers
        // then resizes to the same count.
        m_lines.resize(static_cast<size_t>(height));
    } catch (const std::bad_alloc&) {
        FreeStorage();
        throw PicTextException(PIC_ERR_NO_MEMORY, "Out of memory creating bitmap.");
    }
    Initialise(width, height, format);
}

void PicMemImage::BuildLinePointers() {
    size_t bpl = GetLineDataBytes();
    m_lines.resize(static_cast<size_t>(m_height));
    for (int32_t y = 0; y < m_height; ++y) m_lines[static_cast<size_t>(y)] = m_bits + bpl * static_cast<size_t>(y);
}

// May be called repeatedly: the block pointer is null after the first call and PicFreePixels
// ignores null. The block must be freed before m_bitsSize is cleared, as that size decides how it
// is released.
void PicMemImage::FreeStorage() {
    PicFreePixels(m_bits, m_bitsSize);
    m_bits = nullptr;
    m_bitsSize = 0;
    m_palette.reset();
    ResetFields();
}
