// Visual scene benchmark (run by hand), on a device root in a temporary folder: a scene over the
// whole 5 x 9 grid (791 x 454 pixels) at transparency 30, drawn with SceneComputeRect from the
// bitmap the scene holds (the picture decoded once before the rounds) onto an 800 x 600 screen
// bitmap: the copy of the keys under it, the RGB565 blend and the copy back. Target: under 15 ms.
// The first draw, which decodes and resizes a 1600 x 1200 JPEG, is printed once beside it.
//   bench_scene [ROUNDS]     (default 200; BENCH_DIR chooses the disk, default /var/tmp)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "../root.h"
#include "../stats.h"
#include "frame/Settings.h"
#include "frame/crt.h"
#include "image/PicImage.h"
#include "image/PicJPEGEncoder.h"
#include "image/PicOutput.h"
#include "platform/files.h"
#include "platform/gdi.h"
#include "vocab/page.h"
#include "vocabfiles/vscene.h"

using namespace vocabfiles;

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? atoi(argv[1]) : 200;
    const std::string dir = bench::fresh_device_root("scene");
    if (dir.empty()) return 1;
    frame::bReportingOff = 1;
    frame::SettingsReset(frame::status);
    plat::create_directory("\\Storage Card\\SCENES");

    // A 1600 x 1200 photograph-like picture: colour gradients.
    PicMemImage picture;
    picture.Create(1600, 1200, PicFormat("X8R8G8B8"));
    for (int y = 0; y < 1200; ++y) {
        uint8_t* p = picture.GetLine(y);
        for (int x = 0; x < 1600; ++x, p += 4) {
            p[0] = static_cast<uint8_t>(x * 255 / 1600);
            p[1] = static_cast<uint8_t>(y * 255 / 1200);
            p[2] = static_cast<uint8_t>((x + y) & 255);
        }
    }
    std::string jpeg(PicImageEncoder::SinkCapacity(picture), '\0');
    PicOutput sink;
    sink.Open("bench", reinterpret_cast<uint8_t*>(jpeg.data()), static_cast<uint32_t>(jpeg.size()));
    PicJPEGEncoder encoder;
    encoder.SetQuality(SCENE_JPEG_QUALITY);
    encoder.Encode(picture, sink);
    jpeg.resize(sink.GetBytesWritten());
    plat::write_file_atomic(ScenePicturePath("BENCH"), jpeg);

    vocab::pageState.page_locations = 1;
    uint8_t record[SCENE_DEF_SIZE] = {1, 0, 'B', 'E', 'N', 'C', 'H'};
    record[20] = 4;   // bottom row 4
    record[24] = 8;   // right column 8
    record[28] = 30;  // transparency 30
    VisualScene scene;
    ReadSceneDefHeader(scene, record);
    plat::Bitmap screen = plat::Bitmap::create(800, 600, plat::PixelFormat::Rgb565);
    screen.clear(0x8410);
    plat::DC dc(screen);

    auto t0 = bench::Clock::now();
    if (!SceneComputeRect(scene, &dc)) {
        fprintf(stderr, "bench_scene: the scene was not drawn\n");
        return 1;
    }
    printf("%-48s %7.3f ms\n", "first draw (decode 1600 x 1200, resize)", bench::ms_since(t0));
    bench::Stats draw;
    for (int i = 0; i < rounds; ++i) {
        t0 = bench::Clock::now();
        SceneComputeRect(scene, &dc);
        draw.add(bench::ms_since(t0));
    }
    draw.print("full grid at transparency 30, held bitmap");
    SceneFree(scene);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
