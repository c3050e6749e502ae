// Scene import and chooser benchmark (run by hand), on a device root in a temporary folder:
//  - importing a 12-megapixel (4000 x 3000) JPEG as a scene, as the options menu's OK does
//    (decode, fit to 605 x 453, JPEG quality 80 with optimised coding through a temporary
//    file), against `djpeg` of the same file plus `cjpeg -quality 80 -optimize` of a picture of
//    the result's size (libjpeg-turbo-progs). Target: within 2 times that;
//  - the scene picture list's first screen: 34 pictures of 800 x 454 listed and sorted and their
//    thumbnails made (decode, resize to 74 x 62, JPEG) and drawn. Target: under 150 ms.
//   bench_scene_import [ROUNDS]     (default 5; BENCH_DIR chooses the disk, default /var/tmp)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../root.h"
#include "../stats.h"
#include "frame/Settings.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "image/PicImage.h"
#include "image/PicJPEGEncoder.h"
#include "image/PicOutput.h"
#include "platform/files.h"
#include "platform/gdi.h"
#include "vocab/page.h"
#include "vocab/page_cmds.h"
#include "vocabfiles/vscene.h"

using namespace vocabfiles;

namespace {

// A photograph-like picture: gradients with fine texture, so the coder has work to do.
std::string PhotoJpeg(int w, int h, int quality) {
    PicMemImage picture;
    picture.Create(w, h, PicFormat("X8R8G8B8"));
    uint32_t noise = 12345;
    for (int y = 0; y < h; ++y) {
        uint8_t* p = picture.GetLine(y);
        for (int x = 0; x < w; ++x, p += 4) {
            noise = noise * 1103515245u + 12345u;
            const int n = static_cast<int>((noise >> 16) & 31) - 16;
            p[0] = static_cast<uint8_t>(std::clamp(x * 255 / w + n, 0, 255));
            p[1] = static_cast<uint8_t>(std::clamp(y * 255 / h + n, 0, 255));
            p[2] = static_cast<uint8_t>(std::clamp(((x / 40 + y / 30) % 2) * 120 + 60 + n, 0, 255));
        }
    }
    std::string jpeg(PicImageEncoder::SinkCapacity(picture), '\0');
    PicOutput sink;
    sink.Open("bench", reinterpret_cast<uint8_t*>(jpeg.data()), static_cast<uint32_t>(jpeg.size()));
    PicJPEGEncoder encoder;
    encoder.SetQuality(quality);
    encoder.Encode(picture, sink);
    jpeg.resize(sink.GetBytesWritten());
    return jpeg;
}

double TimeCommand(const std::string& command) {
    const auto t0 = bench::Clock::now();
    if (std::system(command.c_str()) != 0) return -1;
    return bench::ms_since(t0);
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const std::string dir = bench::fresh_device_root("scene-import");
    if (dir.empty()) return 1;
    frame::bReportingOff = 1;
    frame::SettingsReset(frame::status);
    frame::bVgxBoard = 1;   // the board that takes 12-megapixel pictures
    vocab::pageState.page_locations = 1;
    plat::create_directory("\\Storage Card\\SCENES");
    SetSceneNoticeSink([](const char* text) { fprintf(stderr, "%s\n", text); });

    const std::string photo = PhotoJpeg(4000, 3000, 92);
    plat::write_file_atomic("\\Storage Card\\photo.jpg", photo);
    const std::string host_photo = plat::host_path("\\Storage Card\\photo.jpg");
    bench::Stats import;
    for (int i = 0; i < rounds; ++i) {
        SceneDeleteFiles("PHOTO");
        std::string made;
        const auto t0 = bench::Clock::now();
        if (!SceneImportFile("\\Storage Card\\photo.jpg", "PHOTO", SCENE_ROTATE_0, true, &made)) {
            fprintf(stderr, "bench_scene_import: the import failed\n");
            return 1;
        }
        import.add(bench::ms_since(t0));
    }
    import.print("import of a 4000 x 3000 JPEG as a scene");
    // The reference: the whole file decoded, and a picture of the result's size coded.
    const std::string ppm = dir + "/small.ppm";
    if (TimeCommand("djpeg -scale 1/1 '" + host_photo + "' | pnmscale -xsize 605 -ysize 453 > '" + ppm + "' 2>/dev/null") < 0) {
        fprintf(stderr, "bench_scene_import: djpeg and pnmscale are needed (libjpeg-turbo-progs, netpbm)\n");
        return 1;
    }
    bench::Stats reference;
    for (int i = 0; i < rounds; ++i) {
        const double d = TimeCommand("djpeg '" + host_photo + "' > /dev/null");
        const double c = TimeCommand("cjpeg -quality 80 -optimize '" + ppm + "' > /dev/null");
        reference.add(d + c);
    }
    reference.print("djpeg of it + cjpeg -quality 80 -optimize 605x453");

    // 34 pictures without thumbnails: the list's first screen.
    const std::string picture = PhotoJpeg(800, 454, 80);
    bench::Stats chooser;
    plat::Bitmap screen = plat::Bitmap::create(800, 600, plat::PixelFormat::Rgb565);
    plat::DC dc(screen);
    for (int r = 0; r < rounds; ++r) {
        SceneDeleteFiles("*");
        for (int i = 0; i < 34; ++i) plat::write_file_atomic(ScenePicturePath("PIC" + std::to_string(i)), picture);
        const auto t0 = bench::Clock::now();
        std::vector<std::string> names;
        for (const plat::FindEntry& e : plat::find_files(std::string(kSceneFolder) + "*.ZYN"))
            names.push_back(e.name.substr(0, e.name.find('.')));
        std::sort(names.begin(), names.end(),
                  [](const std::string& a, const std::string& b) { return vocab::ComparePageNames(a.c_str(), b.c_str()) < 0; });
        VisualScene thumb;
        for (size_t i = 0; i < names.size() && i < 34; ++i)
            SceneLoadPicture(thumb, 5 + 88 * static_cast<int>(i % 9) + 7, 150 + 91 * static_cast<int>(i / 9), names[i].c_str(), &dc);
        chooser.add(bench::ms_since(t0));
    }
    chooser.print("picture list: 34 thumbnails made and drawn");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
