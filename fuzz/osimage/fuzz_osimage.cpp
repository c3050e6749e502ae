// Fuzz target over the OS image reader (device::OsImageDecode): the image on the card is
// untrusted. The input is the gzip file. A decoded image must keep every record inside the
// image's stated range and its buffer, hold whole flash blocks up to the image's end, and
// nothing may be read past the bytes given (they are copied into a buffer of exactly their
// size, for AddressSanitizer); a refusal keeps no data.
// Built with libFuzzer under clang (TOLVERN_FUZZ=ON); otherwise a main() replays the files
// named on the command line, which the corpus test uses.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "device/osimage.h"

namespace {

void Check(bool ok, const char* what) {
    if (ok) return;
    fprintf(stderr, "fuzz_osimage: %s\n", what);
    abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    std::vector<uint8_t> exact(data, data + size);
    device::OsImage img;
    uint64_t last = 0;
    const int r = device::OsImageDecode(exact.data(), exact.size(), &img, [&](uint64_t done, uint64_t total) {
        Check(done >= last, "progress went back");
        Check(total == img.length, "progress against another length");
        last = done;
    });
    Check(device::OsImageResultText(r) != nullptr, "no text for a result");
    if (r != device::OS_IMAGE_OK) {
        Check(img.data.empty(), "a refused image kept its data");
        return 0;
    }
    Check(img.start >= device::OS_IMAGE_BASE, "the image starts in the boot block");
    Check(uint64_t{img.start} + img.length <= uint64_t{device::FLASH_BASE} + device::FLASH_BYTES, "past the flash");
    Check(img.end == img.start - device::OS_IMAGE_BASE + img.length, "the end is not the image's end");
    Check(img.data.size() % device::FLASH_BLOCK == 0 && img.data.size() >= img.end, "not whole blocks");
    for (const device::OsImageRecord& rec : img.records) {
        Check(rec.address >= img.start, "a record below the start");
        Check(uint64_t{rec.address} + rec.length <= uint64_t{img.start} + img.length, "a record past the length");
    }
    return 0;
}

#ifndef TOLVERN_LIBFUZZER
#include "../replay_main.h"
#endif
