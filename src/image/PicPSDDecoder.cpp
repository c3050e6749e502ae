// Decodes Photoshop documents: the merged image and the layers with their offsets.
#include "image/PicPSDDecoder.h"

#include <cstring>

#include "image/PicTrace.h"

namespace {
// Parses the document front to back and decodes its planar channels, uncompressed or run-length
// packed, into 8-bit or 32-bit bitmaps. ReadHeader collects the palette, resolution and layer
// records and leaves the source on the pixel data of the first layer. GetNextLayer continues from
// that position, one layer per call, so nothing else may move the source in between. ReadPixels
// jumps over the whole layer section to the merged image, whether or not layers were read, and
// then drops the layer records. Both hand their unpacked rows to PlaceRow, which knows where a
// channel belongs in a pixel.
constexpr int kMaxLayerChannels = 56;
}  // namespace

// The layer records describe positions in the source being released, so they go with it;
// GetNextLayer then finds none left.
void PicPSDDecoder::ReleaseSource() {
    m_layers.clear();
    m_numLayers = 0;
    m_layersDecoded = 0;
    PicImageDecoder::ReleaseSource();
}

// Picks the format by colour mode, and outside modes 1 and 2 by channel count: a fourth channel is
// taken as alpha. Layers use this directly, so a layer of a greyscale document is "L8" even where
// the merged image keeps its alpha.
const PicPixelFormat& PicPSDDecoder::FormatFor(uint32_t channels) const {
    switch (m_header.mode) {
        case 1:
            return PicFormat("L8");
        case 2:
            return PicFormat("I8");
        default:
            return PicFormat(channels > 3 ? "A8R8G8B8" : "X8R8G8B8");
    }
}

// Reads the sections in file order, since each one's position follows from the length of those
// before it. Mode, depth and channel count are checked only after the resources have been passed.
void PicPSDDecoder::ReadHeader(PicInput& source) {
    m_layers.clear();
    m_numLayers = 0;
    m_layersDecoded = 0;
    m_layerSectionStart = 0;
    m_layerSectionLength = 0;
    m_xres = m_yres = 0;
    const uint8_t* sig = source.Read(4);
    FileHeader& h = m_header;
    h.version = source.ReadBE16();
    source.Skip(6);
    h.channels = source.ReadBE16();
    h.height = source.ReadBE32();
    h.width = source.ReadBE32();
    h.depth = source.ReadBE16();
    h.mode = source.ReadBE16();
    if (std::memcmp(sig, "8BPS", 4) != 0) ThrowDecoderError(PIC_ERR_BAD_DATA, "PSD decoder: This isn't a photoshop file.");
    if (h.version != 1) ThrowDecoderError(PIC_ERR_UNSUPPORTED, "This PSD version is not supported.");

    // Colour mode data: the palette of indexed documents.
    const uint32_t modeLength = source.ReadBE32();
    if (h.mode == 2) {
        if (modeLength < 768) ThrowDecoderError(PIC_ERR_BAD_DATA, "PSD decoder: Palette not found.");
        const uint8_t* p = source.Read(768);
        // The palette is stored as 256 reds, then 256 greens, then 256 blues, while an entry is
        // written blue, green, red. Entry 10 thus comes from bytes 522, 266 and 10.
        for (int i = 0; i < 256; ++i) m_palette[i] = {p[512 + i], p[256 + i], p[i], 255};
        source.Skip(modeLength - 768);
    } else {
        source.Skip(modeLength);
    }

    // Image resources: only the resolution is used.
    const uint32_t resourcesLength = source.ReadBE32();
    const uint32_t resourcesStart = source.GetBytesRead();
    while (source.GetBytesRead() - resourcesStart < resourcesLength) {
        if (std::memcmp(source.Read(4), "8BIM", 4) != 0)
            ThrowDecoderError(PIC_ERR_BAD_DATA, "PSD decoder: Wrong signature in resource data block.");
        const uint16_t id = source.ReadBE16();
        const uint8_t nameLength = source.ReadByte();
        const uint8_t* name = source.Read(nameLength);
        if (PicTraceEnabled(2)) PicTraceF(2, "Reading resource: %.*s\n", nameLength, reinterpret_cast<const char*>(name));
        // The length byte and the name together fill an even number of bytes. A name of 4 makes 5
        // bytes and needs one of padding; a name of 3 makes 4 and needs none.
        if ((nameLength & 1) == 0) source.Skip(1);
        const uint32_t size = source.ReadBE32();
        if (id == 1005 && size >= 16) {
            // Resolutions are 16.16 fixed point, so 0x00480000 becomes 72 and any fraction is
            // dropped. The four bytes skipped after each value hold its display units.
            m_xres = static_cast<int32_t>(source.ReadBE32() / 65536);
            source.Skip(4);
            m_yres = static_cast<int32_t>(source.ReadBE32() / 65536);
            source.Skip(4);
            source.Skip(size - 16);
        } else {
            source.Skip(size);
        }
        // The stated size leaves out the byte that pads odd data to an even length.
        if (size & 1) source.Skip(1);
    }
    // Goes to the end given by the section length, even if the last block or its padding ran past
    // it.
    source.Seek(resourcesStart);
    source.Skip(resourcesLength);

    if (h.mode != 1 && h.mode != 2 && h.mode != 3) ThrowDecoderError(PIC_ERR_UNSUPPORTED, "This PSD color mode is not supported.");
    if (h.depth != 8) ThrowDecoderError(PIC_ERR_UNSUPPORTED, "This PSD depth is not supported.");
    if (h.channels == 0 || h.channels > kMaxLayerChannels || (h.mode == 3 && h.channels < 3))
        ThrowDecoderError(PIC_ERR_BAD_DATA, "PSD decoder: Too few channels.");
    // A grey ramp, because ReadPixels and GetNextLayer set the palette on every 8-bit bitmap, not
    // just on indexed ones.
    if (h.mode == 1)
        for (int i = 0; i < 256; ++i) m_palette[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i), 255};
    // Both values are cast to int32_t below and would turn negative above this limit.
    if (h.width > 0x7FFFFFFF || h.height > 0x7FFFFFFF) ThrowDecoderError(PIC_ERR_LIMIT, "Picture is too large.");
    // The merged image of a greyscale document with an alpha channel keeps the alpha.
    const PicPixelFormat& format = h.mode == 1 && h.channels >= 2 ? PicFormat("A8R8G8B8") : FormatFor(h.channels);
    SetImageInfo(static_cast<int32_t>(h.width), static_cast<int32_t>(h.height), m_xres, m_yres, format);

    // Layer and mask section.
    m_layerSectionLength = source.ReadBE32();
    // A zero length means no layer section; the source then already stands on the merged image,
    // and ReadPixels does not seek.
    if (m_layerSectionLength > 0) {
        m_layerSectionStart = source.GetBytesRead();
        const uint32_t infoLength = source.ReadBE32();
        if (infoLength > 0) {
            int16_t count = static_cast<int16_t>(source.ReadBE16());
            // The count may be negative, which marks the first alpha channel as the transparency
            // of the merged image. The number of layers is its absolute value, so -3 means three
            // layers.
            m_numLayers = count < 0 ? -count : count;
            PicTraceF(2, "Number of layers: %i\n", m_numLayers);
            // All layer records come before the first layer's pixel data. They must be read to the
            // end here, as GetNextLayer starts reading wherever this loop stops.
            for (int i = 0; i < m_numLayers; ++i) {
                Layer layer{};
                layer.top = static_cast<int32_t>(source.ReadBE32());
                layer.left = static_cast<int32_t>(source.ReadBE32());
                layer.bottom = static_cast<int32_t>(source.ReadBE32());
                layer.right = static_cast<int32_t>(source.ReadBE32());
                const uint16_t channels = source.ReadBE16();
                if (channels > kMaxLayerChannels) ThrowDecoderError(PIC_ERR_BAD_DATA, "PSD decoder: Too many channels in layer.");
                for (uint16_t c = 0; c < channels; ++c) {
                    Channel ch;
                    ch.id = static_cast<int16_t>(source.ReadBE16());
                    ch.length = source.ReadBE32();
                    layer.channels.push_back(ch);
                }
                std::memcpy(layer.blendSignature, source.Read(4), 4);
                std::memcpy(layer.blendKey, source.Read(4), 4);
                layer.opacity = source.ReadByte();
                layer.clipping = source.ReadByte();
                layer.flags = source.ReadByte();
                source.Skip(1);
                layer.extraLength = source.ReadBE32();
                // Masks, names and other extra data are passed over by length, which keeps the
                // next record aligned.
                source.Skip(layer.extraLength);
                m_layers.push_back(std::move(layer));
            }
        }
    }
}

// Takes effect only between ReadHeader and ReadPixels, which derives its bitmap depth from m_info.
// After the switch to "L8" the alpha rows are still read from the file but no longer stored.
void PicPSDDecoder::ChooseFormat(const PicPixelFormat& requested) {
    if (m_header.mode == 1 && m_info.GetPixelFormat().HasAlpha() && RequestDropsAlpha(requested))
        m_info.SetPixelFormat(PicFormat("L8"));
}

// Writes only the bytes of one channel and leaves the others in the line alone, so a pixel is
// complete once the rows of all its channels have been placed.
void PicPSDDecoder::PlaceRow(PicPixelImage& bmp, int32_t y, int channel, const uint8_t* samples, int32_t width) const {
    uint8_t* line = bmp.GetLine(y);
    // An 8-bit pixel has room for the first channel only; rows of later channels are ignored.
    if (bmp.GetBitsPerPixel() == 8) {
        if (channel == 0) std::memcpy(line, samples, static_cast<size_t>(width));
        return;
    }
    if (m_header.mode == 1) {
        // Grey with alpha: the grey channel to blue, green and red, the next to alpha.
        if (channel == 0) {
            for (int32_t x = 0; x < width; ++x) line[4 * x] = line[4 * x + 1] = line[4 * x + 2] = samples[x];
        } else if (channel == 1) {
            for (int32_t x = 0; x < width; ++x) line[4 * x + 3] = samples[x];
        }
        return;
    }
    // Byte offsets of red, green, blue and alpha within a pixel whose blue byte comes first.
    static const int kByte[4] = {2, 1, 0, 3};
    const int byte = kByte[channel > 3 ? 3 : channel];
    for (int32_t x = 0; x < width; ++x) line[4 * x + byte] = samples[x];
}

void PicPSDDecoder::ReadPixels(PicPixelImage& bmp) {
    if (!m_pSource) ThrowDecoderError(PIC_ERR_BAD_DATA, "No picture attached.");
    PicInput& source = *m_pSource;
    // True for "L8" as well as "I8": it tells 8-bit output from 32-bit output.
    const bool indexed = m_info.GetPixelFormat().GetBitsPerPixel() == 8;
    CheckBitmap(bmp, indexed ? 8 : 32);
    if (indexed) bmp.SetPalette(m_palette);
    if (m_layerSectionLength > 0) {
        // Seeks from the recorded start rather than the current position, which depends on how
        // many layers were decoded.
        source.Seek(m_layerSectionStart);
        source.Skip(m_layerSectionLength);
    }
    const uint16_t compression = source.ReadBE16();
    static const char* const kNames[] = {"No compression\n", "RLE compression\n", "ZIP compression, no prediction\n",
                                         "ZIP compression, prediction\n"};
    if (compression > 3) ThrowDecoderError(PIC_ERR_BAD_DATA, "PSD decoder: Compression unknown.");
    PicTraceLog(2, kNames[compression]);
    if (compression >= 2) ThrowDecoderError(PIC_ERR_BAD_DATA, "PSD decoder: Compression type not supported.");
    const int32_t width = bmp.GetWidth();
    const int32_t height = bmp.GetHeight();
    const int channels = m_header.channels;
    const bool rgb = !indexed;
    // With three channels or fewer, alpha may have no data in the file, so it starts opaque. In a
    // greyscale document with alpha, the second channel overwrites this later.
    if (rgb && channels <= 3)
        for (int32_t y = 0; y < height; ++y) {
            uint8_t* line = bmp.GetLine(y);
            for (int32_t x = 0; x < width; ++x) line[4 * x + 3] = 255;
        }
    if (compression == 0) {
        // Channels are stored as whole planes, one after another. Rows that are not placed still
        // have to be read to reach the next plane.
        for (int c = 0; c < channels; ++c)
            for (int32_t y = 0; y < height; ++y) {
                const uint8_t* row = source.Read(static_cast<uint32_t>(width));
                if (c == 0 || rgb) PlaceRow(bmp, y, c, row, width);
            }
    } else {
        // The packed lengths of all rows in all channels come first, as one table ahead of the
        // data. With a height of 100, row 5 of channel 2 is entry 205.
        const size_t rows = static_cast<size_t>(channels) * static_cast<size_t>(height);
        std::vector<uint16_t> lengths(rows);
        for (size_t i = 0; i < rows; ++i) lengths[i] = source.ReadBE16();
        std::vector<uint8_t> buffer(static_cast<size_t>(width));
        for (int c = 0; c < channels; ++c)
            for (int32_t y = 0; y < height; ++y) {
                const uint16_t length = lengths[static_cast<size_t>(c) * static_cast<size_t>(height) + static_cast<size_t>(y)];
                const uint8_t* packed = source.Read(length);
                // The packed bytes have been consumed by now, so skipping the row keeps the source
                // in step.
                if (!(c == 0 || (rgb && c <= 3))) continue;
                // Clearing first means that a packed row that ends early leaves zeros, not samples
                // of the row before.
                std::fill(buffer.begin(), buffer.end(), 0);
                UnpackBits(buffer.data(), static_cast<uint32_t>(width), packed, length);
                PlaceRow(bmp, y, c, buffer.data(), width);
            }
    }
    // The source has moved past the layer data, so a later GetNextLayer must fail instead of
    // reading from here.
    m_layers.clear();
}

// Creates the bitmap at the layer's own size, not the document's; GetLayerOffset tells where it
// belongs.
void PicPSDDecoder::GetNextLayer(PicPixelImage& bmp) {
    if (!m_pSource || m_layersDecoded >= static_cast<int>(m_layers.size()))
        ThrowDecoderError(PIC_ERR_BAD_DATA, "PSD decoder: No more layers.");
    PicInput& source = *m_pSource;
    const Layer& layer = m_layers[static_cast<size_t>(m_layersDecoded)];
    PicTraceF(2, "Reading Layer %i\n", m_layersDecoded);
    ++m_layersDecoded;
    // 64-bit arithmetic, because the edges are arbitrary 32-bit values from the file and their
    // difference may not fit in 32 bits.
    const int64_t w = static_cast<int64_t>(layer.right) - layer.left;
    const int64_t h = static_cast<int64_t>(layer.bottom) - layer.top;
    if (w < 0 || h < 0) ThrowDecoderError(PIC_ERR_BAD_DATA, "PSD decoder: Bad layer size.");
    // The sides are tested before the product, so the multiplication runs only on values already
    // within the dimension limit.
    if (w > PIC_MAX_DIMENSION || h > PIC_MAX_DIMENSION || w * h > PIC_MAX_PIXELS)
        ThrowDecoderError(PIC_ERR_LIMIT, "PSD decoder: Layer is too large.");
    const int32_t width = static_cast<int32_t>(w);
    const int32_t height = static_cast<int32_t>(h);
    bmp.CreateFromInfo(PicImageInfo(width, height, m_xres, m_yres, FormatFor(static_cast<uint32_t>(layer.channels.size()))));
    if (bmp.GetBitsPerPixel() == 8) bmp.SetPalette(m_palette);
    else if (layer.channels.size() <= 3)
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) bmp.GetLine(y)[4 * x + 3] = 255;
    m_layerLeft = layer.left;
    m_layerTop = layer.top;
    std::vector<uint8_t> buffer(static_cast<size_t>(width));
    for (size_t c = 0; c < layer.channels.size(); ++c) {
        PicTraceF(2, "Reading Channel %i\n", static_cast<int>(c));
        const uint32_t start = source.GetBytesRead();
        const uint16_t compression = source.ReadBE16();
        if (compression != 1) ThrowDecoderError(PIC_ERR_BAD_DATA, "PSD decoder: Compression type not supported.");
        // Unlike the merged image, each layer channel has its own compression word and its own
        // table of row lengths.
        std::vector<uint16_t> lengths(static_cast<size_t>(height));
        for (auto& l : lengths) l = source.ReadBE16();
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* packed = source.Read(lengths[static_cast<size_t>(y)]);
            std::fill(buffer.begin(), buffer.end(), 0);
            UnpackBits(buffer.data(), static_cast<uint32_t>(width), packed, lengths[static_cast<size_t>(y)]);
            if (c == 0 || bmp.GetBitsPerPixel() == 32) PlaceRow(bmp, y, static_cast<int>(c), buffer.data(), width);
        }
        // The channel's stated length decides where the next one starts.
        const uint64_t next = static_cast<uint64_t>(start) + layer.channels[c].length;
        // A length that points beyond the file or into the compression word is ignored, and
        // reading goes on after the last row.
        if (next <= source.GetSize() && next >= start + 2u) source.Seek(static_cast<uint32_t>(next));
    }
}

// Relative to the top left corner of the document; either value can be negative when the layer
// begins outside it.
void PicPSDDecoder::GetLayerOffset(int32_t& left, int32_t& top) const {
    left = m_layerLeft;
    top = m_layerTop;
}
