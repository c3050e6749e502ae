// Fuzz target over scene records: the first byte chooses the page's layout (its value mod 8),
// the rest is a page's scene record of any length (cut or zero-padded to 32 bytes, as the page
// code reads it). The record is read into a scene, which must then lie inside the layout's grid
// in order with a transparency of 0 to 100; written back and read again it must give the same
// scene; and it is drawn over an 800 x 600 screen bitmap (the scene folder holds a small picture
// "A", so records naming it are drawn, blended or opaque), which must stay inside the grid's
// rectangle. Nothing may read or write outside a buffer (AddressSanitizer).
// Built with libFuzzer under clang (TOLVERN_FUZZ=ON); otherwise a main() replays the files
// named on the command line, which the corpus test uses.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "frame/Settings.h"
#include "frame/crt.h"
#include "platform/files.h"
#include "platform/gdi.h"
#include "ui/display_keys.h"
#include "vocab/page.h"
#include "vocabfiles/vscene.h"
#include "../scratch_root.h"

namespace {

void Check(bool ok, const char* what) {
    if (ok) return;
    fprintf(stderr, "fuzz_scene: %s\n", what);
    abort();
}

void Setup() {
    frame::bReportingOff = 1;
    frame::SettingsReset(frame::status);
    const std::filesystem::path root =
        fuzz_scratch::ScratchRoot("scene", {"\\Storage Card", "\\Storage Card\\SCENES"});
    // Registered after the root's removal, so it runs first: the scene lets its files go.
    atexit([] { vocabfiles::SceneFree(); });
    // A 12 x 8 picture of two colours.
    std::string ppm = "P6\n12 8\n255\n";
    for (int i = 0; i < 96; ++i) ppm += i % 2 ? std::string("\xF0\x10\x20", 3) : std::string("\x10\x80\xF0", 3);
    std::ofstream(root / "Storage Card" / "SCENES" / "A.ZYN", std::ios::binary) << ppm;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    if (!ready) {
        Setup();
        ready = true;
    }
    if (size < 1 || size > 64) return 0;
    using namespace vocabfiles;
    const int layout = data[0] % 8;
    vocab::pageState.page_locations = layout;
    uint8_t record[SCENE_DEF_SIZE] = {};
    memcpy(record, data + 1, std::min<size_t>(size - 1, sizeof record));

    VisualScene& scene = CurrentScene;
    ReadSceneDefHeader(scene, record);
    int rows = 0, columns = 0;
    vocab::GetGridSize(layout, &rows, &columns);
    Check(scene.top >= 0 && scene.top <= scene.bottom && scene.bottom < rows, "rows inside the grid, in order");
    Check(scene.left >= 0 && scene.left <= scene.right && scene.right < columns, "columns inside the grid, in order");
    Check(scene.transparency >= 0 && scene.transparency <= 100, "transparency in range");
    Check(strnlen(scene.name, sizeof scene.name) <= SCENE_NAME_LEN, "name terminated");

    uint8_t written[SCENE_DEF_SIZE];
    WriteSceneDefHeader(scene, written);
    VisualScene again;
    ReadSceneDefHeader(again, written);
    Check(strcmp(again.name, scene.name) == 0 && again.top == scene.top && again.left == scene.left &&
              again.bottom == scene.bottom && again.right == scene.right && again.transparency == scene.transparency,
          "written and read again, the same scene");

    static plat::Bitmap screen = plat::Bitmap::create(800, 600, plat::PixelFormat::Rgb565);
    screen.clear(0x1234);
    plat::DC dc(screen);
    const int drawn = SceneComputeRect(scene, &dc);
    if (drawn) {
        Check(layout > 0, "drawn without a layout");
        // Nothing outside the grid's rectangle of the covered keys changed.
        const int kw = ui::KeyPitchWidth[layout], kh = ui::KeyPitchHeight[layout];
        const int x0 = kw * scene.left + 5, y0 = kh * scene.top + 146;
        const int x1 = (scene.right + 1) * kw + 4, y1 = (scene.bottom + 1) * kh + 145;
        for (int y = 0; y < 600; y += 7)
            for (int x = 0; x < 800; x += 5)
                if (x < x0 || x >= x1 || y < y0 || y >= y1) Check(screen.pixel(x, y) == 0x1234, "drew outside the scene");
    }
    for (int key = 0; key < 112; ++key)
        if (SceneCoversKey(key)) Check((key >> 4) <= scene.bottom && (key & 15) <= scene.right, "covers a key outside");
    return 0;
}

#ifndef TOLVERN_LIBFUZZER
#include "../replay_main.h"
#endif
