// Reduction of a 32-bit bitmap to an 8-bit palette bitmap.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "image/PicFilter.h"

class PicQuantizeFilter : public PicImageFilter {
public:
    enum PaletteMethod { MEDIAN_CUT = 0, POPULARITY = 1, FIXED_PALETTE = 2, USER_PALETTE = 3 };
    enum Dithering { DITHER_NONE = 0, DITHER_ORDERED = 1, DITHER_DIFFUSION = 2 };

    PicQuantizeFilter(int32_t paletteMethod, int32_t dithering);
    ~PicQuantizeFilter() override;

    void SetUserPalette(const PicPaletteEntry* entries);
    void Apply(const PicPixelImage& source, PicPixelImage& destination) override;

    // The built-in fixed palette of 256 entries.
    static const PicPaletteEntry* FixedPalette();

private:
    struct Cell {
        int32_t index = -1;   // cached palette index, -1 = not yet known
        uint32_t count = 0;   // pixels in the cell, at most 65535
        bool used = false;
    };
    struct Box {
        uint8_t min[3];
        uint8_t max[3];
        uint8_t mean[3];
        uint32_t count;
    };

    void CountPixels(const PicPixelImage& source);
    void MedianCut(PicPaletteEntry* palette);
    void Popularity(PicPaletteEntry* palette);
    void BoxStatistics(Box& box);
    void MapPixels(const PicPixelImage& source, PicPixelImage& destination);
    int32_t IndexOf(int r, int g, int b, const PicPaletteEntry* palette);

    int32_t m_method;
    int32_t m_dithering;
    std::unique_ptr<PicPaletteEntry[]> m_userPalette;
    std::vector<Cell> m_histogram;
    std::unique_ptr<Box[]> m_boxes;
};
