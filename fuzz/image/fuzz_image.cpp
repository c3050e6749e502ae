// Fuzz target over the dispatching decoder: every input is decoded into its own format,
// converted to 32 bits and decoded again through the RGB565 path of the icons. Built with
// libFuzzer under clang (TOLVERN_FUZZ=ON); otherwise a main() replays the files named on
// the command line (or every file of the folders named), which the corpus test uses.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "image/PicDispatchDecoder.h"
#include "image/PicFilter.h"
#include "image/PicImageEncoder.h"
#include "image/PicJPEGEncoder.h"
#include "image/PicQuantizeFilter.h"

namespace {

// Small pictures also go through the filters and the encoders.
void Exercise(const PicMemImage& bmp) {
    PicMemImage out;
    PicResizeFilter resize(7, 5);
    resize.Apply(bmp, out);
    PicRotateFilter rotate(2);
    rotate.Apply(out, out);
    PicQuantizeFilter quantize(PicQuantizeFilter::MEDIAN_CUT, PicQuantizeFilter::DITHER_DIFFUSION);
    PicMemImage reduced;
    quantize.Apply(bmp, reduced);
    std::vector<uint8_t> buf(PicImageEncoder::SinkCapacity(bmp));
    PicOutput sink;
    sink.Open("mem", buf.data(), static_cast<uint32_t>(buf.size()));
    PicPNGEncoder().Encode(bmp, sink);
    sink.Open("mem", buf.data(), static_cast<uint32_t>(buf.size()));
    PicJPEGEncoder().Encode(bmp, sink);
}

}  // namespace

// Headers are always read; pixels only for pictures of up to 4 megapixels, so that inputs
// that merely declare a huge picture (a few bytes can) do not slow the search down.
constexpr int64_t kMaxFuzzPixels = int64_t{1} << 22;

bool SmallEnough(const PicImageDecoder& d) {
    return int64_t{d.GetImageInfo().GetWidth()} * d.GetImageInfo().GetHeight() <= kMaxFuzzPixels;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 22)) return 0;
    static PicDispatchDecoder decoder(0x800000);
    const uint32_t n = static_cast<uint32_t>(size);
    try {
        PicMemImage bmp;
        decoder.AttachMemory(data, n);
        if (SmallEnough(decoder)) {
            decoder.DecodeTo(bmp, PicPixelFormat());
            PicMemImage wide;
            wide.CreateCopy(bmp, PicFormat("A8R8G8B8"));
            if (int64_t{bmp.GetWidth()} * bmp.GetHeight() <= 4096) Exercise(bmp);
        }
        decoder.ReleaseSource();
    } catch (const PicTextException&) {
    } catch (const PicPixelFormat::UnsupportedPixelFormat&) {
    }
    try {
        PicMemImage screen;
        decoder.AttachMemory565(data, n);
        if (SmallEnough(decoder)) decoder.DecodeToEx(screen, PicFormat("R5G6B5"), 1, 0xFFFFFFFF);
        decoder.ReleaseSource();
    } catch (const PicTextException&) {
    } catch (const PicPixelFormat::UnsupportedPixelFormat&) {
    }
    return 0;
}

#ifndef TOLVERN_LIBFUZZER
#include "../replay_main.h"
#endif
