// PNG pictures through libpng, with a direct path to the 16-bit RGB565 screen layout.
#pragma once

#include <optional>

#include "image/PicImageDecoder.h"

struct png_struct_def;
struct png_info_def;

class PicPNGDecoder : public PicImageDecoder {
public:
    PicPNGDecoder() = default;
    ~PicPNGDecoder() override;

    void ReadHeader(PicInput& source) override;
    void ReadHeader565(PicInput& source) override;
    void ReadPixels(PicPixelImage& bmp) override;
    // Decodes into an "R5G6B5" bitmap, laying pixels with alpha over the colour (red in
    // bits 0 to 7, green 8 to 15, blue 16 to 23).
    void ReadPixels565OnColor(PicPixelImage& bmp, uint32_t colour) override;
    // Decodes into an "R5G6B5" bitmap, mixing each pixel with the one already there.
    void ReadPixels565Blend(PicPixelImage& bmp, int alpha) override;
    void ReleaseSource() override;
    void ChooseFormat(const PicPixelFormat& requested) override;

private:
    friend struct PicPNGAccess;
    void OpenPng(PicInput& source, bool for565);
    void DestroyPng();
    [[noreturn]] void FailPng();
    void FillPalette(PicPixelImage& bmp);
    void Read565(PicPixelImage& bmp, bool onColour, uint32_t colour, int alpha);

    png_struct_def* m_png = nullptr;
    png_info_def* m_pngInfo = nullptr;
    int m_colourType = 0;
    int m_bitDepth = 0;
    bool m_hasTrns = false;
    // The row transformations are set (at the header for the screen path, else at the pixels).
    bool m_prepared = false;
    PicInput* m_readSource = nullptr;
    std::optional<PicTextException> m_sourceError;
    char m_message[512] = {};
};
