// The first image of a GIF file through giflib.
#pragma once

#include <optional>

#include "image/PicImageDecoder.h"

struct GifFileType;

class PicGIFDecoder : public PicImageDecoder {
public:
    PicGIFDecoder() = default;
    ~PicGIFDecoder() override;

    void ReleaseSource() override;
    void ReadHeader(PicInput& source) override;
    void ReadPixels(PicPixelImage& bmp) override;

private:
    static int Input(GifFileType* gif, unsigned char* buffer, int length);
    void CloseGif();
    [[noreturn]] void Fail(int error);

    GifFileType* m_gif = nullptr;
    // What the header found before the first image: the transparent index (-1 none),
    // whether an image follows, and where it lies in the picture.
    int m_transparent = -1;
    bool m_haveImage = false;
    int32_t m_left = 0, m_top = 0;
    PicInput* m_readSource = nullptr;
    std::optional<PicTextException> m_sourceError;
};
