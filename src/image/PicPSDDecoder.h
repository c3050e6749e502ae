// The merged image and the layers of Photoshop documents.
#pragma once

#include <vector>

#include "image/PicImageDecoder.h"

class PicPSDDecoder : public PicImageDecoder {
public:
    PicPSDDecoder() = default;
    ~PicPSDDecoder() override = default;

    void ReadHeader(PicInput& source) override;
    void ReadPixels(PicPixelImage& bmp) override;
    // A greyscale document with an alpha channel is read as "L8" without it when the
    // request has no alpha.
    void ChooseFormat(const PicPixelFormat& requested) override;
    void ReleaseSource() override;

    int GetNumLayers() const { return m_numLayers; }
    // Decodes the next layer into the bitmap; between ReadHeader and ReadPixels only.
    void GetNextLayer(PicPixelImage& bmp);
    // Left and top of the layer last decoded.
    void GetLayerOffset(int32_t& left, int32_t& top) const;

private:
    struct Channel {
        int16_t id;
        uint32_t length;
    };
    struct Layer {
        int32_t top, left, bottom, right;
        std::vector<Channel> channels;
        uint8_t blendSignature[4];
        uint8_t blendKey[4];
        uint8_t opacity, clipping, flags;
        uint32_t extraLength;
    };
    const PicPixelFormat& FormatFor(uint32_t channels) const;
    // Places one channel's row of 8-bit samples into a line of the bitmap.
    void PlaceRow(PicPixelImage& bmp, int32_t y, int channel, const uint8_t* samples, int32_t width) const;

    struct FileHeader {
        uint16_t version = 0;
        uint16_t channels = 0;
        uint32_t height = 0;
        uint32_t width = 0;
        uint16_t depth = 0;
        uint16_t mode = 0;
    };
    FileHeader m_header;
    PicPaletteEntry m_palette[256] = {};
    int32_t m_xres = 0, m_yres = 0;
    uint32_t m_layerSectionStart = 0;
    uint32_t m_layerSectionLength = 0;
    int m_numLayers = 0;
    int m_layersDecoded = 0;
    int32_t m_layerLeft = 0, m_layerTop = 0;
    std::vector<Layer> m_layers;
};
