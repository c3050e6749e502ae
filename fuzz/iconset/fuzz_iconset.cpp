// Fuzz target over icon sets: an input is a name index and a data file (the first two
// bytes, little-endian, give the index's length; the rest after it is the data file). Both
// are written as the standard set in all three sizes; every record's name is then looked up
// and its icon decoded into an exact-size buffer (set icons in the device's format through
// DrawSetZyIcon, picture entries through DrawSetIconImage), and the data file itself is
// decoded with DrawZyIcon at each icon size and wrapped as a BMP. Nothing may read or write
// outside a buffer or the mapped file (AddressSanitizer), and a decoded picture leaves the
// bytes after its buffer alone.
// Built with libFuzzer under clang (TOLVERN_FUZZ=ON); otherwise a main() replays the files
// named on the command line, which the corpus test uses.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "frame/Settings.h"
#include "frame/crt.h"
#include "platform/files.h"
#include "platform/gdi.h"
#include "ui/display_keys.h"
#include "vocab/icon.h"
#include "../scratch_root.h"

namespace {

void Check(bool ok, const char* what) {
    if (ok) return;
    fprintf(stderr, "fuzz_iconset: %s\n", what);
    abort();
}

std::string g_icons;   // its host folder "Storage Card/ICONS"

// The icon sets are closed before the root is removed (exit handlers run last to first).
void CloseIconSets() { vocab::IconSetsCloseAll(); }

void Setup() {
    frame::bReportingOff = 1;
    frame::SettingsReset(frame::status);
    const std::string& root = fuzz_scratch::ScratchRoot("iconset", {"\\Storage Card", "\\Storage Card\\ICONS"});
    atexit(CloseIconSets);
    g_icons = root + "/Storage Card/ICONS";
}

void WriteFile(const std::string& path, const uint8_t* data, size_t n) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(n));
}

// Decodes into a heap buffer of exactly the icon's size with a guard after it.
void DecodeBounded(const vocab::IconRef* ref, const uint8_t* data, size_t size, int icon_size) {
    const ui::IconDims& d = ui::IconSizes[icon_size];
    const size_t stride = (static_cast<size_t>(d.width) + 3) & ~size_t{3};
    const size_t bytes = stride * static_cast<size_t>(d.height);
    std::unique_ptr<uint8_t[]> pixels(new uint8_t[bytes + 16]);
    memset(pixels.get() + bytes, 0xA5, 16);
    if (ref)
        vocab::DrawSetZyIcon(*ref, icon_size, pixels.get());
    else
        vocab::DrawZyIcon(data, size, pixels.get(), d.width, d.height, stride);
    for (size_t i = 0; i < 16; ++i) Check(pixels[bytes + i] == 0xA5, "wrote past the icon buffer");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    if (!ready) {
        Setup();
        ready = true;
    }
    if (size < 2 || size > 70000) return 0;
    const size_t tbl_size = std::min<size_t>(size - 2, static_cast<size_t>(data[0] | data[1] << 8));
    const uint8_t* tbl = data + 2;
    const uint8_t* zyn = tbl + tbl_size;
    const size_t zyn_size = size - 2 - tbl_size;

    vocab::IconSetsCloseAll();
    for (const char* file : {"ICONSS", "ICONSM", "ICONSML"}) {
        WriteFile(g_icons + "/" + file + ".tbl", tbl, tbl_size);
        WriteFile(g_icons + "/" + file + ".zyn", zyn, zyn_size);
    }
    frame::IntSettingSet(frame::status.UseHQIcons, 0);

    plat::Bitmap target = plat::Bitmap::create(160, 140, plat::PixelFormat::Rgb565);
    plat::DC dc(target);
    const size_t records = std::min<size_t>(tbl_size / vocab::kIconRecordSize, 16);
    for (size_t i = 0; i < records; ++i) {
        char name[16] = {};
        memcpy(name, tbl + i * vocab::kIconRecordSize, vocab::kIconNameField);
        for (int icon_size = 0; icon_size < vocab::kIconSizes; ++icon_size) {
            int found = icon_size;
            vocab::IconRef ref{};
            if (!vocab::GetIconBitsForDraw(name, &found, &ref, icon_size & 1)) continue;
            Check(found >= 0 && found < vocab::kIconSizes, "size found");
            if (ref.record[9])
                DecodeBounded(&ref, nullptr, 0, found);
            else if (i < 2)
                vocab::DrawSetIconImage(ref, found, 0, 0, 1, 1, 0x123456, -1, &dc);
        }
        vocab::FindIcon(name);
    }

    // The data file as one picture of each icon size, and as a BMP file.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[zyn_size ? zyn_size : 1]);
    memcpy(exact.get(), zyn, zyn_size);
    for (int icon_size = 0; icon_size < vocab::kIconSizes; ++icon_size) DecodeBounded(nullptr, exact.get(), zyn_size, icon_size);
    std::vector<uint8_t> bmp;
    if (vocab::ZyIconToBmp(exact.get(), zyn_size, &bmp))
        Check(bmp.size() == 1078 + vocab::ReadLE32(exact.get() + 14), "BMP size");
    return 0;
}

#ifndef TOLVERN_LIBFUZZER
#include "../replay_main.h"
#endif
