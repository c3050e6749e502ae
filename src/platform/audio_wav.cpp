// WAV headers: the checked reader of untrusted files and the writer of recorded ones.
#include <cstring>

#include "audio.h"

namespace plat {

namespace {

// Builds the value from single bytes, low byte first, so neither the host's byte order nor an odd
// address matters: 0x40 0x01 reads as 320. The caller must have checked that both bytes exist.
uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
// Stores only the low 16 bits of v; anything above them is dropped.
void put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The fields a player can work with: a count of channels and a rate a device could take, and
// a block that holds at least one byte.
bool fmt_sane(const WavInfo& w) {
    // The lower bound on block_align lets a caller divide by it. Zero bits_per_sample passes,
    // since compressed formats may state none.
    return w.channels >= 1 && w.channels <= 8 && w.samples_per_sec >= 1 && w.samples_per_sec <= 384000 &&
           w.block_align >= 1 && w.bits_per_sample <= 64;
}

}  // namespace

const char* wav_result_text(int result) {
    switch (result) {
    case WAV_OK: return "ok";
    case WAV_TOO_SHORT: return "file too short";
    case WAV_NOT_RIFF: return "not a RIFF WAVE file";
    case WAV_BAD_CHUNK: return "a chunk runs past the end of the file";
    case WAV_NO_FMT: return "no format chunk before the data";
    case WAV_BAD_FMT: return "bad format chunk";
    case WAV_NO_DATA: return "no data chunk";
    default: return "unknown error";
    }
}

int wav_parse(const uint8_t* bytes, size_t n, uint64_t file_size, WavInfo* info) {
    WavInfo w;
    // Clears the caller's struct first. The parsed fields stay in w until "data" is found, so
    // every failure leaves *info at its defaults.
    if (info) *info = w;
    if (!bytes || n < 12 || file_size < 12) return WAV_TOO_SHORT;
    if (n > file_size) n = static_cast<size_t>(file_size);
    if (std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) return WAV_NOT_RIFF;
    bool have_fmt = false;
    uint64_t pos = 12;
    for (;;) {
        // The file's end is tested before the end of the given bytes, which tells a file with no
        // more chunks from a leading part that was too short.
        if (pos + 8 > file_size) return have_fmt ? WAV_NO_DATA : WAV_NO_FMT;
        if (pos + 8 > n) return WAV_BAD_CHUNK;   // the header goes on past the bytes given
        const uint8_t* h = bytes + pos;
        const uint32_t size = get32(h + 4);
        // Held in 64 bits so that adding a chunk size near 4 GiB cannot wrap past the checks
        // below.
        const uint64_t body = pos + 8;
        // Handled before the bounds check below because the samples need not be among the n bytes
        // given. With body 44, a file of 1044 bytes and a stated size of 5000, data_size becomes
        // 1000.
        if (std::memcmp(h, "data", 4) == 0) {
            if (!have_fmt) return WAV_NO_FMT;
            // A file cut short plays what it holds; the size never reaches past its end.
            const uint64_t avail = file_size - body;
            w.data_offset = body;
            w.data_size = static_cast<uint32_t>(size < avail ? size : avail);
            if (info) *info = w;
            return WAV_OK;
        }
        if (body + size > file_size || body + size > n) return WAV_BAD_CHUNK;
        if (std::memcmp(h, "fmt ", 4) == 0) {
            if (size < 16) return WAV_BAD_FMT;
            const uint8_t* f = bytes + body;
            w.format_tag = get16(f);
            w.channels = get16(f + 2);
            w.samples_per_sec = get32(f + 4);
            w.avg_bytes_per_sec = get32(f + 8);
            w.block_align = get16(f + 12);
            w.bits_per_sample = get16(f + 14);
            w.fmt_size = size;
            if (size >= 18) {
                w.extra_size = get16(f + 16);
                // The extension must fit after the 18 bytes already read: a chunk of 20 allows 2,
                // just enough for the word at f + 18.
                if (w.extra_size > size - 18) return WAV_BAD_FMT;
                if (w.extra_size >= 2) w.samples_per_block = get16(f + 18);
            }
            if (!fmt_sane(w)) return WAV_BAD_FMT;
            have_fmt = true;
        } else if (std::memcmp(h, "fact", 4) == 0) {
            if (size >= 4) {
                w.has_fact = true;
                w.fact = get32(bytes + body);
            }
        }
        // A chunk of odd size is followed by a pad byte: a body at 20 with size 5 puts the next
        // chunk at 26.
        pos = body + size + (size & 1);
    }
}

size_t wav_write_header(uint8_t* out, size_t cap, const WaveFormat& format, uint16_t extra_size, uint32_t data_size) {
    const bool extended = format.format_tag != WAVE_FORMAT_PCM;
    const uint32_t fmt_size = extended ? 18u + extra_size : 16u;
    // RIFF header, "fmt " header and body, whole "fact" chunk, "data" header: 56 bytes for PCM, 60
    // for another format with extra_size 2.
    const size_t len = 12 + 8 + fmt_size + 12 + 8;
    if (!out || cap < len) return 0;
    // Extension bytes after the extra_size word are not written below, so they stay zero.
    std::memset(out, 0, len);
    std::memcpy(out, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: for PCM 16 + 32 = 48, which is 56 - 8, plus
    // the samples.
    put32(out + 4, fmt_size + data_size + 32);
    std::memcpy(out + 8, "WAVEfmt ", 8);
    put32(out + 16, fmt_size);
    uint8_t* f = out + 20;
    put16(f, format.format_tag);
    put16(f + 2, format.channels);
    put32(f + 4, format.samples_per_sec);
    put32(f + 8, format.avg_bytes_per_sec);
    put16(f + 12, format.block_align);
    put16(f + 14, format.bits_per_sample);
    if (extended) put16(f + 16, extra_size);
    uint8_t* p = f + fmt_size;
    std::memcpy(p, "fact", 4);
    put32(p + 4, 4);
    put32(p + 8, data_size);
    std::memcpy(p + 12, "data", 4);
    put32(p + 16, data_size);
    return len;
}

}  // namespace plat
