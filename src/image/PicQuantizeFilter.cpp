// Reduces a 32-bit bitmap to an 8-bit palette bitmap: a fixed or user palette, median cut or
// popularity, and mapping the pixels, with ordered or error-diffusion dithering when asked.
#include "image/PicQuantizeFilter.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Turns a 32-bit bitmap into an 8-bit one: Apply first builds or copies a palette of 256 entries,
// then picks an entry for each pixel. Both stages share the histogram, whose 32768 cells (five
// bits a channel) hold the pixel counts for median cut and popularity, and later the palette index
// found for a cell. It is therefore cleared for each application, and the palette must be final
// before mapping starts. Both computed palettes reserve their first eight entries for the corners
// below, given in levels of 0 to 31.
const uint8_t kCorners[8][3] = {{0, 0, 0},    {31, 0, 0},  {0, 31, 0},  {0, 0, 31},
                                {31, 31, 0}, {0, 31, 31}, {31, 0, 31}, {31, 31, 31}};

// Each value from -7 to 8 occurs once; MapPixels doubles it, so ordered dithering shifts a channel
// by -14 to 16.
const int kDitherMatrix[4][4] = {{-7, 1, -5, 3}, {5, -3, 7, -1}, {-4, 4, -6, 2}, {8, 0, 6, -2}};

// The channels must lie in 0 to 255, or the result leaves the 32768 cells. For (255, 128, 8) the
// levels are 31, 16 and 1, giving 31744 + 512 + 1 = 32257.
inline size_t CellOf(int r, int g, int b) {
    return static_cast<size_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
}

inline int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

}  // namespace

// Built on the first call and kept; callers get a pointer to the shared array, not a copy. The
// parts add up to exactly 256 entries: 16 + 209 + 20 + 11.
const PicPaletteEntry* PicQuantizeFilter::FixedPalette() {
    static const PicPaletteEntry* palette = [] {
        static PicPaletteEntry p[256];
        const uint8_t first[16][3] = {{0, 0, 0},     {191, 0, 0},   {0, 191, 0},   {191, 191, 0},
                                      {0, 0, 191},   {191, 0, 191}, {0, 191, 191}, {192, 192, 192},
                                      {192, 220, 192}, {166, 202, 240}, {128, 0, 0}, {0, 128, 0},
                                      {128, 128, 0}, {0, 0, 128},   {128, 0, 128}, {0, 128, 128}};
        int n = 0;
        for (const auto& c : first) p[n++] = {c[0], c[1], c[2], 0};
        const uint8_t levels[6] = {0, 81, 133, 177, 217, 255};
        for (int k = 0; k < 6; ++k)
            for (int j = 0; j < 6; ++j)
                for (int i = 0; i < 6; ++i) {
                    // Of the 216 combinations, the six with neither green nor blue are left out,
                    // and the next line drops white, which ends the table; 209 remain.
                    if (j == 0 && k == 0) continue;
                    if (i == 5 && j == 5 && k == 5) continue;
                    p[n++] = {levels[i], levels[j], levels[k], 0};
                }
        for (int v = 196; v <= 253; v += 3) {
            uint8_t g = static_cast<uint8_t>(v);
            p[n++] = {g, g, g, 0};
        }
        const uint8_t last[11][3] = {{155, 207, 207}, {255, 251, 240}, {160, 160, 164}, {128, 128, 128},
                                     {255, 0, 0},     {0, 255, 0},     {255, 255, 0},   {0, 0, 255},
                                     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
        for (const auto& c : last) p[n++] = {c[0], c[1], c[2], 0};
        return p;
    }();
    return palette;
}

PicQuantizeFilter::PicQuantizeFilter(int32_t paletteMethod, int32_t dithering)
    : m_method(paletteMethod), m_dithering(dithering) {
    try {
        m_boxes.reset(new Box[256]());
        m_histogram.resize(32768);
    } catch (const std::bad_alloc&) {
        throw PicTextException(PIC_ERR_NO_MEMORY, "Out of memory.");
    }
}

PicQuantizeFilter::~PicQuantizeFilter() = default;

// Copies 256 entries, so the array must hold that many and may be freed afterwards. After null,
// USER_PALETTE falls back on the fixed palette.
void PicQuantizeFilter::SetUserPalette(const PicPaletteEntry* entries) {
    if (!entries) {
        m_userPalette.reset();
        return;
    }
    m_userPalette.reset(new PicPaletteEntry[256]);
    std::memcpy(m_userPalette.get(), entries, sizeof(PicPaletteEntry) * 256);
}

void PicQuantizeFilter::Apply(const PicPixelImage& source, PicPixelImage& destination) {
    if (&source == &destination || !IsBGRA32(source.GetPixelFormat())) {
        // Work from a 32-bit copy (also when asked to reduce a bitmap into itself).
        PicMemImage wide;
        wide.CreateCopy(source, PicFormat(source.HasAlpha() ? "A8R8G8B8" : "X8R8G8B8"));
        Apply(wide, destination);
        return;
    }
    destination.Create(source.GetWidth(), source.GetHeight(), PicFormat("I8"), nullptr, 0, source.GetXResolution(),
                       source.GetYResolution());
    // Every application starts from an empty histogram: cached indices belong to one palette.
    std::fill(m_histogram.begin(), m_histogram.end(), Cell{});
    // The other two methods need no counts; for them the histogram serves only as the index cache.
    if (m_method != FIXED_PALETTE && m_method != USER_PALETTE) CountPixels(source);

    PicPaletteEntry* palette = destination.GetPalette();
    switch (m_method) {
        case MEDIAN_CUT:
            MedianCut(palette);
            break;
        case POPULARITY:
            Popularity(palette);
            break;
        case FIXED_PALETTE:
            std::memcpy(palette, FixedPalette(), sizeof(PicPaletteEntry) * 256);
            break;
        case USER_PALETTE:
            std::memcpy(palette, m_userPalette ? m_userPalette.get() : FixedPalette(), sizeof(PicPaletteEntry) * 256);
            break;
        default:
            break;
    }
    MapPixels(source, destination);
}

void PicQuantizeFilter::CountPixels(const PicPixelImage& source) {
    for (int32_t y = 0; y < source.GetHeight(); ++y) {
        const uint8_t* p = source.GetLine(y);
        for (int32_t x = 0; x < source.GetWidth(); ++x, p += 4) {
            Cell& c = m_histogram[CellOf(p[2], p[1], p[0])];
            c.used = true;
            if (c.count < 65535) ++c.count;
        }
    }
}

// Shrinks the box to the tightest bounds around its occupied cells and sets its mean, weighted by
// pixel count and rounded down. The bounds passed in are the range searched.
void PicQuantizeFilter::BoxStatistics(Box& box) {
    uint8_t mn[3] = {31, 31, 31}, mx[3] = {0, 0, 0};
    // 64 bits are needed: 32768 cells of 65535 pixels total 2147450880, and the sums multiply
    // counts by levels up to 31.
    uint64_t sum[3] = {0, 0, 0};
    uint64_t total = 0;
    for (int r = box.min[0]; r <= box.max[0]; ++r)
        for (int g = box.min[1]; g <= box.max[1]; ++g)
            for (int b = box.min[2]; b <= box.max[2]; ++b) {
                const Cell& c = m_histogram[static_cast<size_t>((r << 10) | (g << 5) | b)];
                if (c.count == 0) continue;
                const int v[3] = {r, g, b};
                for (int k = 0; k < 3; ++k) {
                    mn[k] = std::min<uint8_t>(mn[k], static_cast<uint8_t>(v[k]));
                    mx[k] = std::max<uint8_t>(mx[k], static_cast<uint8_t>(v[k]));
                    sum[k] += static_cast<uint64_t>(c.count) * static_cast<uint64_t>(v[k]);
                }
                total += c.count;
            }
    if (total == 0) {
        box = Box{{31, 31, 31}, {0, 0, 0}, {0, 0, 0}, 0};
        return;
    }
    for (int k = 0; k < 3; ++k) {
        box.min[k] = mn[k];
        box.max[k] = mx[k];
        box.mean[k] = static_cast<uint8_t>(sum[k] / total);
    }
    box.count = static_cast<uint32_t>(std::min<uint64_t>(total, 65535));
    // A box of a single cell cannot be divided; count 1 keeps MedianCut from choosing it, however
    // many pixels it holds.
    if (mn[0] == mx[0] && mn[1] == mx[1] && mn[2] == mx[2]) box.count = 1;
}

// Starts from one box around all occupied cells and keeps cutting the box with the highest count
// until there are 256 boxes or none can be cut. Boxes 0 to 7 are the fixed corners and stay out of
// the search.
void PicQuantizeFilter::MedianCut(PicPaletteEntry* palette) {
    Box* boxes = m_boxes.get();
    for (int i = 0; i < 8; ++i) {
        for (int k = 0; k < 3; ++k) boxes[i].min[k] = boxes[i].max[k] = boxes[i].mean[k] = kCorners[i][k];
        boxes[i].count = 1;
    }
    boxes[8] = Box{{0, 0, 0}, {31, 31, 31}, {0, 0, 0}, 0};
    BoxStatistics(boxes[8]);
    for (int n = 9; n < 256; ++n) {
        int chosen = 8;
        // On equal counts the lowest index wins; since BoxStatistics caps counts at 65535, several
        // large boxes can tie.
        for (int i = 9; i < n; ++i)
            if (boxes[i].count > boxes[chosen].count) chosen = i;
        if (boxes[chosen].count <= 1) {
            // The unused entries become zero boxes, which turn into black below.
            for (int i = n; i < 256; ++i) boxes[i] = Box{};
            break;
        }
        Box& a = boxes[chosen];
        Box& b = boxes[n];
        b = a;
        int ext[3];
        for (int k = 0; k < 3; ++k) ext[k] = a.max[k] - a.min[k];
        int axis;
        // The longest side is cut; red wins ties, then green.
        if (ext[0] >= ext[1] && ext[0] >= ext[2])
            axis = 0;
        else if (ext[1] < ext[2])
            axis = 2;
        else
            axis = 1;
        // The cut falls after the mean: 4 to 20 with mean 9 becomes 4 to 9 in a and 10 to 20 in b.
        // The next line keeps m below the maximum, so that b does not start beyond its own end.
        int m = a.mean[axis];
        if (m == a.max[axis]) m -= 1;
        uint8_t lo = a.min[axis], hi = a.max[axis];
        a.min[axis] = lo;
        a.max[axis] = static_cast<uint8_t>(m);
        b.min[axis] = static_cast<uint8_t>(m + 1);
        b.max[axis] = hi;
        if (ext[axis] == 2) {
            b.max[axis] = b.min[axis];
            a.min[axis] = a.max[axis];
        }
        BoxStatistics(a);
        BoxStatistics(b);
    }
    for (int i = 0; i < 256; ++i) {
        const Box& bx = boxes[i];
        // The entry is the middle of the box, not its mean, scaled to 0 to 255: bounds 4 and 9
        // give 13 * 255 / 62 = 53, and 31 and 31 give 255.
        palette[i].red = static_cast<uint8_t>((bx.min[0] + bx.max[0]) * 255 / 62);
        palette[i].green = static_cast<uint8_t>((bx.min[1] + bx.max[1]) * 255 / 62);
        palette[i].blue = static_cast<uint8_t>((bx.min[2] + bx.max[2]) * 255 / 62);
        palette[i].alpha = 0;
    }
}

void PicQuantizeFilter::Popularity(PicPaletteEntry* palette) {
    struct Entry {
        uint8_t rgb[3];
        uint32_t count;
    };
    Entry entries[256] = {};
    for (int i = 0; i < 8; ++i)
        for (int k = 0; k < 3; ++k) entries[i].rgb[k] = kCorners[i][k];
    for (int r = 0; r < 31; ++r)
        for (int g = 0; g < 31; ++g)
            for (int b = 0; b < 31; ++b) {
                uint32_t count = m_histogram[static_cast<size_t>((r << 10) | (g << 5) | b)].count;
                // The last slot holds the lowest count kept, so a cell that cannot enter is
                // skipped. It starts at 0, which also keeps out cells without pixels.
                if (count <= entries[255].count) continue;
                int pos = 255;
                // Insertion into descending order: lower counts move down one place and the last
                // falls off. Equal counts keep their scan order, and the limit of 8 protects the
                // corners.
                while (pos > 8 && entries[pos - 1].count < count) {
                    entries[pos] = entries[pos - 1];
                    --pos;
                }
                entries[pos] = Entry{{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)}, count};
            }
    for (int i = 0; i < 256; ++i) {
        palette[i].red = static_cast<uint8_t>(entries[i].rgb[0] * 255 / 31);
        palette[i].green = static_cast<uint8_t>(entries[i].rgb[1] * 255 / 31);
        palette[i].blue = static_cast<uint8_t>(entries[i].rgb[2] * 255 / 31);
        palette[i].alpha = 0;
    }
}

// Searches the palette once for each histogram cell and remembers the answer. The first colour met
// in a cell decides the index for all 512 colours that share it, so the result depends on the
// order of the pixels.
int32_t PicQuantizeFilter::IndexOf(int r, int g, int b, const PicPaletteEntry* palette) {
    Cell& c = m_histogram[CellOf(r, g, b)];
    c.used = true;
    if (c.index >= 0) return c.index;
    int32_t best = 0;
    int bestDistance = 0x7FFFFFFF;
    for (int i = 0; i < 256; ++i) {
        int dr = r - palette[i].red, dg = g - palette[i].green, db = b - palette[i].blue;
        int d = dr * dr + dg * dg + db * db;
        // Strictly less, so among equal distances the lowest index wins.
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    c.index = best;
    return best;
}

void PicQuantizeFilter::MapPixels(const PicPixelImage& source, PicPixelImage& destination) {
    const int32_t W = source.GetWidth();
    const int32_t H = source.GetHeight();
    const PicPaletteEntry* palette = destination.GetPalette();
    std::vector<double> errA, errB;
    if (m_dithering == DITHER_DIFFUSION) {
        // One spare pixel at each end takes the error pushed past the row's edges, so the error of
        // pixel x is kept at x + 1 and no bounds tests are needed.
        errA.assign(static_cast<size_t>(W + 2) * 3, 0.0);
        errB.assign(static_cast<size_t>(W + 2) * 3, 0.0);
    }
    double* cur = errA.data();
    double* next = errB.data();
    for (int32_t y = 0; y < H; ++y) {
        const uint8_t* s = source.GetLine(y);
        uint8_t* d = destination.GetLine(y);
        // Odd rows run from right to left, and dir mirrors the error weights with them.
        const bool reverse = m_dithering == DITHER_DIFFUSION && (y & 1);
        const int32_t dir = reverse ? -1 : 1;
        // After the swap, next still holds the errors of a row already done.
        if (m_dithering == DITHER_DIFFUSION) std::fill(next, next + static_cast<size_t>(W + 2) * 3, 0.0);
        for (int32_t n = 0; n < W; ++n) {
            const int32_t x = reverse ? W - 1 - n : n;
            const uint8_t* p = s + static_cast<size_t>(x) * 4;
            int ch[3] = {p[2], p[1], p[0]};
            if (m_dithering == DITHER_ORDERED) {
                // The matrix is indexed from the right edge: with W = 10, pixel 0 uses
                // kDitherMatrix[1], and in row 0 each channel gets 2 * 5 = 10 added.
                int m = kDitherMatrix[(W - 1 - n) % 4][y % 4];
                for (int& v : ch) v = Clamp255(v + 2 * m);
            } else if (m_dithering == DITHER_DIFFUSION) {
                for (int k = 0; k < 3; ++k) {
                    double v = ch[k] + cur[static_cast<size_t>(x + 1) * 3 + k];
                    // The value must be back in 0 to 255 before IndexOf; what is clipped here is
                    // not passed on as error.
                    v = v < 0 ? 0 : (v > 255 ? 255 : v);
                    ch[k] = static_cast<int>(v);
                }
            }
            const int32_t index = IndexOf(ch[0], ch[1], ch[2], palette);
            if (m_dithering == DITHER_DIFFUSION) {
                const uint8_t chosen[3] = {palette[index].red, palette[index].green, palette[index].blue};
                for (int k = 0; k < 3; ++k) {
                    // One sixteenth of the error, shared out as 7 + 3 + 5 + 1 parts
                    // (Floyd-Steinberg). With 100 wanted and 84 chosen, e is 1: the next pixel in
                    // the direction of travel gets 7, the three below get 3, 5 and 1.
                    double e = (ch[k] - chosen[k]) * 0.0625;
                    cur[static_cast<size_t>(x + dir + 1) * 3 + k] += 7 * e;
                    next[static_cast<size_t>(x - dir + 1) * 3 + k] += 3 * e;
                    next[static_cast<size_t>(x + 1) * 3 + k] += 5 * e;
                    next[static_cast<size_t>(x + dir + 1) * 3 + k] += 1 * e;
                }
            }
            d[x] = static_cast<uint8_t>(index);
        }
        std::swap(cur, next);
    }
}
