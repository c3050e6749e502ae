// The board tool: looks at the files the bring-up reads and at the board model's flash,
// for tests and reviewers.
//
//   boardtool osimage FILE              the OS image's records, or why it is refused
//   boardtool bitstream FILE            the bitstream's header field, data size and CRC-32
//   boardtool update ROOT               whether the program would update the OS from ROOT's card
//   boardtool flash ROOT ADDR LEN       flash bytes of ROOT/flash.img as hex (ADDR from
//                                       0x90000000, or an offset into the flash)
//   boardtool tone HZ MS --wav OUT      the tone generator's square wave as a WAV file
//
// Exit status: 0 done, 1 a refused or unreadable file, 2 a usage error.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "device/osimage.h"
#include "platform/board.h"
#include "platform/files.h"
#include "platform/registry.h"

namespace {

// Returns 2, the usage exit status, so that a caller can print the text and leave with one `return
// usage()`.
int usage() {
    fprintf(stderr,
            "usage: boardtool osimage FILE\n"
            "       boardtool bitstream FILE\n"
            "       boardtool update ROOT\n"
            "       boardtool flash ROOT ADDR LEN\n"
            "       boardtool tone HZ MS --wav OUT\n");
    return 2;
}

// Replaces *out with the file's bytes, read in binary so that none are translated. An empty file
// still succeeds and leaves an empty vector, so the decoders that get the result can be handed a
// size of 0.
bool read_host_file(const std::string& path, std::vector<uint8_t>* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// A whole unsigned number (decimal or 0x hexadecimal) within a limit.
bool number(const char* s, uint64_t limit, uint64_t* out) {
    // The empty string has to be refused here: strtoull would return 0 for it with end at the
    // terminator, which the test below would take for a valid 0.
    if (!s || !*s || *s == '-') return false;
    // strtoull reports overflow through errno and does not clear it on success, so a value left by
    // an earlier call would make a good number fail.
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = strtoull(s, &end, 0);
    // Text after the digits leaves *end nonzero, so "12k" is refused whole instead of being read
    // as 12. *out is written only after this test, so a failure leaves the caller's value as it
    // was.
    if (errno || *end || v > limit) return false;
    *out = v;
    return true;
}

// Both failures return 1, but an unreadable file is reported on standard error while a refused
// image gives its reason on standard output, as a result of the command. Records are printed only
// once the whole image has decoded.
int osimage(const char* file) {
    std::vector<uint8_t> gz;
    if (!read_host_file(file, &gz)) {
        fprintf(stderr, "boardtool: cannot read %s\n", file);
        return 1;
    }
    device::OsImage img;
    const int r = device::OsImageDecode(gz.data(), gz.size(), &img);
    if (r != device::OS_IMAGE_OK) {
        printf("refused: %s\n", device::OsImageResultText(r));
        return 1;
    }
    printf("start 0x%08X length %u\n", img.start, img.length);
    for (const device::OsImageRecord& rec : img.records)
        printf("record 0x%08X %u bytes checksum 0x%08X\n", rec.address, rec.length, rec.checksum);
    printf("%zu records, %u flash blocks from 0x%08X\n", img.records.size(),
           static_cast<unsigned>(img.data.size() / device::FLASH_BLOCK), device::OS_IMAGE_BASE);
    return 0;
}

int bitstream(const char* file) {
    std::vector<uint8_t> bytes;
    if (!read_host_file(file, &bytes)) {
        fprintf(stderr, "boardtool: cannot read %s\n", file);
        return 1;
    }
    const device::Bitstream b = device::BitstreamSplit(bytes.data(), bytes.size());
    if (!b.has_data) {
        printf("refused: no 0xFF byte, so no configuration data\n");
        return 1;
    }
    // The header is whatever the split did not count as data: a 1000-byte file with 900 data bytes
    // prints 100. The CRC below covers the data part alone.
    printf("header %zu bytes, field", bytes.size() - b.size);
    for (size_t i = 0; i < b.header_field_len; ++i) printf(" %02x", b.header_field[i]);
    printf("\ndata %zu bytes crc32 %08X\n", b.size, plat::crc32_of(b.data, b.size));
    return 0;
}

// Goes through the conditions in turn and stops at the first that fails, printing the reason. It
// only reports and writes no flash. Each "no update" is a valid answer and returns 0, even for a
// refused image, for which osimage returns 1; a test must therefore read the output, not the
// status.
int update(const char* root) {
    plat::set_device_root(root);
    plat::registry_load();
    const bool vgx = plat::reg_key_exists(plat::RegRoot::LocalMachine, "Drivers\\Display\\SMIVGX");
    // Values the registry lacks are the ones the program supplies at its start.
    uint32_t have = device::PLATFORM_DEFAULT_VERSION;
    std::string name = device::PLATFORM_DEFAULT_NAME;
    {
        plat::RegKey key;
        if (key.open(plat::RegRoot::LocalMachine, "Platform")) {
            key.get_dword("Version", &have);
            key.get_string("Name", &name);
        }
    }
    // The size test keeps the index within the name; a shorter name counts as not type1. The
    // display key is tested first below, so type1 has no effect on the image when that key exists.
    const bool type1 = name.size() >= 4 && name[3] == 't';
    const char* image = vgx ? "\\Storage Card\\UPDATE\\NK-TLL.GZ"
                            : type1 ? "\\Storage Card\\UPDATE\\NK-TL2.GZ" : "\\Storage Card\\UPDATE\\NK-HS3.GZ";
    printf("image %s looked for at %s\n", image, plat::host_path(image).c_str());
    if (!plat::file_exists(image)) {
        printf("no update: no image\n");
        return 0;
    }
    std::string version_text;
    uint32_t v = 0;
    if (!plat::read_file("\\Storage Card\\UPDATE\\version", &version_text) || !device::ParseVersionFile(version_text, &v)) {
        printf("no update: no hexadecimal version in \\Storage Card\\UPDATE\\version\n");
        return 0;
    }
    printf("image version 0x%X, platform version 0x%X\n", v, have);
    // Equal versions do not update: with the platform at 0x66, an image of 0x66 stops here and one
    // of 0x67 goes on.
    if (have >= v) {
        printf("no update: the platform is not older\n");
        return 0;
    }
    // Only the case that picks NK-TL2.GZ depends on the boot loader's date; the other two images
    // skip this test.
    if (!vgx && type1) {
        const std::string date = plat::board_bootloader_date();
        uint8_t reply[device::BOOT_REPLY_SIZE] = {};
        // The date goes in from byte 107 of a zeroed reply. The copy is capped at the reply's size
        // less 108, so the last byte stays zero and ends the text however long the date is.
        // BOOT_REPLY_SIZE must be at least 108, or the unsigned subtraction wraps.
        memcpy(reply + 107, date.data(), std::min<size_t>(date.size(), sizeof reply - 108));
        printf("boot loader built %s\n", date.c_str());
        if (device::BootLoaderTooOld(reply, sizeof reply)) {
            printf("no update: the boot loader is too old\n");
            return 0;
        }
    }
    std::string gz;
    if (!plat::read_file(image, &gz)) {
        printf("no update: the image cannot be read\n");
        return 0;
    }
    device::OsImage img;
    // The string is passed with its size because compressed data can hold zero bytes, which would
    // cut off a C string.
    const int r = device::OsImageDecode(reinterpret_cast<const uint8_t*>(gz.data()), gz.size(), &img);
    if (r != device::OS_IMAGE_OK) {
        // The program starts the update and stops at this point with "ERROR: OS not loaded.".
        printf("no update: the image is refused: %s\n", device::OsImageResultText(r));
        return 0;
    }
    printf("%zu records, %u bytes\n", img.records.size(), img.length);
    printf("update\n");
    return 0;
}

int flash(const char* root, const char* addr_text, const char* len_text) {
    uint64_t addr = 0, len = 0;
    // The length limit also bounds the buffer allocated below to 1 MiB.
    if (!number(addr_text, 0xFFFFFFFF, &addr) || !number(len_text, 1u << 20, &len)) {
        fprintf(stderr, "boardtool: flash needs an address and a length up to 1048576\n");
        return 2;
    }
    // Clearing bit 29 makes two address ranges name the same flash: 0xB0000100 becomes 0x90000100,
    // and less the base 0x90000000 gives offset 0x100. An address that is below the base after
    // this, such as 0x100, is taken as an offset unchanged.
    uint64_t off = (addr & ~0x20000000ull) >= device::FLASH_BASE ? (addr & ~0x20000000ull) - device::FLASH_BASE : addr;
    // Testing the offset first keeps the subtraction from wrapping. A length of 0 exactly at the
    // end of the flash is accepted and prints no rows.
    if (off > device::FLASH_BYTES || len > device::FLASH_BYTES - off) {
        fprintf(stderr, "boardtool: 0x%llX + %llu is past the 32 MB flash\n", static_cast<unsigned long long>(addr),
                static_cast<unsigned long long>(len));
        return 2;
    }
    const std::string path = std::string(root) + "/flash.img";
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) {
        fprintf(stderr, "boardtool: cannot read %s\n", path.c_str());
        return 1;
    }
    std::vector<uint8_t> buf(len);
    const bool ok = fseek(f, static_cast<long>(off), SEEK_SET) == 0 && fread(buf.data(), 1, len, f) == len;
    fclose(f);
    if (!ok) {
        fprintf(stderr, "boardtool: %s is shorter than the flash\n", path.c_str());
        return 1;
    }
    // Rows hold 16 bytes, the last one fewer if the length is not a multiple. They are labelled
    // with the flash address even when ADDR was an offset, so offset 0x100 prints as 90000100.
    for (uint64_t i = 0; i < len; i += 16) {
        printf("%08llX:", static_cast<unsigned long long>(device::FLASH_BASE + off + i));
        for (uint64_t j = i; j < i + 16 && j < len; ++j) printf(" %02x", buf[j]);
        printf("\n");
    }
    return 0;
}

// Appends the low n bytes of v, lowest first, whatever the host's byte order: v 0x0102 with n 2
// appends 02 01.
void le(std::string& s, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
}

int tone(const char* hz_text, const char* ms_text, const char* out) {
    uint64_t hz = 0, ms = 0;
    if (!number(hz_text, 5512, &hz) || hz == 0 || !number(ms_text, 60000, &ms) || ms == 0) {
        fprintf(stderr, "boardtool: tone needs HZ 1 to 5512 and MS 1 to 60000\n");
        return 2;
    }
    const std::vector<int16_t> s = plat::board_square_wave(static_cast<double>(hz), static_cast<int>(ms), 0, 1.0);
    const uint32_t data = static_cast<uint32_t>(s.size() * 2);
    std::string w = "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data chunk's head make 36. With 100 samples, data is 200, this field 236 and the
    // file 244 bytes.
    le(w, 36 + data, 4);
    w += "WAVEfmt ";
    le(w, 16, 4);
    le(w, 1, 2);
    le(w, 1, 2);
    le(w, plat::kToneSampleRate, 4);
    // Bytes per second: one channel of 16-bit samples takes 2 bytes a sample. This, the block size
    // of 2 and the 16 bits below must change together.
    le(w, plat::kToneSampleRate * 2, 4);
    le(w, 2, 2);
    le(w, 16, 2);
    w += "data";
    le(w, data, 4);
    for (int16_t v : s) le(w, static_cast<uint16_t>(v), 2);
    FILE* f = fopen(out, "wb");
    if (!f || fwrite(w.data(), 1, w.size(), f) != w.size() || fclose(f) != 0) {
        fprintf(stderr, "boardtool: cannot write %s\n", out);
        return 1;
    }
    printf("%zu samples at %u Hz\n", s.size(), plat::kToneSampleRate);
    return 0;
}

}  // namespace

// Each command needs its exact argument count, so a missing or extra argument ends in the usage
// text and status 2. The count includes the program and command names: "tone 440 100 --wav a.wav"
// makes 6, with --wav accepted only in that place.
int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::string cmd = argv[1];
    if (cmd == "osimage" && argc == 3) return osimage(argv[2]);
    if (cmd == "bitstream" && argc == 3) return bitstream(argv[2]);
    if (cmd == "update" && argc == 3) return update(argv[2]);
    if (cmd == "flash" && argc == 5) return flash(argv[2], argv[3], argv[4]);
    if (cmd == "tone" && argc == 6 && strcmp(argv[4], "--wav") == 0) return tone(argv[2], argv[3], argv[5]);
    return usage();
}
