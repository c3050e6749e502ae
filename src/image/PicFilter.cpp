// Bitmap filters: applying a filter in place, rotation by quarter turns, and resampling to a
// new size with a weighted kernel in fixed point.
#include "image/PicFilter.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Base

void PicImageFilter::ApplyInPlace(PicPixelImage& bitmap) {
    // The result goes into a temporary bitmap because a filter still reads source pixels while it
    // writes destination pixels.
    PicMemImage temporary;
    Apply(bitmap, temporary);
    if (&bitmap != static_cast<PicPixelImage*>(&temporary)) bitmap.CreateCopy(temporary, PicPixelFormat());
}

// The two base methods call each other, so a concrete filter must override at least one of them;
// with neither overridden the calls would recurse without end.
void PicImageFilter::Apply(const PicPixelImage& source, PicPixelImage& destination) {
    if (&source != &destination) destination.CreateCopy(source, PicPixelFormat());
    ApplyInPlace(destination);
}

// ---------------------------------------------------------------------------------------------
// Rotation

void PicRotateFilter::Apply(const PicPixelImage& source, PicPixelImage& destination) {
    // The base method calls this Apply again with a temporary as destination, so the second call
    // sees two different bitmaps and the recursion stops after one level.
    if (&source == &destination) {
        PicImageFilter::ApplyInPlace(destination);
        return;
    }
    // The constructor takes any number, so the turn is checked here, before it selects a mapping.
    if (m_turn < 0 || m_turn > 2) throw PicTextException(PIC_ERR_UNSUPPORTED, "Unknown rotation.");
    const uint32_t bpp = source.GetBitsPerPixel();
    // Pixels are moved with memcpy, which cannot address one that starts in the middle of a byte.
    if (bpp < 8 || bpp % 8 != 0)
        throw PicTextException(PIC_ERR_UNSUPPORTED, "Rotation needs a bitmap of whole bytes per pixel.");
    const size_t unit = bpp / 8;
    const int32_t W = source.GetWidth();
    const int32_t H = source.GetHeight();
    // Quarter turns swap the sides and a half turn keeps them: 640 x 480 becomes 480 x 640 for
    // turns 0 and 2.
    const int32_t dw = m_turn == 1 ? W : H;
    const int32_t dh = m_turn == 1 ? H : W;
    destination.Create(dw, dh, source.GetPixelFormat(), nullptr, 0, source.GetXResolution(), source.GetYResolution());
    // The copied bytes are palette indices here, so they keep their colours only if the palette
    // goes with them.
    if (bpp <= 8) destination.SetPalette(source.GetPalette());
    for (int32_t y = 0; y < dh; ++y) {
        uint8_t* d = destination.GetLine(y);
        for (int32_t x = 0; x < dw; ++x, d += unit) {
            int32_t sx, sy;
            // The loops walk the destination and look up the source pixel for each place, so no
            // destination pixel is left unset. With a 3 x 2 source and turn 0, destination (0,0)
            // reads source (0,1) and (1,0) reads (0,0): the left column, read upwards, becomes the
            // top row.
            if (m_turn == 0) {
                sx = y;
                sy = H - 1 - x;
            } else if (m_turn == 1) {
                sx = W - 1 - x;
                sy = H - 1 - y;
            } else {
                sx = W - 1 - y;
                sy = x;
            }
            std::memcpy(d, source.GetLine(sy) + static_cast<size_t>(sx) * unit, unit);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Resampling

namespace {

// The resampling kernel: a function and its half width.
class ResizeKernel {
public:
    virtual ~ResizeKernel() = default;
    virtual double Filter(double x) const = 0;
    virtual double Width() const = 0;
};

// A triangle with its peak of 0.64 at distance 0, falling to 0 at distance 0.64. Its area is not
// 1, which does no harm because Build scales the weights of each sample to a common sum.
class TriangleKernel : public ResizeKernel {
public:
    double Filter(double x) const override {
        double a = std::fabs(x);
        return a < 0.64 ? 0.64 - a : 0.0;
    }
    double Width() const override { return 0.64; }
};

// For each destination sample the first and last contributing source index and their
// weights in 8-bit fixed point.
struct ContributionTable {
    int32_t window = 0;
    std::vector<int32_t> left;
    std::vector<int32_t> right;
    std::vector<int32_t> weights;  // window entries per sample

    void Build(const ResizeKernel& kernel, int32_t srcLen, int32_t dstLen) {
        double scale = static_cast<double>(dstLen) / srcLen;
        double fs = 1.0;
        double w = kernel.Width();
        // When shrinking, the kernel is stretched by 1/scale to cover all the source samples that
        // merge into one. From 4 to 2 samples, scale is 0.5, w is 1.28 and window is 5; when
        // enlarging, w stays 0.64 and window is 3.
        if (scale < 1.0) {
            w = kernel.Width() / scale;
            fs = scale;
        }
        window = 2 * static_cast<int32_t>(std::ceil(w)) + 1;
        left.assign(static_cast<size_t>(dstLen), 0);
        right.assign(static_cast<size_t>(dstLen), 0);
        weights.assign(static_cast<size_t>(dstLen) * static_cast<size_t>(window), 0);
        for (int32_t u = 0; u < dstLen; ++u) {
            // Maps the centre of the destination sample to source coordinates. From 4 to 2
            // samples, u = 0 gives 0.5, midway between source samples 0 and 1.
            double c = (u + 0.5) / scale - 0.5;
            int32_t l = static_cast<int32_t>(std::floor(c - w));
            if (l < 0) l = 0;
            int32_t r = static_cast<int32_t>(std::ceil(c + w));
            if (r >= srcLen - 1) r = srcLen - 1;
            // Rounding outwards can give one index more than the window holds: c = 5.5 and w =
            // 0.64 give 4 to 7, four entries for a window of 3. The index dropped on the left lies
            // outside the kernel and would weigh 0. Without this step the weights would run into
            // those of the next sample.
            while (r - l + 1 > window) {
                if (l < srcLen)
                    ++l;
                else
                    --r;
            }
            int32_t* wt = &weights[static_cast<size_t>(u) * static_cast<size_t>(window)];
            int32_t sum = 0;
            for (int32_t i = l; i <= r; ++i) {
                int32_t v = static_cast<int32_t>(fs * kernel.Filter(fs * (c - i)) * 256.0);
                wt[i - l] = v;
                sum += v;
            }
            // Rescales the weights to a sum of 256. From 4 to 2 samples, u = 0 has raw weights 49,
            // 49 and 0, which become 128, 128 and 0.
            if (sum > 0) {
                int32_t others = 0;
                for (int32_t i = l; i < r; ++i) {
                    wt[i - l] = wt[i - l] * 256 / sum;
                    others += wt[i - l];
                }
                // The last weight takes what the truncating divisions left over, so the sum is
                // exactly 256 and an area of one colour keeps its value.
                wt[r - l] = 256 - others;
            }
            left[static_cast<size_t>(u)] = l;
            right[static_cast<size_t>(u)] = r;
        }
    }
};

template <int CH>
void ResampleRow(const ContributionTable& t, const uint8_t* src, uint8_t* dst, int32_t dstLen) {
    for (int32_t u = 0; u < dstLen; ++u) {
        const int32_t l = t.left[static_cast<size_t>(u)];
        const int32_t r = t.right[static_cast<size_t>(u)];
        const int32_t* wt = &t.weights[static_cast<size_t>(u) * static_cast<size_t>(t.window)];
        int32_t acc[CH] = {};
        const uint8_t* s = src + static_cast<size_t>(l) * CH;
        for (int32_t i = 0; i <= r - l; ++i, s += CH)
            for (int c = 0; c < CH; ++c) acc[c] += s[c] * wt[i];
        // Adding 128 rounds to nearest. Weights that are not negative and sum to 256 keep the
        // result within 0 to 255, so the cast loses nothing.
        for (int c = 0; c < CH; ++c) dst[static_cast<size_t>(u) * CH + c] = static_cast<uint8_t>((acc[c] + 128) / 256);
    }
}

// Works in two passes: every source line is first resampled to the new width, then the
// intermediate lines are blended vertically. CH is the number of bytes per pixel, each byte being
// treated as a separate component.
template <int CH>
void ResampleImage(const PicPixelImage& source, PicPixelImage& destination, int32_t newW, int32_t newH) {
    const int32_t W = source.GetWidth();
    const int32_t H = source.GetHeight();
    TriangleKernel kernel;
    ContributionTable horizontal, vertical;
    std::vector<uint8_t> intermediate;
    std::vector<int32_t> acc;
    // All the working memory is obtained before the first pass, and a failure is turned into the
    // library's own exception type.
    try {
        horizontal.Build(kernel, W, newW);
        vertical.Build(kernel, H, newH);
        intermediate.resize(static_cast<size_t>(H) * static_cast<size_t>(newW) * CH);
        acc.resize(static_cast<size_t>(newW) * CH);
    } catch (const std::bad_alloc&) {
        throw PicTextException(PIC_ERR_NO_MEMORY, "Out of memory scaling bitmap.");
    }
    const size_t interLine = static_cast<size_t>(newW) * CH;
    for (int32_t y = 0; y < H; ++y) ResampleRow<CH>(horizontal, source.GetLine(y), &intermediate[interLine * y], newW);
    // Vertical stage, a destination line at a time (the same sums as column by column).
    for (int32_t v = 0; v < newH; ++v) {
        const int32_t l = vertical.left[static_cast<size_t>(v)];
        const int32_t r = vertical.right[static_cast<size_t>(v)];
        const int32_t* wt = &vertical.weights[static_cast<size_t>(v) * static_cast<size_t>(vertical.window)];
        std::fill(acc.begin(), acc.end(), 0);
        for (int32_t i = l; i <= r; ++i) {
            const int32_t weight = wt[i - l];
            // A weight of 0 adds nothing, so the whole line can be passed over.
            if (weight == 0) continue;
            const uint8_t* s = &intermediate[interLine * static_cast<size_t>(i)];
            for (size_t k = 0; k < interLine; ++k) acc[k] += s[k] * weight;
        }
        uint8_t* d = destination.GetLine(v);
        for (size_t k = 0; k < interLine; ++k) d[k] = static_cast<uint8_t>((acc[k] + 128) / 256);
    }
}

}  // namespace

void PicResizeFilter::Apply(const PicPixelImage& source, PicPixelImage& destination) {
    if (&source == &destination) {
        PicImageFilter::ApplyInPlace(destination);
        return;
    }
    // The product is formed in 64 bits, since two accepted sides could overflow 32 bits when
    // multiplied.
    if (m_newWidth <= 0 || m_newHeight <= 0 || m_newWidth > PIC_MAX_DIMENSION || m_newHeight > PIC_MAX_DIMENSION ||
        int64_t{m_newWidth} * m_newHeight > PIC_MAX_PIXELS)
        throw PicTextException(PIC_ERR_BAD_DATA, "Invalid size for scaling.");
    // A source side of 0 would make Build divide by zero.
    if (source.GetWidth() <= 0 || source.GetHeight() <= 0)
        throw PicTextException(PIC_ERR_BAD_DATA, "Cannot scale an empty bitmap.");
    const uint32_t bpp = source.GetBitsPerPixel();
    // Averaging byte by byte needs pixels whose bytes are whole components. Palette indices fail
    // this: the mean of indices 2 and 4 is 3, which may be an unrelated colour.
    if (bpp == 32 || (bpp == 24 && source.GetPixelFormat().GetName() != "L8Cb8Cr8")) {
        destination.Create(m_newWidth, m_newHeight, source.GetPixelFormat(), nullptr, 0, source.GetXResolution(),
                           source.GetYResolution());
        if (bpp == 32)
            ResampleImage<4>(source, destination, m_newWidth, m_newHeight);
        else
            ResampleImage<3>(source, destination, m_newWidth, m_newHeight);
        return;
    }
    // Palette, 16-bit and other layouts are resampled as 32-bit pixels.
    PicMemImage wide;
    wide.CreateCopy(source, PicFormat(source.HasAlpha() ? "A8R8G8B8" : "X8R8G8B8"));
    // The destination takes the 32-bit format of the converted copy, so a palette source does not
    // give a palette result.
    destination.Create(m_newWidth, m_newHeight, wide.GetPixelFormat(), nullptr, 0, source.GetXResolution(),
                       source.GetYResolution());
    ResampleImage<4>(wide, destination, m_newWidth, m_newHeight);
}
